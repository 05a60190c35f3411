#pragma once
// What the library wants to know about one path, read in one call.
#include <cstdint>

#include "core/strings/StringBuffer.h"
#include "core/objects/ZandrelObject.h"
#include "os/time/UnixTime64.h"

class LogBase;
class XString;

class zdFileInfo : public ZandrelObject {
public:
    zdFileInfo() = default;
    static zdFileInfo *createNewObject();

    // True only when everything was read.
    bool loadFileInfo(XString &path, LogBase *log);
    bool loadFileInfoUtf8(const char *path, LogBase *log);
    bool loadFileInfoAnsi(const char *path, LogBase *log);
    void reset();
    void markAsDirectory();
    bool isReadOnly() const { return m_attributes & 0x01; }
    bool isHidden() const { return m_attributes & 0x02; }
    bool isArchive() const { return m_attributes & 0x20; }
    bool isCompressed() const { return m_attributes & 0x800; }
    bool isEncrypted() const { return m_attributes & 0x4000; }
    // The local wall-clock DOS stamp of the last write (creation for a directory).
    void getDosDateTime(uint16_t &dosDate, uint16_t &dosTime) const;

    bool m_doesNotExist = false;
    bool m_lockedOrDenied = false;
    zandrel::StringBuffer m_path;
    bool m_isDirectory = false;
    uint64_t m_size = 0;
    uint32_t m_attributes = 0;
    UnixTime64 m_lastModTime;
    UnixTime64 m_createTime;
    UnixTime64 m_lastAccessTime;
};

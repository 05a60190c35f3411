#pragma once
// Random access at 64-bit addresses to a memory block or to a file. For a file
// the bytes of the last request stay in a window, so repeated requests at one
// address read the file once; FileAccess remembers its position so sequential
// reads need no seek.
#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"
#include "core/objects/ZandrelObject.h"
#include "os/fs/ZandrelHandle.h"

class LogBase;

class FileAccess {
public:
    FileAccess() = default;
    virtual ~FileAccess() = default;

    bool openForRead(const char *pathUtf8, LogBase &log);
    void close();
    bool isOpen() const { return m_handle.isHandleOpen(); }
    int64_t getFileSize64() { return m_handle.fileSize64(nullptr); }
    bool seekTo(uint64_t address, LogBase *log);
    bool readExact(uint64_t address, uint32_t count, DataBuffer &out, LogBase &log);
    // Appends the count bytes at address to out; nothing appended on failure.
    bool readAppend(uint64_t address, uint32_t count, DataBuffer &out, LogBase &log);
    bool readUpTo(uint64_t address, uint32_t count, DataBuffer &out, LogBase &log);
    bool readUpToEx(uint64_t address, uint32_t count, DataBuffer &out, bool &endOfFile, LogBase &log);
    bool scanForUint32(uint64_t &address, uint32_t value, DataBuffer &out);
    bool scanForEitherUint32(uint64_t &address, uint32_t a, uint32_t b, DataBuffer &out);

private:
    bool scan(uint64_t &address, uint32_t a, uint32_t b, DataBuffer &out);

    ZandrelHandle m_handle;
    uint64_t m_position = 0;
};

class MemoryData : public ZandrelObject {
public:
    MemoryData() = default;
    ~MemoryData() override { clear(); }

    static MemoryData *createNewObject();

    void setMemory(unsigned char *block, uint32_t length);
    void setOwnsMemory(bool owns) { m_ownsMemory = owns; }
    bool setDataFromFile(const char *pathUtf8, LogBase &log);
    const char *getFilePath() const { return m_filePath.getString(); }
    int64_t getSize64();

    // Pointers stay valid until the next request, release, clear or destruction.
    const unsigned char *getBytesAt(uint64_t address, uint32_t count, LogBase &log);
    const unsigned char *getBytes32(uint32_t address, uint32_t count, LogBase &log)
    {
        return getBytesAt(address, count, log);
    }
    // Appends the count bytes at address to out, read straight into it from a
    // file (the window is left as it was); false, nothing appended, when they
    // are not all there.
    bool appendBytesAt(uint64_t address, uint32_t count, DataBuffer &out, LogBase &log);
    const unsigned char *getBytesUpTo(uint64_t address, uint32_t count, uint32_t &received, LogBase &log);
    bool getUint32At(uint64_t address, unsigned char out[4], LogBase &log);
    const unsigned char *findUint32(uint64_t &address, uint32_t value);
    const unsigned char *findEitherUint32(uint64_t &address, uint32_t a, uint32_t b);
    void release();
    void clear();

private:
    const unsigned char *findInMemory(uint64_t &address, uint32_t a, uint32_t b) const;
    const unsigned char *findInFile(uint64_t &address, uint32_t a, uint32_t b);
    void freeOwnedBlock();

    bool m_fileMode = false;
    bool m_ownsMemory = true;
    unsigned char *m_block = nullptr;
    uint32_t m_dataLength = 0;
    uint64_t m_windowAddress = 0;
    uint32_t m_windowLength = 0;
    DataBuffer m_window;
    zandrel::StringBuffer m_filePath;
    FileAccess m_file;
};

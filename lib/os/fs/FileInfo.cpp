/*
 * Reads one path's attributes, times and size into the object's fields and turns the times into a
 * DOS stamp on request. The three load methods clear the object first, and the UTF-8 and ANSI
 * forms convert their text and hand over to loadFileInfo. When a load returns false, the flags and
 * whatever fields were already set tell how far it came.
 */
#include "os/fs/FileInfo.h"

#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "os/fs/FileSys.h"
#include "os/fs/ZandrelHandle.h"
#include "os/time/ZandrelSysTime.h"

#include <new>

zdFileInfo *zdFileInfo::createNewObject() { return new (std::nothrow) zdFileInfo(); }

void zdFileInfo::reset()
{
    m_doesNotExist = m_lockedOrDenied = m_isDirectory = false;
    m_attributes = 0;
    m_size = 0;
    m_path.clear();
    m_lastModTime = UnixTime64();
    m_createTime = UnixTime64();
    m_lastAccessTime = UnixTime64();
}

void zdFileInfo::markAsDirectory()
{
    // Flag and attribute bit are set together so that both ways of asking agree.
    m_isDirectory = true;
    m_attributes |= 0x10;
}

bool zdFileInfo::loadFileInfo(XString &path, LogBase *log)
{
    reset();
    uint32_t attributes = 0, osError = 0;
    if (!FileSys::GetAttributes(path, attributes, osError, log) || attributes == 0xFFFFFFFFu) {
        // Unreadable attributes alone do not prove absence: m_doesNotExist is set only when the
        // existence check fails as well.
        if (FileSys::fileExistsUtf8(path.getUtf8(), nullptr))
            return false;
        m_doesNotExist = true;
        if (log)
            log->logError("File does not exist.");
        return false;
    }
    // Stored before the open, so a locked or denied path still reports its attributes, kind and
    // path after the false return.
    m_attributes = attributes;
    m_isDirectory = attributes & 0x10;
    m_path.setString(path.getUtf8());
    ZandrelHandle h;
    int32_t kind = 0;
    const bool opened = m_isDirectory ? FileSys::openDirForReadIntoHandle(h, path, kind, log)
                                      : FileSys::openForReadIntoHandle(h, path, kind, log);
    if (!opened) {
        m_lockedOrDenied = kind == 1;
        return false;
    }
    if (!h.getFileTimes(m_createTime, m_lastAccessTime, m_lastModTime))
        return false;
    m_size = m_isDirectory ? 0 : uint64_t(h.fileSize64(log));
    return true;
}

bool zdFileInfo::loadFileInfoUtf8(const char *path, LogBase *log)
{
    reset();
    if (!path)
        return false;
    XString p(path);
    return loadFileInfo(p, log);
}

bool zdFileInfo::loadFileInfoAnsi(const char *path, LogBase *log)
{
    reset();
    if (!path)
        return false;
    XString p;
    p.setFromAnsi(path);
    return loadFileInfo(p, log);
}

// The local wall-clock fields of the instant already carry that day's
// daylight saving; shifting by today's difference as well would put the stamp
// an hour off in the other season.
void zdFileInfo::getDosDateTime(uint16_t &dosDate, uint16_t &dosTime) const
{
    ZandrelSysTime t;
    (m_isDirectory ? m_createTime : m_lastModTime).toSysTime(t);
    t.toDosDateTime(true, dosDate, dosTime);
}

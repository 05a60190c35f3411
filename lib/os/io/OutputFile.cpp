#include "os/io/OutputFile.h"

#include "core/log/LogBase.h"
#include "os/fs/FileSys.h"
#include "os/fs/OsPath.h"
#include "os/time/UnixTime64.h"

#include <new>
#include <optional>
#include <string>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A fresh file replaces only a regular file or a symbolic link (the link
// itself, never its target); a device, FIFO, socket or directory stays.
bool clearPathForNewFile(const char *path, LogBase *log)
{
    // A path with no form here is left to the open that follows, which reports it.
    const std::optional<std::string> osPath = toOsPath(path);
    struct stat st;
    if (!osPath || ::lstat(osPath->c_str(), &st) != 0)
        return true;
    const char *kind = S_ISDIR(st.st_mode)    ? "a directory"
                       : S_ISFIFO(st.st_mode) ? "a FIFO"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                                      : nullptr;
    if (kind) {
        if (log) {
            log->logError("The path names something that is not a file; it is not replaced.");
            log->logData("kind", kind);
            log->logData("path", path);
        }
        return false;
    }
    if (::unlink(osPath->c_str()) != 0 && errno != ENOENT) {
        if (log) {
            log->logError("Failed to remove the old file.");
            log->logData("path", path);
        }
        return false;
    }
    return true;
}

} // namespace

OutputFile::OutputFile() { m_kind = 2; }

OutputFile::OutputFile(const char *pathUtf8) : OutputFile() { m_path.setFromUtf8(pathUtf8 ? pathUtf8 : ""); }

OutputFile::OutputFile(const char *pathUtf8, int32_t mode, bool &success, int32_t &failKind, LogBase &log)
    : OutputFile(pathUtf8)
{
    failKind = 0;
    if (mode == 1) {
        success = createFresh(&log);
        return;
    }
    if (mode == 2) {
        success = FileSys::openForReadWriteIntoHandle(m_handle, m_path, false, failKind, &log)
                  && m_handle.seekToEnd(&log);
        return;
    }
    success = FileSys::openForAppendIntoHandle(m_handle, m_path, failKind, &log);
}

OutputFile::OutputFile(const char *pathUtf8, FILE *stream) : OutputFile(pathUtf8) { m_handle.setStdioFile(stream); }

OutputFile::OutputFile(const char *pathUtf8, ZandrelHandle &handle) : OutputFile(pathUtf8) { m_handle.takeFrom(handle); }

OutputFile::~OutputFile() { closeFile(); }

bool OutputFile::createFresh(LogBase *log)
{
    if (!clearPathForNewFile(m_path.getUtf8(), log))
        return false;
    int32_t kind = 0;
    return FileSys::openForReadWriteIntoHandle(m_handle, m_path, true, kind, log);
}

OutputFile *OutputFile::newOutputFile() { return new (std::nothrow) OutputFile(); }

OutputFile *OutputFile::createNewFile(const char *pathUtf8, LogBase &log)
{
    OutputFile *f = new (std::nothrow) OutputFile(pathUtf8);
    if (!f) {
        log.logError("OutputFile: out of memory for new object. (1)");
        return nullptr;
    }
    if (!f->createFresh(&log)) {
        delete f;
        return nullptr;
    }
    return f;
}

OutputFile *OutputFile::openForAppend(const char *pathUtf8, LogBase &log)
{
    OutputFile *f = new (std::nothrow) OutputFile(pathUtf8);
    if (!f) {
        log.logError("OutputFile: out of memory for new object. (2)");
        return nullptr;
    }
    int32_t kind = 0;
    if (!FileSys::openForAppendIntoHandle(f->m_handle, f->m_path, kind, &log)) {
        delete f;
        return nullptr;
    }
    return f;
}

OutputFile *OutputFile::openAtEnd(const char *pathUtf8, LogBase &log)
{
    OutputFile *f = new (std::nothrow) OutputFile(pathUtf8);
    if (!f) {
        log.logError("OutputFile: out of memory for new object. (3)");
        return nullptr;
    }
    int32_t kind = 0;
    if (!FileSys::openForReadWriteIntoHandle(f->m_handle, f->m_path, false, kind, &log)
        || !f->m_handle.seekToEnd(&log)) {
        delete f;
        return nullptr;
    }
    return f;
}

OutputFile *OutputFile::createForWrite(const char *pathUtf8, bool hidden, int32_t &failKind, LogBase &log)
{
    failKind = 0;
    OutputFile *f = new (std::nothrow) OutputFile(pathUtf8);
    if (!f)
        return nullptr;
    bool ok = clearPathForNewFile(f->m_path.getUtf8(), &log);
    if (ok)
        ok = hidden ? FileSys::openHiddenForWriteIntoHandle(f->m_handle, f->m_path, failKind, &log)
                    : FileSys::openForWriteIntoHandle(f->m_handle, f->m_path, failKind, &log);
    if (!ok) {
        delete f;
        return nullptr;
    }
    return f;
}

bool OutputFile::writeRaw(const unsigned char *bytes, uint32_t count, _zdIoParams &, LogBase &log)
{
    if (!bytes || count == 0)
        return true;
    CritSecExitor lock(this);
    if (!m_handle.writeBytes(bytes, count, nullptr, &log))
        return false;
    m_bytesWritten += count;
    return true;
}

bool OutputFile::resetOutput(LogBase &log)
{
    if (m_bytesWritten == 0)
        return true;
    m_handle.closeHandle();
    m_bytesWritten = 0;
    return createFresh(&log);
}

bool OutputFile::reopenNew(const char *pathUtf8, LogBase &log)
{
    m_path.setFromUtf8(pathUtf8 ? pathUtf8 : "");
    m_handle.closeHandle();
    return createFresh(&log);
}

void OutputFile::closeFile()
{
    CritSecExitor lock(this);
    m_handle.closeHandle();
}

bool OutputFile::truncateAt(int64_t size, LogBase &log)
{
    CritSecExitor lock(this);
    return m_handle.truncateAt(size, &log);
}

int64_t OutputFile::getFileSize64(LogBase &log)
{
    CritSecExitor lock(this);
    return m_handle.fileSize64(&log);
}

bool OutputFile::isOpen()
{
    CritSecExitor lock(this);
    return m_handle.isHandleOpen();
}

bool OutputFile::setFileTime(const UnixTime64 &t, LogBase *log)
{
    CritSecExitor lock(this);
    if (m_handle.isHandleOpen())
        return m_handle.setFileTime(t, log);
    if (m_path.isEmpty() && log)
        log->logError("Cannot set file time because output file path is empty. (1a)");
    return !m_path.isEmpty() && FileSys::setFileTime(m_path, t, log);
}

bool OutputFile::setFileTimes(const UnixTime64 &creation, const UnixTime64 &lastAccess, const UnixTime64 &lastWrite,
                              LogBase *log)
{
    CritSecExitor lock(this);
    if (m_handle.isHandleOpen())
        return m_handle.setFileTimes(creation, lastAccess, lastWrite, log);
    if (m_path.isEmpty() && log)
        log->logError("Cannot set file time because output file path is empty. (2a)");
    return !m_path.isEmpty() && FileSys::setFileTimes(m_path, creation, lastAccess, lastWrite, log);
}

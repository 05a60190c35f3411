#include "os/fs/ZandrelHandle.h"

#include "core/log/LogBase.h"
#include "os/fs/FileStat.h"
#include "os/time/UnixTime64.h"
#include "os/time/ZandrelSysTime.h"
#include "platform/win32/LastError.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The Win32 error of the failing call, logged as its text (nothing for 0).
void logOsError(LogBase *log)
{
    uint32_t code = win32::setLastErrorFromErrno();
    if (log)
        log->logWindowsError(code);
}

void logPosition(LogBase *log, int64_t position)
{
    if (log)
        log->logDataInt64("position", position);
}

void logError(LogBase *log, const char *text)
{
    if (log)
        log->logError(text);
}

bool fstatSize(int fd, int64_t &size)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    size = int64_t(st.st_size);
    return true;
}

enum FdTime { kCreationTime, kLastAccessTime, kLastWriteTime };

// One of the descriptor's three times; a failure is logged with the system error.
bool fdTime(int fd, FdTime which, UnixTime64 &out, const char *failText, LogBase *log)
{
    int64_t times[3];
    if (fd == -1)
        return false;
    if (!filestat::timesOfFd(fd, times[kCreationTime], times[kLastAccessTime], times[kLastWriteTime])) {
        logError(log, failText);
        if (log)
            log->logWindowsError(win32::GetLastError());
        return false;
    }
    out.seconds = times[which];
    return true;
}

} // namespace

ZandrelHandle *ZandrelHandle::createNew() { return new (std::nothrow) ZandrelHandle(); }

void ZandrelHandle::closeHandle()
{
    if (m_fd != -1) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_stream) {
        std::fclose(m_stream);
        m_stream = nullptr;
    }
}

void ZandrelHandle::closeHandle(LogBase &log)
{
    log.enterContext("closeHandle", true);
    logHandle(log);
    log.leaveContext();
    closeHandle();
}

void ZandrelHandle::logHandle(LogBase &log) const
{
    if (m_fd != -1)
        log.logDataInt64("windowsHandle", m_fd);
    else if (!m_stream)
        log.logInfo("windowsHandle: INVALID_HANDLE_VALUE");
}

void ZandrelHandle::takeFrom(ZandrelHandle &other)
{
    if (&other == this)
        return;
    closeHandle();
    m_fd = other.m_fd;
    m_stream = other.m_stream;
    other.m_fd = -1;
    other.m_stream = nullptr;
}

void ZandrelHandle::setOsHandle(int fd)
{
    closeHandle();
    m_fd = fd;
}

void ZandrelHandle::setStdioFile(FILE *stream)
{
    closeHandle();
    m_stream = stream;
}

bool ZandrelHandle::seekToEnd(LogBase *log)
{
    if (m_fd != -1) {
        if (::lseek(m_fd, 0, SEEK_END) >= 0)
            return true;
        logError(log, "Failed to SetFilePointer to end of file.");
        logOsError(log);
        return false;
    }
    if (!m_stream)
        return false;
    if (::fseeko(m_stream, 0, SEEK_END) == 0)
        return true;
    logError(log, "Failed to fseek to end of file");
    return false;
}

bool ZandrelHandle::seekAbsolute(int64_t position, LogBase *log)
{
    if (m_fd != -1) {
        if (position >= 0 && ::lseek(m_fd, off_t(position), SEEK_SET) >= 0)
            return true;
        if (position < 0)
            errno = EINVAL;
        win32::setLastErrorFromErrno();
        if (log)
            log->logLastWindowsError();
        logError(log, "Failed to SetFilePointer to absolute file position");
        logPosition(log, position);
        return false;
    }
    if (!m_stream)
        return false;
    if (::fseeko(m_stream, off_t(position), SEEK_SET) == 0)
        return true;
    logError(log, "Failed to fseek to absolute file position");
    logPosition(log, position);
    return false;
}

bool ZandrelHandle::seekRelative(int64_t distance, LogBase *log)
{
    if (m_fd != -1) {
        if (::lseek(m_fd, off_t(distance), SEEK_CUR) >= 0)
            return true;
        logError(log, "Failed to SetFilePointer to relative file position");
        logOsError(log);
        logPosition(log, distance);
        return false;
    }
    if (!m_stream)
        return false;
    if (::fseeko(m_stream, off_t(distance), SEEK_CUR) == 0)
        return true;
    logError(log, "Failed to fseek to relative file position");
    logPosition(log, distance);
    return false;
}

// The stream's own position (ftello counts what its buffer holds).
int64_t ZandrelHandle::currentPosition(LogBase *log)
{
    if (m_fd != -1) {
        off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
        if (pos >= 0)
            return int64_t(pos);
        logError(log, "Failed to get file position (2)");
        logOsError(log);
        return -1;
    }
    if (!m_stream)
        return -1;
    return int64_t(::ftello(m_stream));
}

int32_t ZandrelHandle::currentPosition32(LogBase *log)
{
    if (m_fd != -1) {
        off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
        if (pos >= 0)
            return int32_t(uint32_t(pos));
        logError(log, "Failed to get file position");
        logOsError(log);
        return -1;
    }
    if (!m_stream)
        return -1;
    long pos = std::ftell(m_stream);
    if (pos < 0) {
        win32::setLastErrorFromErrno();
        if (log)
            log->logLastWindowsError();
        return -1;
    }
    return int32_t(uint32_t(pos));
}

bool ZandrelHandle::truncateAt(int64_t position, LogBase *log)
{
    if (m_fd != -1) {
        if (position < 0 || ::lseek(m_fd, off_t(position), SEEK_SET) < 0) {
            if (position < 0)
                errno = EINVAL;
            logError(log, "Failed to SetFilePointer to absolute file position");
            logOsError(log);
            logPosition(log, position);
            return false;
        }
        if (::ftruncate(m_fd, off_t(position)) == 0)
            return true;
        logError(log, "Failed to SetEndOfFile");
        logOsError(log);
        logPosition(log, position);
        return false;
    }
    if (!m_stream)
        return false;
    // Buffered bytes reach the file first, so the cut applies to everything written.
    if (std::fflush(m_stream) == 0 && ::ftruncate(::fileno(m_stream), off_t(position)) == 0)
        return true;
    logError(log, "Failed to truncate file");
    logPosition(log, position);
    return false;
}

int32_t ZandrelHandle::fileSize32(LogBase *log)
{
    int64_t size = fileSize64(nullptr);
    if (size < 0 || uint32_t(size) == 0xFFFFFFFFu) {
        if (log) {
            log->logLastWindowsError();
            log->logError("Failed to get file size (32)");
        }
        return -1;
    }
    return int32_t(uint32_t(size));
}

int64_t ZandrelHandle::fileSize64(LogBase *log)
{
    int64_t size = -1;
    bool ok = false;
    if (m_fd != -1)
        ok = fstatSize(m_fd, size);
    else if (m_stream)
        ok = std::fflush(m_stream) == 0 && fstatSize(::fileno(m_stream), size);
    else
        return -1;
    if (ok)
        return size;
    win32::setLastErrorFromErrno();
    if (log) {
        log->logLastWindowsError();
        log->logError("Failed to get file size (64)");
    }
    return -1;
}

bool ZandrelHandle::readBytes(void *buffer, uint32_t count, uint32_t &numRead, bool &eof, LogBase *log)
{
    numRead = 0;
    eof = false;
    if (!buffer) {
        logError(log, "NULL buf pointer.");
        return false;
    }
    unsigned char *p = static_cast<unsigned char *>(buffer);
    while (count > 0) {
        const uint32_t piece = count < kReadPiece ? count : kReadPiece;
        uint32_t got = 0;
        bool pieceEof = false;
        if (!readChunk(p, piece, got, pieceEof, log))
            return false;
        numRead += got;
        count -= got;
        p += got;
        if (pieceEof) {
            eof = true;
            break;
        }
    }
    return true;
}

bool ZandrelHandle::readChunk(void *buffer, uint32_t count, uint32_t &numRead, bool &eof, LogBase *log)
{
    numRead = 0;
    eof = false;
    if (count == 0 || !buffer) {
        logError(log, "NULL buf or bufSize");
        return false;
    }
    if (m_fd != -1) {
        ssize_t n;
        do {
            n = ::read(m_fd, buffer, count);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            logOsError(log);
            return false;
        }
        numRead = uint32_t(n);
        eof = n == 0;
        return true;
    }
    if (!m_stream) {
        logError(log, "No file is open.");
        return false;
    }
    numRead = uint32_t(std::fread(buffer, 1, count, m_stream));
    if (numRead == count)
        return true;
    if (!std::ferror(m_stream)) {
        eof = true;
        return true;
    }
    win32::setLastErrorFromErrno();
    if (log)
        log->logLastWindowsError();
    return false;
}

bool ZandrelHandle::writeBytes(const void *data, uint64_t count, uint64_t *numWritten, LogBase *log)
{
    if (!isHandleOpen()) {
        logError(log, "Failed to write because file is not open.");
        return false;
    }
    if (numWritten)
        *numWritten = 0;
    const unsigned char *p = static_cast<const unsigned char *>(data);
    while (count > 0) {
        const uint64_t piece = count < kWritePiece ? count : kWritePiece;
        if (m_fd != -1) {
            uint64_t done = 0;
            while (done < piece) {
                ssize_t n = ::write(m_fd, p + done, size_t(piece - done));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                done += uint64_t(n);
            }
            if (done < piece) {
                win32::setLastErrorFromErrno();
                if (log) {
                    log->enterContext("WriteFileError", true);
                    log->logLastWindowsError();
                    log->leaveContext();
                }
                return false;
            }
        } else if (std::fwrite(p, size_t(piece), 1, m_stream) != 1) {
            logError(log, "fwrite failed.");
            return false;
        }
        if (numWritten)
            *numWritten += piece;
        p += piece;
        count -= piece;
    }
    return true;
}

bool ZandrelHandle::getCreateTime(UnixTime64 &out, LogBase *log)
{
    return fdTime(m_fd, kCreationTime, out, "Failed to get file create time.", log);
}

bool ZandrelHandle::getLastModTime(UnixTime64 &out, LogBase *log)
{
    return fdTime(m_fd, kLastWriteTime, out, "Failed to get file last modification time.", log);
}

bool ZandrelHandle::getLastModSysTime(ZandrelSysTime &out, LogBase *log)
{
    UnixTime64 t;
    if (!getLastModTime(t, log))
        return false;
    t.toSysTime(out);
    return true;
}

bool ZandrelHandle::getFileTimes(UnixTime64 &creation, UnixTime64 &lastAccess, UnixTime64 &lastWrite)
{
    return m_fd != -1 && filestat::timesOfFd(m_fd, creation.seconds, lastAccess.seconds, lastWrite.seconds);
}

bool ZandrelHandle::setTimes(const UnixTime64 *lastAccess, const UnixTime64 *lastWrite, const char *notOpenMessage,
                             LogBase *log)
{
    if (m_fd == -1) {
        logError(log, notOpenMessage);
        return false;
    }
    struct timespec ts[2];
    ts[0] = lastAccess ? timespec{time_t(lastAccess->seconds), 0} : timespec{0, UTIME_OMIT};
    ts[1] = lastWrite ? timespec{time_t(lastWrite->seconds), 0} : timespec{0, UTIME_OMIT};
    if (::futimens(m_fd, ts) == 0)
        return true;
    win32::setLastErrorFromErrno();
    return false;
}

bool ZandrelHandle::setFileTime(const UnixTime64 &t, LogBase *log)
{
    return setTimes(&t, &t, "Cannot set file time because file is not open.", log);
}

bool ZandrelHandle::setFileTimes(const UnixTime64 &, const UnixTime64 &lastAccess, const UnixTime64 &lastWrite,
                                 LogBase *log)
{
    return setTimes(&lastAccess, &lastWrite, "Cannot set file time because file is not open. (2)", log);
}

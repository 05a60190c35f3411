/*
 * Opens files from CreateFileW-style arguments by turning them into POSIX open flags, an advisory
 * lock and, where asked, a truncation. createFileHandle converts the path and lets openOnce try
 * the open, repeating it while another opener holds a conflicting lock. On success the descriptor
 * moves into a new ZandrelHandle that the caller owns; on failure the Win32 error comes back in
 * osError and as the last error. The stdio functions take no lock.
 */
#include "os/fs/CF.h"

#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "os/fs/FileStat.h"
#include "os/fs/OsPath.h"
#include "os/fs/ZandrelHandle.h"
#include "platform/win32/LastError.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int openFlags(uint32_t access, uint32_t disposition, uint32_t flags)
{
    int f = O_CLOEXEC;
    const bool r = access & ZD_GENERIC_READ, w = access & ZD_GENERIC_WRITE;
    f |= (r && w) ? O_RDWR : (w ? O_WRONLY : O_RDONLY);
    // O_EXCL makes ZD_CREATE_NEW fail on an existing file. The two dispositions that need an
    // existing file add no flag, and O_TRUNC is not used because openOnce truncates later.
    if (disposition == ZD_CREATE_NEW)
        f |= O_CREAT | O_EXCL;
    else if (disposition == ZD_CREATE_ALWAYS || disposition == ZD_OPEN_ALWAYS)
        f |= O_CREAT;
    if (flags & ZD_FILE_FLAG_NO_FOLLOW)
        f |= O_NOFOLLOW;
    return f;
}

// One attempt; -1 with the Win32 error in code.
int openOnce(const std::string &osPath, uint32_t access, uint32_t share, uint32_t disposition, uint32_t flags,
             uint32_t &code)
{
    struct stat st;
    const bool isDir = ::stat(osPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    // As with CreateFileW, a directory opens only with the backup flag; otherwise it is access
    // denied.
    if (isDir && !(flags & ZD_FILE_FLAG_BACKUP_SEMANTICS)) {
        code = win32::ERROR_ACCESS_DENIED_CODE;
        win32::SetLastError(code);
        return -1;
    }
    // A directory opens for its metadata only.
    const int f = isDir ? (O_RDONLY | O_DIRECTORY | O_CLOEXEC) : openFlags(access, disposition, flags);
    int fd;
    // A signal can interrupt open before it has done anything, so EINTR is no failure.
    do {
        fd = ::open(osPath.c_str(), f, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        code = filestat::setLastErrorForPath(errno, osPath);
        return -1;
    }
    // LOCK_NB turns a conflict into EWOULDBLOCK instead of a wait. Another flock failure does not
    // stop the open; the file is then used without a lock.
    const int lock = (share == 0 ? LOCK_EX : LOCK_SH) | LOCK_NB;
    if (::flock(fd, lock) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        code = win32::ERROR_SHARING_VIOLATION_CODE;
        win32::SetLastError(code);
        return -1;
    }
    // Truncation waits for the lock, so a file in someone else's exclusive use is never cut.
    if (!isDir && (disposition == ZD_CREATE_ALWAYS || disposition == ZD_TRUNCATE_EXISTING)
        && ::ftruncate(fd, 0) != 0) {
        // Taken before close, which may overwrite errno.
        code = win32::setLastErrorFromErrno();
        ::close(fd);
        return -1;
    }
    code = 0;
    return fd;
}

} // namespace

ZandrelHandle *CF::createFileHandle(const char *path, uint32_t access, uint32_t share, const void *,
                                    uint32_t disposition, uint32_t flags, const void *, uint32_t &osError,
                                    LogBase *log)
{
    osError = 0;
    ZandrelHandle *holder = ZandrelHandle::createNew();
    if (!holder)
        return nullptr;
    std::string osPath;
    int fd = -1;
    if (path && toOsPathOrFail(path, osPath)) {
        // Only a sharing violation is retried: at most four attempts with three pauses of 50 ms,
        // so a caller can wait about 150 ms.
        for (int attempt = 0;; ++attempt) {
            fd = openOnce(osPath, access, share, disposition, flags, osError);
            if (fd >= 0 || attempt == 3 || osError != win32::ERROR_SHARING_VIOLATION_CODE)
                break;
            PsdkWin32::sleepMs(50);
        }
    } else {
        osError = win32::GetLastError();
    }
    if (fd >= 0) {
        holder->setOsHandle(fd);
        return holder;
    }
    // A null path skips the conversion, so the last error read above may be 0; a failure must
    // still carry a code.
    if (!osError)
        osError = win32::ERROR_PATH_NOT_FOUND_CODE;
    win32::SetLastError(osError);
    if (log) {
        log->logError("Failed to open file (3)");
        log->logData("utf8Filename", path ? path : "");
        log->logData("osErrorInfo", win32::win32ErrorText(osError));
    }
    delete holder;
    return nullptr;
}

FILE *CF::openStdioFile(const char *path, const char *mode, LogBase *log)
{
    if (!path || !*path || !mode || !*mode)
        return nullptr;
    std::string osPath;
    FILE *f = toOsPathOrFail(path, osPath) ? std::fopen(osPath.c_str(), mode) : nullptr;
    if (!f && log) {
        log->logError("Failed to open file. (1)");
        log->logData("filename", path);
    }
    return f;
}

void CF::closeStdioFile(FILE *stream)
{
    if (stream)
        std::fclose(stream);
}

// Closes the handle but does not delete the ZandrelHandle object, which stays with the caller.
void CF::closeFileHandle(ZandrelHandle *handle, LogBase *log)
{
    if (!handle)
        return;
    if (log)
        handle->closeHandle(*log);
    else
        handle->closeHandle();
}

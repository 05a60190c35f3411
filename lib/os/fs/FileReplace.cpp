/*
 * Replaces a file by writing the new contents to a temporary file beside it and renaming that over
 * the target only after the write, mode change and close have succeeded. A separate lock object
 * serialises cooperating processes through flock on a companion file.
 */
#include "os/fs/FileReplace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/log/LogBase.h"
#include "os/fs/OsPath.h"
#include "os/fs/PartFile.h"

namespace {

// Loops because write may accept fewer bytes than asked. A return of zero counts as failure, so
// the loop cannot spin.
bool writeAll(int fd, const void *data, uint32_t size)
{
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= uint32_t(n);
    }
    return true;
}

} // namespace

bool replaceFileContents(const char *path, const void *header, uint32_t headerSize, const void *data,
                         uint32_t dataSize, LogBase &log)
{
    std::string target;
    if (!path || !toOsPathOrFail(path, target)) {
        log.logError("The path has no form on this system.");
        return false;
    }
    PartFile part;
    if (!part.create(target, ".")) {
        log.logError("Failed to create a temporary file beside the target.");
        log.logData("path", path);
        return false;
    }
    const int fd = part.fd();
    bool ok = (headerSize == 0 || writeAll(fd, header, headerSize)) && (dataSize == 0 || writeAll(fd, data, dataSize));
    ok = ok && part.giveUsualMode();
    // The close comes first in the expression so that it runs even after a failed write, and its
    // own error also stops the rename.
    ok = part.closeFd() && ok;
    if (ok && part.moveIntoPlace(PartFile::WhenRefused::Fail))
        return true;
    log.logError(ok ? "Failed to rename the new file into place." : "Failed to write the new file.");
    log.logData("path", path);
    return false;
}

bool AdvisoryFileLock::acquire(const char *lockPath, LogBase &log)
{
    // Drops a lock already held, so reusing the object does not leak the descriptor.
    release();
    std::string osPath;
    if (!lockPath || !toOsPathOrFail(lockPath, osPath))
        return false;
    m_fd = ::open(osPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (m_fd < 0) {
        log.logError("Failed to open the lock file.");
        log.logData("path", lockPath);
        return false;
    }
    // A signal can interrupt the wait, which then starts again.
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            release();
            return false;
        }
    }
    return true;
}

void AdvisoryFileLock::release()
{
    // Closing the descriptor gives up the flock; resetting it makes repeated calls harmless.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

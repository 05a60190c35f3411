/*
 * Translates between POSIX file metadata and Win32 attribute bits, times and error codes.
 * Attributes are derived from stat and then, on a vfat mount, replaced by the stored DOS bits;
 * setting them goes the other way through chmod and an ioctl. The path calls that fail pass errno
 * through setLastErrorForPath, so callers can read the reason from the thread's last error.
 */
#include "os/fs/FileStat.h"

#include "platform/win32/LastError.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace filestat {

namespace {

// The DOS attribute byte of a file on a vfat mount; false elsewhere.
bool vfatAttributes(const std::string &osPath, uint32_t &bits)
{
    // O_NONBLOCK keeps the open from waiting when the path is a FIFO without a writer.
    int fd = ::open(osPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    uint32_t attr = 0;
    const bool ok = ::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attr) == 0;
    ::close(fd);
    bits = attr & 0x3F;
    return ok;
}

// "/a/b" gives "/a", "/a" gives "/", and a bare name gives ".".
std::string parentOf(const std::string &osPath)
{
    size_t slash = osPath.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : osPath.substr(0, slash);
}

} // namespace

bool isOnVfat(const std::string &osPath)
{
    struct statfs fs;
    return ::statfs(osPath.c_str(), &fs) == 0 && fs.f_type == MSDOS_SUPER_MAGIC;
}

uint32_t attributesFromStat(const std::string &osPath, const struct stat &st, std::string_view name, int onVfat)
{
    uint32_t attr = 0;
    if (S_ISDIR(st.st_mode))
        attr |= ATTR_DIRECTORY;
    // Read-only means that nobody has write permission, so mode 0444 sets the bit and 0200 does
    // not.
    if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
        attr |= ATTR_READONLY;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..")
        attr |= ATTR_HIDDEN;
    uint32_t dos = 0;
    const bool vfat = onVfat < 0 ? isOnVfat(osPath) : onVfat == 1;
    // The DOS bits replace the read-only and hidden guesses, and only the directory bit from stat
    // is kept. If they cannot be read, the guesses stand.
    if (vfat && vfatAttributes(osPath, dos))
        attr = (attr & ATTR_DIRECTORY) | dos;
    // ATTR_NORMAL is reported only when no other bit is set.
    return attr ? attr : ATTR_NORMAL;
}

bool attributesOfPath(const std::string &osPath, uint32_t &attributes)
{
    struct stat st;
    if (::stat(osPath.c_str(), &st) != 0) {
        setLastErrorForPath(errno, osPath);
        return false;
    }
    size_t slash = osPath.find_last_of('/');
    attributes = attributesFromStat(osPath, st, slash == std::string::npos ? osPath : osPath.substr(slash + 1));
    return true;
}

bool setAttributesOfPath(const std::string &osPath, uint32_t attributes)
{
    struct stat st;
    if (::stat(osPath.c_str(), &st) != 0) {
        setLastErrorForPath(errno, osPath);
        return false;
    }
    mode_t mode = st.st_mode & 07777;
    // Setting read-only removes write permission for everyone, but clearing it restores the
    // owner's alone: 0664 becomes 0444, then 0644.
    mode = (attributes & ATTR_READONLY) ? (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    // Skipping an unchanged mode avoids a chmod that could fail on a file owned by someone else.
    if (mode != (st.st_mode & 07777) && ::chmod(osPath.c_str(), mode) != 0) {
        setLastErrorForPath(errno, osPath);
        return false;
    }
    uint32_t dos = 0;
    // The DOS bits are read after the chmod, so the bits not replaced below are written back in
    // their current state.
    if (isOnVfat(osPath) && vfatAttributes(osPath, dos)) {
        int fd = ::open(osPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            uint32_t wanted = (dos & ~uint32_t(ATTR_HIDDEN | ATTR_SYSTEM | ATTR_ARCHIVE))
                              | (attributes & (ATTR_HIDDEN | ATTR_SYSTEM | ATTR_ARCHIVE));
            ::ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &wanted);
            ::close(fd);
        }
    }
    return true;
}

bool timesOfFd(int fd, int64_t &creation, int64_t &lastAccess, int64_t &lastWrite)
{
    struct statx sx;
    // The empty path with AT_EMPTY_PATH makes statx query the descriptor itself.
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME | STATX_ATIME | STATX_MTIME, &sx) != 0) {
        win32::setLastErrorFromErrno();
        return false;
    }
    lastAccess = sx.stx_atime.tv_sec;
    lastWrite = sx.stx_mtime.tv_sec;
    // The mask tells whether the file system supplied a birth time. lastWrite must be set before
    // this line because it is the fallback.
    creation = (sx.stx_mask & STATX_BTIME) ? int64_t(sx.stx_btime.tv_sec) : lastWrite;
    return true;
}

// The error is passed in because the stat below can overwrite errno.
uint32_t setLastErrorForPath(int err, const std::string &osPath)
{
    uint32_t code = win32::errnoToWin32(err);
    if (err == ENOENT) {
        struct stat st;
        const std::string parent = parentOf(osPath);
        if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            code = win32::ERROR_PATH_NOT_FOUND_CODE;
    }
    win32::SetLastError(code);
    return code;
}

} // namespace filestat

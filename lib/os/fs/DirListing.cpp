/*
 * Lists a directory as entries with Win32-style attributes, sizes and times. listDirectory reads
 * the names, has describe fill in each entry relative to the open directory, and sorts the result
 * before moving it to out. If the directory cannot be opened, out is left empty and the error is
 * set both in osError and as the last error.
 */
#include "os/fs/DirListing.h"

#include "os/fs/FileStat.h"
#include "platform/win32/LastError.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// One statx gives the kind, size and all three times, the link itself not followed.
bool describe(int dirFd, const std::string &osDir, int onVfat, DirEntry &e)
{
    struct statx sx;
    if (::statx(dirFd, e.name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    // The entry's own path is needed only to follow a link or to read vfat bits.
    const std::string full = (S_ISLNK(sx.stx_mode) || onVfat) ? osDir + "/" + e.name : std::string();
    // A link is reported as itself, with the directory attribute added when its target is one. A
    // broken link fails the stat and so shows as a non-directory of size 0.
    if (S_ISLNK(sx.stx_mode)) {
        e.isLink = true;
        struct stat target;
        const bool dirTarget = ::stat(full.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
        e.attributes = filestat::ATTR_REPARSE_POINT | (dirTarget ? filestat::ATTR_DIRECTORY : 0u);
        if (!e.name.empty() && e.name[0] == '.')
            e.attributes |= filestat::ATTR_HIDDEN;
        e.size = 0;
    } else {
        // Only st_mode is filled in, so attributesFromStat sees zeros in the other fields, and
        // full is empty unless the directory is on vfat.
        struct stat st = {};
        st.st_mode = sx.stx_mode;
        e.attributes = filestat::attributesFromStat(full, st, e.name, onVfat);
        e.size = S_ISDIR(sx.stx_mode) ? 0 : uint64_t(sx.stx_size);
    }
    e.lastAccess = sx.stx_atime.tv_sec;
    e.lastWrite = sx.stx_mtime.tv_sec;
    // Not every file system records a birth time; the last write time stands in for it.
    e.creation = (sx.stx_mask & STATX_BTIME) ? int64_t(sx.stx_btime.tv_sec) : e.lastWrite;
    return true;
}

} // namespace

bool listDirectory(const std::string &osDir, std::vector<DirEntry> &out, uint32_t &osError)
{
    out.clear();
    osError = 0;
    DIR *d = ::opendir(osDir.empty() ? "." : osDir.c_str());
    if (!d) {
        osError = filestat::setLastErrorForPath(errno, osDir);
        if (errno == ENOENT)
            osError = win32::ERROR_PATH_NOT_FOUND_CODE;
        win32::SetLastError(osError);
        return false;
    }
    const int fd = ::dirfd(d);
    const int onVfat = filestat::isOnVfat(osDir.empty() ? "." : osDir) ? 1 : 0;
    std::vector<DirEntry> names;
    while (struct dirent *ent = ::readdir(d)) {
        DirEntry e;
        e.name = ent->d_name;
        // An entry deleted between readdir and statx is skipped instead of failing the whole
        // listing.
        if (describe(fd, osDir.empty() ? "." : osDir, onVfat, e))
            names.push_back(std::move(e));
    }
    ::closedir(d);
    // readdir promises no order. The dot entries go first and the rest follow by byte value, so B
    // comes before a.
    std::sort(names.begin(), names.end(), [](const DirEntry &a, const DirEntry &b) {
        auto rank = [](const std::string &n) { return n == "." ? 0 : (n == ".." ? 1 : 2); };
        if (rank(a.name) != rank(b.name))
            return rank(a.name) < rank(b.name);
        return a.name < b.name;
    });
    out = std::move(names);
    return true;
}

#include "os/fs/FileSys.h"

#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "crypto/rng/ZandrelRand.h"
#include "os/fs/DirListing.h"
#include "os/fs/FilePath.h"
#include "os/fs/FileStat.h"
#include "os/fs/OsPath.h"
#include "platform/win32/LastError.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::string backslashed(std::string s)
{
    for (char &c : s)
        if (c == '/')
            c = '\\';
    return s;
}

bool osPathOf(XString &path, std::string &osPath) { return toOsPathOrFail(_zdFilePath::longPath(path.getUtf8()), osPath); }

bool failFromErrno(const std::string &osPath)
{
    filestat::setLastErrorForPath(errno, osPath);
    return false;
}

bool writeAll(int fd, const unsigned char *p, size_t n)
{
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

// Kernel-side copy where the file systems allow it, else a plain read/write loop.
bool copyContent(int in, int out)
{
    for (;;) {
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
        if (n == 0)
            return true;
        if (n > 0)
            continue;
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            return false;
        break;
    }
    static thread_local unsigned char buf[1 << 20];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!writeAll(out, buf, size_t(n)))
            return false;
    }
}

bool copyOsFile(const std::string &src, const std::string &dst, bool failIfExists)
{
    int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return failFromErrno(src);
    struct stat st;
    if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        win32::SetLastError(win32::ERROR_ACCESS_DENIED_CODE);
        ::close(in);
        return false;
    }
    int out = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC),
                     st.st_mode & 07777);
    if (out < 0) {
        failFromErrno(dst);
        ::close(in);
        return false;
    }
    bool ok = copyContent(in, out);
    if (ok) {
        // CopyFile carries the last-write time over.
        struct timespec ts[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, ts);
    } else {
        win32::setLastErrorFromErrno();
    }
    ::close(out);
    ::close(in);
    return ok;
}

// Never replaces an existing destination; a move across file systems copies a file.
bool moveOsPath(const std::string &src, const std::string &dst)
{
    if (::syscall(SYS_renameat2, AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EINVAL || errno == ENOSYS) {
        struct stat st;
        if (::lstat(dst.c_str(), &st) == 0) {
            win32::SetLastError(win32::ERROR_ALREADY_EXISTS_CODE);
            return false;
        }
        if (::rename(src.c_str(), dst.c_str()) == 0)
            return true;
    }
    if (errno == EXDEV) {
        if (!copyOsFile(src, dst, true))
            return false;
        return ::unlink(src.c_str()) == 0 || failFromErrno(src);
    }
    return failFromErrno(src);
}

std::string joinedChild(const std::string &dir, const std::string &name)
{
    if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/'))
        return dir + name;
    return dir + "\\" + name;
}

// Creates a fresh file for a temporary name: O_EXCL reserves the name and
// O_NOFOLLOW refuses a link planted under it. Returns the descriptor, or -1.
int createTempFile(const std::string &prefixIn, const std::string &dirIn, std::string &outPath)
{
    std::string prefix = prefixIn.empty() ? "x" : prefixIn;
    std::string dirText = dirIn;
    if (dirText.empty() || (dirText.back() != '/' && dirText.back() != '\\'))
        dirText += '/';
    if (prefix.find('.') == std::string::npos)
        prefix += ".tmp";
    const size_t dot = prefix.find_last_of('.');
    const std::string base = prefix.substr(0, dot), ext = prefix.substr(dot);
    for (int attempt = 0; attempt < 201; ++attempt) {
        zandrel::StringBuffer random;
        FileSys::appendRandomChars(random);
        FileSys::appendRandomChars(random);
        const std::string name = base + "_" + random.getString() + ext;
        const std::string candidate = attempt == 0 ? _zdFilePath::placedInDirectory(dirIn, name) : dirText + name;
        std::string osPath;
        if (!toOsPathOrFail(candidate, osPath))
            return -1;
        int fd = ::open(osPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            outPath = candidate;
            return fd;
        }
        if (errno != EEXIST) {
            filestat::setLastErrorForPath(errno, osPath);
            return -1;
        }
    }
    return -1;
}

} // namespace

bool FileSys::moveFile(XString &src, XString &dst, LogBase *log)
{
    std::string s, d;
    const std::string sw = src.getUtf8(), dw = dst.getUtf8();
    const bool ok = toOsPathOrFail(sw.empty() ? sw : _zdFilePath::longPath(sw), s)
                    && toOsPathOrFail(dw.empty() ? dw : _zdFilePath::longPath(dw), d) && moveOsPath(s, d);
    if (!ok && log)
        log->logLastWindowsError();
    return ok;
}

bool FileSys::moveFileUtf8(const char *src, const char *dst, LogBase *log)
{
    XString s(src ? src : ""), d(dst ? dst : "");
    return moveFile(s, d, log);
}

bool FileSys::copyFile(XString &src, XString &dst, bool failIfExists)
{
    std::string s, d;
    return toOsPathOrFail(backslashed(src.getUtf8()), s) && toOsPathOrFail(backslashed(dst.getUtf8()), d)
           && copyOsFile(s, d, failIfExists);
}

bool FileSys::deleteFile(XString &path, LogBase *log)
{
    std::string osPath;
    const std::string p = backslashed(path.getUtf8());
    if (!toOsPathOrFail(p.size() < 261 ? p : "\\\\?\\" + _zdFilePath::fullPath(p), osPath)) {
        if (log && p.size() < 261)
            log->logWindowsError(win32::GetLastError());
        return false;
    }
    if (::unlink(osPath.c_str()) == 0)
        return true;
    const uint32_t code = filestat::setLastErrorForPath(errno == EISDIR ? EACCES : errno, osPath);
    if (code == win32::ERROR_FILE_NOT_FOUND_CODE)
        return true;
    if (log && p.size() < 261) {
        log->logWindowsError(code);
        log->logDataXString("failedToDeleteFilepath", path);
    }
    return false;
}

bool FileSys::deleteFileUtf8(const char *path, LogBase *log)
{
    XString p(path ? path : "");
    return deleteFile(p, log);
}

bool FileSys::deleteDirectoryTree(const char *path, LogBase &log)
{
    const std::string dir = path ? path : "";
    const std::string pattern = (!dir.empty() && dir.back() == '\\') ? dir : dir + "\\";
    if (pattern.find('*') != std::string::npos) {
        log.logError("Cannot use wildcards when deleting a directory tree.");
        return false;
    }
    bool ok = true;
    std::string osDir;
    std::vector<DirEntry> entries;
    uint32_t osError = 0;
    if (toOsPathOrFail(_zdFilePath::longPath(dir), osDir) && listDirectory(osDir, entries, osError)) {
        for (const DirEntry &e : entries) {
            if (e.name == "." || e.name == "..")
                continue;
            const std::string child = joinedChild(dir, e.name);
            // A link is removed itself: a link to a directory is never entered.
            if (e.isRealDirectory())
                ok = deleteDirectoryTree(child.c_str(), log) && ok;
            else
                ok = deleteFileUtf8(child.c_str(), nullptr) && ok;
        }
    }
    XString d(dir.c_str());
    return removeDirectory(d, &log) && ok;
}

void FileSys::deleteMatchingPath(const char *path, bool dryRun, LogBase &log)
{
    const std::string p = path ? path : "";
    if (p.size() < 3 || p.compare(p.size() - 3, 3, "*.*") != 0) {
        log.logError("expected wildcarded path ending in *.*");
        log.logData("deleteMatchingPath", p.c_str());
        return;
    }
    const size_t slash = p.find_last_of("/\\");
    const std::string dirPart = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
    std::string osDir;
    std::vector<DirEntry> entries;
    uint32_t osError = 0;
    if (!toOsPathOrFail(_zdFilePath::longPath(dirPart.empty() ? "." : dirPart), osDir)
        || !listDirectory(osDir, entries, osError))
        return;
    for (const DirEntry &e : entries) {
        if (e.name == ".." || (e.attributes & filestat::ATTR_DIRECTORY && !e.isLink))
            continue;
        const std::string child = dirPart + e.name;
        if (!dryRun)
            deleteFileUtf8(child.c_str(), nullptr);
        log.logData("deleteFile", child.c_str());
    }
}

bool FileSys::createDirWin32(XString &path, LogBase *log)
{
    std::string osPath;
    if (osPathOf(path, osPath) && ::mkdir(osPath.c_str(), 0777) == 0)
        return true;
    if (!osPath.empty())
        filestat::setLastErrorForPath(errno, osPath);
    if (log) {
        log->enterContext("createDirWin32", true);
        log->logLastWindowsError();
        log->leaveContext();
    }
    return false;
}

bool FileSys::removeDirectory(XString &path, LogBase *log)
{
    std::string osPath;
    if (osPathOf(path, osPath) && ::rmdir(osPath.c_str()) == 0)
        return true;
    if (!osPath.empty())
        filestat::setLastErrorForPath(errno, osPath);
    if (log)
        log->logLastWindowsError();
    return false;
}

bool FileSys::setCurrentDir(XString &path)
{
    std::string osPath;
    return osPathOf(path, osPath) && (::chdir(osPath.c_str()) == 0 || failFromErrno(osPath));
}

void FileSys::getCurrentDir(XString &out) { out.setFromUtf8(currentDirWindowsForm().c_str()); }

void FileSys::getTempDir(XString &out)
{
    const char *tmp = std::getenv("TMPDIR");
    std::string dir = backslashed(tmp && *tmp ? tmp : "/tmp");
    if (dir.back() != '\\')
        dir += '\\';
    out.setFromUtf8(dir.c_str());
}

void FileSys::getExePath(XString &out)
{
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    buf[n > 0 ? n : 0] = 0;
    out.setFromUtf8(backslashed(buf).c_str());
}

void FileSys::appendRandomChars(zandrel::StringBuffer &sb)
{
    for (int i = 0; i < 4; ++i) {
        const uint32_t v = ZandrelRand::randomIntInRange(0, 35);
        sb.appendChar(v < 26 ? char('A' + v) : char('0' + (v - 26)));
    }
}

bool FileSys::makeTempFilePath(XString &prefix, XString &dir, XString &out, LogBase &)
{
    std::string path;
    int fd = createTempFile(prefix.getUtf8(), dir.getUtf8(), path);
    if (fd < 0) {
        out.clear();
        return false;
    }
    ::close(fd);
    out.setFromUtf8(path.c_str());
    return true;
}

bool FileSys::getTempFilePath(XString &prefix, XString &out, LogBase &log)
{
    XString dir;
    getTempDir(dir);
    return makeTempFilePath(prefix, dir, out, log);
}

bool FileSys::getTempFilePathUtf8(const char *prefix, zandrel::StringBuffer &out, LogBase &log)
{
    XString p(prefix ? prefix : ""), path;
    if (!getTempFilePath(p, path, log))
        return false;
    out.append(path.getUtf8());
    return true;
}

bool FileSys::getTempFilePathIn(XString &dir, XString &prefix, XString &out, LogBase &log)
{
    return makeTempFilePath(prefix, dir, out, log);
}

bool FileSys::getTempFilePathInUtf8(const char *prefix, const char *dir, zandrel::StringBuffer &out, LogBase &log)
{
    XString p(prefix ? prefix : ""), d(dir ? dir : ""), path;
    if (!makeTempFilePath(p, d, path, log))
        return false;
    out.append(backslashed(path.getUtf8()).c_str());
    return true;
}

bool FileSys::writeTempFile(XString &dir, XString &prefix, const void *data, uint32_t size, XString &out,
                            LogBase *log)
{
    std::string path;
    int fd = createTempFile(prefix.getUtf8(), dir.getUtf8(), path);
    if (fd < 0) {
        if (log)
            log->logLastWindowsError();
        return false;
    }
    const bool ok = !data || size == 0 || writeAll(fd, static_cast<const unsigned char *>(data), size);
    ::close(fd);
    out.setFromUtf8(backslashed(path).c_str());
    if (!ok && log)
        log->logError("Failed to write complete file (1)");
    return ok;
}

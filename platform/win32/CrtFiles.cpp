#include "platform/win32/CrtFiles.h"

#include "platform/win32/PathTranslate.h"

#include "platform/win32/TruncatingOpen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace win32 {

namespace {

std::optional<std::string> posixOrErrno(const char *path)
{
    std::optional<std::string> posix = posixPathFromAnsi(path);
    if (!posix)
        errno = ENOENT;
    return posix;
}

} // namespace

FILE *crtOpen(const char *path, const char *mode)
{
    std::optional<std::string> posix = posixOrErrno(path);
    if (!posix || !mode)
        return nullptr;
    // "w" modes (and "w+", "wb", ...) empty the file the way every truncating
    // open of the stand-ins does; "wx" creates a new file only, as fopen does.
    if (mode[0] != 'w' || std::strchr(mode, 'x'))
        return std::fopen(posix->c_str(), mode);
    int fd = openEmptied(*posix, (std::strchr(mode, '+') ? O_RDWR : O_WRONLY) | O_CLOEXEC, WhenMissing::Create);
    if (fd < 0)
        return nullptr;
    FILE *file = ::fdopen(fd, mode);
    if (!file)
        ::close(fd);
    return file;
}

int crtMkdir(const char *path)
{
    std::optional<std::string> posix = posixOrErrno(path);
    return posix ? ::mkdir(posix->c_str(), 0755) : -1;
}

int crtRmdir(const char *path)
{
    std::optional<std::string> posix = posixOrErrno(path);
    return posix ? ::rmdir(posix->c_str()) : -1;
}

int crtRemove(const char *path)
{
    std::optional<std::string> posix = posixOrErrno(path);
    return posix ? std::remove(posix->c_str()) : -1;
}

int crtRename(const char *from, const char *to)
{
    std::optional<std::string> source = posixOrErrno(from);
    std::optional<std::string> target = posixOrErrno(to);
    return source && target ? std::rename(source->c_str(), target->c_str()) : -1;
}

bool crtCommit(FILE *file)
{
    if (!file || std::fflush(file) != 0)
        return false;
    return ::fsync(::fileno(file)) == 0 || errno == EINVAL;
}

} // namespace win32

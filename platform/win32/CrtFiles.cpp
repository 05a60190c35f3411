#include "platform/win32/CrtFiles.h"

#include "platform/win32/PathTranslate.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
    return posix ? std::fopen(posix->c_str(), mode) : nullptr;
}

int crtMkdir(const char *path)
{
    std::optional<std::string> posix = posixOrErrno(path);
    return posix ? ::mkdir(posix->c_str(), 0755) : -1;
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

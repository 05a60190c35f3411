#include "platform/win32/TruncatingOpen.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace win32 {

int openEmptied(const std::string &posixPath, int flags, WhenMissing whenMissing)
{
    flags &= ~O_TRUNC;
    if (::truncate(posixPath.c_str(), 0) != 0) {
        if (errno != ENOENT || whenMissing == WhenMissing::Fail)
            return -1;
    }
    if (whenMissing == WhenMissing::Create)
        flags |= O_CREAT;
    int fd;
    do
        fd = ::open(posixPath.c_str(), flags, 0644);
    while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace win32

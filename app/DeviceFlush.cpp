#include "app/DeviceFlush.h"

#include "app/DeviceState.h"
#include "platform/win32/PathTranslate.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// Runs flush on a descriptor of the path, opened for reading only.
template <typename Flush> bool flushPath(const CString &path, int flags, Flush flush)
{
    std::optional<std::string> posix = win32::posixPathFromWide(path);
    if (!posix)
        return false;
    int fd = ::open(posix->c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0)
        return false;
    bool flushed = flush(fd) == 0;
    ::close(fd);
    return flushed;
}

} // namespace

bool FlushDeviceFile(const CString &path) { return flushPath(path, 0, ::fsync); }

bool FlushDeviceVolume()
{
    CString top = DeviceTopPath(L"");
    return !top.IsEmpty() && flushPath(top, O_DIRECTORY, ::syncfs);
}

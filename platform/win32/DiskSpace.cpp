#include "platform/win32/DiskSpace.h"

#include "platform/win32/LastError.h"
#include "platform/win32/PathTranslate.h"

#include <sys/statvfs.h>

namespace win32 {

BOOL GetDiskFreeSpaceExW(LPCWSTR folder, uint64_t *freeToCaller, uint64_t *totalBytes, uint64_t *totalFree)
{
    std::optional<std::string> posix = posixPathFromWide(folder);
    if (!posix)
        return FALSE;
    struct statvfs st {};
    if (::statvfs(posix->c_str(), &st) != 0) {
        setLastErrorFromErrno();
        return FALSE;
    }
    const uint64_t unit = st.f_frsize ? st.f_frsize : st.f_bsize;
    if (freeToCaller)
        *freeToCaller = static_cast<uint64_t>(st.f_bavail) * unit;
    if (totalBytes)
        *totalBytes = static_cast<uint64_t>(st.f_blocks) * unit;
    if (totalFree)
        *totalFree = static_cast<uint64_t>(st.f_bfree) * unit;
    return TRUE;
}

} // namespace win32

// Opening a C stdio file by a UTF-8 path in the library's Windows form, with the
// fallbacks that find files whose names were written in a legacy code page.
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "core/strings/StringBuffer.h"
#include "platform/win32/LastError.h"
#include "platform/win32/PathTranslate.h"

namespace {

const int32_t kUtf8CodePage = 65001;

// The stream, or null with errno telling why.
FILE *tryOpen(const char *path, const char *mode)
{
    errno = 0;
    return std::fopen(path, mode);
}

bool leading400Are7bit(const char *path)
{
    for (int i = 0; i < 400 && path[i]; ++i)
        if (static_cast<unsigned char>(path[i]) & 0x80)
            return false;
    return true;
}

FILE *tryOpenInCodePage(const StringBuffer &utf8Path, uint32_t codePage, const char *mode)
{
    StringBuffer converted;
    LogNull log;
    if (!converted.setSb(utf8Path))
        return nullptr;
    converted.convertEncoding(kUtf8CodePage, int32_t(codePage), log);
    return tryOpen(converted.getString(), mode);
}

} // namespace

FILE *PsdkWin32::openFileWithFallbacks(const char *pathUtf8, const char *mode)
{
    if (!pathUtf8 || !mode)
        return nullptr;
    const std::optional<std::string> osPath = win32::posixPathFromUtf8(pathUtf8);
    if (!osPath) {
        // An unmapped drive letter or a UNC path: no such file here.
        win32::SetLastError(win32::ERROR_PATH_NOT_FOUND_CODE);
        errno = ENOENT;
        return nullptr;
    }
    const char *os = osPath->c_str();
    FILE *f = tryOpen(os, mode);
    if (f || errno != ENOENT)
        return f;
    StringBuffer path(os);
    if (const char *cr = std::strchr(os, '\r')) {
        path.shorten(path.getSize() - uint32_t(cr - os));
        f = tryOpen(path.getString(), mode);
        if (f || errno != ENOENT)
            return f;
    }
    if (leading400Are7bit(path.getString()))
        return nullptr;
    f = tryOpenInCodePage(path, ansiCodePage(), mode);
    if (f || errno != ENOENT)
        return f;
    return tryOpenInCodePage(path, oemCodePage(), mode);
}

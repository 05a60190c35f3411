#include "os/fs/OsPath.h"

#include "platform/win32/LastError.h"
#include "platform/win32/PathTranslate.h"

#include <unistd.h>

std::optional<std::string> toOsPath(std::string_view path) { return win32::posixPathFromUtf8(path); }

bool toOsPathOrFail(std::string_view windowsPath, std::string &out)
{
    std::optional<std::string> p = toOsPath(windowsPath);
    if (!p) {
        win32::SetLastError(win32::ERROR_PATH_NOT_FOUND_CODE);
        return false;
    }
    out = std::move(*p);
    return true;
}

std::string currentDirWindowsForm()
{
    std::string buf(4096, '\0');
    if (!::getcwd(buf.data(), buf.size())) {
        win32::setLastErrorFromErrno();
        return {};
    }
    buf.resize(buf.find('\0'));
    for (char &c : buf)
        if (c == '/')
            c = '\\';
    return buf;
}

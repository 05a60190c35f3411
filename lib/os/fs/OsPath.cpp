#include "os/fs/OsPath.h"

#include "platform/win32/DriveMap.h"
#include "platform/win32/LastError.h"

#include <unistd.h>

std::optional<std::string> toOsPath(std::string_view path)
{
    if (path.substr(0, 8) == "\\\\?\\UNC\\" || path.substr(0, 8) == "//?/UNC/")
        return std::nullopt;
    if (path.substr(0, 4) == "\\\\?\\" || path.substr(0, 4) == "//?/")
        path.remove_prefix(4);
    if (path.size() >= 2 && path[1] == ':')
        return win32::toPosixPath(path);
    if (path.substr(0, 4) == "\\\\.\\")
        return win32::toPosixPath(path);
    if (path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/'))
        return std::nullopt;
    std::string out(path);
    for (char &c : out)
        if (c == '\\')
            c = '/';
    return out;
}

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

#include "platform/win32/PathTranslate.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/DriveMap.h"
#include "platform/win32/LastError.h"

#include <cstring>
#include <cwchar>

namespace win32 {

namespace {

std::optional<std::string> translated(const std::string &utf8Path)
{
    std::optional<std::string> posix = toPosixPath(utf8Path);
    if (!posix)
        SetLastError(ERROR_PATH_NOT_FOUND_CODE);
    return posix;
}

} // namespace

std::string utf8FromWide(const wchar_t *text)
{
    if (!text)
        return {};
    int length = static_cast<int>(std::wcslen(text));
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), bytes, nullptr, nullptr);
    return out;
}

std::wstring wideFromUtf8(const std::string &text)
{
    int length = static_cast<int>(text.size());
    int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring out(static_cast<size_t>(units), L'\0');
    if (units > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), units);
    return out;
}

std::optional<std::string> posixPathFromWide(const wchar_t *windowsPath)
{
    if (!windowsPath) {
        SetLastError(ERROR_INVALID_PARAMETER_CODE);
        return std::nullopt;
    }
    return translated(utf8FromWide(windowsPath));
}

std::optional<std::string> posixPathFromAnsi(const char *windowsPath)
{
    if (!windowsPath) {
        SetLastError(ERROR_INVALID_PARAMETER_CODE);
        return std::nullopt;
    }
    if (GetACP() == CP_UTF8)
        return translated(windowsPath);
    int length = static_cast<int>(std::strlen(windowsPath));
    int units = MultiByteToWideChar(CP_ACP, 0, windowsPath, length, nullptr, 0);
    if (units == 0 && length > 0)
        return std::nullopt;
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_ACP, 0, windowsPath, length, wide.data(), units);
    return translated(utf8FromWide(wide.c_str()));
}

std::optional<std::string> posixPathFromUtf8(std::string_view path)
{
    if (path.substr(0, 8) == "\\\\?\\UNC\\" || path.substr(0, 8) == "//?/UNC/")
        return std::nullopt;
    if (path.substr(0, 4) == "\\\\?\\" || path.substr(0, 4) == "//?/")
        path.remove_prefix(4);
    if (path.size() >= 2 && path[1] == ':')
        return toPosixPath(path);
    if (path.substr(0, 4) == "\\\\.\\")
        return toPosixPath(path);
    if (path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/'))
        return std::nullopt;
    std::string out(path);
    for (char &c : out)
        if (c == '\\')
            c = '/';
    return out;
}

} // namespace win32

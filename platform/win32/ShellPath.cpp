#include "platform/win32/ShellPath.h"

#include <cwchar>

namespace win32 {

namespace {

// Start of the last component: after the last '\', or after "X:".
wchar_t *lastComponent(LPWSTR path)
{
    wchar_t *slash = std::wcsrchr(path, L'\\');
    if (slash)
        return slash + 1;
    return (path[0] && path[1] == L':') ? path + 2 : path;
}

} // namespace

BOOL PathRemoveFileSpecW(LPWSTR path)
{
    if (!path || !*path)
        return FALSE;
    wchar_t *name = lastComponent(path);
    if (!*name) {
        // Only a separator is left to cut ("E:\a\" -> "E:\a"); a root stays.
        wchar_t *slash = name - 1;
        bool isRoot = slash == path || (slash == path + 2 && path[1] == L':');
        if (isRoot || *slash != L'\\')
            return FALSE;
        *slash = 0;
        return TRUE;
    }
    wchar_t *cut = name;
    if (name > path && name[-1] == L'\\') {
        bool keepSlash = (name - 1 == path) || (name - 1 == path + 2 && path[1] == L':');
        cut = keepSlash ? name : name - 1;
    }
    *cut = 0;
    return TRUE;
}

BOOL PathRenameExtensionW(LPWSTR path, LPCWSTR ext)
{
    if (!path || !ext)
        return FALSE;
    wchar_t *name = lastComponent(path);
    wchar_t *dot = std::wcsrchr(name, L'.');
    wchar_t *end = dot ? dot : name + std::wcslen(name);
    size_t keep = static_cast<size_t>(end - path);
    size_t extLength = std::wcslen(ext);
    if (keep + extLength + 1 > static_cast<size_t>(MAX_PATH))
        return FALSE;
    std::wmemcpy(end, ext, extLength + 1);
    return TRUE;
}

} // namespace win32

#include "app/StalePartFiles.h"

#include "platform/win32/FileFind.h"
#include "platform/win32/FileHandle.h"

#include <cwctype>
#include <string>

namespace {

constexpr const wchar_t *kPartTag = L".part-";
constexpr int kRandomLength = 6;

// The search pattern already fixed the target's name (any case) and the length.
bool hasRandomTail(const wchar_t *name)
{
    std::wstring text(name);
    if (text.size() < static_cast<size_t>(kRandomLength))
        return false;
    for (size_t i = text.size() - kRandomLength; i < text.size(); ++i)
        if (text[i] > 0x7F || !std::iswalnum(static_cast<wint_t>(text[i])))
            return false;
    return true;
}

} // namespace

int RemoveStalePartFiles(const CString &devicePath)
{
    const std::wstring path(devicePath.GetString());
    const size_t separator = path.rfind(L'\\');
    if (separator == std::wstring::npos || separator + 1 >= path.size())
        return 0;
    const CString folder(path.substr(0, separator + 1).c_str());
    CString pattern = devicePath + kPartTag;
    for (int i = 0; i < kRandomLength; ++i)
        pattern += L'?';
    int removed = 0;
    win32::WIN32_FIND_DATAW found;
    HANDLE search = win32::FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    do {
        if (!(found.dwFileAttributes & win32::FILE_ATTRIBUTE_DIRECTORY) && hasRandomTail(found.cFileName) &&
            win32::DeleteFileW(folder + found.cFileName))
            ++removed;
    } while (win32::FindNextFileW(search, &found));
    win32::FindClose(search);
    return removed;
}

/*
 * Tells which version of a file the device holds from the file's name, without opening it.
 * FindInstalledFile turns the path into a wildcard pattern, takes the first match and passes its
 * name through ExtractExtension and TrimVersionText. ReadFirmwareVersion instead reads a number
 * from the start of a text file.
 */
#include "app/InstalledVersion.h"

#include "app/DeviceState.h"
#include "app/DialogUtils.h"
#include "platform/win32/FileFind.h"
#include "platform/win32/FileHandle.h"
#include "platform/win32/PathTranslate.h"
#include "platform/win32/ShellPath.h"

#include <cctype>
#include <cwchar>
#include <string>

namespace {

constexpr size_t kMaxNameBytes = 255;
constexpr size_t kControlRecordSize = 1024;
constexpr int kMaxVersionDigits = 9; // the version is a 32-bit number

// The leading number of the record, read as atoi reads it.
int leadingNumber(const char *text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    int value = 0;
    // Stopping after nine digits caps the value at 999999999, so the int cannot overflow. Further
    // digits are dropped: "1234567890" reads as 123456789.
    for (int digits = 0; digits < kMaxVersionDigits && std::isdigit(static_cast<unsigned char>(*text)); ++digits)
        value = value * 10 + (*text++ - '0');
    return negative ? -value : value;
}

} // namespace

CString ExtractExtension(const CString &fileName)
{
    std::string name = WideToUtf8Static(fileName);
    // The cut counts bytes and comes before the search, so a dot beyond byte 255 is not found.
    if (name.size() > kMaxNameBytes)
        name.resize(kMaxNameBytes);
    size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? name : name.substr(dot + 1);
    return CString(win32::wideFromUtf8(extension));
}

CString TrimVersionText(const CString &extension)
{
    int zeros = 0;
    while (zeros < extension.GetLength() && extension[zeros] == L'0')
        ++zeros;
    // "0012" becomes "12", but "000" becomes an empty text, which WideToLong later reads as 0.
    return extension.Mid(zeros);
}

InstalledFile FindInstalledFile(const CString &devicePath)
{
    // The unbounded copies below rely on this test, which leaves room for the terminator.
    if (devicePath.GetLength() >= MAX_PATH)
        return {devicePath, L"X"};
    wchar_t folder[MAX_PATH], pattern[MAX_PATH];
    std::wcscpy(folder, devicePath);
    std::wcscpy(pattern, devicePath);
    win32::PathRemoveFileSpecW(folder);
    if (!win32::PathRenameExtensionW(pattern, L".*"))
        return {devicePath, L"X"};
    win32::WIN32_FIND_DATAW found;
    HANDLE search = win32::FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return {pattern, L"X"};
    win32::FindClose(search);
    CString path;
    // The search returns the bare file name, so the folder is put back in front.
    path.Format(L"%s\\%s", folder, found.cFileName);
    return {path, TrimVersionText(ExtractExtension(found.cFileName))};
}

CString ReadFirmwareVersion()
{
    CString path = DeviceTopPath(L"App\\AppVer.txt");
    HANDLE file = path.IsEmpty() ? INVALID_HANDLE_VALUE
                                 : win32::CreateFileW(path, win32::GENERIC_READ, 0, nullptr, win32::OPEN_EXISTING,
                                                      win32::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return L"1";
    // The extra zero byte ends the text even when the full 1,024 bytes are read. An empty file
    // gives "0", unlike one that cannot be opened.
    char record[kControlRecordSize + 1] = {};
    DWORD got = 0;
    win32::ReadFile(file, record, kControlRecordSize, &got, nullptr);
    win32::CloseHandle(file);
    CString version;
    version.Format(L"%d", leadingNumber(record));
    return version;
}

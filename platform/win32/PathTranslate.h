#pragma once
// Windows-form paths of the application ("E:\Linkscout\App", "E://Linkscou") as
// POSIX paths, through the drive map. Narrow paths are in the ANSI code page, as
// the Win32 "A" calls and the C run time take them.
#include <optional>
#include <string>
#include <string_view>

namespace win32 {

// Nothing when the path does not start with a mapped drive letter.
std::optional<std::string> posixPathFromWide(const wchar_t *windowsPath);
std::optional<std::string> posixPathFromAnsi(const char *windowsPath);

// The library's UTF-8 path text: "\\?\" is stripped, a drive letter goes through
// the drive map, a relative path stays relative with '\' made '/'. Nothing for UNC
// paths ("\\server\share") and unmapped letters, which have no POSIX form.
std::optional<std::string> posixPathFromUtf8(std::string_view path);

// UTF-8 form of wide text (the file names that POSIX calls take).
std::string utf8FromWide(const wchar_t *text);
// Wide form of UTF-8 text.
std::wstring wideFromUtf8(const std::string &text);

} // namespace win32

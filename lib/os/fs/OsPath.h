#pragma once
// Where a Windows-form path text meets the POSIX system call: "\\?\" is
// stripped, a drive letter goes through the drive map, '\' becomes '/'.
// UNC paths ("\\server\share") and unmapped letters have no POSIX form.
#include <optional>
#include <string>
#include <string_view>

std::optional<std::string> toOsPath(std::string_view windowsPath);

// The same, setting the thread's last error to "path not found" (3) when the
// path has no POSIX form.
bool toOsPathOrFail(std::string_view windowsPath, std::string &out);

// The process's current directory in the library's Windows form ('\' separators).
std::string currentDirWindowsForm();

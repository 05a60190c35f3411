#pragma once
// CreateFileW and the handle calls on it, over Windows-form paths. Share modes are
// accepted and not enforced (POSIX has no mandatory sharing).
#include "platform/win32/WinTypes.h"

namespace win32 {

inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;

inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;

inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;

// INVALID_HANDLE_VALUE on failure, with the last error set from errno.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, void *security, DWORD disposition,
                   DWORD flags, HANDLE templateFile);
// Reads up to toRead bytes; *read gets the count (0 at the end of the file).
BOOL ReadFile(HANDLE file, void *buffer, DWORD toRead, DWORD *read, void *overlapped);
// Writes all bytes or fails; the data reaches the device (fsync) before it returns.
BOOL WriteFile(HANDLE file, const void *buffer, DWORD toWrite, DWORD *written, void *overlapped);
BOOL CloseHandle(HANDLE file);
BOOL DeleteFileW(LPCWSTR path);

} // namespace win32

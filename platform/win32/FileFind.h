#pragma once
// File attributes, drive types and the FindFirstFileW search over Windows-form
// paths. Names match their pattern as on Windows: '*' and '?' wildcards, letters
// compared without case, and a trailing ".*" also matching a name without a dot.
// Matches come in the order the directory lists them.
#include "platform/win32/WinTypes.h"

namespace win32 {

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

inline constexpr UINT DRIVE_NO_ROOT_DIR = 1;
inline constexpr UINT DRIVE_REMOVABLE = 2;

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    wchar_t cFileName[MAX_PATH];
    wchar_t cAlternateFileName[14];
};

// INVALID_FILE_ATTRIBUTES when the path does not exist or names no mapped drive.
DWORD GetFileAttributesA(LPCSTR path);
DWORD GetFileAttributesW(LPCWSTR path);

// DRIVE_REMOVABLE for the root ("X:\") of a mapped drive whose folder exists,
// DRIVE_NO_ROOT_DIR otherwise.
UINT GetDriveTypeW(LPCWSTR rootPath);

// INVALID_HANDLE_VALUE when nothing matches (last error ERROR_FILE_NOT_FOUND) or
// the folder cannot be read. "." and ".." are listed in every folder but a drive root.
HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW *data);
BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW *data);
BOOL FindClose(HANDLE search);

// The matcher behind the search, for one name.
bool matchesFilePattern(const wchar_t *pattern, const wchar_t *name);

} // namespace win32

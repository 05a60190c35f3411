#include "platform/win32/FileFind.h"

#include "platform/win32/DriveMap.h"
#include "platform/win32/LastError.h"
#include "platform/win32/PathTranslate.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cwchar>
#include <cwctype>
#include <string>

namespace win32 {

namespace {

// The folder is read as the caller asks for entries: a search that stops at
// its first match costs one entry, not a stat of the whole folder.
struct FindState {
    DIR *dir = nullptr;
    std::string posixFolder;
    std::wstring namePattern;
    bool root = false;
    ~FindState()
    {
        if (dir)
            ::closedir(dir);
    }
};

// Seconds since 1970 to 100 ns units since 1601.
FILETIME toFileTime(const timespec &t)
{
    uint64_t ticks = (static_cast<uint64_t>(t.tv_sec) + 11644473600ULL) * 10000000ULL +
                     static_cast<uint64_t>(t.tv_nsec) / 100;
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

DWORD attributesOf(const struct stat &st)
{
    DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if ((st.st_mode & S_IWUSR) == 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes;
}

DWORD attributesOfPosix(const std::optional<std::string> &posix)
{
    struct stat st;
    if (!posix)
        return INVALID_FILE_ATTRIBUTES;
    if (::stat(posix->c_str(), &st) != 0) {
        setLastErrorFromErrno();
        return INVALID_FILE_ATTRIBUTES;
    }
    return attributesOf(st);
}

bool fillFindData(const std::string &posixPath, const std::wstring &name, WIN32_FIND_DATAW &data)
{
    struct stat st;
    if (name.size() >= MAX_PATH || ::stat(posixPath.c_str(), &st) != 0)
        return false;
    data = WIN32_FIND_DATAW{};
    data.dwFileAttributes = attributesOf(st);
    data.ftCreationTime = toFileTime(st.st_ctim);
    data.ftLastAccessTime = toFileTime(st.st_atim);
    data.ftLastWriteTime = toFileTime(st.st_mtim);
    uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size);
    std::wmemcpy(data.cFileName, name.c_str(), name.size() + 1);
    return true;
}

bool matchFrom(const wchar_t *p, const wchar_t *n)
{
    for (; *p; ++p, ++n) {
        if (*p == L'*') {
            while (p[1] == L'*')
                ++p;
            for (const wchar_t *rest = n;; ++rest) {
                if (matchFrom(p + 1, rest))
                    return true;
                if (!*rest)
                    return false;
            }
        }
        if (!*n)
            return false;
        if (*p != L'?' && std::towupper(static_cast<wint_t>(*p)) != std::towupper(static_cast<wint_t>(*n)))
            return false;
    }
    return *n == 0;
}

bool isDriveRoot(const std::wstring &folder)
{
    return folder.size() <= 3 && folder.size() >= 2 && folder[1] == L':';
}

// The next matching entry; false at the end of the folder.
bool nextMatch(FindState &state, WIN32_FIND_DATAW &data)
{
    while (dirent *entry = ::readdir(state.dir)) {
        std::string name = entry->d_name;
        if (state.root && (name == "." || name == ".."))
            continue;
        std::wstring wideName = wideFromUtf8(name);
        if (matchesFilePattern(state.namePattern.c_str(), wideName.c_str()) &&
            fillFindData(state.posixFolder + "/" + name, wideName, data))
            return true;
    }
    return false;
}

} // namespace

bool matchesFilePattern(const wchar_t *pattern, const wchar_t *name)
{
    if (matchFrom(pattern, name))
        return true;
    size_t length = std::wcslen(pattern);
    if (length < 2 || pattern[length - 2] != L'.' || pattern[length - 1] != L'*' ||
        std::wcschr(name, L'.'))
        return false;
    std::wstring stem(pattern, length - 2);
    return matchFrom(stem.c_str(), name);
}

DWORD GetFileAttributesA(LPCSTR path) { return attributesOfPosix(posixPathFromAnsi(path)); }

DWORD GetFileAttributesW(LPCWSTR path) { return attributesOfPosix(posixPathFromWide(path)); }

UINT GetDriveTypeW(LPCWSTR rootPath)
{
    DWORD attributes = GetFileAttributesW(rootPath);
    bool isRoot = rootPath && isDriveRoot(rootPath);
    return isRoot && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
               ? DRIVE_REMOVABLE
               : DRIVE_NO_ROOT_DIR;
}

HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW *data)
{
    if (!pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER_CODE);
        return INVALID_HANDLE_VALUE;
    }
    std::wstring full(pattern);
    size_t cut = full.find_last_of(L"\\/");
    if (cut == std::wstring::npos && full.size() >= 2 && full[1] == L':')
        cut = 1;
    std::wstring folder = cut == std::wstring::npos ? std::wstring() : full.substr(0, cut + 1);
    std::wstring namePattern = cut == std::wstring::npos ? full : full.substr(cut + 1);
    std::optional<std::string> posixFolder = posixPathFromWide(folder.c_str());
    if (!posixFolder || namePattern.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND_CODE);
        return INVALID_HANDLE_VALUE;
    }
    DIR *dir = ::opendir(posixFolder->c_str());
    if (!dir) {
        // A missing folder is a missing path, not a missing file.
        if (errno == ENOENT || errno == ENOTDIR)
            SetLastError(ERROR_PATH_NOT_FOUND_CODE);
        else
            setLastErrorFromErrno();
        return INVALID_HANDLE_VALUE;
    }
    auto *state = new FindState{dir, *posixFolder, namePattern, isDriveRoot(folder)};
    if (!nextMatch(*state, *data)) {
        delete state;
        SetLastError(ERROR_FILE_NOT_FOUND_CODE);
        return INVALID_HANDLE_VALUE;
    }
    return state;
}

BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW *data)
{
    auto *state = static_cast<FindState *>(search);
    if (!state || search == INVALID_HANDLE_VALUE || !data) {
        SetLastError(ERROR_INVALID_HANDLE_CODE);
        return FALSE;
    }
    if (!nextMatch(*state, *data)) {
        SetLastError(ERROR_NO_MORE_FILES_CODE);
        return FALSE;
    }
    return TRUE;
}

BOOL FindClose(HANDLE search)
{
    if (!search || search == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE_CODE);
        return FALSE;
    }
    delete static_cast<FindState *>(search);
    return TRUE;
}

} // namespace win32

#include "platform/win32/FileHandle.h"

#include "platform/win32/LastError.h"
#include "platform/win32/PathTranslate.h"
#include "platform/win32/TruncatingOpen.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace win32 {

namespace {

struct FileState {
    int fd;
};

int openFlags(DWORD access, DWORD disposition)
{
    int flags = O_CLOEXEC;
    bool reads = access & GENERIC_READ, writes = access & GENERIC_WRITE;
    flags |= reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    switch (disposition) {
    case CREATE_NEW: return flags | O_CREAT | O_EXCL;
    // Both truncating dispositions empty the file by path first (see CreateFileW).
    case CREATE_ALWAYS: return flags;
    case OPEN_EXISTING: return flags;
    case OPEN_ALWAYS: return flags | O_CREAT;
    case TRUNCATE_EXISTING: return writes ? flags : -1;
    default: return -1;
    }
}

FileState *stateOf(HANDLE file)
{
    if (!file || file == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE_CODE);
        return nullptr;
    }
    return static_cast<FileState *>(file);
}

} // namespace

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD, void *, DWORD disposition, DWORD, HANDLE)
{
    int flags = openFlags(access, disposition);
    std::optional<std::string> posix = posixPathFromWide(path);
    if (flags < 0 || !posix) {
        if (flags < 0)
            SetLastError(ERROR_INVALID_PARAMETER_CODE);
        return INVALID_HANDLE_VALUE;
    }
    int fd = disposition == CREATE_ALWAYS       ? openEmptied(*posix, flags, WhenMissing::Create)
             : disposition == TRUNCATE_EXISTING ? openEmptied(*posix, flags, WhenMissing::Fail)
                                                : ::open(posix->c_str(), flags, 0644);
    if (fd < 0) {
        setLastErrorFromErrno();
        return INVALID_HANDLE_VALUE;
    }
    return new FileState{fd};
}

BOOL ReadFile(HANDLE file, void *buffer, DWORD toRead, DWORD *read, void *)
{
    FileState *state = stateOf(file);
    if (read)
        *read = 0;
    if (!state)
        return FALSE;
    ssize_t got;
    do
        got = ::read(state->fd, buffer, toRead);
    while (got < 0 && errno == EINTR);
    if (got < 0) {
        setLastErrorFromErrno();
        return FALSE;
    }
    if (read)
        *read = static_cast<DWORD>(got);
    return TRUE;
}

BOOL WriteFile(HANDLE file, const void *buffer, DWORD toWrite, DWORD *written, void *)
{
    FileState *state = stateOf(file);
    if (written)
        *written = 0;
    if (!state)
        return FALSE;
    const auto *bytes = static_cast<const char *>(buffer);
    DWORD done = 0;
    while (done < toWrite) {
        ssize_t put = ::write(state->fd, bytes + done, toWrite - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            setLastErrorFromErrno();
            return FALSE;
        }
        done += static_cast<DWORD>(put);
    }
    if (written)
        *written = done;
    if (::fsync(state->fd) != 0 && errno != EINVAL) {
        setLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

BOOL CloseHandle(HANDLE file)
{
    FileState *state = stateOf(file);
    if (!state)
        return FALSE;
    int rc = ::close(state->fd);
    delete state;
    if (rc != 0) {
        setLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR path)
{
    std::optional<std::string> posix = posixPathFromWide(path);
    if (!posix)
        return FALSE;
    if (::unlink(posix->c_str()) != 0) {
        setLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

} // namespace win32

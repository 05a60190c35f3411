#include "platform/win32/LastError.h"

#include <cerrno>

namespace win32 {

namespace {
thread_local uint32_t t_lastError = 0;
}

uint32_t GetLastError() { return t_lastError; }

void SetLastError(uint32_t code) { t_lastError = code; }

uint32_t errnoToWin32(int err)
{
    switch (err) {
    case 0: return ERROR_SUCCESS_CODE;
    case ENOENT: return ERROR_FILE_NOT_FOUND_CODE;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND_CODE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES_CODE;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED_CODE;
    case EBADF: return ERROR_INVALID_HANDLE_CODE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY_CODE;
    case EWOULDBLOCK:
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION_CODE;
    case ENODEV:
    case ENXIO:
    case ENOMEDIUM: return ERROR_NOT_READY_CODE;
    case EEXIST: return ERROR_ALREADY_EXISTS_CODE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY_CODE;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL_CODE;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE_CODE;
    case EINVAL:
    default: return ERROR_INVALID_PARAMETER_CODE;
    }
}

uint32_t setLastErrorFromErrno()
{
    uint32_t code = errnoToWin32(errno);
    t_lastError = code;
    return code;
}

const char *win32ErrorText(uint32_t code)
{
    switch (code) {
    case ERROR_SUCCESS_CODE: return "The operation completed successfully.";
    case ERROR_FILE_NOT_FOUND_CODE: return "The system cannot find the file specified.";
    case ERROR_PATH_NOT_FOUND_CODE: return "The system cannot find the path specified.";
    case ERROR_TOO_MANY_OPEN_FILES_CODE: return "The system cannot open the file.";
    case ERROR_ACCESS_DENIED_CODE: return "Access is denied.";
    case ERROR_INVALID_HANDLE_CODE: return "The handle is invalid.";
    case ERROR_NOT_ENOUGH_MEMORY_CODE: return "Not enough memory resources are available to process this command.";
    case ERROR_NO_MORE_FILES_CODE: return "There are no more files.";
    case ERROR_NOT_READY_CODE: return "The device is not ready.";
    case ERROR_SHARING_VIOLATION_CODE: return "The process cannot access the file because it is being used by another process.";
    case ERROR_HANDLE_EOF_CODE: return "Reached the end of the file.";
    case ERROR_FILE_EXISTS_CODE: return "The file exists.";
    case ERROR_INVALID_PARAMETER_CODE: return "The parameter is incorrect.";
    case ERROR_DISK_FULL_CODE: return "There is not enough space on the disk.";
    case ERROR_DIR_NOT_EMPTY_CODE: return "The directory is not empty.";
    case ERROR_ALREADY_EXISTS_CODE: return "Cannot create a file when that file already exists.";
    case ERROR_FILENAME_EXCED_RANGE_CODE: return "The filename or extension is too long.";
    default: return "Unknown error.";
    }
}

} // namespace win32

#pragma once
// The Win32-style "last error" of the calling thread, set from errno where a
// POSIX call stands in for a Win32 one.
#include <cstdint>

namespace win32 {

enum : uint32_t {
    ERROR_SUCCESS_CODE = 0,
    ERROR_FILE_NOT_FOUND_CODE = 2,
    ERROR_PATH_NOT_FOUND_CODE = 3,
    ERROR_TOO_MANY_OPEN_FILES_CODE = 4,
    ERROR_ACCESS_DENIED_CODE = 5,
    ERROR_INVALID_HANDLE_CODE = 6,
    ERROR_NOT_ENOUGH_MEMORY_CODE = 8,
    ERROR_NO_MORE_FILES_CODE = 18,
    ERROR_NOT_READY_CODE = 21,
    ERROR_SHARING_VIOLATION_CODE = 32,
    ERROR_HANDLE_EOF_CODE = 38,
    ERROR_FILE_EXISTS_CODE = 80,
    ERROR_INVALID_PARAMETER_CODE = 87,
    ERROR_DISK_FULL_CODE = 112,
    ERROR_DIR_NOT_EMPTY_CODE = 145,
    ERROR_ALREADY_EXISTS_CODE = 183,
    ERROR_FILENAME_EXCED_RANGE_CODE = 206,
};

uint32_t GetLastError();
void SetLastError(uint32_t code);

// Maps an errno value to its Win32 code (0 for 0) without touching the thread's state.
uint32_t errnoToWin32(int err);

// Sets the thread's last error from the current errno; returns the code set.
uint32_t setLastErrorFromErrno();

// The fixed English text the log shows for a Win32 error code.
const char *win32ErrorText(uint32_t code);

} // namespace win32

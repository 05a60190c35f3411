#pragma once
// GetDiskFreeSpaceExW over a Windows-form folder path: the room left on the
// volume that holds it.
#include "platform/win32/WinTypes.h"

#include <cstdint>

namespace win32 {

// Bytes free to the caller, the volume's size and its free bytes; each out
// argument may be null. FALSE (last error set) when the path names no folder
// of a mapped drive.
BOOL GetDiskFreeSpaceExW(LPCWSTR folder, uint64_t *freeToCaller, uint64_t *totalBytes, uint64_t *totalFree);

} // namespace win32

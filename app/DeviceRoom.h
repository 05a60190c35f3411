#pragma once
// Room on the device for a download: the size the server announced, the free
// bytes of the device's volume, and whether a file of that size fits.
#include "platform/mfc/CString.h"

#include <cstdint>
#include <optional>

// The "Content-Length" of a response header text; nothing when it has none or
// the value is not a plain decimal number.
std::optional<uint64_t> AnnouncedLength(const char *responseHeader);
// Bytes free on the volume that holds the folder; nothing when unknown.
std::optional<uint64_t> FreeDeviceBytes(const CString &folder);
// The size of a device file; 0 when there is none.
uint64_t DeviceFileSize(const CString &path);
// A file of size bytes fits in freeBytes with room to spare for its last
// cluster, its directory entries and the part file's longer name.
bool FitsIn(uint64_t size, uint64_t freeBytes);

#pragma once
// Whole-file reads and replacements for the file-backed stand-ins: a file is
// rewritten through a temporary file beside it, synced and renamed over the
// old one, so a reader sees the old or the new content, never a mix.
#include <cstdint>
#include <string>
#include <string_view>

namespace win32::wholefile {

// Appends the rest of an open descriptor to out; false (errno set) on a read error.
bool readAll(int fd, std::string &out);

// Appends the whole file to out; false (errno set) when it cannot be read.
bool readWholeFile(const std::string &path, std::string &out);

// Writes all bytes to an open descriptor; false on a write error.
bool writeAll(int fd, std::string_view data);

// Replaces path by data (mode for a new file); returns a Win32 status (0 on success).
// A temporary name already taken (left by a writer killed before its rename)
// is passed over for the next one, never reused or removed.
int32_t replaceFile(const std::string &path, std::string_view data, unsigned mode);

// The temporary file of path for a serial: <path>.tmp.<pid>.<serial>. Listings
// of the stores skip these names.
std::string temporaryPath(const std::string &path, uint64_t serial);
// The serial of the last temporary name this process tried (0 before any).
uint64_t lastTemporarySerial();

} // namespace win32::wholefile

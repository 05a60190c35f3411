#pragma once
// What the Win32 file queries read, taken from stat: attribute bits (directory,
// read-only from the write bits, hidden for a leading '.', the real DOS bits on
// a vfat mount), the three times, and the Win32 error of a failed call.
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace filestat {

enum : uint32_t {
    ATTR_READONLY = 0x01,
    ATTR_HIDDEN = 0x02,
    ATTR_SYSTEM = 0x04,
    ATTR_DIRECTORY = 0x10,
    ATTR_ARCHIVE = 0x20,
    ATTR_NORMAL = 0x80,
    ATTR_REPARSE_POINT = 0x400,
};

// Attributes of a path whose stat is known; name is its last component. onVfat
// -1 asks the file system; a caller that knows it (a directory walk) passes 0 or 1.
uint32_t attributesFromStat(const std::string &osPath, const struct stat &st, std::string_view name, int onVfat = -1);

// True when the path lies on a vfat mount.
bool isOnVfat(const std::string &osPath);

// stat (following links) and its attributes; false with the thread's last error set.
bool attributesOfPath(const std::string &osPath, uint32_t &attributes);

// Sets the read-only bit (write permission) and, on vfat, the hidden, system and
// archive bits. False with the last error set.
bool setAttributesOfPath(const std::string &osPath, uint32_t attributes);

// Creation (birth time where the file system keeps one, else last write),
// last access and last write, as Unix seconds of an open descriptor.
bool timesOfFd(int fd, int64_t &creation, int64_t &lastAccess, int64_t &lastWrite);

// The Win32 error of a failed path call: ENOENT below a missing directory is
// "path not found" (3), as Windows reports it; sets the thread's last error.
uint32_t setLastErrorForPath(int err, const std::string &osPath);

} // namespace filestat

#pragma once
// Drive letters of the Windows-form paths, mapped onto this machine's mounts.
//
// The map comes from LINKSCOUT_DRIVES when that is set (even empty), e.g.
//   E=/mnt/dev:/dev/sdb1;F=/tmp/vol:/tmp/vol.img     (letter = mount root : raw volume)
// and otherwise from /proc/self/mountinfo: removable media (vfat, exfat, msdos, and
// mounts under /media or /run/media) get letters from D: in mount order.
// The map is read afresh on every call, so a mount or a changed setting shows at once.
// A letter that is not mapped does not exist: nothing is ever taken as a relative path.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win32 {

struct DriveMapping {
    char letter = 0;          // 'A'..'Z'
    std::string root;         // directory the letter's "X:\" stands for
    std::string rawVolume;    // block device or image behind it ("\\.\X:"); may be empty
};

// The mapped drives in letter order.
std::vector<DriveMapping> mappedDrives();

// The mapping of one letter (either case), or nothing when the letter is not mapped.
std::optional<DriveMapping> lookupDrive(char letter);

// GetLogicalDrives: bit 0 for A:, bit 1 for B:, ... one bit per mapped letter.
uint32_t GetLogicalDrives();

// Translates a Windows-form path to a POSIX path:
//   "X:\a\b", "X:/a/b", "X:a" -> <root>/a/b, <root>/a;  "X:" -> <root>
//   "\\.\X:"                  -> the raw volume of X: (nothing when it has none)
// '\' and '/' both separate; runs of separators collapse; "." segments are dropped and
// ".." goes up one segment, never above the root. Nothing for an unmapped letter or
// a path that does not start with a drive letter.
std::optional<std::string> toPosixPath(std::string_view windowsPath);

// Parsers behind mappedDrives(), exposed for tests. Entries that do not parse, and
// later duplicates of a letter, are skipped.
std::vector<DriveMapping> parseDriveSetting(std::string_view setting);
std::vector<DriveMapping> parseMountInfo(std::string_view mountInfo);

} // namespace win32

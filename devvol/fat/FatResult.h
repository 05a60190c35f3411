#pragma once
// Result codes of every public operation of the FAT volume module.
#include <cstdint>

enum FatResult : uint8_t {
    FatOk = 0,
    FatDeviceError = 1,        // a sector transfer or the driver's flush failed
    FatStructureError = 2,     // cluster out of range, chain too short, index past a fixed root
    FatDeviceNotReady = 3,     // the driver's initialize reports the drive not initialised
    FatFileNotFound = 4,       // the last path segment names no entry
    FatPathNotFound = 5,       // a directory segment is missing or is a file
    FatBadName = 6,            // a segment cannot form a name, or the root where an entry is needed
    FatAccessDenied = 7,       // wrong mode, read-only, not empty, directory full, volume full
    FatAlreadyExists = 8,
    FatStaleObject = 9,        // null, closed, from an earlier mount, or drive not initialised
    FatReadOnlyMedium = 10,
    FatBadVolumeNumber = 11,   // the N: prefix is not 0 or 1
    FatNoVolumeObject = 12,
    FatNoValidVolume = 13,     // no FAT boot record, or inconsistent parameters
    FatFormatFailed = 14,
    FatSeekTableTooSmall = 17,
    FatBadParameter = 19,
};

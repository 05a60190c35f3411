#pragma once
// Reading ahead for a file read in order: while the reader consumes one run
// of whole sectors, the device sectors right after it are fetched in the
// background (up to 1 MiB in one driver request), so that the device does not
// wait for each next call. One read-ahead at a time, for the file that
// started it; every other driver call waits for it first, and a write drops it.
// Only file data goes through it: the raw layer's own reads never see it.
#include "devvol/fat/FatDriver.h"

#include <cstdint>

struct FatFile;

// Sectors of one read-ahead.
inline constexpr uint32_t FatReadAheadSectors = 2048;

// Reads count whole sectors of file's data from sector into out, as
// fatDriveRead does (fatLastReadSector ends as sector, a failure is the
// driver's): from what was read ahead when that begins at sector, the rest
// from the drive. When this run follows the file's previous one on the
// device, the next `ahead` sectors (at most FatReadAheadSectors) are then
// read ahead.
DriveResult fatReadRun(const FatFile *file, uint8_t drive, uint8_t *out, uint32_t sector, uint32_t count,
                       uint32_t ahead);
// Waits for a read-ahead in flight; what it read stays.
void fatReadAheadSettle();
// Drops what was read ahead for file (for any file when null), after waiting for it.
void fatReadAheadDrop(const FatFile *file);

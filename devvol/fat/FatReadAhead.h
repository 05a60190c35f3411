#pragma once
// Reading ahead for a file read in order: while the reader consumes one run
// of whole sectors, the device sectors right after it are fetched in the
// background, up to four runs of 2 MiB (one driver request each), so that the
// device does not wait for each next call; the chain's FAT sectors come in
// blocks meanwhile. All of it belongs to the file that started it; a write,
// a mount or the file's close drops it, and every other driver call but a
// read waits for it first. Only reads through the FAT module go through it: the raw layer's own
// reads (the mailbox reply) always reach the device.
#include "devvol/fat/FatDriver.h"

#include <cstdint>

struct FatFile;
struct FatVolume;

// Sectors of one read-ahead.
inline constexpr uint32_t FatReadAheadSectors = 4096;

// Reads count whole sectors of file's data from sector into out, as
// fatDriveRead does (fatLastReadSector ends as sector, a failure is the
// driver's): from what was read ahead when that begins at sector, the rest
// from the drive. When this run follows the file's previous one on the
// device, the next `ahead` sectors (at most FatReadAheadSectors) are then
// read ahead.
DriveResult fatReadRun(const FatFile *file, uint8_t drive, uint8_t *out, uint32_t sector, uint32_t count,
                       uint32_t ahead);
// Waits for the reads in flight; what they read stays.
void fatReadAheadSettle();
// Drops what was read ahead for file, after waiting for it; when null, for
// any file, and the block of a directory being listed too.
void fatReadAheadDrop(const FatFile *file);
// The cluster after `cluster` in file's chain when the read-ahead walked past
// it (so that the reader need not look it up in the FAT again); 0 when not.
uint32_t fatReadAheadNextCluster(const FatFile *file, uint32_t cluster);
// While a file of the volume's drive is read in order, puts FAT sector
// `sector` into window from a block of the FAT read in one request, and
// records it as fatDriveRead would; false when it did not (not a FAT sector,
// no reader in order, or the block could not be read): the caller reads it.
bool fatReadAheadFatSector(const FatVolume *volume, uint32_t sector, uint8_t *window);

#pragma once
// Creating a FAT file system on a drive, and counting a volume's free clusters.
#include "devvol/fat/FatVolume.h"

#include <cstdint>

enum : uint8_t {
    FatFormatPartitioned = 0,  // partition table in sector 0, volume from sector 63
    FatFormatWholeDevice = 1,  // no partition table, volume from sector 0
};

// allocationUnit: cluster bytes (512 or more), sectors (1 to 511), or 0 for automatic.
FatResult fatFormat(const char16_t *path, uint8_t partitionRule, uint32_t allocationUnit);

FatResult fatGetFree(const char16_t *path, uint32_t *freeClusters, FatVolume **volume);

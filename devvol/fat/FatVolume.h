#pragma once
// The FAT volume object, the volume registry with its N: path prefixes, mounting,
// the one-sector window through which FAT and directory sectors pass, FAT entry
// access and the volume flush.
#include "devvol/fat/FatResult.h"

#include <cstdint>

constexpr uint32_t FatSectorSize = 512;
constexpr uint32_t FatNoSector = 0xFFFFFFFF;
constexpr uint32_t FatUnknownCount = 0xFFFFFFFF;
constexpr uint32_t FatEndOfChain = 0x0FFFFFFF;
constexpr int FatVolumeCount = 2;

enum FatType : uint8_t { FatNotMounted = 0, Fat12 = 1, Fat16 = 2, Fat32 = 3 };

enum : uint8_t {
    FatFsInfoUnused = 0x80,    // the FSInfo sector is not in use
    FatFsInfoChanged = 0x01,   // the free count changed since FSInfo was written
};

struct FatVolume {
    uint8_t window[FatSectorSize];
    uint8_t fatType;
    uint8_t drive;
    uint8_t sectorsPerCluster;
    uint8_t fatCount;
    uint8_t windowDirty;
    uint8_t fsInfoFlags;
    uint16_t mountId;
    uint16_t rootEntryCount;     // fixed root directory entries; 0 on FAT32
    uint32_t lastAllocatedCluster;
    uint32_t freeClusterCount;
    uint32_t fatEntryCount;      // clusters + 2
    uint32_t sectorsPerFat;
    uint32_t volumeStart;
    uint32_t fatStart;
    uint32_t rootStart;          // FAT12/16: first root sector; FAT32: root cluster
    uint32_t dataStart;
    uint32_t windowSector;
    uint32_t deviceSectors;      // what the driver reports for the device; 0 when it reports nothing
};

// Registers (null: unregisters) the object for the path's volume; mounts at once when
// mountNow is 1. A volume registered before is synced first, so no change is dropped.
FatResult fatMount(FatVolume *volume, const char16_t *path, uint8_t mountNow);

// Writes the window and the FSInfo sector back and flushes the driver.
FatResult fatSyncVolume(FatVolume *volume);

// Volume number of the path's N: prefix (advancing the path past it), or -1.
int fatParseVolume(const char16_t **path);

// Entry step of every path operation: finds the registered object and mounts it if needed.
FatResult fatFindVolume(FatVolume **volume, const char16_t **path, bool writeAccess);

// 0 FAT boot record, 1 signature but no FAT boot record, 2 no signature, 3 read error.
int fatCheckBootRecord(FatVolume *volume, uint32_t sector);

FatResult fatLoadWindow(FatVolume *volume, uint32_t sector);
FatResult fatFlushWindow(FatVolume *volume);

// Entry value; 1 for a cluster out of range or unknown FAT type, 0xFFFFFFFF on a read error.
uint32_t fatReadFatEntry(FatVolume *volume, uint32_t cluster);
// The entry as the window holds it now (a change not yet written included),
// loading nothing; FatNoSector when the window does not hold all of it, 1
// for a cluster out of range or an unknown FAT type.
uint32_t fatWindowFatEntry(const FatVolume *volume, uint32_t cluster);
FatResult fatWriteFatEntry(FatVolume *volume, uint32_t cluster, uint32_t value);

// First sector of a cluster, or 0 when the cluster number is out of range.
uint32_t fatClusterToSector(const FatVolume *volume, uint32_t cluster);

uint32_t fatCurrentTimestamp();

// Volume registry, for operations that need the object without mounting (fatFormat).
FatVolume *fatRegisteredVolume(int number);
// Counts a new mount of the volume: stores the next mount counter value.
void fatStampMount(FatVolume *volume);

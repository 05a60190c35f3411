#pragma once
// The sector-driver table through which the FAT module reaches storage, the link
// table of drives 0 and 1, the dispatch functions and the record of the last
// sector read.
#include <cstdint>

enum : uint8_t {
    DriveNotInitialized = 0x01,
    DriveWriteProtected = 0x04,
};

enum DriveResult : uint8_t {
    DriveOk = 0,
    DriveError = 1,
    DriveNotReady = 3,
    DriveBadParameter = 4,
};

enum DriveCommand : uint8_t {
    DriveFlush = 0,           // no buffer; finish pending writes
    DriveGetSectorCount = 1,  // buffer receives 32 bits
    DriveGetSectorSize = 2,   // buffer receives 16 bits
    DriveGetBlockSize = 3,    // buffer receives 32 bits: erase block in sectors
};

// Five operations, each given the LUN of its link first (see fatDriveReadUnrecorded
// for the reads that may run at once).
struct FatSectorDriver {
    uint8_t (*initialize)(uint8_t lun);
    uint8_t (*status)(uint8_t lun);
    DriveResult (*readSectors)(uint8_t lun, uint8_t *buffer, uint32_t sector, uint32_t count);
    DriveResult (*writeSectors)(uint8_t lun, const uint8_t *buffer, uint32_t sector, uint32_t count);
    DriveResult (*control)(uint8_t lun, uint8_t command, void *buffer);
};

// First-sector argument of the most recent read made through fatDriveRead (also a failed one).
extern uint32_t fatLastReadSector;

// Links a driver to the next free drive (0, then 1) and writes "N:/" into path;
// 0 linked, 1 refused (both drives taken; path untouched).
int fatLinkDriver(const FatSectorDriver *driver, char path[4]);
int fatLinkDriverLun(const FatSectorDriver *driver, char path[4], uint8_t lun);
// 0 unlinked, 1 nothing to unlink.
int fatUnlinkDriver(const char *path);
int fatUnlinkDriverLun(const char *path, uint8_t lun);
uint8_t fatLinkedDriverCount();

// Dispatch to the driver linked to a drive. An unlinked drive answers
// DriveNotInitialized / DriveNotReady.
uint8_t fatDriveInitialize(uint8_t drive);
uint8_t fatDriveStatus(uint8_t drive);
DriveResult fatDriveRead(uint8_t drive, uint8_t *buffer, uint32_t sector, uint32_t count);
DriveResult fatDriveWrite(uint8_t drive, const uint8_t *buffer, uint32_t sector, uint32_t count);
DriveResult fatDriveControl(uint8_t drive, uint8_t command, void *buffer);
// A read that leaves fatLastReadSector alone: the one the read-ahead makes from
// its own threads. A driver's readSectors may so serve up to five reads at
// once, into different buffers; its other operations are called only while
// no read is in flight, except status, asked before every file operation.
DriveResult fatDriveReadUnrecorded(uint8_t drive, uint8_t *buffer, uint32_t sector, uint32_t count);

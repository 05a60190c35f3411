#pragma once
// File objects of the FAT module: open and create, read, write, seek (with the
// optional fast-seek table), truncate, sync and close.
#include "devvol/fat/FatDir.h"
#include "devvol/fat/FatVolume.h"

#include <cstdint>

enum : uint8_t {
    FatModeRead = 0x01,
    FatModeWrite = 0x02,
    FatModeCreateNew = 0x04,
    FatModeCreateAlways = 0x08,
    FatModeOpenAlways = 0x10,
    FatModeChanged = 0x20,    // the directory entry must be updated
    FatModeDirty = 0x40,      // the sector buffer holds unwritten data
};

// Word 0: the table's length in words when it is built, the words the file needs
// afterwards; then (cluster count, first cluster) per run; then 0.
using FatSeekTable = uint32_t;

struct FatFile {
    uint8_t buffer[FatSectorSize];   // one data sector of the file
    FatVolume *volume;               // null when not open
    uint16_t mountId;
    uint8_t mode;
    uint8_t error;                   // sticky FatResult of a failed transfer
    uint32_t position;
    uint32_t size;
    uint32_t startCluster;
    uint32_t currentCluster;         // holds the byte before the position
    uint32_t bufferSector;           // 0: none
    uint32_t entrySector;
    uint8_t *entry;                  // the directory entry within the volume window
    FatSeekTable *seekTable;         // set by the caller to switch on fast seeking
};

FatResult fatOpen(FatFile *file, const char16_t *path, uint8_t mode);
FatResult fatRead(FatFile *file, void *buffer, uint32_t count, uint32_t *bytesRead);
FatResult fatWrite(FatFile *file, const void *buffer, uint32_t count, uint32_t *bytesWritten);
// Offset 0xFFFFFFFF with a seek table set builds the table.
FatResult fatSeek(FatFile *file, uint32_t offset);
// Cuts the file at its position.
FatResult fatTruncate(FatFile *file);
FatResult fatSync(FatFile *file);
FatResult fatClose(FatFile *file);

// FatOk, or FatStaleObject for a null, closed or outdated object or a drive gone.
FatResult fatValidateObject(const FatFile *file);
FatResult fatValidateObject(const FatDir *dir);

// Cluster of a file offset from the seek table, or 0.
uint32_t fatSeekTableLookup(const FatFile *file, uint32_t offset);

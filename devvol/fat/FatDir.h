#pragma once
// Directory entries and the directory cursor on which every path operation rests:
// seeking by index, stepping (and stretching a sub-directory), free runs, path
// walking, finding, adding and removing entries.
#include "devvol/fat/FatVolume.h"

#include <cstdint>

constexpr uint32_t FatEntrySize = 32;
constexpr uint32_t FatEntriesPerSector = FatSectorSize / FatEntrySize;
constexpr uint16_t FatNoIndex = 0xFFFF;

// Longest long name in units, everywhere: parsing, storing, matching and listing.
constexpr uint32_t FatMaxLongName = 255;

enum : uint8_t {
    FatAttrReadOnly = 0x01,
    FatAttrHidden = 0x02,
    FatAttrSystem = 0x04,
    FatAttrVolume = 0x08,
    FatAttrDirectory = 0x10,
    FatAttrArchive = 0x20,
    FatAttrLongName = 0x0F,
};

// Entry bytes
enum : uint8_t {
    FatEntryDeleted = 0xE5,
    FatEntryKanjiE5 = 0x05,   // stands for a first byte 0xE5
    FatLastLongPart = 0x40,
};

// Field offsets within a 32-byte entry.
enum : uint32_t {
    FatDirName = 0,
    FatDirAttr = 11,
    FatDirCaseFlags = 12,
    FatDirCreated = 14,
    FatDirAccessDate = 18,
    FatDirClusterHigh = 20,
    FatDirModTime = 22,
    FatDirModDate = 24,
    FatDirClusterLow = 26,
    FatDirSize = 28,
    FatLfnChecksum = 13,
};

// Name status, the twelfth byte of the short-name buffer.
enum : uint8_t {
    FatNameLossy = 0x01,      // a numbered short name is needed
    FatNameNeedsLfn = 0x02,
    FatNameLast = 0x04,       // last segment of the path
    FatNameBodyLower = 0x08,
    FatNameExtLower = 0x10,
    FatNameRoot = 0x80,       // the path named the root directory itself
};

struct FatDir {
    FatVolume *volume;
    uint16_t mountId;
    uint16_t index;
    uint32_t startCluster;    // 0 for the root on every FAT type
    uint32_t currentCluster;  // 0 inside a fixed FAT12/16 root
    uint32_t currentSector;   // 0 once the end has been reached
    uint8_t *entry;           // the current entry within the volume window
    uint8_t *shortName;       // 11 name bytes and the name status
    char16_t *longName;       // the module's long-name buffer, or null: short names only
    uint16_t longNameStart;   // index of the first long-name entry, or FatNoIndex
};

// The module-wide long-name buffer, overwritten by every path operation.
extern char16_t fatLongNameBuffer[FatMaxLongName + 1];

FatResult fatDirSeek(FatDir *dir, uint16_t index);
FatResult fatDirNext(FatDir *dir, bool stretch);
FatResult fatDirReserve(FatDir *dir, uint32_t count);
FatResult fatDirFind(FatDir *dir);
FatResult fatDirAddEntry(FatDir *dir);
FatResult fatDirRemove(FatDir *dir);
FatResult fatFollowPath(FatDir *dir, const char16_t *path);

// Loads the sector of the cursor's entry into the window.
inline FatResult fatDirLoad(FatDir *dir) { return fatLoadWindow(dir->volume, dir->currentSector); }

// Loads the cursor's entry; FatFileNotFound at the end of the directory (first byte 0).
inline FatResult fatDirLoadEntry(FatDir *dir)
{
    FatResult result = fatDirLoad(dir);
    return result == FatOk && dir->entry[0] == 0 ? FatFileNotFound : result;
}

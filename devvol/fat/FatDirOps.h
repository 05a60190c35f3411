#pragma once
// Public directory operations: list a directory, get an entry's information,
// delete, make a directory, change attributes, rename or move, set the time stamp.
#include "devvol/fat/FatDir.h"

#include <cstdint>

constexpr uint32_t FatInfoLongNameUnits = FatMaxLongName + 1;

struct FatFileInfo {
    uint32_t size;
    uint16_t date;              // modification date
    uint16_t time;              // modification time
    uint8_t attributes;
    char16_t shortName[13];     // "NAME.EXT" without padding
    char16_t longName[FatInfoLongNameUnits];
    uint32_t longNameCapacity;  // set by the caller: units the long name may use, terminator included
};

FatResult fatOpenDir(FatDir *dir, const char16_t *path);
FatResult fatCloseDir(FatDir *dir);
// With null information rewinds; after the last entry returns FatOk with an empty short name.
FatResult fatReadDir(FatDir *dir, FatFileInfo *info);

FatResult fatStat(const char16_t *path, FatFileInfo *info);
// Removes a file or an empty directory.
FatResult fatDelete(const char16_t *path);
FatResult fatMakeDir(const char16_t *path);
// Changes the bits of mask (read-only, hidden, system and archive only) to those of value.
FatResult fatSetAttributes(const char16_t *path, uint8_t value, uint8_t mask);
// Renames or moves an entry within its volume.
FatResult fatRename(const char16_t *oldPath, const char16_t *newPath);
// Takes the date and time fields of the information.
FatResult fatSetTime(const char16_t *path, const FatFileInfo *info);

// Listing step from the cursor: the next entry (volume labels only, or none).
FatResult fatDirReadEntry(FatDir *dir, bool volumeLabel);
void fatFillFileInfo(const FatDir *dir, FatFileInfo *info);

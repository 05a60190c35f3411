/*
 * Decodes raw directory entries at a cursor into the caller's file information. Reading walks past
 * deleted, dot and long-name entries until the cursor rests on a real one, collecting the long
 * name in the shared fatLongNameBuffer on the way. Filling then decodes that entry, so it has to
 * run before the cursor moves on or another walk reuses the buffer. A currentSector of 0 marks a
 * cursor with nothing more to give.
 */
#include "devvol/fat/FatCharacters.h"
#include "devvol/fat/FatDirBlock.h"
#include "devvol/fat/FatDirOps.h"
#include "devvol/fat/FatFile.h"
#include "devvol/fat/FatMemory.h"
#include "devvol/fat/FatName.h"

namespace {

void fillShortName(const uint8_t *entry, char16_t *out)
{
    uint32_t j = 0;
    for (uint32_t i = 0; i < 11; ++i) {
        uint8_t c = entry[i];
        if (c == ' ')
            continue;
        if (c == FatEntryKanjiE5)
            c = FatEntryDeleted;
        // The dot is written only when the first extension byte is not a space, so a name without
        // an extension ends without one.
        if (i == 8)
            out[j++] = u'.';
        uint8_t lowerFlag = i >= 8 ? FatNameExtLower : FatNameBodyLower;
        if (c >= 'A' && c <= 'Z' && (entry[FatDirCaseFlags] & lowerFlag))
            c = uint8_t(c + 0x20);
        out[j++] = c;
    }
    out[j] = 0;
}

void fillLongName(const char16_t *name, FatFileInfo *info, uint32_t capacity)
{
    uint32_t j = 0;
    for (; name[j]; ++j) {
        uint16_t c = fatConvertCodePage(name[j], 0);
        // A name that cannot be converted or does not fit is dropped whole, not cut short: with
        // capacity 5 "abcd" fits, while "abcde" gives an empty name.
        if (c == 0 || j + 1 >= capacity) {
            j = 0;
            break;
        }
        info->longName[j] = c;
    }
    info->longName[j] = 0;
}

} // namespace

FatResult fatDirReadEntry(FatDir *dir, bool volumeLabel)
{
    FatResult result = FatFileNotFound;
    FatLfnSequence sequence;
    while (dir->currentSector) {
        if ((result = fatDirLoadListedEntry(dir)) != FatOk)
            break;
        const uint8_t *e = dir->entry;
        uint8_t c = e[FatDirName];
        uint8_t a = e[FatDirAttr] & 0x3F;
        bool isLabel = (a & 0x1F) == FatAttrVolume;
        // A skipped entry also breaks a long name in progress, so that its parts are not given to
        // a later entry.
        if (c == FatEntryDeleted || c == '.' || isLabel != volumeLabel) {
            sequence.reset();
        } else if (a == FatAttrLongName) {
            sequence.take(dir, e, [](const uint8_t *part) { return fatLoadLfnPart(fatLongNameBuffer, part); });
        } else {
            // Without a complete matching sequence the entry has no long name, and fatFillFileInfo
            // leaves that field empty.
            if (!sequence.completes(e))
                dir->longNameStart = FatNoIndex;
            break;
        }
        result = fatDirNext(dir, false);
        if (result != FatOk)
            break;
    }
    if (result != FatOk)
        dir->currentSector = 0;
    return result;
}

void fatFillFileInfo(const FatDir *dir, FatFileInfo *info)
{
    info->shortName[0] = 0;
    uint32_t capacity = info->longNameCapacity < FatInfoLongNameUnits ? info->longNameCapacity
                                                                      : FatInfoLongNameUnits;
    if (capacity)
        info->longName[0] = 0;
    if (dir->currentSector == 0)
        return;
    const uint8_t *e = dir->entry;
    fillShortName(e, info->shortName);
    info->attributes = e[FatDirAttr];
    info->size = fatLoad32(e + FatDirSize);
    info->date = fatLoad16(e + FatDirModDate);
    info->time = fatLoad16(e + FatDirModTime);
    if (capacity && dir->longNameStart != FatNoIndex)
        fillLongName(fatLongNameBuffer, info, capacity);
}

FatResult fatReadDir(FatDir *dir, FatFileInfo *info)
{
    FatResult result = fatValidateObject(dir);
    if (result != FatOk)
        return result;
    if (!info) {
        fatDirBlockDrop(); // a listing from the start reads the device afresh
        return fatDirSeek(dir, 0);
    }
    dir->longName = fatLongNameBuffer;
    result = fatDirReadEntry(dir, false);
    // The end of the directory is no error here: the fill below then leaves the names empty.
    if (result == FatFileNotFound) {
        dir->currentSector = 0;
        result = FatOk;
    }
    if (result != FatOk)
        return result;
    fatFillFileInfo(dir, info);
    result = fatDirNext(dir, false);
    // The entry just filled in is still valid; the end found while stepping on shows in the next
    // call.
    if (result == FatFileNotFound) {
        dir->currentSector = 0;
        result = FatOk;
    }
    return result;
}

FatResult fatCloseDir(FatDir *dir)
{
    FatResult result = fatValidateObject(dir);
    if (result == FatOk) {
        fatDirBlockDrop();
        dir->volume = nullptr;
    }
    return result;
}

/*
 * Moves a cursor through a directory's 32-byte entries and builds path lookup, adding and removing
 * on it. Seeking and stepping only compute a sector and a pointer into the volume's single window,
 * so the sector must be loaded before the entry is read or changed. A path walk parses a segment,
 * finds it, then takes the entry's cluster as the next directory. Adding uses the parsed short
 * name and the shared long-name buffer; removing uses the indexes left by a find. Changed entries
 * mark the window dirty and are not flushed here.
 */
#include "devvol/fat/FatDir.h"

#include "devvol/fat/FatChain.h"
#include "devvol/fat/FatDirBlock.h"
#include "devvol/fat/FatMemory.h"
#include "devvol/fat/FatName.h"

char16_t fatLongNameBuffer[FatMaxLongName + 1];

namespace {

// The index may count from the directory or from a cluster, since both start on a sector boundary.
// With 512-byte sectors, index 35 gives slot 3, byte 96.
void placeEntry(FatDir *dir, uint32_t index)
{
    dir->entry = dir->volume->window + (index % FatEntriesPerSector) * FatEntrySize;
}

// Appends a zeroed cluster to a sub-directory; its first sector is left in the window.
uint32_t stretchDirectory(FatVolume *volume, uint32_t lastCluster, FatResult *result)
{
    uint32_t cluster = fatExtendChain(volume, lastCluster);
    if (cluster == FatChainFull) {
        *result = FatAccessDenied;
        return 0;
    }
    if (cluster == FatChainBroken || cluster == FatChainDeviceError) {
        *result = fatChainError(cluster);
        return 0;
    }
    // The window is about to be overwritten with zeros, so unsaved contents must go out first.
    if (fatFlushWindow(volume) != FatOk) {
        *result = FatDeviceError;
        return 0;
    }
    uint32_t first = fatClusterToSector(volume, cluster);
    fatFillMemory(volume->window, 0, FatSectorSize);
    for (uint32_t n = 0; n < volume->sectorsPerCluster; ++n) {
        volume->windowSector = first + n;
        volume->windowDirty = 1;
        if (fatFlushWindow(volume) != FatOk) {
            *result = FatDeviceError;
            return 0;
        }
    }
    // The window holds zeros, just as the first new sector does, so relabelling it replaces a
    // read.
    volume->windowSector = first;
    *result = FatOk;
    return cluster;
}

size_t longNameLength(const char16_t *name)
{
    size_t n = 0;
    while (name[n])
        ++n;
    return n;
}

} // namespace

FatResult fatDirSeek(FatDir *dir, uint16_t index)
{
    FatVolume *volume = dir->volume;
    dir->index = index;
    uint32_t cluster = dir->startCluster;
    if (cluster == 1 || cluster >= volume->fatEntryCount)
        return FatStructureError;
    // On FAT32 rootStart is a cluster and the root is walked as a chain; on the other types it is
    // a sector, used below.
    if (cluster == 0 && volume->fatType == Fat32)
        cluster = volume->rootStart;

    uint32_t sector;
    uint32_t rest = index;
    if (cluster == 0) {
        if (rest >= volume->rootEntryCount)
            return FatStructureError;
        sector = volume->rootStart;
    } else {
        // With 16 entries a sector and 4 sectors a cluster, index 150 follows two links (64 each),
        // leaving 22: second sector of that cluster, slot 6.
        uint32_t perCluster = FatEntriesPerSector * volume->sectorsPerCluster;
        while (rest >= perCluster) {
            cluster = fatReadFatEntry(volume, cluster);
            if (cluster == FatChainDeviceError)
                return FatDeviceError;
            if (cluster < 2 || cluster >= volume->fatEntryCount)
                return FatStructureError;
            rest -= perCluster;
        }
        sector = fatClusterToSector(volume, cluster);
    }
    dir->currentCluster = cluster;
    if (sector == 0)
        return FatStructureError;
    dir->currentSector = sector + rest / FatEntriesPerSector;
    placeEntry(dir, rest);
    return FatOk;
}

FatResult fatDirNext(FatDir *dir, bool stretch)
{
    FatVolume *volume = dir->volume;
    // Computed in 32 bits so that it cannot wrap; an index of FatNoIndex ends the walk instead.
    uint32_t i = uint32_t(dir->index) + 1;
    if (dir->index == FatNoIndex || dir->currentSector == 0)
        return FatFileNotFound;

    if (i % FatEntriesPerSector == 0) {
        // This is not undone when the step fails below, so seek again before using the cursor
        // after a failure.
        ++dir->currentSector;
        if (dir->currentCluster == 0) {
            if (i >= volume->rootEntryCount)
                return FatFileNotFound;
        } else if ((i / FatEntriesPerSector) % volume->sectorsPerCluster == 0) {
            // Reached only at a cluster boundary: with 16 entries a sector and 4 sectors a
            // cluster, i = 64 gets here, while i = 48 stays in the same cluster.
            uint32_t next = fatReadFatEntry(volume, dir->currentCluster);
            if (next < 2)
                return FatStructureError;
            // Must come before the end-of-chain test, which 0xFFFFFFFF would also pass.
            if (next == FatChainDeviceError)
                return FatDeviceError;
            if (next >= volume->fatEntryCount) {
                if (!stretch)
                    return FatFileNotFound;
                FatResult result;
                next = stretchDirectory(volume, dir->currentCluster, &result);
                if (result != FatOk)
                    return result;
            }
            dir->currentCluster = next;
            dir->currentSector = fatClusterToSector(volume, next);
        }
    }
    dir->index = uint16_t(i);
    placeEntry(dir, i);
    return FatOk;
}

// Leaves the cursor on the last slot of the run, not the first; fatDirAddEntry steps back from
// there. A directory that cannot grow gives FatAccessDenied.
FatResult fatDirReserve(FatDir *dir, uint32_t count)
{
    FatResult result = fatDirSeek(dir, 0);
    uint32_t run = 0;
    while (result == FatOk) {
        if ((result = fatDirLoad(dir)) != FatOk)
            break;
        uint8_t first = dir->entry[FatDirName];
        if (first == FatEntryDeleted || first == 0) {
            if (++run == count)
                break;
        } else {
            run = 0;
        }
        result = fatDirNext(dir, true);
    }
    return result == FatFileNotFound ? FatAccessDenied : result;
}

// On success the entry is in the window and longNameStart tells fatDirRemove where its long-name
// parts begin.
FatResult fatDirFind(FatDir *dir)
{
    FatResult result = fatDirSeek(dir, 0);
    if (result != FatOk)
        return result;
    FatLfnSequence sequence;
    dir->longNameStart = FatNoIndex;
    do {
        if ((result = fatDirLoadListedEntry(dir)) != FatOk)
            break;
        const uint8_t *e = dir->entry;
        uint8_t c = e[FatDirName];
        uint8_t a = e[FatDirAttr] & 0x3F;
        // Long-name parts carry the volume bit too, so only the exact value 0x0F tells them from a
        // volume label.
        if (c == FatEntryDeleted || ((a & FatAttrVolume) && a != FatAttrLongName)) {
            sequence.reset();
            dir->longNameStart = FatNoIndex;
        } else if (a == FatAttrLongName) {
            // A mismatch keeps the long-name start: an entry then found by its short
            // name is removed together with its long-name parts.
            if (dir->longName)
                sequence.take(dir, e, [&](const uint8_t *part) { return fatMatchLfnPart(dir->longName, part); });
        } else {
            if (sequence.completes(e))
                break;
            // A lossy short name is not what the path said, so it must not match by itself.
            if (!(dir->shortName[11] & FatNameLossy) && fatCompareMemory(e, dir->shortName, 11) == 0)
                break;
            sequence.reset();
            dir->longNameStart = FatNoIndex;
        }
        result = fatDirNext(dir, false);
    } while (result == FatOk);
    return result;
}

// Only a lossy name is searched for here; for others the caller must already know that the name is
// absent.
FatResult fatDirAddEntry(FatDir *dir)
{
    uint8_t *shortName = dir->shortName;
    char16_t *longName = dir->longName;
    uint8_t saved[12];
    fatCopyMemory(saved, shortName, 12);

    FatResult result;
    if (saved[11] & FatNameLossy) {
        // With the lossy bit cleared and no long name, fatDirFind compares just the numbered short
        // name. FatFileNotFound then means that the number is free; 99 are tried.
        shortName[11] = 0;
        dir->longName = nullptr;
        uint32_t n;
        for (n = 1; n < 100; ++n) {
            fatMakeNumberedName(shortName, saved, fatLongNameBuffer, n);
            if ((result = fatDirFind(dir)) != FatOk)
                break;
        }
        shortName[11] = saved[11];
        dir->longName = longName;
        if (n == 100)
            return FatAccessDenied;
        if (result != FatFileNotFound)
            return result;
    }

    // One slot per 13 units, rounded up, plus the short entry: 13 units give 38 / 13 = 2 slots, 14
    // give 39 / 13 = 3.
    uint32_t needed = (saved[11] & FatNameNeedsLfn) ? uint32_t(longNameLength(fatLongNameBuffer) + 25) / 13 : 1;
    if ((result = fatDirReserve(dir, needed)) != FatOk)
        return result;

    // Parts are stored highest number first: with 3 slots, part 2, part 1, then the short entry,
    // on which the last step leaves the cursor.
    if (--needed) {
        if ((result = fatDirSeek(dir, uint16_t(dir->index - needed))) != FatOk)
            return result;
        uint8_t checksum = fatShortNameSum(shortName);
        do {
            if ((result = fatDirLoad(dir)) != FatOk)
                return result;
            fatStoreLfnPart(fatLongNameBuffer, dir->entry, uint8_t(needed), checksum);
            dir->volume->windowDirty = 1;
            if ((result = fatDirNext(dir, false)) != FatOk)
                return result;
        } while (--needed);
    }

    if ((result = fatDirLoad(dir)) != FatOk)
        return result;
    // Attributes, start cluster and size stay zero for the caller to fill in.
    fatFillMemory(dir->entry, 0, FatEntrySize);
    fatCopyMemory(dir->entry, shortName, 11);
    dir->entry[FatDirCaseFlags] = shortName[11] & (FatNameBodyLower | FatNameExtLower);
    dir->volume->windowDirty = 1;
    return FatOk;
}

// Needs index and longNameStart as fatDirFind left them. The entry's clusters are not released.
FatResult fatDirRemove(FatDir *dir)
{
    uint16_t last = dir->index;
    uint16_t first = dir->longNameStart != FatNoIndex ? dir->longNameStart : last;
    FatResult result = fatDirSeek(dir, first);
    while (result == FatOk) {
        if ((result = fatDirLoad(dir)) != FatOk)
            break;
        fatFillMemory(dir->entry, 0, FatEntrySize);
        // A first byte of 0 would mark the end of the directory and hide the entries after it.
        dir->entry[FatDirName] = FatEntryDeleted;
        dir->volume->windowDirty = 1;
        if (dir->index >= last)
            break;
        result = fatDirNext(dir, false);
        if (result == FatFileNotFound)
            result = FatStructureError;
    }
    return result;
}

FatResult fatFollowPath(FatDir *dir, const char16_t *path)
{
    if (*path == u'/' || *path == u'\\')
        ++path;
    dir->startCluster = 0;
    if (*path < 0x20) {
        dir->shortName[11] = FatNameRoot;
        return fatDirSeek(dir, 0);
    }
    for (;;) {
        FatResult result = fatParseSegment(dir, &path);
        if (result != FatOk)
            return result;
        result = fatDirFind(dir);
        uint8_t status = dir->shortName[11];
        // Only a missing last segment gives FatFileNotFound; startCluster then still names the
        // parent directory, where the entry can be added.
        if (result != FatOk)
            return result == FatFileNotFound && !(status & FatNameLast) ? FatPathNotFound : result;
        if (status & FatNameLast)
            return FatOk;
        if (!(dir->entry[FatDirAttr] & FatAttrDirectory))
            return FatPathNotFound;
        dir->startCluster = fatEntryCluster(dir->volume, dir->entry);
    }
}

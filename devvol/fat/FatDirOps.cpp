/*
 * Carries out the operations that name a path: each finds the volume, walks a cursor to the entry,
 * changes that entry through the volume's window and syncs the volume. The window is one sector
 * buffer shared by directory entries and FAT sectors, so an entry's bytes must be saved or marked
 * dirty before another sector is loaded. Steps that touch several sectors are ordered so that an
 * entry does not lead to clusters already freed or not yet filled in.
 */
#include "devvol/fat/FatDirOps.h"

#include "devvol/fat/FatChain.h"
#include "devvol/fat/FatFile.h"
#include "devvol/fat/FatMemory.h"

namespace {

constexpr uint8_t SettableAttributes = FatAttrReadOnly | FatAttrHidden | FatAttrSystem | FatAttrArchive;

// A cursor over a path of a volume, with the short-name buffer of the call.
struct PathCursor {
    FatDir dir{};
    uint8_t shortName[12]{};

    PathCursor() = default;
    // A copy's dir.shortName would still point into the buffer of the cursor it was copied from.
    PathCursor(const PathCursor &) = delete;
    PathCursor &operator=(const PathCursor &) = delete;

    bool namesRoot() const { return shortName[11] & FatNameRoot; }
};

FatResult walkPath(PathCursor &cursor, FatVolume *volume, const char16_t *path)
{
    cursor.dir.volume = volume;
    cursor.dir.shortName = cursor.shortName;
    cursor.dir.longName = fatLongNameBuffer;
    return fatFollowPath(&cursor.dir, path);
}

// Finds the volume and walks the path to its entry; the root gives rootResult.
FatResult findEntry(PathCursor &cursor, const char16_t *path, bool writeAccess, FatResult rootResult)
{
    FatVolume *volume;
    FatResult result = fatFindVolume(&volume, &path, writeAccess);
    if (result == FatOk)
        result = walkPath(cursor, volume, path);
    // The root has no entry to work on, so the caller chooses what it means: fatMakeDir passes
    // FatOk to have it count as existing, the others pass an error.
    if (result == FatOk && cursor.namesRoot())
        result = rootResult;
    return result;
}

// Marks the changed entry's sector and puts the volume's changes on the device.
FatResult commitEntry(FatDir &dir)
{
    dir.volume->windowDirty = 1;
    return fatSyncVolume(dir.volume);
}

FatResult checkEmptyDirectory(const FatDir &dir, uint32_t cluster)
{
    // The seek and the reading move a copy, so the caller's cursor stays on the entry that is to
    // be deleted.
    FatDir sub = dir;
    sub.startCluster = cluster;
    FatResult result = fatDirSeek(&sub, 2); // past the dot entries
    if (result == FatOk)
        result = fatDirReadEntry(&sub, false);
    // Finding an entry is the failure here: the directory still holds something. Running out of
    // entries is the success.
    if (result == FatOk)
        return FatAccessDenied;
    return result == FatFileNotFound ? FatOk : result;
}

// Writes a new directory's first cluster: "." and ".." in the first sector, the rest zeroed.
FatResult writeDotEntries(FatVolume *volume, uint32_t cluster, uint32_t parent, uint32_t stamp)
{
    uint32_t sector = fatClusterToSector(volume, cluster);
    if (sector == 0)
        return FatStructureError;
    // The window serves as the scratch sector, so whatever it held must have been flushed before
    // the call.
    uint8_t *w = volume->window;
    fatFillMemory(w, 0, FatSectorSize);
    fatFillMemory(w, ' ', 11);
    w[0] = '.';
    w[FatDirAttr] = FatAttrDirectory;
    fatStore32(w + FatDirModTime, stamp);
    fatSetEntryCluster(w, cluster);
    // The ".." entry starts as a copy of "." and then gets its second dot and the parent's
    // cluster.
    fatCopyMemory(w + FatEntrySize, w, FatEntrySize);
    w[FatEntrySize + 1] = '.';
    fatSetEntryCluster(w + FatEntrySize, parent);
    // The same buffer is given the number of one sector after another and flushed. After the first
    // write it is zeroed, so the other sectors hold no leftovers that would read as entries.
    for (uint32_t n = 0; n < volume->sectorsPerCluster; ++n) {
        volume->windowSector = sector + n;
        volume->windowDirty = 1;
        if (fatFlushWindow(volume) != FatOk)
            return FatDeviceError;
        if (n == 0)
            fatFillMemory(w, 0, FatSectorSize);
    }
    return FatOk;
}

// Start cluster of the ".." entry of a directory, or 0xFFFFFFFF when it cannot be read.
uint32_t parentCluster(FatVolume *volume, uint32_t cluster)
{
    uint32_t sector = fatClusterToSector(volume, cluster);
    if (sector == 0 || fatLoadWindow(volume, sector) != FatOk)
        return 0xFFFFFFFF;
    const uint8_t *dotdot = volume->window + FatEntrySize;
    return dotdot[0] == '.' ? fatEntryCluster(volume, dotdot) : 0xFFFFFFFF;
}

// A directory moved into itself or one of its sub-directories would be cut off
// from the tree with everything below it.
FatResult checkNotInside(FatVolume *volume, uint32_t moved, uint32_t newParent)
{
    // Cluster 0 stands for the root in the walk below, so a moved directory without a cluster of
    // its own could not be told apart from it.
    if (moved == 0)
        return FatStructureError;
    // Climbs from the new parent by the ".." entries until the root. Moving a directory at cluster
    // 5 into its child at cluster 9 goes 9, then 5, which equals moved and is refused.
    for (uint32_t depth = 0; newParent != 0; ++depth) {
        if (newParent == moved)
            return FatAccessDenied;
        // On a damaged volume the ".." entries may form a ring; the limit ends the climb.
        if (depth > 0xFFFF)
            return FatStructureError;
        newParent = parentCluster(volume, newParent);
        if (newParent == 0xFFFFFFFF)
            return FatStructureError;
        // On FAT32 the root has a real cluster number, so a ".." that names it is turned into the
        // 0 that ends the loop.
        if (volume->fatType == Fat32 && newParent == volume->rootStart)
            newParent = 0;
    }
    return FatOk;
}

// Points a moved directory's ".." entry at its new parent.
FatResult relinkParent(FatVolume *volume, uint32_t moved, uint32_t newParent)
{
    uint32_t sector = fatClusterToSector(volume, moved);
    if (sector == 0)
        return FatStructureError;
    FatResult result = fatLoadWindow(volume, sector);
    if (result != FatOk)
        return result;
    uint8_t *dotdot = volume->window + FatEntrySize;
    if (dotdot[0] == '.') {
        fatSetEntryCluster(dotdot, newParent);
        // Marked only: the sector reaches the device with a later flush or sync of the volume.
        volume->windowDirty = 1;
    }
    return FatOk;
}

// The new path of a rename must stay on the old path's volume: an explicit prefix
// naming another volume is refused.
FatResult checkSameVolume(const char16_t *oldPath, const char16_t **newPath)
{
    // Parsing moves the pointer past a prefix, so an unmoved pointer means that none was given.
    // With old path "0:/a", "1:/b" is refused, while "/b" passes and is later walked on the old
    // path's volume.
    const char16_t *before = *newPath;
    int newNumber = fatParseVolume(newPath);
    if (newNumber < 0)
        return FatBadVolumeNumber;
    const char16_t *oldRest = oldPath;
    int oldNumber = fatParseVolume(&oldRest);
    return *newPath != before && newNumber != oldNumber ? FatBadVolumeNumber : FatOk;
}

} // namespace

FatResult fatOpenDir(FatDir *dir, const char16_t *path)
{
    if (!dir)
        return FatStaleObject;
    FatVolume *volume;
    FatResult result = fatFindVolume(&volume, &path, false);
    uint8_t shortName[12] = {};
    if (result == FatOk) {
        dir->volume = volume;
        dir->shortName = shortName;
        dir->longName = fatLongNameBuffer;
        result = fatFollowPath(dir, path);
        // The root has no entry to test, and its start cluster is left as the path walk set it.
        if (result == FatOk && !(shortName[11] & FatNameRoot)) {
            if (dir->entry[FatDirAttr] & FatAttrDirectory)
                dir->startCluster = fatEntryCluster(volume, dir->entry);
            else
                result = FatPathNotFound;
        }
        if (result == FatOk) {
            // The listing is tied to this mount; fatValidateObject refuses it once the volume's
            // mountId differs.
            dir->mountId = volume->mountId;
            result = fatDirSeek(dir, 0);
        }
        // The name buffer lives on this call's stack, while the directory object outlives it.
        dir->shortName = nullptr;
    }
    if (result == FatFileNotFound)
        result = FatPathNotFound;
    // A null volume makes later calls on the object answer FatStaleObject.
    if (result != FatOk)
        dir->volume = nullptr;
    return result;
}

FatResult fatStat(const char16_t *path, FatFileInfo *info)
{
    PathCursor cursor;
    FatResult result = findEntry(cursor, path, false, FatBadName);
    // With null information the call only tells whether the path exists.
    if (result == FatOk && info)
        fatFillFileInfo(&cursor.dir, info);
    return result;
}

FatResult fatDelete(const char16_t *path)
{
    PathCursor cursor;
    FatDir &dir = cursor.dir;
    FatResult result = findEntry(cursor, path, true, FatBadName);
    if (result != FatOk)
        return result;
    uint8_t attributes = dir.entry[FatDirAttr];
    if (attributes & FatAttrReadOnly)
        return FatAccessDenied;
    // Taken before the entry is removed, because the chain can be found only through it.
    uint32_t cluster = fatEntryCluster(dir.volume, dir.entry);
    if ((attributes & FatAttrDirectory) && cluster &&
        (result = checkEmptyDirectory(dir, cluster)) != FatOk)
        return result;
    // The entry goes first and the chain after it, so a failure in between leaves unused clusters
    // marked as taken, not an entry that leads to free ones.
    if ((result = fatDirRemove(&dir)) != FatOk)
        return result;
    if (cluster && (result = fatFreeChain(dir.volume, cluster)) != FatOk)
        return result;
    return fatSyncVolume(dir.volume);
}

FatResult fatMakeDir(const char16_t *path)
{
    PathCursor cursor;
    FatDir &dir = cursor.dir;
    uint32_t stamp = fatCurrentTimestamp();
    FatResult result = findEntry(cursor, path, true, FatOk);
    if (result == FatOk)
        return FatAlreadyExists;
    if (result != FatFileNotFound)
        return result;

    FatVolume *volume = dir.volume;
    // Extending from cluster 0 starts a new chain of one cluster.
    uint32_t cluster = fatExtendChain(volume, 0);
    if (cluster == FatChainFull)
        return FatAccessDenied;
    if (cluster == FatChainBroken || cluster == FatChainDeviceError)
        return fatChainError(cluster);
    // The window may hold a changed FAT sector, which writeDotEntries would overwrite with the new
    // directory's contents.
    if (fatFlushWindow(volume) != FatOk)
        return FatDeviceError;
    // The cluster is filled before an entry names it, so the directory does not show up with old
    // sector contents in it.
    result = writeDotEntries(volume, cluster, dir.startCluster, stamp);
    if (result == FatOk)
        result = fatDirAddEntry(&dir);
    if (result != FatOk) {
        // The cluster is freed on the device too before the failure is reported.
        if (fatFreeChain(volume, cluster) == FatOk)
            fatSyncVolume(volume);
        return result;
    }
    dir.entry[FatDirAttr] = FatAttrDirectory;
    fatStore32(dir.entry + FatDirModTime, stamp);
    fatSetEntryCluster(dir.entry, cluster);
    return commitEntry(dir);
}

FatResult fatSetAttributes(const char16_t *path, uint8_t value, uint8_t mask)
{
    PathCursor cursor;
    FatResult result = findEntry(cursor, path, true, FatBadName);
    if (result != FatOk)
        return result;
    // Bits outside the settable ones, such as the directory bit, stay whatever the caller asks.
    // With value 0x01 and mask 0x03, attributes 0x22 become 0x01 | 0x20 = 0x21: read-only set,
    // hidden cleared, archive kept.
    mask &= SettableAttributes;
    uint8_t &attributes = cursor.dir.entry[FatDirAttr];
    attributes = uint8_t((value & mask) | (attributes & ~mask));
    return commitEntry(cursor.dir);
}

FatResult fatSetTime(const char16_t *path, const FatFileInfo *info)
{
    PathCursor cursor;
    FatResult result = findEntry(cursor, path, true, FatBadName);
    if (result != FatOk)
        return result;
    fatStore16(cursor.dir.entry + FatDirModTime, info->time);
    fatStore16(cursor.dir.entry + FatDirModDate, info->date);
    return commitEntry(cursor.dir);
}

FatResult fatRename(const char16_t *oldPath, const char16_t *newPath)
{
    PathCursor from;
    FatDir &oldDir = from.dir;
    FatResult result = findEntry(from, oldPath, true, FatFileNotFound);
    if (result != FatOk)
        return result;
    // This also moves newPath past its volume prefix, which the walk below relies on.
    if ((result = checkSameVolume(oldPath, &newPath)) != FatOk)
        return result;
    // Holds bytes 11 to 31 of the old entry, from the attributes to the end. The walk to the new
    // path loads other sectors into the window, after which the old entry pointer no longer shows
    // these bytes.
    uint8_t saved[21];
    fatCopyMemory(saved, oldDir.entry + FatDirAttr, sizeof saved);
    FatVolume *volume = oldDir.volume;
    uint32_t moved = fatEntryCluster(volume, oldDir.entry);
    bool isDirectory = saved[0] & FatAttrDirectory;

    PathCursor to;
    FatDir &newDir = to.dir;
    result = walkPath(to, volume, newPath);
    if (result == FatOk)
        return FatAlreadyExists;
    if (result != FatFileNotFound)
        return result;
    // A rename within one directory leaves ".." right as it is; only a directory that changes its
    // parent needs the check and the relinking.
    bool reparent = isDirectory && oldDir.startCluster != newDir.startCluster;
    if (reparent && (result = checkNotInside(volume, moved, newDir.startCluster)) != FatOk)
        return result;
    // The new entry is made before the old one is removed, so a failure in between leaves the
    // contents reachable under at least one name.
    if ((result = fatDirAddEntry(&newDir)) != FatOk)
        return result;

    uint8_t *entry = newDir.entry;
    // saved + 2 is byte 13 of the old entry, so bytes 13 to 31 (times, cluster and size) are
    // carried over. The name and byte 12 stay as fatDirAddEntry wrote them, since they belong to
    // the new name.
    fatCopyMemory(entry + 13, saved + 2, 19);
    entry[FatDirAttr] = uint8_t(saved[0] | FatAttrArchive);
    // Must be set before relinkParent, which loads another sector into the window and would
    // otherwise lose the new entry.
    volume->windowDirty = 1;
    if (reparent && (result = relinkParent(volume, moved, newDir.startCluster)) != FatOk)
        return result;
    if ((result = fatDirRemove(&oldDir)) != FatOk)
        return result;
    return fatSyncVolume(volume);
}

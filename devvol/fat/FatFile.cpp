/*
 * Moves bytes between the caller's memory and a file's cluster chain. Whole sectors go directly
 * between the driver and the caller, while partial ones pass through the file's single sector
 * buffer, written back when dirty before it takes another sector. At a cluster boundary
 * currentCluster is still the cluster before the position, and the next transfer steps on from it.
 * Size and start cluster change in the file object first and reach the directory entry in fatSync.
 * A transfer error is kept in the object and blocks later transfers and seeks.
 */
#include "devvol/fat/FatFile.h"

#include "devvol/fat/FatChain.h"
#include "devvol/fat/FatDriver.h"
#include "devvol/fat/FatMemory.h"
#include "devvol/fat/FatReadAhead.h"

#include <algorithm>

namespace {

// The mode byte also carries the file's own dirty and changed state, so the caller's argument is
// cut down to these bits.
constexpr uint8_t CallerModes = 0x1F;
constexpr uint8_t CreateModes = FatModeCreateNew | FatModeCreateAlways | FatModeOpenAlways;

FatResult validate(const FatVolume *volume, uint16_t mountId)
{
    // The mountId catches a file opened under an earlier mount, whose volume pointer may again
    // lead to a mounted volume.
    if (!volume || volume->fatType == FatNotMounted || volume->mountId != mountId ||
        (fatDriveStatus(volume->drive) & DriveNotInitialized))
        return FatStaleObject;
    return FatOk;
}

// Keeps a transfer failure in the file's error field and returns it.
FatResult fail(FatFile *file, FatResult result)
{
    file->error = result;
    return result;
}

FatResult writeBackBuffer(FatFile *file)
{
    if (!(file->mode & FatModeDirty))
        return FatOk;
    if (fatDriveWrite(file->volume->drive, file->buffer, file->bufferSector, 1) != DriveOk)
        return FatDeviceError;
    // Cleared only after the write succeeded, so a failed write leaves the data marked for another
    // try.
    file->mode &= uint8_t(~FatModeDirty);
    return FatOk;
}

// Puts a sector into the file's buffer, writing a dirty one back first.
FatResult fillBuffer(FatFile *file, uint32_t sector)
{
    if (writeBackBuffer(file) != FatOk ||
        fatDriveRead(file->volume->drive, file->buffer, sector, 1) != DriveOk)
        return FatDeviceError;
    file->bufferSector = sector;
    return FatOk;
}

uint32_t sectorInCluster(const FatVolume *volume, uint32_t position)
{
    // The mask works because the sectors per cluster are a power of two: with 8 of them, position
    // 5120 is sector 10 of the file and 10 & 7 = 2 within its cluster.
    return (position / FatSectorSize) & (volume->sectorsPerCluster - 1u);
}

// The checks that open a transfer: a valid object, no kept error, the access mode.
FatResult checkTransfer(const FatFile *file, uint8_t neededMode)
{
    FatResult result = fatValidateObject(file);
    if (result != FatOk)
        return result;
    if (file->error)
        return FatResult(file->error);
    return (file->mode & neededMode) ? FatOk : FatAccessDenied;
}

// Sector of the position in the current cluster, or 0 when that cluster is out of range.
uint32_t positionSector(const FatFile *file, uint32_t inCluster)
{
    uint32_t first = fatClusterToSector(file->volume, file->currentCluster);
    return first ? first + inCluster : 0;
}

// Whole sectors of count bytes that fit before the end of the cluster.
uint32_t wholeSectors(const FatVolume *volume, uint32_t count, uint32_t inCluster)
{
    // With 8 sectors per cluster, 3000 bytes from sector 6 on give min(5, 2) = 2.
    return std::min<uint32_t>(count / FatSectorSize, volume->sectorsPerCluster - inCluster);
}

// A whole-sector read runs on through clusters that follow one another on the
// device, up to this many sectors (1 MiB) in one driver request.
constexpr uint32_t FatReadRunSectors = 2048;

// The whole sectors of count bytes from inCluster on: to the end of the current
// cluster, then on through each next cluster of the chain that lies right after
// it. currentCluster ends on the last cluster the run reaches; a chain entry that
// cannot be read ends the run, and the next cluster step reports it.
// The cluster after `cluster` in the file's chain: known from the read-ahead's
// walk when it went past, else from the FAT.
uint32_t followingCluster(const FatFile *file, uint32_t cluster)
{
    // The answer 0 means that the read-ahead does not know the next cluster.
    const uint32_t known = fatReadAheadNextCluster(file, cluster);
    return known ? known : fatReadFatEntry(file->volume, cluster);
}

uint32_t contiguousRun(FatFile *file, uint32_t count, uint32_t inCluster)
{
    FatVolume *volume = file->volume;
    const uint32_t perCluster = volume->sectorsPerCluster;
    const uint32_t wanted = std::min(count / FatSectorSize, FatReadRunSectors);
    uint32_t run = wholeSectors(volume, count, inCluster);
    // Goes on only while the run ends exactly at a cluster's end. With 8 sectors per cluster,
    // 10240 bytes from sector 4 want 20 sectors: 4 from this cluster, then 8 and 8 from two that
    // follow on.
    while (run > 0 && run < wanted && (inCluster + run) % perCluster == 0) {
        const uint32_t next = file->seekTable ? fatSeekTableLookup(file, file->position + run * FatSectorSize)
                                              : followingCluster(file, file->currentCluster);
        // An end mark or an error value is not the next number either, so it ends the run here
        // without being reported.
        if (next != file->currentCluster + 1 || fatClusterToSector(volume, next) == 0)
            break;
        file->currentCluster = next;
        run += std::min(perCluster, wanted - run);
    }
    return run;
}

// Moves the position and the caller's pointer and counts past a piece that was moved.
template <typename Byte>
void advance(FatFile *file, uint32_t done, Byte *&data, uint32_t &count, uint32_t *total)
{
    file->position += done;
    data += done;
    count -= done;
    *total += done;
}

// Resets an entry that is being created over: its old chain is freed and the next
// allocation begins where the old file lay.
FatResult resetEntry(FatVolume *volume, uint8_t *entry)
{
    fatStore32(entry + FatDirCreated, fatCurrentTimestamp());
    entry[FatDirAttr] = 0;
    fatStore32(entry + FatDirSize, 0);
    // Read before the entry is cleared, as nothing else records where the old chain begins.
    uint32_t cluster = fatEntryCluster(volume, entry);
    fatSetEntryCluster(entry, 0);
    volume->windowDirty = 1;
    if (cluster == 0)
        return FatOk;
    // Freeing the chain loads FAT sectors into the window, so the entry's sector is remembered and
    // loaded again at the end. The caller goes on using its pointer into it.
    uint32_t entrySector = volume->windowSector;
    FatResult result = fatFreeChain(volume, cluster);
    if (result != FatOk)
        return result;
    volume->lastAllocatedCluster = cluster - 1;
    return fatLoadWindow(volume, entrySector);
}

FatResult openEntry(FatDir *dir, FatResult found, uint8_t *mode)
{
    uint8_t *entry = dir->entry;
    // Without a create mode the entry must exist already, and a directory counts as not found.
    if (!(*mode & CreateModes)) {
        if (found != FatOk)
            return found;
        if (entry[FatDirAttr] & FatAttrDirectory)
            return FatFileNotFound;
        return (*mode & FatModeWrite) && (entry[FatDirAttr] & FatAttrReadOnly) ? FatAccessDenied : FatOk;
    }
    // An existing file opened with FatModeOpenAlways alone passes through all the branches below
    // and keeps its contents. A missing one gets an entry and FatModeCreateAlways, so that it is
    // reset like a file created over. Other errors of the path walk are returned unchanged.
    FatResult result = found;
    if (found != FatOk) {
        if (found == FatFileNotFound)
            result = fatDirAddEntry(dir);
        *mode |= FatModeCreateAlways;
    } else if (entry[FatDirAttr] & (FatAttrReadOnly | FatAttrDirectory)) {
        result = FatAccessDenied;
    } else if (*mode & FatModeCreateNew) {
        result = FatAlreadyExists;
    }
    if (result == FatOk && (*mode & FatModeCreateAlways))
        result = resetEntry(dir->volume, dir->entry);
    return result;
}

// Builds the fast-seek table: one (count, first cluster) pair per run of the chain.
FatResult buildSeekTable(FatFile *file)
{
    FatVolume *volume = file->volume;
    FatSeekTable *table = file->seekTable;
    // The first word holds the table's length in words on entry and the length needed on return.
    // The chain 10, 11, 12, 20, 21 gives 6, 3, 10, 2, 20, 0.
    uint32_t length = table[0];
    // Counts the length word and the closing zero.
    uint32_t needed = 2;
    uint32_t *out = table + 1;
    uint32_t cluster = file->startCluster;
    uint32_t visited = 0;
    if (cluster) {
        do {
            uint32_t first = cluster, count = 0, previous;
            // Counted even when the pair no longer fits, so that a caller with too small a table
            // learns the size to provide.
            needed += 2;
            do {
                previous = cluster;
                ++count;
                // A chain longer than the volume has clusters loops.
                if (++visited > volume->fatEntryCount)
                    return fail(file, FatStructureError);
                cluster = fatReadFatEntry(volume, cluster);
                // Clusters 0 and 1 hold no data, so a chain that leads to them is damaged.
                if (cluster <= 1)
                    return fail(file, FatStructureError);
                if (cluster == FatChainDeviceError)
                    return fail(file, FatDeviceError);
            } while (cluster == previous + 1);
            if (needed <= length) {
                *out++ = count;
                *out++ = first;
            }
        } while (cluster < volume->fatEntryCount);
    }
    table[0] = needed;
    if (needed > length)
        return FatSeekTableTooSmall;
    *out = 0;
    return FatOk;
}

// Loads the sector of a position that is not sector-aligned into the buffer.
FatResult loadPositionSector(FatFile *file, uint32_t sector)
{
    // An aligned position needs no buffer yet: the next transfer chooses its own sector. The
    // sector argument may then be 0.
    if (file->position % FatSectorSize == 0 || sector == file->bufferSector)
        return FatOk;
    return fillBuffer(file, sector) == FatOk ? FatOk : fail(file, FatDeviceError);
}

FatResult fastSeek(FatFile *file, uint32_t offset)
{
    // This offset is a request to build the table, not a position.
    if (offset == 0xFFFFFFFF)
        return buildSeekTable(file);
    // A file with a seek table is not extended by seeking, not even when it is open for writing.
    if (offset > file->size)
        offset = file->size;
    file->position = offset;
    if (offset == 0)
        return FatOk;
    // Looks up the last byte before the position. With clusters of 4096 bytes, offset 4096 looks
    // up byte 4095 and stays in the first cluster, from which the next transfer steps on.
    file->currentCluster = fatSeekTableLookup(file, offset - 1);
    uint32_t sector = positionSector(file, sectorInCluster(file->volume, offset - 1));
    if (sector == 0)
        return fail(file, FatStructureError);
    return loadPositionSector(file, sector);
}

FatResult normalSeek(FatFile *file, uint32_t offset)
{
    FatVolume *volume = file->volume;
    bool writing = file->mode & FatModeWrite;
    // A reader stops at the end of the file; a writer may go past it and so lengthens the file.
    if (offset > file->size && !writing)
        offset = file->size;
    uint32_t previous = file->position;
    file->position = 0;
    uint32_t target = 0;

    if (offset > 0) {
        uint32_t clusterBytes = uint32_t(volume->sectorsPerCluster) * FatSectorSize;
        uint32_t cluster;
        // A chain can be followed forwards only, so the current cluster is a usable start when the
        // target lies in it or after it; otherwise the walk begins at the first cluster.
        if (previous > 0 && (offset - 1) / clusterBytes >= (previous - 1) / clusterBytes) {
            // Rounds down to the start of the current cluster. With clusters of 4096 bytes, going
            // from 5000 to 9000 sets the position to 4096 and leaves 4904; one step makes that
            // 8192 and 808, and the sum is 9000 again.
            file->position = (previous - 1) & ~(clusterBytes - 1);
            offset -= file->position;
            cluster = file->currentCluster;
        } else {
            cluster = file->startCluster;
            // Only a writer gives a file its first cluster; a reader finds a damaged entry.
            if (cluster == 0 && writing) {
                cluster = fatExtendChain(volume, 0);
                if (cluster == FatChainBroken || cluster == FatChainDeviceError)
                    return fail(file, fatChainError(cluster));
                file->startCluster = cluster;
            } else if (cluster == 0) {
                return fail(file, FatStructureError);
            }
            file->currentCluster = cluster;
        }
        if (cluster != 0) {
            // An offset equal to a whole cluster does not step on, which keeps currentCluster on
            // the cluster before the boundary.
            while (offset > clusterBytes) {
                uint32_t next = writing ? fatExtendChain(volume, cluster) : fatReadFatEntry(volume, cluster);
                if (writing && next == FatChainFull) {
                    // On a full volume the seek ends at the end of the last cluster it got and
                    // still returns FatOk, so a caller must compare the position with what it
                    // asked for.
                    offset = clusterBytes;
                    break;
                }
                if (next == FatChainDeviceError)
                    return fail(file, FatDeviceError);
                // A reader also gets here when the chain ends before the file's size does.
                if (next < 2 || next >= volume->fatEntryCount)
                    return fail(file, FatStructureError);
                cluster = file->currentCluster = next;
                file->position += clusterBytes;
                offset -= clusterBytes;
            }
            file->position += offset;
            // Only a position inside a sector needs the buffer loaded; 808 bytes into a cluster is
            // its sector 1.
            if (offset % FatSectorSize) {
                target = fatClusterToSector(volume, cluster);
                if (target == 0)
                    return fail(file, FatStructureError);
                target += offset / FatSectorSize;
            }
        }
    }
    FatResult result = loadPositionSector(file, target);
    if (result != FatOk)
        return result;
    // Reached past the old end only by a writer; the new size goes to the entry with the next
    // sync.
    if (file->position > file->size) {
        file->size = file->position;
        file->mode |= FatModeChanged;
    }
    return FatOk;
}

// Next cluster of a read at a cluster boundary.
uint32_t nextReadCluster(FatFile *file)
{
    if (file->position == 0)
        return file->startCluster;
    if (file->seekTable)
        return fatSeekTableLookup(file, file->position);
    return followingCluster(file, file->currentCluster);
}

// Next cluster of a write at a cluster boundary, allocating as needed.
uint32_t nextWriteCluster(FatFile *file)
{
    // An empty file gets its first cluster here, and fatWrite records it as the start cluster.
    if (file->position == 0)
        return file->startCluster ? file->startCluster : fatExtendChain(file->volume, 0);
    // With a seek table nothing is allocated: the lookup gives 0 past the end of the chain.
    if (file->seekTable)
        return fatSeekTableLookup(file, file->position);
    return fatExtendChain(file->volume, file->currentCluster);
}

} // namespace

FatResult fatValidateObject(const FatFile *file)
{
    return file ? validate(file->volume, file->mountId) : FatStaleObject;
}

FatResult fatValidateObject(const FatDir *dir)
{
    return dir ? validate(dir->volume, dir->mountId) : FatStaleObject;
}

FatResult fatOpen(FatFile *file, const char16_t *path, uint8_t mode)
{
    if (!file)
        return FatStaleObject;
    fatReadAheadDrop(file);
    // Stays null until the very end, so an open that fails on the way leaves an object that is
    // refused as stale.
    file->volume = nullptr;
    mode &= CallerModes;
    FatVolume *volume;
    // Any mode bit besides reading asks for write access to the volume.
    FatResult result = fatFindVolume(&volume, &path, (mode & ~FatModeRead) != 0);
    if (result != FatOk)
        return result;

    uint8_t shortName[12];
    FatDir dir{};
    dir.volume = volume;
    dir.shortName = shortName;
    dir.longName = fatLongNameBuffer;
    result = fatFollowPath(&dir, path);
    if (result == FatOk && (shortName[11] & FatNameRoot))
        result = FatBadName;
    result = openEntry(&dir, result, &mode);
    if (result != FatOk)
        return result;

    // A created file is marked changed, so closing it writes its entry even when no data was
    // written.
    if (mode & FatModeCreateAlways)
        mode |= FatModeChanged;
    // The window still holds the entry's sector at this point. The entry pointer leads into that
    // window, so its bytes may be used later only after this sector is loaded again, as fatSync
    // does.
    file->entrySector = volume->windowSector;
    file->entry = dir.entry;
    file->mode = mode;
    file->error = 0;
    file->startCluster = fatEntryCluster(volume, dir.entry);
    file->size = fatLoad32(dir.entry + FatDirSize);
    file->position = 0;
    file->currentCluster = 0;
    // Sector 0 stands for an empty buffer; positionSector gives 0 only for a cluster out of range.
    file->bufferSector = 0;
    file->seekTable = nullptr;
    file->volume = volume;
    file->mountId = volume->mountId;
    return FatOk;
}

FatResult fatRead(FatFile *file, void *buffer, uint32_t count, uint32_t *bytesRead)
{
    *bytesRead = 0;
    FatResult result = checkTransfer(file, FatModeRead);
    if (result != FatOk)
        return result;

    FatVolume *volume = file->volume;
    auto *out = static_cast<uint8_t *>(buffer);
    // The count is cut to what the file still has, so a read at the end returns FatOk with no
    // bytes.
    uint32_t remain = file->size > file->position ? file->size - file->position : 0;
    if (count > remain)
        count = remain;
    while (count) {
        if (file->position % FatSectorSize == 0) {
            uint32_t inCluster = sectorInCluster(volume, file->position);
            if (inCluster == 0) {
                uint32_t cluster = nextReadCluster(file);
                // The size promises more data but the chain has no further cluster.
                if (cluster < 2)
                    return fail(file, FatStructureError);
                if (cluster == FatChainDeviceError)
                    return fail(file, FatDeviceError);
                file->currentCluster = cluster;
            }
            uint32_t sector = positionSector(file, inCluster);
            if (sector == 0)
                return fail(file, FatStructureError);
            if (uint32_t whole = contiguousRun(file, count, inCluster)) {
                // Whole sectors go straight to the caller, through the clusters that follow on.
                const uint32_t after = (file->size - file->position) / FatSectorSize - whole;
                // The last argument is the number of whole sectors left in the file after this
                // run, without a partial last one.
                if (fatReadRun(file, volume->drive, out, sector, whole, after) != DriveOk)
                    return fail(file, FatDeviceError);
                // A dirty buffer is newer than the device, so its sector is laid over what was
                // read. The unsigned difference tests both ends at once: for 8 sectors from 100,
                // buffer sector 103 gives 3 and is copied to byte 1536, while 99 wraps to a huge
                // number and is left out.
                if ((file->mode & FatModeDirty) && file->bufferSector - sector < whole)
                    fatCopyMemory(out + (file->bufferSector - sector) * FatSectorSize, file->buffer, FatSectorSize);
                advance(file, whole * FatSectorSize, out, count, bytesRead);
                continue;
            }
            // Less than a whole sector is wanted, so it goes through the buffer, which is kept if
            // it already holds this sector.
            if (file->bufferSector != sector && fillBuffer(file, sector) != FatOk)
                return fail(file, FatDeviceError);
        }
        // Away from a sector boundary the buffer already holds the position's sector, left there
        // by the last transfer or seek. Reading 1000 bytes from 700 takes 324 from offset 188,
        // then one whole sector directly, then 164 through the buffer.
        uint32_t offset = file->position % FatSectorSize;
        uint32_t done = std::min(FatSectorSize - offset, count);
        fatCopyMemory(out, file->buffer + offset, done);
        advance(file, done, out, count, bytesRead);
    }
    return FatOk;
}

FatResult fatWrite(FatFile *file, const void *buffer, uint32_t count, uint32_t *bytesWritten)
{
    *bytesWritten = 0;
    FatResult result = checkTransfer(file, FatModeWrite);
    if (result != FatOk)
        return result;

    FatVolume *volume = file->volume;
    const auto *in = static_cast<const uint8_t *>(buffer);
    // Positions are 32 bits wide, so a write that would pass the limit moves nothing and returns
    // FatOk with 0 bytes written. The sum is made in 64 bits so that it cannot wrap.
    if (uint64_t(file->position) + count > 0xFFFFFFFFull)
        count = 0;
    while (count) {
        if (file->position % FatSectorSize == 0) {
            uint32_t inCluster = sectorInCluster(volume, file->position);
            if (inCluster == 0) {
                uint32_t cluster = nextWriteCluster(file);
                // A full volume is not an error: the loop ends, the size is still updated, and the
                // caller sees fewer bytes written than it asked for.
                if (cluster == FatChainFull)
                    break;
                if (cluster == FatChainBroken || cluster == FatChainDeviceError)
                    return fail(file, fatChainError(cluster));
                file->currentCluster = cluster;
                if (file->startCluster == 0)
                    file->startCluster = cluster;
            }
            // The buffer may be about to take another sector, and an older dirty copy must not be
            // written over the direct write below later on.
            if (writeBackBuffer(file) != FatOk)
                return fail(file, FatDeviceError);
            uint32_t sector = positionSector(file, inCluster);
            if (sector == 0)
                return fail(file, FatStructureError);
            if (uint32_t whole = wholeSectors(volume, count, inCluster)) {
                if (fatDriveWrite(volume->drive, in, sector, whole) != DriveOk)
                    return fail(file, FatDeviceError);
                // The direct write covered the buffered sector, so the buffer takes the new bytes;
                // otherwise a later partial read would return the old ones.
                if (file->bufferSector - sector < whole) {
                    fatCopyMemory(file->buffer, in + (file->bufferSector - sector) * FatSectorSize, FatSectorSize);
                    file->mode &= uint8_t(~FatModeDirty);
                }
                advance(file, whole * FatSectorSize, in, count, bytesWritten);
                continue;
            }
            // A partial write must keep the rest of the sector, so it is read first. At or past
            // the end of the file there is no old data to keep, and the read is spared.
            if (file->bufferSector != sector && file->position < file->size &&
                fatDriveRead(volume->drive, file->buffer, sector, 1) != DriveOk)
                return fail(file, FatDeviceError);
            file->bufferSector = sector;
        }
        uint32_t offset = file->position % FatSectorSize;
        uint32_t done = std::min(FatSectorSize - offset, count);
        fatCopyMemory(file->buffer + offset, in, done);
        file->mode |= FatModeDirty;
        advance(file, done, in, count, bytesWritten);
    }
    // Overwriting inside the file leaves its size alone.
    if (file->position > file->size)
        file->size = file->position;
    file->mode |= FatModeChanged;
    return FatOk;
}

FatResult fatSeek(FatFile *file, uint32_t offset)
{
    FatResult result = fatValidateObject(file);
    if (result != FatOk)
        return result;
    // Seeking needs no access mode, so this test stands here in place of checkTransfer.
    if (file->error)
        return FatResult(file->error);
    return file->seekTable ? fastSeek(file, offset) : normalSeek(file, offset);
}

uint32_t fatSeekTableLookup(const FatFile *file, uint32_t offset)
{
    const uint32_t *table = file->seekTable + 1;
    // Turns the byte offset into the cluster's index in the chain, then takes off the length of
    // each run passed. For runs (3, 10) and (2, 20), index 3 leaves 0 after the first run and
    // gives cluster 20.
    uint32_t index = offset / FatSectorSize / file->volume->sectorsPerCluster;
    for (;;) {
        uint32_t count = *table++;
        // The closing zero count means that the offset lies past the chain, and 0 is no data
        // cluster.
        if (count == 0)
            return 0;
        if (index < count)
            return index + *table;
        index -= count;
        ++table;
    }
}

FatResult fatTruncate(FatFile *file)
{
    FatResult result = checkTransfer(file, FatModeWrite);
    // With the position at or past the end there is nothing to cut, and the result is FatOk.
    if (result != FatOk || file->size <= file->position)
        return result;

    FatVolume *volume = file->volume;
    file->size = file->position;
    file->mode |= FatModeChanged;
    if (file->position == 0) {
        result = fatFreeChain(volume, file->startCluster);
        file->startCluster = 0;
    } else {
        // currentCluster holds the last byte that is kept, even at a cluster boundary, so the
        // clusters to free begin with the one after it.
        uint32_t next = fatReadFatEntry(volume, file->currentCluster);
        if (next == FatChainDeviceError || next == FatChainBroken)
            result = fatChainError(next);
        else if (next >= 2 && next < volume->fatEntryCount) {
            // The kept part is closed before the rest is freed, so the file's chain does not run
            // on into free clusters if freeing fails.
            result = fatWriteFatEntry(volume, file->currentCluster, FatEndOfChain);
            if (result == FatOk)
                result = fatFreeChain(volume, next);
        }
    }
    // The buffer may hold unsaved bytes of the part that is kept.
    if (result == FatOk)
        result = writeBackBuffer(file);
    if (result != FatOk)
        file->error = result;
    return result;
}

FatResult fatSync(FatFile *file)
{
    FatResult result = fatValidateObject(file);
    if (result != FatOk || !(file->mode & FatModeChanged))
        return result;
    // Data goes out before the entry, so that the size on the device does not cover a buffered
    // sector still unwritten.
    if (writeBackBuffer(file) != FatOk)
        return FatDeviceError;
    FatVolume *volume = file->volume;
    // The entry pointer leads into the window, which other files and FAT reads share, so its
    // sector must be loaded before it is used.
    if ((result = fatLoadWindow(volume, file->entrySector)) != FatOk)
        return result;
    uint8_t *entry = file->entry;
    entry[FatDirAttr] |= FatAttrArchive;
    fatStore32(entry + FatDirSize, file->size);
    // The start cluster may be new since opening, through a first write or a truncation to
    // nothing.
    fatSetEntryCluster(entry, file->startCluster);
    fatStore32(entry + FatDirModTime, fatCurrentTimestamp());
    fatStore16(entry + FatDirAccessDate, 0);
    file->mode &= uint8_t(~FatModeChanged);
    volume->windowDirty = 1;
    return fatSyncVolume(volume);
}

FatResult fatClose(FatFile *file)
{
    // Comes first, so that nothing is still being read for this file while it is synced and
    // released.
    fatReadAheadDrop(file);
    FatResult result = fatSync(file);
    // After a failed sync the file stays open, and closing can be tried again.
    if (result != FatOk)
        return result;
    result = fatValidateObject(file);
    if (result == FatOk)
        file->volume = nullptr;
    return result;
}

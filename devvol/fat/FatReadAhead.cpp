#include "devvol/fat/FatReadAhead.h"

#include "devvol/fat/FatDirBlock.h"
#include "devvol/fat/FatFile.h"
#include "devvol/fat/FatMemory.h"
#include "devvol/fat/FatSectorBlock.h"
#include "devvol/fat/FatVolume.h"
#include "platform/win32/TransferMemory.h"

#include <future>
#include <system_error>

namespace {

// Runs ahead: one being handed out while the next ones are read, 8 MiB in
// flight at most (as much as a disk's own read-ahead window holds).
constexpr uint32_t SlotCount = 4;
// 8 KiB of the FAT: the chain of 2,048 clusters on FAT32.
constexpr uint32_t FatBlockSectors = 16;

struct Slot {
    uint32_t sector = 0; // the first sector not yet handed out
    uint32_t count = 0;  // sectors held from there
    uint32_t taken = 0;  // sectors of the buffer already handed out
    bool ok = false;
    std::future<bool> pending;
    uint8_t *buffer = nullptr;
    uint32_t capacity = 0; // sectors

    // Room for count sectors, grown only as far as a run needs: a small file
    // does not cost a full run's memory. Kept for the next run; a full run's
    // block is the memory direct reads fill fastest.
    bool reserve(uint32_t count)
    {
        if (capacity >= count)
            return true;
        const uint32_t grown = (count + 127) / 128 * 128; // whole 64 KiB
        release();
        buffer = static_cast<uint8_t *>(win32::allocateTransferMemory(size_t(grown) * FatSectorSize));
        capacity = buffer ? grown : 0;
        return buffer != nullptr;
    }

    void release()
    {
        win32::freeTransferMemory(buffer, size_t(capacity) * FatSectorSize);
        buffer = nullptr;
        capacity = 0;
    }

    void settle()
    {
        if (pending.valid())
            ok = pending.get();
    }
};

struct ReadAhead {
    ~ReadAhead()
    {
        drop();
        for (Slot &slot : slots)
            slot.release();
    }

    void settle()
    {
        for (Slot &slot : slots)
            slot.settle();
    }

    void drop()
    {
        settle();
        owner = nullptr;
        used = 0;
        chainFile = nullptr;
    }

    // Drops everything read ahead, the FAT block too.
    void dropAll()
    {
        drop();
        fatBlock.drop();
    }

    Slot &front() { return slots[first]; }
    Slot &at(uint32_t i) { return slots[(first + i) % SlotCount]; }
    void popFront()
    {
        first = (first + 1) % SlotCount;
        if (--used == 0)
            owner = nullptr;
    }
    // Sectors held, or being read, after the ones handed out.
    uint32_t held()
    {
        uint32_t n = 0;
        for (uint32_t i = 0; i < used; ++i)
            n += at(i).count;
        return n;
    }

    // The device sectors this file's reads went to last, so that a run that
    // follows on shows a reader going through the file in order.
    const FatFile *streamFile = nullptr;
    uint8_t streamDrive = 0;
    uint32_t streamNext = 0;

    // A block of the FAT read at once while a file is read in order: its
    // chain then costs one request per FatBlockSectors sectors of the FAT.
    FatSectorBlock fatBlock{FatBlockSectors};

    // The sectors from chainStart up to chainEnd are chainFile's and lie one
    // after another on the device; chainCluster is the cluster chainEnd ends,
    // chainFirst the one chainStart is in. Every write drops it with the rest.
    const FatFile *chainFile = nullptr;
    uint32_t chainStart = 0, chainEnd = 0, chainFirst = 0, chainCluster = 0;

    const FatFile *owner = nullptr; // the file the slots in use were read for
    uint8_t drive = 0;
    Slot slots[SlotCount];
    uint32_t first = 0; // the slot handed out next
    uint32_t used = 0;  // slots in use, from first on, in device order
};

ReadAhead g_ahead;

// Copies what the read-ahead holds from the start of the run; the number of sectors copied.
uint32_t take(const FatFile *file, uint8_t drive, uint8_t *out, uint32_t sector, uint32_t count)
{
    ReadAhead &a = g_ahead;
    if (a.owner != file || a.drive != drive)
        return 0;
    uint32_t done = 0;
    while (done < count && a.used > 0 && a.front().sector == sector + done) {
        Slot &slot = a.front();
        slot.settle();
        if (!slot.ok) {
            a.drop();
            break;
        }
        const uint32_t n = count - done < slot.count ? count - done : slot.count;
        fatCopyMemory(out + done * FatSectorSize, slot.buffer + slot.taken * FatSectorSize, n * FatSectorSize);
        done += n;
        slot.taken += n;
        slot.sector += n;
        slot.count -= n;
        if (slot.count == 0)
            a.popFront();
    }
    return done;
}

// Starts reading count sectors from sector into the next free slot.
bool start(uint32_t sector, uint32_t count)
{
    ReadAhead &a = g_ahead;
    Slot &slot = a.at(a.used);
    if (!slot.reserve(count))
        return false;
    const uint8_t drive = a.drive;
    uint8_t *buffer = slot.buffer;
    try {
        slot.pending = std::async(std::launch::async, [=] {
            return fatDriveReadUnrecorded(drive, buffer, sector, count) == DriveOk;
        });
    } catch (const std::system_error &) {
        return false; // no thread to spare: the reader reads for itself
    }
    slot.sector = sector;
    slot.count = count;
    slot.taken = 0;
    ++a.used;
    return true;
}

// How many of the `wanted` sectors from next on may be read ahead: those of
// the rest of the reader's cluster and of the clusters of its chain that
// follow on, never past the device's last sector. The chain is walked once:
// what is known of it is kept while the reader goes on in order.
uint32_t followingSectors(const FatFile *file, uint32_t next, uint32_t wanted)
{
    ReadAhead &a = g_ahead;
    FatVolume *volume = file->volume;
    const uint32_t perCluster = volume->sectorsPerCluster;
    if (a.chainFile != file || next < a.chainStart || next > a.chainEnd) {
        const uint32_t first = fatClusterToSector(volume, file->currentCluster);
        if (first == 0 || next <= first || next > first + perCluster)
            return 0;
        a.chainFile = file;
        a.chainStart = next;
        a.chainEnd = first + perCluster;
        a.chainFirst = a.chainCluster = file->currentCluster;
    }
    while (a.chainEnd - next < wanted) {
        const uint32_t cluster = fatReadFatEntry(volume, a.chainCluster);
        if (cluster != a.chainCluster + 1 || fatClusterToSector(volume, cluster) != a.chainEnd)
            break;
        a.chainCluster = cluster;
        a.chainEnd += perCluster;
    }
    uint32_t n = a.chainEnd - next < wanted ? a.chainEnd - next : wanted;
    if (volume->deviceSectors != 0)
        n = next >= volume->deviceSectors ? 0 : n < volume->deviceSectors - next ? n : volume->deviceSectors - next;
    return n;
}

// Keeps every slot busy with the sectors that follow next on the device, up
// to `ahead` sectors past next, as far as they are the file's.
void fillAhead(const FatFile *file, uint8_t drive, uint32_t next, uint32_t ahead)
{
    ReadAhead &a = g_ahead;
    if (a.owner != file || a.drive != drive || (a.used > 0 && a.front().sector != next))
        a.drop();
    a.owner = file;
    a.drive = drive;
    const uint32_t window = SlotCount * FatReadAheadSectors;
    ahead = followingSectors(file, next, ahead < window ? ahead : window);
    for (uint32_t held = a.held(); a.used < SlotCount && held < ahead;) {
        const uint32_t count = ahead - held < FatReadAheadSectors ? ahead - held : FatReadAheadSectors;
        if (!start(next + held, count))
            break;
        held += count;
    }
    if (a.used == 0)
        a.owner = nullptr;
}

} // namespace

DriveResult fatReadRun(const FatFile *file, uint8_t drive, uint8_t *out, uint32_t sector, uint32_t count,
                       uint32_t ahead)
{
    ReadAhead &a = g_ahead;
    const bool inOrder = a.streamFile == file && a.streamNext == sector;
    uint32_t done = take(file, drive, out, sector, count);
    DriveResult result = DriveOk;
    if (done < count) {
        a.drop();
        result = fatDriveRead(drive, out + done * FatSectorSize, sector + done, count - done);
    }
    a.streamFile = file;
    a.streamDrive = drive;
    a.streamNext = sector + count;
    if (result == DriveOk && inOrder && ahead > 0)
        fillAhead(file, drive, sector + count, ahead);
    // Last, as the chain's FAT sectors that fillAhead read are recorded too.
    fatLastReadSector = sector;
    return result;
}

void fatReadAheadSettle() { g_ahead.settle(); }

void fatReadAheadDrop(const FatFile *file)
{
    ReadAhead &a = g_ahead;
    if (!file || a.owner == file)
        a.dropAll();
    if (a.chainFile == file)
        a.chainFile = nullptr;
    if (!file || a.streamFile == file) {
        a.streamFile = nullptr;
        a.fatBlock.drop();
    }
    if (!file)
        fatDirBlockDrop();
}

uint32_t fatReadAheadNextCluster(const FatFile *file, uint32_t cluster)
{
    const ReadAhead &a = g_ahead;
    return a.chainFile == file && cluster >= a.chainFirst && cluster < a.chainCluster ? cluster + 1 : 0;
}

bool fatReadAheadFatSector(const FatVolume *volume, uint32_t sector, uint8_t *window)
{
    ReadAhead &a = g_ahead;
    if (!a.streamFile || a.streamDrive != volume->drive || sector - volume->fatStart >= volume->sectorsPerFat)
        return false;
    if (!a.fatBlock.holds(volume->drive, sector)) {
        const uint32_t left = volume->fatStart + volume->sectorsPerFat - sector;
        if (!a.fatBlock.fill(volume->drive, sector, left))
            return false;
    }
    a.fatBlock.serve(sector, window);
    return true;
}

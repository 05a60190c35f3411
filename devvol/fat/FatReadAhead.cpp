#include "devvol/fat/FatReadAhead.h"

#include "devvol/fat/FatMemory.h"
#include "devvol/fat/FatVolume.h"

#include <cstdlib>
#include <future>
#include <system_error>

namespace {

struct ReadAhead {
    ~ReadAhead()
    {
        settle();
        std::free(buffer);
    }

    void settle()
    {
        if (pending.valid())
            ok = pending.get();
    }

    void drop()
    {
        settle();
        owner = nullptr;
    }

    // The device sectors this file's reads went to last, so that a run that
    // follows on shows a reader going through the file in order.
    const FatFile *streamFile = nullptr;
    uint32_t streamNext = 0;

    const FatFile *owner = nullptr; // null: nothing held
    uint8_t drive = 0;
    uint32_t sector = 0; // the first sector not yet taken
    uint32_t count = 0;  // sectors held from there
    bool ok = false;
    std::future<bool> pending;
    uint8_t *buffer = nullptr;
    uint32_t taken = 0; // sectors of the buffer already handed out
};

ReadAhead g_ahead;

// Copies what the read-ahead holds of the run; the number of sectors copied.
uint32_t take(const FatFile *file, uint8_t drive, uint8_t *out, uint32_t sector, uint32_t count)
{
    ReadAhead &a = g_ahead;
    if (a.owner != file || a.drive != drive || a.sector != sector)
        return 0;
    a.settle();
    if (!a.ok) {
        a.drop();
        return 0;
    }
    uint32_t n = count < a.count ? count : a.count;
    fatCopyMemory(out, a.buffer + a.taken * FatSectorSize, n * FatSectorSize);
    a.taken += n;
    a.sector += n;
    a.count -= n;
    if (a.count == 0)
        a.owner = nullptr;
    return n;
}

void start(const FatFile *file, uint8_t drive, uint32_t sector, uint32_t count)
{
    ReadAhead &a = g_ahead;
    a.drop();
    if (!a.buffer)
        a.buffer = static_cast<uint8_t *>(std::aligned_alloc(4096, size_t(FatReadAheadSectors) * FatSectorSize));
    if (!a.buffer)
        return;
    uint8_t *buffer = a.buffer;
    try {
        a.pending = std::async(std::launch::async, [=] {
            return fatDriveReadUnrecorded(drive, buffer, sector, count) == DriveOk;
        });
    } catch (const std::system_error &) {
        return; // no thread to spare: the reader reads for itself
    }
    a.owner = file;
    a.drive = drive;
    a.sector = sector;
    a.count = count;
    a.taken = 0;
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
    fatLastReadSector = sector;
    a.streamFile = file;
    a.streamNext = sector + count;
    if (result == DriveOk && inOrder && ahead > 0 && !a.owner)
        start(file, drive, sector + count, ahead < FatReadAheadSectors ? ahead : FatReadAheadSectors);
    return result;
}

void fatReadAheadSettle() { g_ahead.settle(); }

void fatReadAheadDrop(const FatFile *file)
{
    ReadAhead &a = g_ahead;
    a.settle();
    if (!file || a.owner == file)
        a.owner = nullptr;
    if (!file || a.streamFile == file)
        a.streamFile = nullptr;
}

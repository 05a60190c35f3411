#include "devvol/fat/FatDirBlock.h"

#include "devvol/fat/FatSectorBlock.h"

namespace {

constexpr uint32_t BlockSectors = 128; // 64 KiB

struct DirBlock {
    FatSectorBlock sectors{BlockSectors};
    // A run that could not be read at once: its sectors are read one at a
    // time, as they were before, so that a bad sector costs no repeated large reads.
    uint8_t failedDrive = 0;
    uint32_t failedSector = 0;
    uint32_t failedCount = 0;

    bool failedOn(uint8_t drive, uint32_t sector) const
    {
        return failedCount != 0 && failedDrive == drive && sector - failedSector < failedCount;
    }
    void drop()
    {
        sectors.drop();
        failedCount = 0;
    }
};

DirBlock g_block;

// Sectors from sector on that lie one after another on the device and belong
// to the directory; 0 when sector is not where the cursor says it is.
uint32_t runLength(const FatDir *dir, uint32_t sector)
{
    const FatVolume *volume = dir->volume;
    if (dir->currentCluster == 0) {
        const uint32_t rootSectors = volume->rootEntryCount / FatEntriesPerSector;
        return sector - volume->rootStart < rootSectors ? volume->rootStart + rootSectors - sector : 0;
    }
    uint32_t cluster = dir->currentCluster;
    const uint32_t first = fatClusterToSector(volume, cluster);
    if (first == 0 || sector - first >= volume->sectorsPerCluster)
        return 0;
    uint32_t run = first + volume->sectorsPerCluster - sector;
    // Past the cluster only as far as the FAT sector in the window tells: the
    // step into this cluster has just loaded it, and it reads nothing more.
    while (run < BlockSectors) {
        const uint32_t next = fatWindowFatEntry(volume, cluster);
        if (next != cluster + 1 || next >= volume->fatEntryCount)
            break;
        cluster = next;
        run += volume->sectorsPerCluster;
    }
    return run;
}

// Puts the cursor's sector into the window from the block, reading the
// block first when it does not hold it; false when the caller reads it.
bool loadFromBlock(FatDir *dir, uint32_t sector)
{
    FatVolume *volume = dir->volume;
    DirBlock &b = g_block;
    if (!b.sectors.holds(volume->drive, sector)) {
        if (b.failedOn(volume->drive, sector))
            return false;
        uint32_t run = runLength(dir, sector);
        if (run < 2)
            return false;
        if (run > b.sectors.capacity())
            run = b.sectors.capacity();
        if (!b.sectors.fill(volume->drive, sector, run)) {
            b.failedDrive = volume->drive;
            b.failedSector = sector;
            b.failedCount = run;
            return false;
        }
    }
    b.sectors.serve(sector, volume->window);
    volume->windowSector = sector;
    return true;
}

} // namespace

FatResult fatDirLoadListedEntry(FatDir *dir)
{
    FatVolume *volume = dir->volume;
    const uint32_t sector = dir->currentSector;
    // Only a listing that has stepped on to a new sector past its first
    // reads ahead: a small directory costs no more than before.
    const bool steppedOn = dir->index != 0 && dir->index % FatEntriesPerSector == 0;
    if (steppedOn && volume->windowSector != sector) {
        // Written back first, as fatLoadWindow does; the write drops the block.
        FatResult result = fatFlushWindow(volume);
        if (result != FatOk)
            return result;
        loadFromBlock(dir, sector);
    }
    return fatDirLoadEntry(dir);
}

void fatDirBlockDrop() { g_block.drop(); }

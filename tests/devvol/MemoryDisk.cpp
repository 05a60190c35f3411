/*
 * Serves the FAT module's sector requests from two sparse disks in memory and logs what was asked.
 * linkMemoryDisk hands the module the table of driver functions, and each call then comes back
 * with a LUN that picks the disk in g_disks. Tests reach the same disk through memoryDisk to set
 * answers, plant failing sectors and read the logs. A disk needs a sector count, from load or set
 * directly, before the module can transfer sectors.
 */
#include "MemoryDisk.h"

#include "DevvolTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace devvol_test {

namespace {

MemoryDisk g_disks[2];
// The FAT module's read-ahead reads from threads of its own, beside the caller's reads.
std::mutex g_readLock;

uint8_t initialize(uint8_t lun)
{
    ++g_disks[lun].initializeCalls;
    return g_disks[lun].initializeStatus;
}

uint8_t status(uint8_t lun) { return g_disks[lun].status; }

bool inRange(const MemoryDisk &disk, uint32_t sector, uint32_t count)
{
    // The sum is taken in 64 bits: sector 0xFFFFFFFF with count 2 would wrap to 1 in 32 bits and
    // pass.
    return uint64_t(sector) + count <= disk.sectorCount;
}

DriveResult readSectors(uint8_t lun, uint8_t *buffer, uint32_t sector, uint32_t count)
{
    std::lock_guard<std::mutex> hold(g_readLock);
    MemoryDisk &disk = g_disks[lun];
    // The three logs grow together and before any check, so index i means the same request in
    // each, and refused requests are logged too.
    disk.reads.push_back(sector);
    disk.readRuns.emplace_back(sector, count);
    disk.readBufferOffsets.push_back(reinterpret_cast<uintptr_t>(buffer) % (size_t(2) << 20));
    if (!inRange(disk, sector, count))
        return DriveError;
    for (uint32_t i = 0; i < count; ++i) {
        // Sectors before the failing one are already copied: a read of 10+4 with 12 in failReads
        // fills 10 and 11, then fails.
        if (disk.failReads.count(sector + i))
            return DriveError;
        auto it = disk.sectors.find(sector + i);
        if (it == disk.sectors.end())
            std::memset(buffer + i * 512, 0, 512);
        else
            std::memcpy(buffer + i * 512, it->second.data(), 512);
    }
    return DriveOk;
}

DriveResult writeSectors(uint8_t lun, const uint8_t *buffer, uint32_t sector, uint32_t count)
{
    MemoryDisk &disk = g_disks[lun];
    ++disk.writes;
    if (!inRange(disk, sector, count))
        return DriveError;
    for (uint32_t i = 0; i < count; ++i) {
        if (disk.failWrites.count(sector + i))
            return DriveError;
        std::memcpy(disk.sector(sector + i), buffer + i * 512, 512);
    }
    return DriveOk;
}

DriveResult control(uint8_t lun, uint8_t command, void *buffer)
{
    MemoryDisk &disk = g_disks[lun];
    switch (command) {
    case DriveFlush:
        return DriveOk;
    case DriveGetSectorCount: {
        // A count too large for the 32-bit answer is capped instead of wrapping to a small one.
        uint32_t n = uint32_t(std::min<uint64_t>(disk.sectorCount, 0xFFFFFFFF));
        std::memcpy(buffer, &n, 4);
        return DriveOk;
    }
    case DriveGetBlockSize:
        std::memcpy(buffer, &disk.blockSize, 4);
        return DriveOk;
    default:
        return DriveBadParameter;
    }
}

} // namespace

const FatSectorDriver memorySectorDriver = {initialize, status, readSectors, writeSectors, control};

MemoryDisk &memoryDisk(uint8_t lun) { return g_disks[lun]; }

uint8_t *MemoryDisk::sector(uint32_t n)
{
    // Asking for an absent sector adds it. The pointer outlives later insertions, as unordered_map
    // does not move its elements, but not clear().
    auto [it, inserted] = sectors.try_emplace(n);
    if (inserted)
        it->second.fill(0);
    return it->second.data();
}

uint32_t MemoryDisk::readsOf(uint32_t n) const
{
    // Counts requests that start at n; a read of 8+4 counts for 8 and not for 9.
    return uint32_t(std::count(reads.begin(), reads.end(), n));
}

void MemoryDisk::load(const std::string &image)
{
    std::string bytes = readFile(image);
    sectorCount = bytes.size() / 512;
    for (uint32_t n = 0; n < sectorCount; ++n) {
        const char *p = bytes.data() + size_t(n) * 512;
        // Zero sectors are skipped because absent ones read as zeros. Sectors already held are not
        // removed, so a reused disk is cleared first.
        if (std::any_of(p, p + 512, [](char c) { return c != 0; }))
            std::memcpy(sector(n), p, 512);
    }
}

void MemoryDisk::save(const std::string &image) const
{
    std::string bytes(size_t(sectorCount) * 512, '\0');
    for (const auto &[n, data] : sectors)
        if (n < sectorCount)
            std::memcpy(bytes.data() + size_t(n) * 512, data.data(), 512);
    writeFile(image, bytes);
}

void linkMemoryDisk(uint8_t lun, FatVolume *volume, char path[4])
{
    ASSERT_EQ(fatLinkDriverLun(&memorySectorDriver, path, lun), 0);
    std::memset(volume, 0, sizeof(FatVolume));
    // The link call fills in path, whose first character names the drive: '0' gives the prefix
    // "0:".
    char16_t prefix[3] = {char16_t(path[0]), u':', 0};
    ASSERT_EQ(fatMount(volume, prefix, 0), FatOk);
}

} // namespace devvol_test

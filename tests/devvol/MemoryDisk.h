#pragma once
// A sector driver over memory for the tests that need to count, fail or
// refuse transfers: two sparse disks, chosen by the LUN of the link.
#include "devvol/fat/FatDriver.h"
#include "devvol/fat/FatVolume.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace devvol_test {

struct MemoryDisk {
    uint64_t sectorCount = 0;       // reported by DriveGetSectorCount; transfers past it fail
    uint32_t blockSize = 512;
    uint8_t initializeStatus = 0;   // what initialize answers
    uint8_t status = 0;             // what status answers
    std::unordered_map<uint32_t, std::array<uint8_t, 512>> sectors; // absent: zeros
    std::set<uint32_t> failReads, failWrites;
    std::vector<uint32_t> reads;    // first sector of every read
    std::vector<std::pair<uint32_t, uint32_t>> readRuns; // first sector and count of every read
    std::vector<size_t> readBufferOffsets; // where each read's buffer starts within a 2 MiB page
    uint32_t writes = 0;
    uint32_t initializeCalls = 0;

    void clear() { *this = MemoryDisk(); }
    void load(const std::string &image);
    void save(const std::string &image) const;
    uint8_t *sector(uint32_t n);
    uint32_t readsOf(uint32_t n) const;
};

MemoryDisk &memoryDisk(uint8_t lun);
extern const FatSectorDriver memorySectorDriver;

// Links memory disk `lun` to the next drive and registers `volume` for that drive.
void linkMemoryDisk(uint8_t lun, FatVolume *volume, char path[4]);

} // namespace devvol_test

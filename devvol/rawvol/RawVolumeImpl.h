#pragma once
// One implementation of the raw volume: 512-byte sectors of a drive letter's
// volume, straight through the operating system and past its file cache.
#include <cstdint>

class RawVolumeImpl {
public:
    virtual ~RawVolumeImpl() = default;
    // drive: a text whose first character is the drive letter ("E:\").
    virtual bool open(const char *drive) = 0;
    virtual void close() = 0;
    virtual bool readSectors(uint32_t sector, void *buffer, uint32_t count) = 0;
    virtual bool writeSectors(uint32_t sector, const void *buffer, uint32_t count) = 0;
    virtual bool lock() = 0;
    virtual bool unlock() = 0;
    // Size of the open volume in sectors; 0 when closed or unknown.
    virtual uint64_t sectorCount() = 0;
};

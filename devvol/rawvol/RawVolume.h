#pragma once
// The raw volume: picks the NT-family or the legacy implementation by the
// system's version when it is made, and forwards to it.
#include "devvol/rawvol/RawVolumeImpl.h"

#include <cstdint>
#include <memory>

class RawVolume {
public:
    // GetVersion at most 0x80000000: RawVolumeNt; above (legacy family): RawVolume9x.
    RawVolume();
    static bool isNtFamily(uint32_t version) { return version <= 0x80000000u; }
    ~RawVolume();
    RawVolume(const RawVolume &) = delete;
    RawVolume &operator=(const RawVolume &) = delete;

    bool open(const char *drive) { return m_impl->open(drive); }
    void close() { m_impl->close(); }
    bool readSectors(uint32_t sector, void *buffer, uint32_t count) { return m_impl->readSectors(sector, buffer, count); }
    bool writeSectors(uint32_t sector, const void *buffer, uint32_t count) { return m_impl->writeSectors(sector, buffer, count); }
    bool lock() { return m_impl->lock(); }
    bool unlock() { return m_impl->unlock(); }
    uint64_t sectorCount() { return m_impl->sectorCount(); }

    RawVolumeImpl &implementation() { return *m_impl; }

private:
    std::unique_ptr<RawVolumeImpl> m_impl;
};

// The process-wide raw volume, made on first use.
RawVolume &theRawVolume();

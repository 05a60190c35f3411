#pragma once
// The NT-family raw volume: a handle on the volume device "\\.\X:".
#include "devvol/rawvol/RawVolumeImpl.h"
#include "platform/win32/VolumeHandle.h"

class RawVolumeNt final : public RawVolumeImpl {
public:
    ~RawVolumeNt() override { close(); }
    // Opens "\\.\X:" from the first character of the text; a volume held before is closed.
    bool open(const char *drive) override;
    void close() override { m_handle.close(); }
    // Sector positions are 64-bit: the whole of a volume above 2 GiB is reachable.
    bool readSectors(uint32_t sector, void *buffer, uint32_t count) override;
    bool writeSectors(uint32_t sector, const void *buffer, uint32_t count) override;
    bool lock() override { return true; }
    bool unlock() override { return true; }
    uint64_t sectorCount() override { return m_handle.sectorCount(); }

private:
    win32::VolumeHandle m_handle;
};

#pragma once
// The legacy-family raw volume: absolute sector calls into the VWIN32 device,
// the FAT32-capable int 21h 7305h where the system has it, else int 25h/26h.
#include "devvol/rawvol/RawVolumeImpl.h"

#include <cstdint>

namespace win32 {
class VWin32Device;
struct DIOC_REGISTERS;
}

class RawVolume9x final : public RawVolumeImpl {
public:
    ~RawVolume9x() override { close(); }
    // False on the NT family, without opening anything.
    bool open(const char *drive) override;
    void close() override;
    bool readSectors(uint32_t sector, void *buffer, uint32_t count) override;
    bool writeSectors(uint32_t sector, const void *buffer, uint32_t count) override;
    bool lock() override;
    bool unlock() override;
    uint64_t sectorCount() override;

    bool usesExtendedCalls() const { return m_extended; }

private:
    bool transfer(uint32_t sector, const void *buffer, uint32_t count, bool write);
    // A 440Dh request with the FAT32 category 48h, then the older 08h.
    bool blockDeviceRequest(uint32_t bx, uint32_t minor, uint64_t dx);
    bool call(uint32_t code, win32::DIOC_REGISTERS &regs);

    win32::VWin32Device *m_device = nullptr;
    bool m_opened = false;
    char m_letter = 0;
    uint8_t m_driveNumber = 0;   // 1 for A:
    bool m_extended = false;
};

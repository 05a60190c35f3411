#pragma once
// An open raw volume "\\.\X:": the block device or image file that the drive map
// gives for the letter. Reads bypass the page cache with O_DIRECT on 512-byte
// aligned sectors (a plain read only where the file system refuses O_DIRECT, as
// tmpfs does); writes use pwrite. Offsets are 64-bit, transfers past the end of
// the volume are refused, and a short transfer is a failure. Reads may run on
// several threads at once.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace win32 {

class VolumeHandle {
public:
    static constexpr uint32_t SectorSize = 512;

    VolumeHandle() = default;
    ~VolumeHandle();
    VolumeHandle(const VolumeHandle &) = delete;
    VolumeHandle &operator=(const VolumeHandle &) = delete;

    // Opens "\\.\X:" (through the drive map) for reading and writing; closes a
    // volume held before. False when the letter or its raw volume is missing.
    bool openDevice(std::string_view devicePath);
    // Opens a block device or image file by its POSIX path.
    bool openPath(const std::string &path);
    void close();
    bool isOpen() const { return m_writeFd >= 0; }

    // Whole sectors; false on any error, a transfer past the end or a short transfer.
    bool readSectors(uint64_t sector, void *buffer, uint32_t count);
    bool writeSectors(uint64_t sector, const void *buffer, uint32_t count);

    // Size of the volume in sectors (BLKGETSIZE64 or the file size at open), 0 when closed.
    uint64_t sectorCount() const;
    // True when reads go through O_DIRECT.
    bool readsDirect() const { return m_directFd >= 0 && !m_directRefused.load(std::memory_order_relaxed); }

private:
    bool inBounds(uint64_t sector, uint32_t count) const;
    class BounceLease;
    bool readDirect(uint64_t offset, uint8_t *dest, uint64_t bytes);

    int m_directFd = -1;     // O_DIRECT descriptor for reads, -1 when refused
    // Set when the device turned out to refuse 512-byte direct reads. The
    // descriptor stays open until close: reads may run on other threads.
    std::atomic<bool> m_directRefused{false};
    int m_writeFd = -1;      // plain descriptor: writes, and reads without O_DIRECT
    uint8_t *m_bounce = nullptr;
    std::atomic<bool> m_bounceBusy{false};
    uint64_t m_sectors = 0;  // size taken at open
};

} // namespace win32

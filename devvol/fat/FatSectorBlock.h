#pragma once
// A block of one drive's sectors read in one driver request and handed out a
// sector at a time into the volume window, as if each had been read alone:
// the FAT sectors of a file read in order, and the sectors of a directory
// listed in order. Whoever holds one drops it on every write.
#include <cstdint>

class FatSectorBlock {
public:
    explicit FatSectorBlock(uint32_t capacity) : m_capacity(capacity) {}
    ~FatSectorBlock();
    FatSectorBlock(const FatSectorBlock &) = delete;
    FatSectorBlock &operator=(const FatSectorBlock &) = delete;

    uint32_t capacity() const { return m_capacity; }
    bool holds(uint8_t drive, uint32_t sector) const
    {
        return m_count != 0 && m_drive == drive && sector - m_sector < m_count;
    }
    // Reads count sectors (at most the capacity) from sector in one request
    // that leaves fatLastReadSector alone; false, holding nothing, when the
    // read fails or no memory is left for the block.
    bool fill(uint8_t drive, uint32_t sector, uint32_t count);
    // Copies a held sector into window and records it as fatDriveRead would.
    void serve(uint32_t sector, uint8_t *window) const;
    void drop() { m_count = 0; }

private:
    uint8_t *m_data = nullptr; // taken on the first fill: most programs never need it
    uint32_t m_capacity;
    uint8_t m_drive = 0;
    uint32_t m_sector = 0;
    uint32_t m_count = 0; // 0: nothing held
};

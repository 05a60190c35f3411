#include "devvol/fat/FatSectorBlock.h"

#include "devvol/fat/FatDriver.h"
#include "devvol/fat/FatMemory.h"
#include "devvol/fat/FatVolume.h"

#include <cstdlib>

FatSectorBlock::~FatSectorBlock() { std::free(m_data); }

bool FatSectorBlock::fill(uint8_t drive, uint32_t sector, uint32_t count)
{
    m_count = 0;
    if (!m_data)
        m_data = static_cast<uint8_t *>(std::aligned_alloc(4096, size_t(m_capacity) * FatSectorSize));
    if (!m_data || count == 0)
        return false;
    if (count > m_capacity)
        count = m_capacity;
    if (fatDriveReadUnrecorded(drive, m_data, sector, count) != DriveOk)
        return false;
    m_drive = drive;
    m_sector = sector;
    m_count = count;
    return true;
}

void FatSectorBlock::serve(uint32_t sector, uint8_t *window) const
{
    fatCopyMemory(window, m_data + size_t(sector - m_sector) * FatSectorSize, FatSectorSize);
    fatLastReadSector = sector;
}

#include "devvol/rawvol/RawVolumeNt.h"

#include <string>

bool RawVolumeNt::open(const char *drive)
{
    if (!drive || !*drive) {
        m_handle.close();
        return false;
    }
    std::string device = "\\\\.\\";
    device.push_back(drive[0]);
    device.push_back(':');
    return m_handle.openDevice(device);
}

bool RawVolumeNt::readSectors(uint32_t sector, void *buffer, uint32_t count)
{
    return m_handle.readSectors(sector, buffer, count);
}

bool RawVolumeNt::writeSectors(uint32_t sector, const void *buffer, uint32_t count)
{
    return m_handle.writeSectors(sector, buffer, count);
}

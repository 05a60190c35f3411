#include "devvol/rawvol/DeviceSectorDriver.h"

#include "devvol/rawvol/RawVolume.h"

#include <cstring>

namespace {

uint8_t g_status = DriveNotInitialized;
DeviceDriveLetterSource g_letterSource = nullptr;
RawVolume *g_attached = nullptr;

RawVolume &volume() { return g_attached ? *g_attached : theRawVolume(); }

uint8_t deviceDriveInitialize(uint8_t)
{
    g_status = DriveNotInitialized;
    if (rawVolumeOpenDrive())
        g_status &= uint8_t(~DriveNotInitialized);
    return g_status;
}

// The device is always reported present.
uint8_t deviceDriveStatus(uint8_t)
{
    g_status = 0;
    return 0;
}

// Sector numbers pass unchanged: the raw layer addresses the device with 64-bit offsets.
DriveResult deviceDriveRead(uint8_t, uint8_t *buffer, uint32_t sector, uint32_t count)
{
    return rawVolumeRead(sector, buffer, count) ? DriveOk : DriveError;
}

DriveResult deviceDriveWrite(uint8_t, const uint8_t *buffer, uint32_t sector, uint32_t count)
{
    return rawVolumeWrite(sector, buffer, count) ? DriveOk : DriveError;
}

DriveResult deviceDriveControl(uint8_t, uint8_t command, void *buffer)
{
    if (g_status & DriveNotInitialized)
        return DriveNotReady;
    if (command == DriveFlush)
        return DriveOk;
    if (!buffer)
        return DriveBadParameter;
    switch (command) {
    case DriveGetSectorCount: {
        uint64_t sectors = volume().sectorCount();
        if (sectors == 0)
            return DriveError;
        uint32_t reported = sectors > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(sectors);
        std::memcpy(buffer, &reported, sizeof reported);
        return DriveOk;
    }
    case DriveGetSectorSize: {
        uint16_t size = 512;
        std::memcpy(buffer, &size, sizeof size);
        return DriveOk;
    }
    case DriveGetBlockSize: {
        uint32_t block = 512;
        std::memcpy(buffer, &block, sizeof block);
        return DriveOk;
    }
    default:
        return DriveBadParameter;
    }
}

} // namespace

const FatSectorDriver deviceSectorDriver = {
    deviceDriveInitialize, deviceDriveStatus, deviceDriveRead, deviceDriveWrite, deviceDriveControl,
};

void rawVolumeSetDriveLetterSource(DeviceDriveLetterSource source) { g_letterSource = source; }

void rawVolumeAttach(RawVolume *attached) { g_attached = attached; }

int rawVolumeOpenDrive()
{
    char text[4] = {g_letterSource ? g_letterSource() : '0', ':', '\\', 0};
    return volume().open(text) ? 1 : 0;
}

int rawVolumeRead(uint32_t sector, void *buffer, uint32_t count)
{
    return volume().readSectors(sector, buffer, count) ? 1 : 0;
}

int rawVolumeWrite(uint32_t sector, const void *buffer, uint32_t count)
{
    return volume().writeSectors(sector, buffer, count) ? 1 : 0;
}

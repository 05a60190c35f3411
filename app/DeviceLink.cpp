#include "app/DeviceLink.h"

#include "app/DeviceState.h"
#include "devvol/rawvol/DeviceSectorDriver.h"
#include "devvol/rawvol/RawVolume.h"

namespace {

FatVolume g_volume;
char g_volumePath[4] = {};

void useDeviceLetter()
{
    rawVolumeSetDriveLetterSource([] { return theDevice().driveLetter; });
}

} // namespace

void LinkDeviceVolume()
{
    useDeviceLetter();
    fatLinkDriver(&deviceSectorDriver, g_volumePath);
    RemountDeviceVolume();
}

void RemountDeviceVolume() { fatMount(&g_volume, u"0:", 0); }

bool OpenDeviceRawVolume()
{
    useDeviceLetter();
    return rawVolumeOpenDrive() != 0;
}

bool ReopenDeviceRawVolume()
{
    theRawVolume().close();
    return OpenDeviceRawVolume();
}

#pragma once
// The FAT module's view of the device: the application's sector driver linked
// to a drive, the FAT volume object registered for volume 0 (the volume that all
// of the application's FAT paths name), and the raw volume of the device drive.
#include "devvol/fat/FatVolume.h"

// fatLinkDriver with the device driver, then volume 0 registered without mounting.
void LinkDeviceVolume();
// Registers volume 0 anew, so the next FAT operation mounts it afresh and reads
// nothing from before (after the device's files were changed through the system).
void RemountDeviceVolume();
// Opens the raw volume of the device drive letter; true on success.
bool OpenDeviceRawVolume();
// Closes the raw volume and opens it on the current device drive.
bool ReopenDeviceRawVolume();

#pragma once
// The application's sector driver: the five driver operations on the raw volume of
// the device's drive letter, and the raw-volume calls the application makes itself.
#include "devvol/fat/FatDriver.h"

#include <cstdint>

class RawVolume;

// deviceDriveInitialize, deviceDriveStatus, deviceDriveRead, deviceDriveWrite and
// deviceDriveControl; they share one status byte, DriveNotInitialized at start.
extern const FatSectorDriver deviceSectorDriver;

// Where rawVolumeOpenDrive learns the device drive letter ('A'..'Z', or '0' for no
// device); the application points it at its device state. Without one: '0'.
using DeviceDriveLetterSource = char (*)();
void rawVolumeSetDriveLetterSource(DeviceDriveLetterSource source);

// The raw volume the driver and these calls use: the process-wide theRawVolume()
// unless another is attached (null returns to the process-wide one).
void rawVolumeAttach(RawVolume *volume);

// Opens the raw volume of the device drive letter ("%c:\"); non-zero on success.
int rawVolumeOpenDrive();
// Whole sectors of the device; non-zero on success. Sectors past the end fail.
int rawVolumeRead(uint32_t sector, void *buffer, uint32_t count);
int rawVolumeWrite(uint32_t sector, const void *buffer, uint32_t count);

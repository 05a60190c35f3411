#pragma once
// The device state that every part of the dialog reads: which drive holds the
// device (found by its top folder, "Linkscou" for model 2 or "Linkscout" for
// model 1), and what its firmware last told about itself.
#include "platform/mfc/CString.h"

#include <cstdint>

struct DeviceState {
    char driveLetter = '0'; // 'A'..'Z', or '0' for no device
    char modelDigit = '1';
    CString topFolder;
    uint8_t firmwareDate[6] = {}; // year (shown modulo 100), month, day, three more kept
    uint32_t serialNumber = 0;
};

inline constexpr const wchar_t *kDownloaderVersion = L"V1.005";

DeviceState &theDevice();
bool HasDevice();

// The first drive, in letter order, with a top folder ("Linkscou" tested first);
// sets the letter, model digit and top folder. '0' (state otherwise unchanged)
// when no drive has one.
char FindDeviceDrive();
// Non-zero when the narrow path is an existing folder.
int IsDirectoryPath(const char *path);

// "X:\<top folder>\<relative>" on the current device; empty without a device, so
// no path is ever built from the no-device letter.
CString DeviceTopPath(const wchar_t *relative);

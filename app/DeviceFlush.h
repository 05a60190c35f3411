#pragma once
// What the program writes through the file system must reach the device before
// the raw volume is read again: the raw layer reads past every cache.
#include "platform/mfc/CString.h"

// Waits until the file's data has reached the device; false when it cannot.
bool FlushDeviceFile(const CString &path);
// The same for the whole file system that holds the device's top folder.
bool FlushDeviceVolume();

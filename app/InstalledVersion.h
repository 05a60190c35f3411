#pragma once
// What the device holds of a file: the first file matching the name with any
// extension, and the version that its extension carries.
#include "platform/mfc/CString.h"

// The characters after the name's last "." (the whole name without one); the
// name is taken as UTF-8 of at most 255 bytes.
CString ExtractExtension(const CString &fileName);
// The extension without its leading "0" characters.
CString TrimVersionText(const CString &extension);

struct InstalledFile {
    CString path;    // folder + "\" + the match, or the search pattern when none
    CString version; // from the match's extension, or "X" when none
};

// Searches the path with its extension replaced by ".*"; only the first match counts.
InstalledFile FindInstalledFile(const CString &devicePath);

// The firmware version recorded at the start of App\AppVer.txt on the device:
// all leading digits as a decimal number; "1" when the file cannot be opened.
CString ReadFirmwareVersion();

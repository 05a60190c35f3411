#pragma once
// Where a downloaded file goes on the device, by the entry's type, country and
// kind, and the URL it comes from. The server's codes become parts of the path,
// so each is checked as the update list checks them.
#include "app/FileList.h"

#include <optional>

struct DownloadTarget {
    enum class Kind {
        Path,   // path holds the device path
        NoRow,  // the table has no place for the entry (a common file of another kind)
        Unsafe, // a value cannot name a device file, or there is no device
    };
    Kind kind;
    CString path;
};

// The device path of entry index on the current device, with the entry's
// version written as the model's digits.
DownloadTarget DownloadDevicePath(const FileList &list, int index, char modelDigit);

// A "filepath" that keeps the file's URL on the update server: it starts with
// "/" and holds printable ASCII other than blanks only.
bool IsSafeServerPath(const CString &serverPath);

#pragma once
// A download is written beside its target as target + ".part-" + six letters
// or digits and renamed into place once complete. A device lost in between
// can keep such a file; the next download of that target removes it.
#include "platform/mfc/CString.h"

// Deletes the part files of the library's naming beside the device path
// ("E:\...\KORGW1_L.002"): the target's own name, ".part-", six letters or
// digits, nothing else. Returns how many were deleted.
int RemoveStalePartFiles(const CString &devicePath);

#pragma once
// Icons of the application's resource table. A loaded icon lives for the whole
// process; loading it again gives the same handle.
#include "platform/mfc/AfxDefs.h"

#include <cstdint>
#include <vector>

// Null when the resource table has no such icon.
HICON AfxLoadIconResource(UINT id);

// The image of an icon at a size (ARGB, row by row), for checks of what is drawn.
std::vector<uint32_t> AfxIconPixels(HICON icon, int size);

int GetSystemMetrics(int index);

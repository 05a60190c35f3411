#pragma once
// The two directions of a code page for the Win32 conversions, built on first
// use from the library's stored mapping list of that page.
#include "platform/win32/WinTypes.h"

#include <vector>

namespace win32 {

struct PageTable {
    bool identity = false;  // bytes 0x00..0x7F are the units U+0000..U+007F
    bool lead[256] = {};    // the byte starts a two-byte code
    std::vector<uint16_t> toUnit; // a byte, or lead << 8 | trail: its unit (0: none)
    std::vector<uint16_t> toCode; // a unit: its byte or two-byte code (0: none)
};

// The table of a page, or null when there is no stored list for it (or no
// memory to build it). Tables stay for the life of the process.
const PageTable *pageTableOf(UINT codePage);

} // namespace win32

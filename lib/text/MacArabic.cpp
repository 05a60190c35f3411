/*
 * Appends the bytes to out and then edits that copy in place, in one pass that both reverses the
 * right-to-left runs and remaps single bytes. What out held before stays untouched.
 */
#include "text/MacArabic.h"

#include <algorithm>

#include "core/buffers/DataBuffer.h"

namespace {

bool isRightToLeft(unsigned char b)
{
    if (b < 0x20)
        return false;
    switch (b) {
    case 0x81: case 0x8C: case 0x93: case 0x98: case 0x9B: case 0xC0:
        return true;
    default:
        return (b >= 0xA0 && b <= 0xA4) || (b >= 0xA6 && b <= 0xAB) || (b >= 0xAD && b <= 0xBA)
               || (b >= 0xBC && b <= 0xBE) || (b >= 0xDB && b <= 0xDF) || (b >= 0xFB && b <= 0xFD);
    }
}

unsigned char remap(unsigned char b)
{
    // Handled apart, because taking off 0x80 would give the control code 0x01.
    if (b == 0x81)
        return 0xA0;
    const bool toAscii = (b >= 0xA0 && b <= 0xBA && b != 0xA5 && b != 0xAC) || b == 0xBC || b == 0xBD
                         || b == 0xBE || (b >= 0xDB && b <= 0xDF) || (b >= 0xFB && b <= 0xFD);
    return toAscii ? static_cast<unsigned char>(b - 0x80) : b;
}

} // namespace

bool macArabicToLogicalOrder(const unsigned char *in, uint32_t count, DataBuffer &out)
{
    const uint32_t base = out.getSize();
    if (!out.append(in, count))
        return false;
    unsigned char *p = out.getData() + base;
    uint32_t runStart = 0;
    bool inRun = false;
    // Goes one step past the last byte so that a run reaching the end is reversed too.
    for (uint32_t i = 0; i <= count; ++i) {
        const bool rtl = i < count && isRightToLeft(p[i]);
        if (rtl && !inRun) {
            runStart = i;
            inRun = true;
        } else if (!rtl && inRun) {
            std::reverse(p + runStart, p + i);
            inRun = false;
        }
        // Must follow the test above: 0xA8 becomes 0x28, which no longer counts as right-to-left.
        if (i < count)
            p[i] = remap(p[i]);
    }
    return true;
}

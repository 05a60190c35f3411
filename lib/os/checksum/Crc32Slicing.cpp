/*
 * Advances the CRC register sixteen bytes per step by table lookup, then takes the last 0 to 15
 * bytes one at a time through table 0.
 */
#include "os/checksum/Crc32Kernels.h"

#include "core/platform/ByteOrder.h"

namespace zandrel::compress {

uint32_t crc32Slicing(uint32_t reg, const uint8_t *p, size_t n, const uint32_t *t)
{
    using zandrel::crypto::load32le;
    while (n >= 16) {
        uint32_t a = load32le(p) ^ reg;
        uint32_t b = load32le(p + 4);
        uint32_t c = load32le(p + 8);
        uint32_t d = load32le(p + 12);
        // A byte uses the table numbered by how many bytes of the block follow it: p[0] uses table
        // 15, p[15] table 0. The old register overlaps only the first four bytes.
        reg = t[15 * 256 + (a & 0xFF)] ^ t[14 * 256 + ((a >> 8) & 0xFF)] ^ t[13 * 256 + ((a >> 16) & 0xFF)] ^
              t[12 * 256 + (a >> 24)] ^ t[11 * 256 + (b & 0xFF)] ^ t[10 * 256 + ((b >> 8) & 0xFF)] ^
              t[9 * 256 + ((b >> 16) & 0xFF)] ^ t[8 * 256 + (b >> 24)] ^ t[7 * 256 + (c & 0xFF)] ^
              t[6 * 256 + ((c >> 8) & 0xFF)] ^ t[5 * 256 + ((c >> 16) & 0xFF)] ^ t[4 * 256 + (c >> 24)] ^
              t[3 * 256 + (d & 0xFF)] ^ t[2 * 256 + ((d >> 8) & 0xFF)] ^ t[1 * 256 + ((d >> 16) & 0xFF)] ^
              t[d >> 24];
        p += 16;
        n -= 16;
    }
    while (n--)
        reg = (reg >> 8) ^ t[(reg ^ *p++) & 0xFF];
    return reg;
}

} // namespace zandrel::compress

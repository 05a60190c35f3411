/*
 * Computes Adler-32 as two running sums and puts off the modulo to the end of each bounded run;
 * checksum is update started from 1.
 */
#include "os/checksum/Adler32.h"

namespace {

constexpr uint32_t kBase = 65521;
// The longest run after which neither sum can pass 32 bits (zlib's NMAX).
constexpr uint32_t kMaxRun = 5552;

} // namespace

uint32_t Adler32::update(uint32_t adler, const unsigned char *bytes, uint32_t length)
{
    if (length == 0 || !bytes)
        return adler;
    uint32_t s1 = (adler & 0xFFFF) % kBase;
    uint32_t s2 = ((adler >> 16) & 0xFFFF) % kBase;
    while (length) {
        uint32_t run = length < kMaxRun ? length : kMaxRun;
        length -= run;
        while (run >= 16) {
            for (int i = 0; i < 16; ++i) {
                s1 += bytes[i];
                s2 += s1;
            }
            bytes += 16;
            run -= 16;
        }
        while (run--) {
            s1 += *bytes++;
            s2 += s1;
        }
        // Brings both sums below 65521 before the next run, which the run limit relies on. The
        // single byte 0x61 from 1 gives s1 = s2 = 98, so 0x00620062.
        s1 %= kBase;
        s2 %= kBase;
    }
    return (s2 << 16) | s1;
}

uint32_t Adler32::checksum(const unsigned char *bytes, uint32_t length) { return update(1, bytes, length); }

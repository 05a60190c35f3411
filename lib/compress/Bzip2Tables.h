// Constant tables of the bzip2 format: its CRC (polynomial 0x04C11DB7 taken
// most significant bit first, unlike the zip CRC) and the randomisation
// table of old randomised blocks.
#pragma once

#include <cstdint>

namespace bz2 {

extern const uint32_t kCrcTable[256];
extern const uint16_t kRandNums[512];

inline uint32_t crcUpdate(uint32_t crc, uint8_t byte) { return (crc << 8) ^ kCrcTable[(crc >> 24) ^ byte]; }

// The 64-bit byte counters of the stream record.
inline void addTotal(uint32_t &lo, uint32_t &hi, uint32_t n)
{
    uint32_t before = lo;
    lo += n;
    if (lo < before)
        ++hi;
}

} // namespace bz2

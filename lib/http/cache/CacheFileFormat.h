// The byte layout of a cache file header, as loaded after its 4-byte length:
// format number, two magic bytes, two reserved bytes, the expiry (a
// little-endian double, local OLE date), the ETag length and the ETag.
#pragma once

#include <cstdint>
#include <cstring>

namespace cachefile {

constexpr uint32_t kMagicAt = 2, kExpiryAt = 6, kEtagLenAt = 14, kEtagAt = 16;

inline double leDouble(const unsigned char *p)
{
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | p[i];
    double d;
    memcpy(&d, &bits, 8);
    return d;
}

inline void putLeDouble(double d, unsigned char *p)
{
    uint64_t bits;
    memcpy(&bits, &d, 8);
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(bits >> (8 * i));
}

} // namespace cachefile

// The DER form of DSA and ECDSA signatures, SEQUENCE { INTEGER r, INTEGER s },
// read strictly (minimal lengths, positive integers, nothing after it).
#pragma once

#include <cstdint>

class DataBuffer;

class SignatureDer {
public:
    // r and s as big-endian magnitudes without leading zeros; false when the
    // bytes are not that form.
    static bool decode(const unsigned char *der, uint32_t n, DataBuffer &r, DataBuffer &s);
    // Appends the SEQUENCE for the big-endian magnitudes (leading zeros dropped).
    static bool encode(const unsigned char *r, uint32_t rLen, const unsigned char *s, uint32_t sLen, DataBuffer &out);
};

// Adler-32 (RFC 1950), the checksum of zlib streams.
#pragma once

#include <cstdint>

class Adler32 {
public:
    Adler32() = default;
    virtual ~Adler32() = default;

    // The checksum continued from adler over the bytes; length 0 (or no bytes) returns adler unchanged.
    static uint32_t update(uint32_t adler, const unsigned char *bytes, uint32_t length);
    // update(1, bytes, length).
    static uint32_t checksum(const unsigned char *bytes, uint32_t length);
};

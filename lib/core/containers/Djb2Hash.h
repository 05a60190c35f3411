// The djb2 string hash as the library's hashed containers use it: bytes are
// taken as signed 8-bit values, so 0x80..0xFF add -128..-1.
#pragma once

#include <cstdint>

inline constexpr uint32_t kDjb2Start = 5381;

inline uint32_t djb2Step(uint32_t h, char c) { return h * 33u + uint32_t(int32_t(int8_t(c))); }

// The hash of a C string up to its first NUL.
inline uint32_t djb2Hash(const char *text)
{
    // Four steps at a time fold into one multiply on the dependency chain:
    // h*33^4 + c0*33^3 + c1*33^2 + c2*33 + c3. No byte past the NUL is read.
    auto v = [](char c) { return uint32_t(int32_t(int8_t(c))); };
    uint32_t h = kDjb2Start;
    const char *p = text;
    while (p[0] && p[1] && p[2] && p[3]) {
        h = h * 1185921u + v(p[0]) * 35937u + v(p[1]) * 1089u + v(p[2]) * 33u + v(p[3]);
        p += 4;
    }
    for (; *p; ++p)
        h = djb2Step(h, *p);
    return h;
}

// The hash of n bytes taken from the last back to the first, NULs included.
inline uint32_t djb2HashReversed(const char *bytes, uint32_t n)
{
    uint32_t h = kDjb2Start;
    while (n > 0)
        h = djb2Step(h, bytes[--n]);
    return h;
}

// The djb2 string hash as the library's hashed containers use it: bytes are
// taken as signed 8-bit values, so 0x80..0xFF add -128..-1.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

inline constexpr uint32_t kDjb2Start = 5381;

inline uint32_t djb2Step(uint32_t h, char c) { return h * 33u + uint32_t(int32_t(int8_t(c))); }

namespace djb2detail {

// 33^k for k = 0..8.
inline constexpr uint32_t kPowers[9] = {1u, 33u, 1089u, 35937u, 1185921u, 39135393u, 1291467969u, 3963737313u, 1954312449u};

// b0*33^7 + b1*33^6 + ... + b7 (mod 2^32) of the bytes of w taken as unsigned,
// b0 the lowest-addressed: adjacent lanes are folded pairwise, so the word
// costs two multiplies and no 33-step chain. No lane overflows into the next.
inline uint32_t unsignedWordSum(uint64_t w)
{
    const uint64_t pairs = (w & 0x00FF00FF00FF00FFull) * 33u + ((w >> 8) & 0x00FF00FF00FF00FFull);
    const uint64_t quads = (pairs & 0x0000FFFF0000FFFFull) * 1089u + ((pairs >> 16) & 0x0000FFFF0000FFFFull);
    return uint32_t(quads) * kPowers[4] + uint32_t(quads >> 32);
}

// The same sum with the bytes taken as signed: each byte with its top bit set
// counts 256 less.
inline uint32_t wordSum(uint64_t w)
{
    const uint64_t high = (w >> 7) & 0x0101010101010101ull;
    const uint32_t sum = unsignedWordSum(w);
    return high ? sum - 256u * unsignedWordSum(high) : sum;
}

inline uint64_t loadWord(const char *p)
{
    uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big)
        w = __builtin_bswap64(w);
    return w;
}

} // namespace djb2detail

// The hash of n bytes, NULs included, eight at a time: h*33^8 plus the
// word's sum. The last partial word is read as the final eight bytes with
// the ones already taken masked off, so nothing past the end is read.
inline uint32_t djb2HashBytes(const char *bytes, size_t n)
{
    using namespace djb2detail;
    uint32_t h = kDjb2Start;
    if (n < 8) {
        for (size_t i = 0; i < n; ++i)
            h = djb2Step(h, bytes[i]);
        return h;
    }
    const size_t words = n / 8;
    for (size_t i = 0; i < words; ++i)
        h = h * kPowers[8] + wordSum(loadWord(bytes + 8 * i));
    if (const size_t tail = n % 8)
        h = h * kPowers[tail] + wordSum(loadWord(bytes + n - 8) & (~0ull << (8 * (8 - tail))));
    return h;
}

// The hash of a C string up to its first NUL.
inline uint32_t djb2Hash(const char *text) { return djb2HashBytes(text, std::strlen(text)); }

// The hash of n bytes taken from the last back to the first, NULs included.
inline uint32_t djb2HashReversed(const char *bytes, uint32_t n)
{
    uint32_t h = kDjb2Start;
    while (n > 0)
        h = djb2Step(h, bytes[--n]);
    return h;
}

// Unaligned little- and big-endian loads and stores for the digest and cipher kernels.
#pragma once

#include <cstdint>
#include <cstring>

namespace zandrel::crypto {

inline uint32_t load32le(const uint8_t *p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v; // every target of this library is little-endian
}

inline uint32_t load32be(const uint8_t *p) { return __builtin_bswap32(load32le(p)); }

inline uint64_t load64le(const uint8_t *p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline uint64_t load64be(const uint8_t *p) { return __builtin_bswap64(load64le(p)); }

inline void store32le(uint8_t *p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void store32be(uint8_t *p, uint32_t v) { store32le(p, __builtin_bswap32(v)); }
inline void store64le(uint8_t *p, uint64_t v) { std::memcpy(p, &v, 8); }
inline void store64be(uint8_t *p, uint64_t v) { store64le(p, __builtin_bswap64(v)); }

inline uint32_t rotl32(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
inline uint32_t rotr32(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
inline uint64_t rotr64(uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

// Zeroes memory in a way the optimiser may not drop.
inline void secureZero(void *p, size_t n)
{
    if (!p || !n)
        return;
    std::memset(p, 0, n);
    __asm__ __volatile__("" : : "r"(p) : "memory");
}

// Compares in time that depends only on the length.
inline bool constantTimeEqual(const uint8_t *a, const uint8_t *b, size_t n)
{
    uint8_t diff = 0;
    for (size_t i = 0; i < n; ++i)
        diff |= a[i] ^ b[i];
    __asm__ __volatile__("" : "+r"(diff));
    return diff == 0;
}

} // namespace zandrel::crypto

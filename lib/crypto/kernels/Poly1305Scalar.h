// Poly1305 (RFC 8439) one block at a time in radix 2^64, for kernels that
// interleave it with vector work: the 64 x 64-bit multiplies run on the
// integer units, which a vector cipher leaves idle.
#pragma once

#include <cstdint>

#include "core/platform/ByteOrder.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace zandrel::crypto {

// h = h0 + h1 2^64 + h2 2^128 with h2 <= 4 between blocks; r = r0 + r1 2^64, clamped.
struct Poly1305Scalar {
    uint64_t h0, h1, h2;
    uint64_t r0, r1;
};

#if defined(__x86_64__)
// h = (h + m + 2^128) r, partly reduced mod 2^130 - 5. With r clamped (r0, r1
// below 2^60, r1 a multiple of 4), r1 2^128 = (5 r1 / 4) mod p, every
// product fits its 128 bits, and h2 stays at most 4. The sums are spelled
// with the carry intrinsic: GCC spills 128-bit sums to the stack. In a
// caller with BMI2 the products are MULX.
__attribute__((always_inline)) inline uint64_t mul64(uint64_t a, uint64_t b, unsigned long long *hi)
{
    const unsigned __int128 p = (unsigned __int128)a * b;
    *hi = uint64_t(p >> 64);
    return uint64_t(p);
}

__attribute__((always_inline)) inline void poly1305ScalarBlock(Poly1305Scalar &p, const uint8_t *m)
{
    using u64 = unsigned long long;
    const u64 s1 = p.r1 + (p.r1 >> 2);
    u64 h0, h1, lo, hi;
    unsigned char c = _addcarry_u64(0, p.h0, load64le(m), &h0);
    c = _addcarry_u64(c, p.h1, load64le(m + 8), &h1);
    const u64 h2 = p.h2 + c + 1;
    u64 d0hi, d1hi;
    u64 d0 = mul64(h0, p.r0, &d0hi);
    lo = mul64(h1, s1, &hi);
    c = _addcarry_u64(0, d0, lo, &d0);
    _addcarry_u64(c, d0hi, hi, &d0hi);
    u64 d1 = mul64(h0, p.r1, &d1hi);
    lo = mul64(h1, p.r0, &hi);
    c = _addcarry_u64(0, d1, lo, &d1);
    _addcarry_u64(c, d1hi, hi, &d1hi);
    c = _addcarry_u64(0, d1, h2 * s1, &d1);
    _addcarry_u64(c, d1hi, 0, &d1hi);
    c = _addcarry_u64(0, d1, d0hi, &d1);
    _addcarry_u64(c, d1hi, 0, &d1hi);
    const u64 top = h2 * p.r0 + d1hi;
    // Bits from 2^130 on come back times 5.
    c = _addcarry_u64(0, d0, (top & ~u64(3)) + (top >> 2), &h0);
    c = _addcarry_u64(c, d1, 0, &h1);
    p.h0 = h0;
    p.h1 = h1;
    p.h2 = (top & 3) + c;
}
#endif

} // namespace zandrel::crypto

#include "crypto/bignum/MpMontKernel.h"

#include <immintrin.h>

namespace mpnat {

namespace {

// (c2:c1:c0) += x * y with MULX and one ADD/ADC chain: the next step's ADD
// starts a fresh chain, so consecutive steps overlap and only the words
// carry a dependency.
__attribute__((target("bmi2"), always_inline)) inline void mulAdd(u64 &c0, u64 &c1, u64 &c2, u64 x, u64 y)
{
    u64 lo, hi;
    __asm__("mulxq %[x], %[lo], %[hi]\n\t"
            "addq %[lo], %[c0]\n\t"
            "adcq %[hi], %[c1]\n\t"
            "adcq $0, %[c2]"
            : [c0] "+r"(c0), [c1] "+r"(c1), [c2] "+r"(c2), [lo] "=&r"(lo), [hi] "=&r"(hi)
            : [x] "rm"(x), "d"(y)
            : "cc");
}

// (c2:c1:c0) += 2 * (d2:d1:d0).
__attribute__((always_inline)) inline void addTwice(u64 &c0, u64 &c1, u64 &c2, u64 d0, u64 d1, u64 d2)
{
    __asm__("addq %[d0], %[d0]\n\t"
            "adcq %[d1], %[d1]\n\t"
            "adcq %[d2], %[d2]\n\t"
            "addq %[d0], %[c0]\n\t"
            "adcq %[d1], %[c1]\n\t"
            "adcq %[d2], %[c2]"
            : [c0] "+r"(c0), [c1] "+r"(c1), [c2] "+r"(c2), [d0] "+r"(d0), [d1] "+r"(d1), [d2] "+r"(d2)
            :
            : "cc");
}

// The column of limb i: the accumulator holds its sum and the carry from
// below. Column i < K also picks the reduction word m[i] that clears its low
// word; the others give the result's limb i - K.
template <size_t K, bool Square>
__attribute__((target("bmi2"), always_inline)) inline void column(size_t i, const u64 *a, const u64 *b, const u64 *n,
                                                                  u64 n0, u64 *m, u64 *r, u64 &c0, u64 &c1, u64 &c2)
{
    const size_t first = i < K ? 0 : i - K + 1, last = i < K ? i : K - 1;
    if constexpr (Square) {
        u64 d0 = 0, d1 = 0, d2 = 0;
        for (size_t j = first; j < i - j; ++j)
            mulAdd(d0, d1, d2, a[j], a[i - j]);
        addTwice(c0, c1, c2, d0, d1, d2);
        if (i % 2 == 0)
            mulAdd(c0, c1, c2, a[i / 2], a[i / 2]);
    } else {
        for (size_t j = first; j <= last; ++j)
            mulAdd(c0, c1, c2, a[j], b[i - j]);
    }
    for (size_t j = first; j < (i < K ? i : K); ++j)
        mulAdd(c0, c1, c2, m[j], n[i - j]);
    if (i < K) {
        m[i] = c0 * n0;
        mulAdd(c0, c1, c2, m[i], n[0]);
    } else {
        r[i - K] = c0;
    }
    c0 = c1;
    c1 = c2;
    c2 = 0;
}

// The value r (limbs) plus top * 2^(64K), below 2n, less n when not below n.
template <size_t K>
__attribute__((always_inline)) inline void finalSubtract(u64 *r, u64 top, const u64 *n)
{
    u64 d[K];
    unsigned char borrow = 0;
    for (size_t j = 0; j < K; ++j) {
        unsigned long long x;
        borrow = _subborrow_u64(borrow, r[j], n[j], &x);
        d[j] = x;
    }
    const u64 keepDiff = 0 - (top | u64(borrow ^ 1));
    for (size_t j = 0; j < K; ++j)
        r[j] = (d[j] & keepDiff) | (r[j] & ~keepDiff);
}

// Product scanning with the reduction woven in (each column adds both its
// products of a and b and those of m and n). Limb i - K of r is written once
// column i is done, when no later column reads a or b below it, so r may
// alias either. Sixteen limbs unroll whole; thirty-two keep the columns a loop.
template <size_t K, bool Square>
__attribute__((target("bmi2"))) void montColumns(u64 *r, const u64 *a, const u64 *b, const u64 *n, u64 n0, u64 *m)
{
    u64 c0 = 0, c1 = 0, c2 = 0;
    if constexpr (K <= 32) {
#pragma GCC unroll 64
        for (size_t i = 0; i < 2 * K - 1; ++i)
            column<K, Square>(i, a, b, n, n0, m, r, c0, c1, c2);
    } else {
        for (size_t i = 0; i < 2 * K - 1; ++i)
            column<K, Square>(i, a, b, n, n0, m, r, c0, c1, c2);
    }
    r[K - 1] = c0;
    finalSubtract<K>(r, c1, n);
}

} // namespace

void montMulColumns16(u64 *r, const u64 *a, const u64 *b, const u64 *n, u64 n0, u64 *t)
{
    montColumns<16, false>(r, a, b, n, n0, t);
}

void montSqrColumns16(u64 *r, const u64 *a, const u64 *n, u64 n0, u64 *t)
{
    montColumns<16, true>(r, a, a, n, n0, t);
}

} // namespace mpnat

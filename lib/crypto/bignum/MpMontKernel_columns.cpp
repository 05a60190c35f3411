#include "crypto/bignum/MpMontKernel.h"
#include "crypto/bignum/MpKernelSteps.h"

namespace mpnat {

namespace {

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
// word; the others give the result's limb i - K (in r).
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

// Product scanning with the reduction woven in (each column adds both its
// products of a and b and those of m and n); the columns unroll whole, every
// index a constant. The limbs gather in t[K..2K] after the words m in t[0..K).
template <size_t K, bool Square>
__attribute__((target("bmi2"))) void montColumns(u64 *r, const u64 *a, const u64 *b, const u64 *n, u64 n0, u64 *t)
{
    u64 c0 = 0, c1 = 0, c2 = 0;
    u64 *out = t + K;
#pragma GCC unroll 64
    for (size_t i = 0; i < 2 * K - 1; ++i)
        column<K, Square>(i, a, b, n, n0, t, out, c0, c1, c2);
    out[K - 1] = c0;
    out[K] = c1;
    montFinalSubtract(r, out, n, K);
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

// Steps the Montgomery kernels share, inline so that fixed lengths unroll.
#pragma once

#include <immintrin.h>

#include "crypto/bignum/MpNat.h"

namespace mpnat {

// The final step of every 64-bit kernel: t[0..k] (t[k] <= 1, the value below
// 2n) minus n when not below n, into r, by mask.
__attribute__((always_inline)) inline void montFinalSubtract(u64 *r, const u64 *t, const u64 *n, size_t k)
{
    unsigned char borrow = 0;
    for (size_t j = 0; j < k; ++j) {
        unsigned long long d;
        borrow = _subborrow_u64(borrow, t[j], n[j], &d);
        r[j] = d;
    }
    const u64 keepDiff = 0 - (t[k] | u64(borrow ^ 1));
    for (size_t j = 0; j < k; ++j)
        r[j] = (r[j] & keepDiff) | (t[j] & ~keepDiff);
}

// One step of a column sum: (c2:c1:c0) += x * y with MULX and one ADD/ADC
// chain. The next step's ADD starts a fresh chain, so consecutive steps
// overlap and only the words carry a dependency.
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

} // namespace mpnat

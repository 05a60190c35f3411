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

} // namespace mpnat

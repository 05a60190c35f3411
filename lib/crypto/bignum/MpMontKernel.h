// The Montgomery multiplication kernels: portable 64-bit code, and MULX with
// the two carry chains of ADCX/ADOX where the processor has them.
#pragma once

#include "crypto/bignum/MpNat.h"

namespace mpnat {

// r = a * b / 2^(64k) mod n for a, b < n (n odd, k limbs); n0 = -n^-1 mod 2^64.
// t is scratch of 2k + 2 limbs. Time depends only on k. The ADX kernel takes
// k a multiple of 4 (the context pads the modulus with zero limbs).
void montMulPortable(u64 *r, const u64 *a, const u64 *b, const u64 *n, u64 n0, size_t k, u64 *t);
void montMulAdx(u64 *r, const u64 *a, const u64 *b, const u64 *n, u64 n0, size_t k, u64 *t);
// r = a * a / 2^(64k) mod n with the cross products once (a quarter fewer
// products than montMulAdx); r may alias a, k a multiple of 4, t scratch of
// 4k + 2 limbs.
void montSqrAdx(u64 *r, const u64 *a, const u64 *n, u64 n0, size_t k, u64 *t);
// Lengths of 16, 24, 32, 48 and 64 limbs (windowLength: 1024 to 4096 bits,
// RSA's halves and moduli) in rows of eight words of the multiplier whose
// window of eight limbs stays in registers, the product then the reduction
// (MULX/ADX). As montMulAdx and montSqrAdx otherwise; t scratch of 2k + 1 limbs.
bool windowLength(size_t k);
void montMulWindow(u64 *r, const u64 *a, const u64 *b, const u64 *n, u64 n0, size_t k, u64 *t);
void montSqrWindow(u64 *r, const u64 *a, const u64 *n, u64 n0, size_t k, u64 *t);
// Pieces the MULX/ADX squares share: t[0..len] += a[0..len) * b, returning
// the carry word; and t[0..2k) = 2 t + the squares of a's limbs at even places.
u64 addMulRowAdx(u64 *t, const u64 *a, size_t len, u64 b);
void doubleAndAddSquares(u64 *t, const u64 *a, size_t k);
// IFMA: digits of 52 bits, a multiple of 8 from 16 to 80, of which only the
// low `rounds` may be non-zero; r = a * b / 2^(52 rounds) mod n. a, b below 2n
// give a result below 2n in normalised digits (needs 2^(52 rounds) > 4n).
void montMulIfma(u64 *r, const u64 *a, const u64 *b, const u64 *n, u64 n0, size_t digits, size_t rounds);
// Two independent IFMA products of the same length at once (their latencies overlap).
struct MontOperands {
    u64 *r;
    const u64 *a, *b, *n;
    u64 n0;
};
void montMulIfmaPair(const MontOperands &first, const MontOperands &second, size_t digits, size_t rounds);
// r = d carried into 52-bit digits (digits as for montMulIfma, each d below
// 2^63, the sum below 2^(52 digits)), in constant time: the products' last step.
void carryIfma(u64 *r, const u64 *d, size_t digits);
// out = entry index of count entries of `digits` words (a multiple of 8),
// every entry loaded and blended under a mask, as the IFMA powers' table reads.
void selectIfma(u64 *out, const u64 *table, size_t count, size_t digits, u64 index);
// out = entry index of count entries of k limbs (k a multiple of 4), every
// entry read alike, with AVX2.
void selectAvx2(u64 *out, const u64 *table, size_t count, size_t k, u64 index);

} // namespace mpnat

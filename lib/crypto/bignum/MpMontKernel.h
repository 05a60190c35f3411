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
// The final step shared by both: t[0..k] (t[k] <= 1) minus n when not below n, into r.
void montFinalSubtract(u64 *r, const u64 *t, const u64 *n, size_t k);

} // namespace mpnat

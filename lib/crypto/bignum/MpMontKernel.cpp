#include "crypto/bignum/MpMontKernel.h"
#include "crypto/bignum/MpKernelSteps.h"

namespace mpnat {

namespace {

// One pass per word of b: t += a * b[i] and t += m * n share the loop, so the
// two carry chains run side by side and t is read and written once (CIOS).
// K > 0 fixes the length at compile time so that the loops unroll.
template <size_t K>
void montMulLoop(u64 *r, const u64 *a, const u64 *b, const u64 *n, u64 n0, size_t kRuntime, u64 *t)
{
    const size_t k = K ? K : kRuntime;
    for (size_t j = 0; j <= k; ++j)
        t[j] = 0;
    for (size_t i = 0; i < k; ++i) {
        const u64 bi = b[i];
        u128 x = u128(a[0]) * bi + t[0];
        u64 c1 = u64(x >> 64);
        const u64 t0 = u64(x);
        const u64 m = t0 * n0;
        u128 y = u128(m) * n[0] + t0;
        u64 c2 = u64(y >> 64);
        for (size_t j = 1; j < k; ++j) {
            x = u128(a[j]) * bi + t[j] + c1;
            c1 = u64(x >> 64);
            y = u128(m) * n[j] + u64(x) + c2;
            c2 = u64(y >> 64);
            t[j - 1] = u64(y);
        }
        x = u128(t[k]) + c1;
        y = u128(u64(x)) + c2;
        t[k - 1] = u64(y);
        t[k] = u64(x >> 64) + u64(y >> 64);
    }
    montFinalSubtract(r, t, n, k);
}

} // namespace

void montMulPortable(u64 *r, const u64 *a, const u64 *b, const u64 *n, u64 n0, size_t k, u64 *t)
{
    switch (k) {
    case 16: return montMulLoop<16>(r, a, b, n, n0, 16, t);
    case 32: return montMulLoop<32>(r, a, b, n, n0, 32, t);
    case 64: return montMulLoop<64>(r, a, b, n, n0, 64, t);
    default: return montMulLoop<0>(r, a, b, n, n0, k, t);
    }
}

} // namespace mpnat

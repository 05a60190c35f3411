// Almost-Montgomery multiplication on 52-bit digits with AVX-512 IFMA (after
// Gueron and Krasnov): eight digits per vector, the products' low and high
// halves added in separate steps, the accumulator shifted down one digit per
// digit of b. Inputs below 2n give a result below 2n when 2^(52L) > 4n.
#include "crypto/bignum/MpMontKernel.h"

#include "crypto/kernels/Avx512Intrinsics.h"

namespace mpnat {

namespace {

constexpr u64 kMask52 = (u64(1) << 52) - 1;

template <int V>
__attribute__((target("avx512f,avx512ifma"))) void ammVectors(u64 *r, const u64 *a, const u64 *b, const u64 *n,
                                                             u64 n0)
{
    __m512i A[V], N[V], acc[V + 1];
    for (int v = 0; v < V; ++v) {
        A[v] = _mm512_loadu_si512(a + 8 * v);
        N[v] = _mm512_loadu_si512(n + 8 * v);
        acc[v] = _mm512_setzero_si512();
    }
    acc[V] = _mm512_setzero_si512();
    const u64 n0digit = n[0];
    for (int i = 0; i < 8 * V; ++i) {
        const __m512i bi = _mm512_set1_epi64(static_cast<long long>(b[i]));
        for (int v = 0; v < V; ++v)
            acc[v] = _mm512_madd52lo_epu64(acc[v], A[v], bi);
        const u64 low = static_cast<u64>(_mm_cvtsi128_si64(_mm512_castsi512_si128(acc[0])));
        const u64 m = (low * n0) & kMask52;
        const __m512i mv = _mm512_set1_epi64(static_cast<long long>(m));
        for (int v = 0; v < V; ++v)
            acc[v] = _mm512_madd52lo_epu64(acc[v], N[v], mv);
        // The low digit is now a multiple of 2^52: its carry rides into the next digit.
        const u64 carry = (low + ((n0digit * m) & kMask52)) >> 52;
        for (int v = 0; v < V; ++v)
            acc[v] = _mm512_alignr_epi64(acc[v + 1], acc[v], 1);
        acc[0] = _mm512_mask_add_epi64(acc[0], 1, acc[0], _mm512_set1_epi64(static_cast<long long>(carry)));
        for (int v = 0; v < V; ++v) {
            acc[v] = _mm512_madd52hi_epu64(acc[v], A[v], bi);
            acc[v] = _mm512_madd52hi_epu64(acc[v], N[v], mv);
        }
    }
    alignas(64) u64 digits[8 * V];
    for (int v = 0; v < V; ++v)
        _mm512_store_si512(digits + 8 * v, acc[v]);
    u64 carry = 0;
    for (int j = 0; j < 8 * V; ++j) {
        const u64 x = digits[j] + carry;
        r[j] = x & kMask52;
        carry = x >> 52;
    }
}

} // namespace

void montMulIfma(u64 *r, const u64 *a, const u64 *b, const u64 *n, u64 n0, size_t digits)
{
    switch (digits / 8) {
    case 2: return ammVectors<2>(r, a, b, n, n0);
    case 3: return ammVectors<3>(r, a, b, n, n0);
    case 4: return ammVectors<4>(r, a, b, n, n0);
    case 5: return ammVectors<5>(r, a, b, n, n0);
    case 6: return ammVectors<6>(r, a, b, n, n0);
    case 7: return ammVectors<7>(r, a, b, n, n0);
    case 8: return ammVectors<8>(r, a, b, n, n0);
    case 9: return ammVectors<9>(r, a, b, n, n0);
    default: return ammVectors<10>(r, a, b, n, n0);
    }
}

} // namespace mpnat

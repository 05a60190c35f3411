// Four Poly1305 lanes in 26-bit limbs: every product of two limbs fits the
// 32 x 32 -> 64-bit multiply of AVX2, five of them summed stay below 2^64.
#include "crypto/kernels/Poly1305Kernel.h"

#if defined(__x86_64__)
#include <immintrin.h>

#define AVX2 __attribute__((target("avx2")))

namespace zandrel::crypto {
namespace {

struct Limbs {
    __m256i v[5];
};

AVX2 inline __m256i mask26() { return _mm256_set1_epi64x(0x3ffffff); }

// Four blocks as limbs, lane k holding block k, with the 2^128 bit.
AVX2 inline Limbs loadBlocks(const uint8_t *m)
{
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(m));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(m + 32));
    __m256i lo = _mm256_permute4x64_epi64(_mm256_unpacklo_epi64(a, b), 0xD8);
    __m256i hi = _mm256_permute4x64_epi64(_mm256_unpackhi_epi64(a, b), 0xD8);
    const __m256i m26 = mask26();
    Limbs l;
    l.v[0] = _mm256_and_si256(lo, m26);
    l.v[1] = _mm256_and_si256(_mm256_srli_epi64(lo, 26), m26);
    l.v[2] = _mm256_and_si256(_mm256_or_si256(_mm256_srli_epi64(lo, 52), _mm256_slli_epi64(hi, 12)), m26);
    l.v[3] = _mm256_and_si256(_mm256_srli_epi64(hi, 14), m26);
    l.v[4] = _mm256_or_si256(_mm256_srli_epi64(hi, 40), _mm256_set1_epi64x(1 << 24));
    return l;
}

AVX2 inline __m256i mulAdd(__m256i acc, __m256i a, __m256i b) { return _mm256_add_epi64(acc, _mm256_mul_epu32(a, b)); }

// h * r mod 2^130 - 5 lane by lane (s = 5 r), carried back to 26-bit limbs.
AVX2 inline Limbs mulR(const Limbs &h, const Limbs &r, const Limbs &s)
{
    const __m256i *x = h.v;
    __m256i d0 = _mm256_mul_epu32(x[0], r.v[0]), d1 = _mm256_mul_epu32(x[0], r.v[1]);
    __m256i d2 = _mm256_mul_epu32(x[0], r.v[2]), d3 = _mm256_mul_epu32(x[0], r.v[3]);
    __m256i d4 = _mm256_mul_epu32(x[0], r.v[4]);
    d0 = mulAdd(mulAdd(mulAdd(mulAdd(d0, x[1], s.v[4]), x[2], s.v[3]), x[3], s.v[2]), x[4], s.v[1]);
    d1 = mulAdd(mulAdd(mulAdd(mulAdd(d1, x[1], r.v[0]), x[2], s.v[4]), x[3], s.v[3]), x[4], s.v[2]);
    d2 = mulAdd(mulAdd(mulAdd(mulAdd(d2, x[1], r.v[1]), x[2], r.v[0]), x[3], s.v[4]), x[4], s.v[3]);
    d3 = mulAdd(mulAdd(mulAdd(mulAdd(d3, x[1], r.v[2]), x[2], r.v[1]), x[3], r.v[0]), x[4], s.v[4]);
    d4 = mulAdd(mulAdd(mulAdd(mulAdd(d4, x[1], r.v[3]), x[2], r.v[2]), x[3], r.v[1]), x[4], r.v[0]);
    // Two carry chains at once, as in the AVX-512 kernel: d1 and d4 end
    // below 2^26 + 2^11, the others below 2^26.
    const __m256i m26 = mask26();
    __m256i c, k;
    c = _mm256_srli_epi64(d3, 26); d3 = _mm256_and_si256(d3, m26); d4 = _mm256_add_epi64(d4, c);
    k = _mm256_srli_epi64(d0, 26); d0 = _mm256_and_si256(d0, m26); d1 = _mm256_add_epi64(d1, k);
    c = _mm256_srli_epi64(d4, 26); d4 = _mm256_and_si256(d4, m26);
    d0 = _mm256_add_epi64(d0, _mm256_add_epi64(c, _mm256_slli_epi64(c, 2)));
    k = _mm256_srli_epi64(d1, 26); d1 = _mm256_and_si256(d1, m26); d2 = _mm256_add_epi64(d2, k);
    c = _mm256_srli_epi64(d2, 26); d2 = _mm256_and_si256(d2, m26); d3 = _mm256_add_epi64(d3, c);
    k = _mm256_srli_epi64(d0, 26); d0 = _mm256_and_si256(d0, m26); d1 = _mm256_add_epi64(d1, k);
    c = _mm256_srli_epi64(d3, 26); d3 = _mm256_and_si256(d3, m26); d4 = _mm256_add_epi64(d4, c);
    return Limbs{{d0, d1, d2, d3, d4}};
}

// Lane k of limb i = powers[lane k's power][i], and the same times 5.
AVX2 inline void powerLanes(const uint32_t rPow[4][5], int p0, int p1, int p2, int p3, Limbs &r, Limbs &s)
{
    for (int i = 0; i < 5; ++i) {
        r.v[i] = _mm256_setr_epi64x(rPow[p0][i], rPow[p1][i], rPow[p2][i], rPow[p3][i]);
        s.v[i] = _mm256_add_epi64(r.v[i], _mm256_slli_epi64(r.v[i], 2));
    }
}

AVX2 inline uint64_t laneSum(__m256i v)
{
    __m128i t = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    return uint64_t(_mm_cvtsi128_si64(t)) + uint64_t(_mm_extract_epi64(t, 1));
}

} // namespace

AVX2 void poly1305Blocks4Avx2(uint64_t h[5], const uint32_t rPow[4][5], const uint8_t *m, size_t nblocks)
{
    Limbs r4, s4, rLast, sLast;
    powerLanes(rPow, 3, 3, 3, 3, r4, s4);
    powerLanes(rPow, 3, 2, 1, 0, rLast, sLast);
    Limbs acc = loadBlocks(m);
    for (int i = 0; i < 5; ++i)
        acc.v[i] = _mm256_add_epi64(acc.v[i], _mm256_setr_epi64x(int64_t(h[i]), 0, 0, 0));
    for (size_t done = 4; done < nblocks; done += 4) {
        acc = mulR(acc, r4, s4);
        Limbs next = loadBlocks(m + 16 * done);
        for (int i = 0; i < 5; ++i)
            acc.v[i] = _mm256_add_epi64(acc.v[i], next.v[i]);
    }
    acc = mulR(acc, rLast, sLast);
    for (int i = 0; i < 5; ++i)
        h[i] = laneSum(acc.v[i]);
}

} // namespace zandrel::crypto
#endif

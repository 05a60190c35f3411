// Eight Poly1305 lanes in 26-bit limbs with AVX-512. The blocks are split
// without a permute, so qword position p holds block kOrder[p] of each group
// of eight; the last multiplication gives each position its own power of r.
#include "crypto/kernels/Poly1305Kernel.h"

#if defined(__x86_64__)
#include "crypto/kernels/Avx512Intrinsics.h"

#define AVX512 __attribute__((target("avx512f,avx512bw")))

namespace zandrel::crypto {
namespace {

struct Limbs8 {
    __m512i v[5];
};

// unpacklo/unpackhi over two registers of four blocks each leave the blocks
// in this order.
constexpr int kOrder[8] = {0, 4, 1, 5, 2, 6, 3, 7};

AVX512 inline Limbs8 loadBlocks8(const uint8_t *m)
{
    __m512i a = _mm512_loadu_si512(m), b = _mm512_loadu_si512(m + 64);
    __m512i lo = _mm512_unpacklo_epi64(a, b), hi = _mm512_unpackhi_epi64(a, b);
    const __m512i m26 = _mm512_set1_epi64(0x3ffffff);
    Limbs8 l;
    l.v[0] = _mm512_and_si512(lo, m26);
    l.v[1] = _mm512_and_si512(_mm512_srli_epi64(lo, 26), m26);
    l.v[2] = _mm512_and_si512(_mm512_or_si512(_mm512_srli_epi64(lo, 52), _mm512_slli_epi64(hi, 12)), m26);
    l.v[3] = _mm512_and_si512(_mm512_srli_epi64(hi, 14), m26);
    l.v[4] = _mm512_or_si512(_mm512_srli_epi64(hi, 40), _mm512_set1_epi64(1 << 24));
    return l;
}

AVX512 inline __m512i mulAdd(__m512i acc, __m512i a, __m512i b)
{
    return _mm512_add_epi64(acc, _mm512_mul_epu32(a, b));
}

AVX512 inline Limbs8 mulR(const Limbs8 &h, const Limbs8 &r, const Limbs8 &s)
{
    const __m512i *x = h.v;
    __m512i d0 = _mm512_mul_epu32(x[0], r.v[0]), d1 = _mm512_mul_epu32(x[0], r.v[1]);
    __m512i d2 = _mm512_mul_epu32(x[0], r.v[2]), d3 = _mm512_mul_epu32(x[0], r.v[3]);
    __m512i d4 = _mm512_mul_epu32(x[0], r.v[4]);
    d0 = mulAdd(mulAdd(mulAdd(mulAdd(d0, x[1], s.v[4]), x[2], s.v[3]), x[3], s.v[2]), x[4], s.v[1]);
    d1 = mulAdd(mulAdd(mulAdd(mulAdd(d1, x[1], r.v[0]), x[2], s.v[4]), x[3], s.v[3]), x[4], s.v[2]);
    d2 = mulAdd(mulAdd(mulAdd(mulAdd(d2, x[1], r.v[1]), x[2], r.v[0]), x[3], s.v[4]), x[4], s.v[3]);
    d3 = mulAdd(mulAdd(mulAdd(mulAdd(d3, x[1], r.v[2]), x[2], r.v[1]), x[3], r.v[0]), x[4], s.v[4]);
    d4 = mulAdd(mulAdd(mulAdd(mulAdd(d4, x[1], r.v[3]), x[2], r.v[2]), x[3], r.v[1]), x[4], r.v[0]);
    // Two carry chains at once (3 to 4 and 0 to 1, then 4 to 0 and 1 to 2,
    // then 2 to 3 and 0 to 1, then 3 to 4): four steps deep instead of
    // seven. Every limb ends below 2^26 but d1 and d4, which stay below
    // 2^26 + 2^11, as the next multiplication and the final sum allow.
    const __m512i m26 = _mm512_set1_epi64(0x3ffffff);
    __m512i c, k;
    c = _mm512_srli_epi64(d3, 26); d3 = _mm512_and_si512(d3, m26); d4 = _mm512_add_epi64(d4, c);
    k = _mm512_srli_epi64(d0, 26); d0 = _mm512_and_si512(d0, m26); d1 = _mm512_add_epi64(d1, k);
    c = _mm512_srli_epi64(d4, 26); d4 = _mm512_and_si512(d4, m26);
    d0 = _mm512_add_epi64(d0, _mm512_add_epi64(c, _mm512_slli_epi64(c, 2)));
    k = _mm512_srli_epi64(d1, 26); d1 = _mm512_and_si512(d1, m26); d2 = _mm512_add_epi64(d2, k);
    c = _mm512_srli_epi64(d2, 26); d2 = _mm512_and_si512(d2, m26); d3 = _mm512_add_epi64(d3, c);
    k = _mm512_srli_epi64(d0, 26); d0 = _mm512_and_si512(d0, m26); d1 = _mm512_add_epi64(d1, k);
    c = _mm512_srli_epi64(d3, 26); d3 = _mm512_and_si512(d3, m26); d4 = _mm512_add_epi64(d4, c);
    return Limbs8{{d0, d1, d2, d3, d4}};
}

// acc plus the next eight blocks.
AVX512 inline Limbs8 addBlocks8(Limbs8 acc, const uint8_t *m)
{
    const Limbs8 next = loadBlocks8(m);
    for (int i = 0; i < 5; ++i)
        acc.v[i] = _mm512_add_epi64(acc.v[i], next.v[i]);
    return acc;
}

// Position p gets r^power(p); s = 5 r.
template <class Power> AVX512 inline void powerLanes8(const uint32_t rPow[8][5], Power power, Limbs8 &r, Limbs8 &s)
{
    for (int i = 0; i < 5; ++i) {
        alignas(64) uint64_t v[8];
        for (int p = 0; p < 8; ++p)
            v[p] = rPow[power(p) - 1][i];
        r.v[i] = _mm512_load_si512(v);
        s.v[i] = _mm512_add_epi64(r.v[i], _mm512_slli_epi64(r.v[i], 2));
    }
}

} // namespace

AVX512 void poly1305Blocks8Avx512(uint64_t h[5], const uint32_t rPow[8][5], const uint8_t *m, size_t nblocks)
{
    Limbs8 r8, s8, rLast, sLast;
    powerLanes8(rPow, [](int) { return 8; }, r8, s8);
    powerLanes8(rPow, [](int p) { return 8 - kOrder[p]; }, rLast, sLast);
    Limbs8 acc = loadBlocks8(m);
    for (int i = 0; i < 5; ++i) // block 0 sits at position 0
        acc.v[i] = _mm512_add_epi64(acc.v[i], _mm512_maskz_set1_epi64(0x01, int64_t(h[i])));
    size_t done = 8;
    if (nblocks >= 16) {
        // Two chains of eight lanes (blocks 16j..16j+7 and 16j+8..16j+15), each
        // step times r^16, so that one chain's latency hides the other's; then
        // the first is moved on by r^8 and joined with the second.
        Limbs8 r16, s16, second = loadBlocks8(m + 128);
        r16 = mulR(r8, r8, s8);
        for (int i = 0; i < 5; ++i)
            s16.v[i] = _mm512_add_epi64(r16.v[i], _mm512_slli_epi64(r16.v[i], 2));
        for (done = 16; done + 16 <= nblocks; done += 16) {
            acc = addBlocks8(mulR(acc, r16, s16), m + 16 * done);
            second = addBlocks8(mulR(second, r16, s16), m + 16 * done + 128);
        }
        acc = mulR(acc, r8, s8);
        for (int i = 0; i < 5; ++i)
            acc.v[i] = _mm512_add_epi64(acc.v[i], second.v[i]);
    }
    for (; done < nblocks; done += 8)
        acc = addBlocks8(mulR(acc, r8, s8), m + 16 * done);
    acc = mulR(acc, rLast, sLast);
    for (int i = 0; i < 5; ++i)
        h[i] = uint64_t(_mm512_reduce_add_epi64(acc.v[i]));
}

} // namespace zandrel::crypto
#endif

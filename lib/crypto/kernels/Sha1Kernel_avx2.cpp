// SHA-1 without the SHA extensions: AVX2 computes the message schedule of
// two blocks at once (one per 128-bit lane, four words of each per step),
// adds the round constants and leaves the words in memory; the rounds run in
// scalar code with BMI2, the next pair's schedule woven between them.
#include "crypto/kernels/Sha1Kernel.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "core/platform/ByteOrder.h"
#include "crypto/kernels/PrescheduledPairs.h"
#include "crypto/kernels/Sha2TwoLanes.h"

namespace zandrel::crypto {

namespace {

#define ZD_AVX2 __attribute__((target("avx2,bmi2"), always_inline)) inline

constexpr int kWords = 80;

template <int N> ZD_AVX2 __m256i rotl(__m256i x) { return _mm256_or_si256(_mm256_slli_epi32(x, N), _mm256_srli_epi32(x, 32 - N)); }

ZD_AVX2 __m256i roundConstant(int t)
{
    static const int k[4] = {0x5a827999, 0x6ed9eba1, int(0x8f1bbcdc), int(0xca62c1d6)};
    return _mm256_set1_epi32(k[t / 20]);
}

// The 80 words plus constants of `first` and `second` (which may be the same
// block) into wk[0..79] and wk[80..159]. x[i] holds W[t - 32 + 4i .. t - 29 + 4i]
// of both blocks. Up to word 32, W[t + 3] needs W[t] of the same step, which
// is folded in afterwards; from word 32 on, W[t] = rotl2(W[t-6] ^ W[t-16] ^
// W[t-28] ^ W[t-32]) needs only words of earlier steps.
struct ScheduleTwo {
    uint32_t *wk;
    __m256i x[8];
    int t = 16;

    __attribute__((target("avx2,bmi2"))) ScheduleTwo(const uint8_t *first, const uint8_t *second, uint32_t *out)
        : wk(out)
    {
        for (int i = 0; i < 4; ++i) {
            x[i] = _mm256_setzero_si256();
            x[4 + i] = sha2::loadTwoLanes32(first + 16 * i, second + 16 * i);
            sha2::storeTwoLanes(wk + 4 * i, wk + kWords + 4 * i, _mm256_add_epi32(x[4 + i], roundConstant(0)));
        }
    }

    ZD_AVX2 void step()
    {
        __m256i next;
        if (t < 32) {
            __m256i tmp = _mm256_xor_si256(_mm256_xor_si256(_mm256_srli_si256(x[7], 4), x[6]),
                                           _mm256_xor_si256(_mm256_alignr_epi8(x[5], x[4], 8), x[4]));
            next = _mm256_xor_si256(rotl<1>(tmp), rotl<2>(_mm256_slli_si256(tmp, 12)));
        } else {
            __m256i tmp = _mm256_xor_si256(_mm256_xor_si256(_mm256_alignr_epi8(x[7], x[6], 8), x[4]),
                                           _mm256_xor_si256(x[1], x[0]));
            next = rotl<2>(tmp);
        }
        for (int i = 0; i < 7; ++i)
            x[i] = x[i + 1];
        x[7] = next;
        sha2::storeTwoLanes(wk + t, wk + kWords + t, _mm256_add_epi32(next, roundConstant(t)));
        t += 4;
    }
    // After every ten rounds: sixteen steps over the two blocks of a pair.
    __attribute__((target("avx2,bmi2"))) void operator()() { step(); }
    __attribute__((target("avx2,bmi2"))) void all()
    {
        while (t < kWords)
            step();
    }
};

#undef ZD_AVX2

// Choose is (b & c) + (~b & d) and majority (b & c) + (d & (b ^ c)): the
// parts do not overlap, so each joins e by itself.
#define ZD_SHA1_CH(e, b, c, d) e += (b & c); e += (~b & d);
#define ZD_SHA1_PARITY(e, b, c, d) e += b ^ c ^ d;
#define ZD_SHA1_MAJ(e, b, c, d) e += (b & c); e += (d & (b ^ c));

#define ZD_SHA1_ROUND(a, b, c, d, e, F, i)                                                                   \
    e += wk[i];                                                                                              \
    F(e, b, c, d)                                                                                            \
    e += rotl32(a, 5);                                                                                       \
    b = rotl32(b, 30);

#define ZD_SHA1_TEN(i, F)                                                                                    \
    ZD_SHA1_ROUND(a, b, c, d, e, F, i + 0) ZD_SHA1_ROUND(e, a, b, c, d, F, i + 1)                            \
    ZD_SHA1_ROUND(d, e, a, b, c, F, i + 2) ZD_SHA1_ROUND(c, d, e, a, b, F, i + 3)                            \
    ZD_SHA1_ROUND(b, c, d, e, a, F, i + 4) ZD_SHA1_ROUND(a, b, c, d, e, F, i + 5)                            \
    ZD_SHA1_ROUND(e, a, b, c, d, F, i + 6) ZD_SHA1_ROUND(d, e, a, b, c, F, i + 7)                            \
    ZD_SHA1_ROUND(c, d, e, a, b, F, i + 8) ZD_SHA1_ROUND(b, c, d, e, a, F, i + 9) between();

__attribute__((always_inline)) inline void rounds(uint32_t st[5], const uint32_t *wk,
                                                                      ScheduleTwo &between)
{
    uint32_t a = st[0], b = st[1], c = st[2], d = st[3], e = st[4];
    ZD_SHA1_TEN(0, ZD_SHA1_CH) ZD_SHA1_TEN(10, ZD_SHA1_CH)
    ZD_SHA1_TEN(20, ZD_SHA1_PARITY) ZD_SHA1_TEN(30, ZD_SHA1_PARITY)
    ZD_SHA1_TEN(40, ZD_SHA1_MAJ) ZD_SHA1_TEN(50, ZD_SHA1_MAJ)
    ZD_SHA1_TEN(60, ZD_SHA1_PARITY) ZD_SHA1_TEN(70, ZD_SHA1_PARITY)
    st[0] += a; st[1] += b; st[2] += c; st[3] += d; st[4] += e;
}

#undef ZD_SHA1_TEN
#undef ZD_SHA1_ROUND
#undef ZD_SHA1_MAJ
#undef ZD_SHA1_PARITY
#undef ZD_SHA1_CH

} // namespace

__attribute__((target("avx2,bmi2"), flatten)) void sha1CompressAvx2(uint32_t st[5], const uint8_t *p, size_t nblocks)
{
    compressPairsPrescheduled<uint32_t, kWords, ScheduleTwo>(
        st, p, nblocks, [](uint32_t *s, const uint32_t *wk, ScheduleTwo &schedule) { rounds(s, wk, schedule); });
}

} // namespace zandrel::crypto

#endif

// SHA-256 without the SHA extensions: AVX2 computes the message schedule of
// two blocks at once (one per 128-bit lane), adds the round constants and
// leaves the words in memory; the rounds run in scalar code with BMI2, the
// next pair's schedule woven between them.
#include "crypto/kernels/Sha256Kernel.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "crypto/hash/Sha2Rounds.h"
#include "crypto/kernels/Sha2TwoLanes.h"
#include "crypto/kernels/Sha256Traits.h"

namespace zandrel::crypto {

namespace {

#define ZD_AVX2 __attribute__((target("avx2,bmi2"), always_inline)) inline

ZD_AVX2 __m256i ror(__m256i x, int n) { return _mm256_or_si256(_mm256_srli_epi32(x, n), _mm256_slli_epi32(x, 32 - n)); }

ZD_AVX2 __m256i sigma0(__m256i x) { return _mm256_xor_si256(_mm256_xor_si256(ror(x, 7), ror(x, 18)), _mm256_srli_epi32(x, 3)); }

ZD_AVX2 __m256i sigma1(__m256i x) { return _mm256_xor_si256(_mm256_xor_si256(ror(x, 17), ror(x, 19)), _mm256_srli_epi32(x, 10)); }

// Words t..t+3 of both blocks from x0 = W[t-16..t-13], ..., x3 = W[t-4..t-1].
// W[t+2] and W[t+3] need sigma1 of W[t] and W[t+1], so the lanes' halves are
// finished one after the other.
ZD_AVX2 __m256i nextFour(__m256i x0, __m256i x1, __m256i x2, __m256i x3)
{
    const __m256i lowPair = _mm256_set_epi32(0, 0, -1, -1, 0, 0, -1, -1);
    __m256i w = _mm256_add_epi32(_mm256_add_epi32(x0, sigma0(_mm256_alignr_epi8(x1, x0, 4))),
                                 _mm256_alignr_epi8(x3, x2, 4));
    __m256i s = sigma1(_mm256_shuffle_epi32(x3, _MM_SHUFFLE(3, 2, 3, 2)));
    w = _mm256_add_epi32(w, _mm256_and_si256(s, lowPair));
    s = sigma1(_mm256_shuffle_epi32(w, _MM_SHUFFLE(1, 0, 1, 0)));
    return _mm256_add_epi32(w, _mm256_andnot_si256(lowPair, s));
}

// The 64 words plus constants of `first` and `second` (which may be the
// same block) into wk[0..63] and wk[64..127], four words of each per step,
// so that the steps can run between the rounds of earlier blocks. The blocks
// are read at once, which leaves no pointer to them to keep.
struct ScheduleTwo {
    uint32_t *wk;
    __m256i x[4];
    int t = 0;

    __attribute__((target("avx2,bmi2"))) ScheduleTwo(const uint8_t *first, const uint8_t *second, uint32_t *out)
        : wk(out)
    {
        for (int i = 0; i < 4; ++i)
            x[i] = sha2::loadTwoLanes32(first + 16 * i, second + 16 * i);
    }

    ZD_AVX2 void step()
    {
        // The first four steps pass the loaded words on, rotating them back into place.
        __m256i next = t < 16 ? x[0] : nextFour(x[0], x[1], x[2], x[3]);
        x[0] = x[1]; x[1] = x[2]; x[2] = x[3]; x[3] = next;
        __m256i k = _mm256_broadcastsi128_si256(
            _mm_load_si128(reinterpret_cast<const __m128i *>(&kSha256RoundConstants[t])));
        next = _mm256_add_epi32(next, k);
        sha2::storeTwoLanes(wk + t, wk + 64 + t, next);
        t += 4;
    }
    // Between each eight rounds: the 64 words take sixteen steps over the
    // two blocks of a pair.
    __attribute__((target("avx2,bmi2"))) void operator()(int) { step(); }
    __attribute__((target("avx2,bmi2"))) void all()
    {
        while (t < 64)
            step();
    }
};

#undef ZD_AVX2

} // namespace

__attribute__((target("avx2,bmi2"), flatten)) void sha256CompressAvx2(uint32_t st[8], const uint8_t *p, size_t nblocks)
{
    sha2::compressPairsPrescheduled<Sha256Traits, ScheduleTwo>(st, p, nblocks);
}

} // namespace zandrel::crypto

#endif

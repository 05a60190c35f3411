// AES counter mode with VAES over 256-bit registers (AVX2): two blocks per
// instruction, sixteen in flight. Groups whose counter would carry are left
// to the AES-NI body, which handles every carry rule.
#include "crypto/kernels/AesKernel.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "core/platform/ByteOrder.h"

#define VAES256 __attribute__((target("avx2,vaes,aes,sse4.1,ssse3")))

namespace zandrel::crypto::aes_vaes256 {
namespace {

constexpr size_t kRegs = 8;
constexpr size_t kGroup = 2 * kRegs;

} // namespace

VAES256 void ctrBlocks(const AesSchedule &ks, uint8_t counter[16], bool counter32, const uint8_t *in, uint8_t *out,
                       size_t nblocks)
{
    __m256i K[15];
    for (int i = 0; i <= ks.rounds; ++i)
        K[i] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(ks.encBytes + 16 * i)));
    // Each 128-bit lane holds a counter as (low, high) native words; reversing
    // the lane's bytes gives the big-endian block.
    const __m256i reverse = _mm256_broadcastsi128_si256(_mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    const __m256i step = _mm256_set_epi64x(0, 2, 0, 2);
    size_t done = 0;
    for (; nblocks - done >= kGroup; done += kGroup, in += 16 * kGroup, out += 16 * kGroup) {
        const uint64_t hi = load64be(counter), lo = load64be(counter + 8);
        if (!aesCounterRunFits(lo, counter32, kGroup))
            break;
        const long long h = static_cast<long long>(hi), l = static_cast<long long>(lo);
        __m256i c = _mm256_set_epi64x(h, l + 1, h, l);
        __m256i b[kRegs];
        for (size_t r = 0; r < kRegs; ++r, c = _mm256_add_epi64(c, step))
            b[r] = _mm256_xor_si256(_mm256_shuffle_epi8(c, reverse), K[0]);
        for (int round = 1; round < ks.rounds; ++round)
            for (size_t r = 0; r < kRegs; ++r)
                b[r] = _mm256_aesenc_epi128(b[r], K[round]);
        for (size_t r = 0; r < kRegs; ++r) {
            __m256i k = _mm256_aesenclast_epi128(b[r], K[ks.rounds]);
            __m256i x = _mm256_xor_si256(k, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + 32 * r)));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 32 * r), x);
        }
        aesCounterAdd(counter, counter32, kGroup);
    }
    _mm256_zeroupper();
    if (done < nblocks)
        aes_ni::ctrBlocks(ks, counter, counter32, in, out, nblocks - done);
}

} // namespace zandrel::crypto::aes_vaes256
#endif

// AES counter mode with VAES over 512-bit registers: four blocks per
// instruction, 32 blocks in flight. Groups whose counter would carry are left
// to the AES-NI body, which handles every carry rule.
#include "crypto/kernels/AesKernel.h"

#if defined(__x86_64__)
#include "crypto/kernels/Avx512Intrinsics.h"

#include "core/platform/ByteOrder.h"

#define VAES512 __attribute__((target("avx512f,avx512bw,vaes,aes,sse4.1,ssse3")))

namespace zandrel::crypto::aes_vaes {
namespace {

constexpr size_t kRegs = 8;
constexpr size_t kGroup = 4 * kRegs;

} // namespace

VAES512 void ctrBlocks(const AesSchedule &ks, uint8_t counter[16], bool counter32, const uint8_t *in, uint8_t *out,
                       size_t nblocks)
{
    __m512i K[15];
    for (int i = 0; i <= ks.rounds; ++i)
        K[i] = _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_load_si128(reinterpret_cast<const __m128i *>(ks.encBytes + 16 * i)));
    // Each 128-bit lane holds a counter as (low, high) native words; reversing
    // the lane's bytes gives the big-endian block.
    const __m512i reverse = _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    const __m512i step = _mm512_set_epi64(0, 4, 0, 4, 0, 4, 0, 4);
    size_t done = 0;
    for (; nblocks - done >= kGroup; done += kGroup, in += 16 * kGroup, out += 16 * kGroup) {
        uint64_t hi = load64be(counter), lo = load64be(counter + 8);
        if (!aesCounterRunFits(lo, counter32, kGroup))
            break;
        const long long h = static_cast<long long>(hi), l = static_cast<long long>(lo);
        __m512i c = _mm512_set_epi64(h, l + 3, h, l + 2, h, l + 1, h, l);
        __m512i b[kRegs];
        for (size_t r = 0; r < kRegs; ++r, c = _mm512_add_epi64(c, step))
            b[r] = _mm512_xor_si512(_mm512_shuffle_epi8(c, reverse), K[0]);
        for (int round = 1; round < ks.rounds; ++round)
            for (size_t r = 0; r < kRegs; ++r)
                b[r] = _mm512_aesenc_epi128(b[r], K[round]);
        for (size_t r = 0; r < kRegs; ++r) {
            __m512i k = _mm512_aesenclast_epi128(b[r], K[ks.rounds]);
            __m512i x = _mm512_xor_si512(k, _mm512_loadu_si512(in + 64 * r));
            _mm512_storeu_si512(out + 64 * r, x);
        }
        aesCounterAdd(counter, counter32, kGroup);
    }
    if (done < nblocks)
        aes_ni::ctrBlocks(ks, counter, counter32, in, out, nblocks - done);
}

} // namespace zandrel::crypto::aes_vaes
#endif

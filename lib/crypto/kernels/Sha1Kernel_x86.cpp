// SHA-1 with the SHA extensions: four rounds per sha1rnds4, the message
// schedule four words at a time with sha1msg1/msg2.
#include "crypto/kernels/Sha1Kernel.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace zandrel::crypto {

// State is loaded once and stored once around the loop, so zero blocks leave it unchanged.
__attribute__((target("sha,sse4.1,ssse3"))) void sha1CompressShaNi(uint32_t state[5], const uint8_t *p,
                                                                     size_t nblocks)
{
    // Reversing all sixteen bytes, not each word alone, also puts the earliest word in the top
    // lane, where the SHA-1 instructions expect it.
    const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607ULL, 0x08090a0b0c0d0e0fULL);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(state)), 0x1B);
    __m128i e0 = _mm_set_epi32(int(state[4]), 0, 0, 0);

    while (nblocks--) {
        const __m128i abcdSave = abcd, e0Save = e0;
        __m128i m[4];
        __m128i e1 = _mm_setzero_si128();
        // Unrolled whole, so the per-group choices fold away and the state stays in registers.
#pragma GCC unroll 20
        for (int g = 0; g < 20; ++g) {
            if (g < 4)
                m[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * g)), byteSwap);
            // e0 and e1 swap roles each group: cur takes this group's e plus its words, other
            // keeps abcd from before the rounds, whose a yields the next e.
            __m128i &cur = (g & 1) ? e1 : e0;
            __m128i &other = (g & 1) ? e0 : e1;
            cur = g == 0 ? _mm_add_epi32(e0, m[0]) : _mm_sha1nexte_epu32(cur, m[g & 3]);
            other = abcd;
            // Each vector is renewed over three groups: m[0] gets msg1 at g = 1, the xor at g = 2
            // and msg2 at g = 3, ready for g = 4.
            if (g >= 3 && g <= 18)
                m[(g + 1) & 3] = _mm_sha1msg2_epu32(m[(g + 1) & 3], m[g & 3]);
            switch (g / 5) {
            case 0: abcd = _mm_sha1rnds4_epu32(abcd, cur, 0); break;
            case 1: abcd = _mm_sha1rnds4_epu32(abcd, cur, 1); break;
            case 2: abcd = _mm_sha1rnds4_epu32(abcd, cur, 2); break;
            default: abcd = _mm_sha1rnds4_epu32(abcd, cur, 3); break;
            }
            if (g >= 1 && g <= 16)
                m[(g - 1) & 3] = _mm_sha1msg1_epu32(m[(g - 1) & 3], m[g & 3]);
            if (g >= 2 && g <= 17)
                m[(g + 2) & 3] = _mm_xor_si128(m[(g + 2) & 3], m[g & 3]);
        }
        // After g = 19, e0 holds abcd from before the last four rounds; its rotated a is the final
        // e.
        e0 = _mm_sha1nexte_epu32(e0, e0Save);
        abcd = _mm_add_epi32(abcd, abcdSave);
        p += 64;
    }

    abcd = _mm_shuffle_epi32(abcd, 0x1B);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state), abcd);
    state[4] = uint32_t(_mm_extract_epi32(e0, 3));
}

} // namespace zandrel::crypto
#endif

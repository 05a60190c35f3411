// SHA-256 with the SHA extensions: two rounds per sha256rnds2, the message
// schedule four words at a time with sha256msg1/msg2. Every quad of rounds
// is spelled out, so the four message vectors stay in registers and the
// schedule of later quads overlaps the rounds of this one.
#include "crypto/kernels/Sha256Kernel.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <utility>

namespace zandrel::crypto {

namespace {

#define ZD_SHANI __attribute__((target("sha,sse4.1,ssse3"), always_inline)) inline

// Rounds 4G .. 4G + 3, then the schedule steps this quad's words allow:
// m[(G + 1) & 3] is finished (msg2) and m[(G - 1) & 3] started (msg1).
template <int G>
ZD_SHANI void quad(__m128i m[4], __m128i &abef, __m128i &cdgh, const uint8_t *p, __m128i byteSwap)
{
    if constexpr (G < 4)
        m[G] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * G)), byteSwap);
    __m128i msg =
        _mm_add_epi32(m[G & 3], _mm_load_si128(reinterpret_cast<const __m128i *>(&kSha256RoundConstants[4 * G])));
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, msg);
    if constexpr (G >= 3 && G <= 14) {
        __m128i t = _mm_alignr_epi8(m[G & 3], m[(G - 1) & 3], 4);
        m[(G + 1) & 3] = _mm_sha256msg2_epu32(_mm_add_epi32(m[(G + 1) & 3], t), m[G & 3]);
    }
    abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(msg, 0x0E));
    if constexpr (G >= 1 && G <= 12)
        m[(G - 1) & 3] = _mm_sha256msg1_epu32(m[(G - 1) & 3], m[G & 3]);
}

template <int... G>
ZD_SHANI void block(__m128i &abef, __m128i &cdgh, const uint8_t *p, __m128i byteSwap, std::integer_sequence<int, G...>)
{
    __m128i m[4];
    (quad<G>(m, abef, cdgh, p, byteSwap), ...);
}

#undef ZD_SHANI

} // namespace

__attribute__((target("sha,sse4.1,ssse3"))) void sha256CompressShaNi(uint32_t state[8], const uint8_t *p,
                                                                       size_t nblocks)
{
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&state[0]));
    __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&state[4]));
    tmp = _mm_shuffle_epi32(tmp, 0xB1);             // CDAB
    state1 = _mm_shuffle_epi32(state1, 0x1B);       // EFGH
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8); // ABEF
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);    // CDGH

    for (; nblocks; --nblocks, p += 64) {
        const __m128i abefSave = state0, cdghSave = state1;
        block(state0, state1, p, byteSwap, std::make_integer_sequence<int, 16>{});
        state0 = _mm_add_epi32(state0, abefSave);
        state1 = _mm_add_epi32(state1, cdghSave);
    }

    tmp = _mm_shuffle_epi32(state0, 0x1B);          // FEBA
    state1 = _mm_shuffle_epi32(state1, 0xB1);       // DCHG
    state0 = _mm_blend_epi16(tmp, state1, 0xF0);    // DCBA
    state1 = _mm_alignr_epi8(state1, tmp, 8);       // HGFE
    _mm_storeu_si128(reinterpret_cast<__m128i *>(&state[0]), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(&state[4]), state1);
}

} // namespace zandrel::crypto
#endif

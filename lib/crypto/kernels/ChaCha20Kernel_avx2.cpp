// Eight ChaCha20 blocks at once: each register holds one state word of the
// eight blocks, and a transpose turns the words back into blocks. The AEAD
// body absorbs Poly1305 blocks in scalar code between the vector rounds.
#include "crypto/kernels/ChaCha20Kernel.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "crypto/kernels/Poly1305Scalar.h"

namespace zandrel::crypto {
namespace {

#define AVX2 __attribute__((target("avx2")))

// Rotates each word left by 16 with one byte shuffle instead of two shifts and an OR. Indices are
// listed from byte 0 up, so 0x11223344 becomes 0x33441122.
AVX2 inline __m256i rot16(__m256i x)
{
    const __m256i m = _mm256_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13, 2, 3, 0, 1, 6, 7, 4,
                                       5, 10, 11, 8, 9, 14, 15, 12, 13);
    return _mm256_shuffle_epi8(x, m);
}

// The same method for 8 bits: source byte 3 moves to byte 0, so 0x11223344 becomes 0x22334411.
AVX2 inline __m256i rot8(__m256i x)
{
    const __m256i m = _mm256_setr_epi8(3, 0, 1, 2, 7, 4, 5, 6, 11, 8, 9, 10, 15, 12, 13, 14, 3, 0, 1, 2, 7, 4, 5,
                                       6, 11, 8, 9, 10, 15, 12, 13, 14);
    return _mm256_shuffle_epi8(x, m);
}

// For the rotations by 12 and 7, which do not move whole bytes and so cannot be a byte shuffle. N
// must lie between 1 and 31.
template <int N> AVX2 inline __m256i rotl(__m256i x)
{
    return _mm256_or_si256(_mm256_slli_epi32(x, N), _mm256_srli_epi32(x, 32 - N));
}

// One quarter round on eight blocks in parallel, lane b belonging to block b. Arguments are
// expanded several times and assigned to, so they must be plain variables.
#define QR8(a, b, c, d)                                                                                      \
    a = _mm256_add_epi32(a, b); d = rot16(_mm256_xor_si256(d, a));                                           \
    c = _mm256_add_epi32(c, d); b = rotl<12>(_mm256_xor_si256(b, c));                                        \
    a = _mm256_add_epi32(a, b); d = rot8(_mm256_xor_si256(d, a));                                            \
    c = _mm256_add_epi32(c, d); b = rotl<7>(_mm256_xor_si256(b, c));

// Transposes rows r[0..7] (word i of blocks 0..7) into 32-byte halves of blocks 0..7.
AVX2 inline void transpose8(__m256i r[8])
{
    // Unpacking works within 128-bit lanes, so after both stages u0 holds words 0 to 3 of block 0
    // in its low lane and of block 4 in its high lane; u1, u2 and u3 do the same for blocks 1 and
    // 5, 2 and 6, 3 and 7.
    __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]), t1 = _mm256_unpackhi_epi32(r[0], r[1]);
    __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]), t3 = _mm256_unpackhi_epi32(r[2], r[3]);
    __m256i t4 = _mm256_unpacklo_epi32(r[4], r[5]), t5 = _mm256_unpackhi_epi32(r[4], r[5]);
    __m256i t6 = _mm256_unpacklo_epi32(r[6], r[7]), t7 = _mm256_unpackhi_epi32(r[6], r[7]);
    __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
    __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
    __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
    __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
    // Selector 0x20 joins the two low lanes and 0x31 the two high ones, so r[0] becomes words 0 to
    // 7 of block 0 and r[4] those of block 4.
    r[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
    r[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
    r[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
    r[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
    r[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
    r[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
    r[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
    r[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

// The groups of eight blocks; between() runs after every two quarter rounds
// of the first eight double rounds: 32 times a group.
template <class Between>
AVX2 inline void groupsOfEight(uint32_t state[16], const uint8_t *in, uint8_t *out, size_t groups, Between &&between)
{
    __m256i s[16];
    for (int i = 0; i < 16; ++i)
        s[i] = _mm256_set1_epi32(int(state[i]));
    const __m256i laneOffsets = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i eight = _mm256_set1_epi32(8);
    // Gives each lane its own block counter: a word 12 of 100 becomes 100 to 107. Lanes do not
    // carry into word 13, so the caller must limit groups to counters that fit in word 12.
    s[12] = _mm256_add_epi32(s[12], laneOffsets);
    while (groups--) {
        __m256i x0 = s[0], x1 = s[1], x2 = s[2], x3 = s[3], x4 = s[4], x5 = s[5], x6 = s[6], x7 = s[7];
        __m256i x8 = s[8], x9 = s[9], x10 = s[10], x11 = s[11], x12 = s[12], x13 = s[13], x14 = s[14],
                x15 = s[15];
        for (int i = 0; i < 10; ++i) {
            // Four calls in each of eight double rounds make 32; at 16 bytes a call that is 512
            // bytes, the size of one group's output.
            const bool hook = i < 8;
            QR8(x0, x4, x8, x12) QR8(x1, x5, x9, x13)
            if (hook) between();
            QR8(x2, x6, x10, x14) QR8(x3, x7, x11, x15)
            if (hook) between();
            QR8(x0, x5, x10, x15) QR8(x1, x6, x11, x12)
            if (hook) between();
            QR8(x2, x7, x8, x13) QR8(x3, x4, x9, x14)
            if (hook) between();
        }
        // s[12] must still hold this group's counters here, since the final addition uses the same
        // input state as the rounds.
        __m256i lo[8] = {_mm256_add_epi32(x0, s[0]), _mm256_add_epi32(x1, s[1]), _mm256_add_epi32(x2, s[2]),
                         _mm256_add_epi32(x3, s[3]), _mm256_add_epi32(x4, s[4]), _mm256_add_epi32(x5, s[5]),
                         _mm256_add_epi32(x6, s[6]), _mm256_add_epi32(x7, s[7])};
        __m256i hi[8] = {_mm256_add_epi32(x8, s[8]), _mm256_add_epi32(x9, s[9]), _mm256_add_epi32(x10, s[10]),
                         _mm256_add_epi32(x11, s[11]), _mm256_add_epi32(x12, s[12]),
                         _mm256_add_epi32(x13, s[13]), _mm256_add_epi32(x14, s[14]),
                         _mm256_add_epi32(x15, s[15])};
        // Blocks are 64 bytes: the low half of block b at 64b, the high half at 64b + 32.
        transpose8(lo);
        transpose8(hi);
        for (int b = 0; b < 8; ++b) {
            __m256i l = lo[b], h = hi[b];
            if (in) {
                l = _mm256_xor_si256(l, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + 64 * b)));
                h = _mm256_xor_si256(h, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + 64 * b + 32)));
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 64 * b), l);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 64 * b + 32), h);
        }
        // The vector counters serve the next group, while state[12] tells the caller where to
        // resume. It may end at zero, and word 13 is left to the caller.
        s[12] = _mm256_add_epi32(s[12], eight);
        state[12] += 8;
        if (in)
            in += 512;
        out += 512;
    }
}

} // namespace

AVX2 void chacha20Blocks8Avx2(uint32_t state[16], const uint8_t *in, uint8_t *out, size_t groups)
{
    groupsOfEight(state, in, out, groups, [] {});
    // Clears the upper register halves, which avoids a slowdown in SSE code that runs afterwards.
    _mm256_zeroupper();
}

namespace {

// One Poly1305 block from auth at each call.
struct AbsorbBetween {
    Poly1305Scalar p;
    const uint8_t *auth;
    __attribute__((always_inline)) void operator()()
    {
        poly1305ScalarBlock(p, auth);
        auth += 16;
    }
};

} // namespace

// flatten pulls the rounds and the Poly1305 steps into this one body, where both AVX2 and BMI2 are
// enabled. auth must supply 512 bytes for each group.
__attribute__((target("avx2,bmi2"), flatten)) void chacha20Poly1305Blocks8Avx2(uint32_t state[16], const uint8_t *in,
                                                                                  uint8_t *out, size_t groups,
                                                                                  Poly1305Scalar &poly,
                                                                                  const uint8_t *auth)
{
    AbsorbBetween absorb{poly, auth};
    // A group's auth bytes are read before its output is stored. If auth points into the output,
    // it must therefore trail out by at least 512 bytes. absorb is passed by reference, so its
    // progress carries over from group to group.
    groupsOfEight(state, in, out, groups, absorb);
    poly = absorb.p;
    _mm256_zeroupper();
}

} // namespace zandrel::crypto
#endif

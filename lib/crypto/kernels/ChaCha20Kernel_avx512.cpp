// Sixteen ChaCha20 blocks at once with AVX-512: each register holds one state
// word of the sixteen blocks, rotations are single instructions, and two
// transposes (words within 128-bit lanes, then the lanes) rebuild the blocks.
#include "crypto/kernels/ChaCha20Kernel.h"

#if defined(__x86_64__)
#include "crypto/kernels/Avx512Intrinsics.h"

#define AVX512 __attribute__((target("avx512f,avx512bw")))

namespace zandrel::crypto {
namespace {

#define QR16(a, b, c, d)                                                                                     \
    a = _mm512_add_epi32(a, b); d = _mm512_rol_epi32(_mm512_xor_si512(d, a), 16);                            \
    c = _mm512_add_epi32(c, d); b = _mm512_rol_epi32(_mm512_xor_si512(b, c), 12);                            \
    a = _mm512_add_epi32(a, b); d = _mm512_rol_epi32(_mm512_xor_si512(d, a), 8);                             \
    c = _mm512_add_epi32(c, d); b = _mm512_rol_epi32(_mm512_xor_si512(b, c), 7);

// Rows 4g..4g+3 (one word of every block) into u[k]: lane j holds words
// 4g..4g+3 of block 4j + k.
AVX512 inline void transposeWords(const __m512i *r, __m512i u[4])
{
    __m512i t0 = _mm512_unpacklo_epi32(r[0], r[1]), t1 = _mm512_unpackhi_epi32(r[0], r[1]);
    __m512i t2 = _mm512_unpacklo_epi32(r[2], r[3]), t3 = _mm512_unpackhi_epi32(r[2], r[3]);
    u[0] = _mm512_unpacklo_epi64(t0, t2);
    u[1] = _mm512_unpackhi_epi64(t0, t2);
    u[2] = _mm512_unpacklo_epi64(t1, t3);
    u[3] = _mm512_unpackhi_epi64(t1, t3);
}

AVX512 inline void xorStore(const uint8_t *in, uint8_t *out, size_t block, __m512i v)
{
    if (in)
        v = _mm512_xor_si512(v, _mm512_loadu_si512(in + 64 * block));
    _mm512_storeu_si512(out + 64 * block, v);
}

} // namespace

AVX512 void chacha20Blocks16Avx512(uint32_t state[16], const uint8_t *in, uint8_t *out, size_t groups)
{
    __m512i s[16];
    for (int i = 0; i < 16; ++i)
        s[i] = _mm512_set1_epi32(int(state[i]));
    s[12] = _mm512_add_epi32(s[12], _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    const __m512i sixteen = _mm512_set1_epi32(16);
    while (groups--) {
        __m512i x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = s[i];
        for (int i = 0; i < 10; ++i) {
            QR16(x[0], x[4], x[8], x[12]) QR16(x[1], x[5], x[9], x[13])
            QR16(x[2], x[6], x[10], x[14]) QR16(x[3], x[7], x[11], x[15])
            QR16(x[0], x[5], x[10], x[15]) QR16(x[1], x[6], x[11], x[12])
            QR16(x[2], x[7], x[8], x[13]) QR16(x[3], x[4], x[9], x[14])
        }
        for (int i = 0; i < 16; ++i)
            x[i] = _mm512_add_epi32(x[i], s[i]);
        __m512i u[4][4];
        for (int g = 0; g < 4; ++g)
            transposeWords(x + 4 * g, u[g]);
        for (int k = 0; k < 4; ++k) {
            // Lane j of u[g][k] is the g-th quarter of block 4j + k.
            __m512i p0 = _mm512_shuffle_i32x4(u[0][k], u[1][k], 0x44), p1 = _mm512_shuffle_i32x4(u[0][k], u[1][k], 0xEE);
            __m512i p2 = _mm512_shuffle_i32x4(u[2][k], u[3][k], 0x44), p3 = _mm512_shuffle_i32x4(u[2][k], u[3][k], 0xEE);
            xorStore(in, out, size_t(k), _mm512_shuffle_i32x4(p0, p2, 0x88));
            xorStore(in, out, size_t(4 + k), _mm512_shuffle_i32x4(p0, p2, 0xDD));
            xorStore(in, out, size_t(8 + k), _mm512_shuffle_i32x4(p1, p3, 0x88));
            xorStore(in, out, size_t(12 + k), _mm512_shuffle_i32x4(p1, p3, 0xDD));
        }
        s[12] = _mm512_add_epi32(s[12], sixteen);
        state[12] += 16;
        if (in)
            in += 1024;
        out += 1024;
    }
    _mm256_zeroupper();
}

} // namespace zandrel::crypto
#endif

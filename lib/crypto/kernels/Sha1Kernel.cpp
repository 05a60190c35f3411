/*
 * Compresses whole 64-byte blocks into a five-word SHA-1 state. On x86-64 sha1Compress picks the
 * SHA extensions first, then AVX2 with BMI2; failing both, and on other platforms, it runs the
 * scalar loop defined here. Padding is left to the caller, since no partial block is accepted.
 */
#include "crypto/kernels/Sha1Kernel.h"

#include "core/platform/ByteOrder.h"
#include "core/platform/CpuFeatures.h"

namespace zandrel::crypto {
namespace {

// W[i] for i >= 16, kept in a rolling window of 16 words.
#define W16(i) (W[(i) & 15] = rotl32(W[((i) + 13) & 15] ^ W[((i) + 8) & 15] ^ W[((i) + 2) & 15] ^ W[(i) & 15], 1))

// Nothing is moved between variables: e receives the new a, and the next call passes the names
// rotated by one place. After five rounds they line up again, so the loops step by five. w must
// appear just once, because W16 writes to the window.
#define R(a, b, c, d, e, f, k, w)                                                                            \
    e += rotl32(a, 5) + f(b, c, d) + k + (w);                                                                \
    b = rotl32(b, 30);

inline uint32_t F0(uint32_t b, uint32_t c, uint32_t d) { return d ^ (b & (c ^ d)); }
inline uint32_t F1(uint32_t b, uint32_t c, uint32_t d) { return b ^ c ^ d; }
inline uint32_t F2(uint32_t b, uint32_t c, uint32_t d) { return (b & c) | (d & (b | c)); }

} // namespace

void sha1CompressPortable(uint32_t st[5], const uint8_t *p, size_t nblocks)
{
    while (nblocks--) {
        // W16(i) overwrites W[i - 16], reading the words 3, 8, 14 and 16 back: W16(16) uses slots
        // 13, 8, 2 and 0. Rounds must therefore run in order, without skips or repeats.
        uint32_t W[16];
        for (int i = 0; i < 16; ++i)
            W[i] = load32be(p + 4 * i);
        uint32_t a = st[0], b = st[1], c = st[2], d = st[3], e = st[4];
        for (int i = 0; i < 15; i += 5) {
            R(a, b, c, d, e, F0, 0x5a827999, W[i]) R(e, a, b, c, d, F0, 0x5a827999, W[i + 1])
            R(d, e, a, b, c, F0, 0x5a827999, W[i + 2]) R(c, d, e, a, b, F0, 0x5a827999, W[i + 3])
            R(b, c, d, e, a, F0, 0x5a827999, W[i + 4])
        }
        // Round 15 uses the last loaded word and round 16 the first computed one, so this group is
        // written out.
        R(a, b, c, d, e, F0, 0x5a827999, W[15]) R(e, a, b, c, d, F0, 0x5a827999, W16(16))
        R(d, e, a, b, c, F0, 0x5a827999, W16(17)) R(c, d, e, a, b, F0, 0x5a827999, W16(18))
        R(b, c, d, e, a, F0, 0x5a827999, W16(19))
        for (int i = 20; i < 40; i += 5) {
            R(a, b, c, d, e, F1, 0x6ed9eba1, W16(i)) R(e, a, b, c, d, F1, 0x6ed9eba1, W16(i + 1))
            R(d, e, a, b, c, F1, 0x6ed9eba1, W16(i + 2)) R(c, d, e, a, b, F1, 0x6ed9eba1, W16(i + 3))
            R(b, c, d, e, a, F1, 0x6ed9eba1, W16(i + 4))
        }
        for (int i = 40; i < 60; i += 5) {
            R(a, b, c, d, e, F2, 0x8f1bbcdc, W16(i)) R(e, a, b, c, d, F2, 0x8f1bbcdc, W16(i + 1))
            R(d, e, a, b, c, F2, 0x8f1bbcdc, W16(i + 2)) R(c, d, e, a, b, F2, 0x8f1bbcdc, W16(i + 3))
            R(b, c, d, e, a, F2, 0x8f1bbcdc, W16(i + 4))
        }
        for (int i = 60; i < 80; i += 5) {
            R(a, b, c, d, e, F1, 0xca62c1d6, W16(i)) R(e, a, b, c, d, F1, 0xca62c1d6, W16(i + 1))
            R(d, e, a, b, c, F1, 0xca62c1d6, W16(i + 2)) R(c, d, e, a, b, F1, 0xca62c1d6, W16(i + 3))
            R(b, c, d, e, a, F1, 0xca62c1d6, W16(i + 4))
        }
        st[0] += a; st[1] += b; st[2] += c; st[3] += d; st[4] += e;
        p += 64;
    }
}

#undef W16
#undef R

void sha1Compress(uint32_t state[5], const uint8_t *blocks, size_t nblocks)
{
#if defined(__x86_64__)
    if (cpuHas(kCpuShaNi | kCpuSse41)) {
        sha1CompressShaNi(state, blocks, nblocks);
        return;
    }
    // Both flags are needed, as the AVX2 kernel is compiled for BMI2 too.
    if (cpuHas(kCpuAvx2 | kCpuBmi2))
        return sha1CompressAvx2(state, blocks, nblocks);
#endif
    sha1CompressPortable(state, blocks, nblocks);
}

} // namespace zandrel::crypto

// The SHA-2 block loop (FIPS 180-4) that SHA-256 and SHA-512 share: they
// differ only in the word, the round count, the constants and the sigma
// functions, which the traits give.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zandrel::crypto::sha2 {

template <class Word> inline Word Ch(Word x, Word y, Word z) { return z ^ (x & (y ^ z)); }
template <class Word> inline Word Maj(Word x, Word y, Word z) { return (x & y) | (z & (x | y)); }

// One round with the variables renamed instead of moved.
#define ZD_SHA2_ROUND(a, b, c, d, e, f, g, h, i, w)                                                          \
    {                                                                                                        \
        Word t1 = h + Traits::S1(e) + Ch(e, f, g) + K[i] + (w);                                              \
        d += t1;                                                                                             \
        h = t1 + Traits::S0(a) + Maj(a, b, c);                                                               \
    }

#define ZD_SHA2_SCHED(i)                                                                                     \
    (W[(i) & 15] += Traits::s1(W[((i) - 2) & 15]) + W[((i) - 7) & 15] + Traits::s0(W[((i) - 15) & 15]))

#define ZD_SHA2_EIGHT_ROUNDS(i, w)                                                                           \
    ZD_SHA2_ROUND(a, b, c, d, e, f, g, h, i + 0, w(i + 0))                                                   \
    ZD_SHA2_ROUND(h, a, b, c, d, e, f, g, i + 1, w(i + 1))                                                   \
    ZD_SHA2_ROUND(g, h, a, b, c, d, e, f, i + 2, w(i + 2))                                                   \
    ZD_SHA2_ROUND(f, g, h, a, b, c, d, e, i + 3, w(i + 3))                                                   \
    ZD_SHA2_ROUND(e, f, g, h, a, b, c, d, i + 4, w(i + 4))                                                   \
    ZD_SHA2_ROUND(d, e, f, g, h, a, b, c, i + 5, w(i + 5))                                                   \
    ZD_SHA2_ROUND(c, d, e, f, g, h, a, b, i + 6, w(i + 6))                                                   \
    ZD_SHA2_ROUND(b, c, d, e, f, g, h, a, i + 7, w(i + 7))

#define ZD_SHA2_MSG(i) W[i]

template <class Traits>
__attribute__((always_inline)) inline void compressBlocks(typename Traits::Word st[8], const uint8_t *p,
                                                          size_t nblocks, const typename Traits::Word *K)
{
    using Word = typename Traits::Word;
    constexpr size_t kBlockBytes = 16 * sizeof(Word);
    while (nblocks--) {
        Word W[16];
        for (int i = 0; i < 16; ++i)
            W[i] = Traits::load(p + sizeof(Word) * i);
        Word a = st[0], b = st[1], c = st[2], d = st[3], e = st[4], f = st[5], g = st[6], h = st[7];
        for (int i = 0; i < 16; i += 8) {
            ZD_SHA2_EIGHT_ROUNDS(i, ZD_SHA2_MSG)
        }
        for (int i = 16; i < Traits::kRounds; i += 8) {
            ZD_SHA2_EIGHT_ROUNDS(i, ZD_SHA2_SCHED)
        }
        st[0] += a; st[1] += b; st[2] += c; st[3] += d;
        st[4] += e; st[5] += f; st[6] += g; st[7] += h;
        p += kBlockBytes;
    }
}

#undef ZD_SHA2_MSG
#undef ZD_SHA2_EIGHT_ROUNDS
#undef ZD_SHA2_SCHED
#undef ZD_SHA2_ROUND

} // namespace zandrel::crypto::sha2

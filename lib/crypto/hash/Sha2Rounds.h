// The SHA-2 block loop (FIPS 180-4) that SHA-256 and SHA-512 share: they
// differ only in the word, the round count, the constants and the sigma
// functions, which the traits give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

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

// Every round is spelled out at compile time, so the sixteen message words
// are indexed by constants and stay in registers.
template <class Traits, int I>
__attribute__((always_inline)) inline void eightRounds(typename Traits::Word W[16], typename Traits::Word &a,
                                                       typename Traits::Word &b, typename Traits::Word &c,
                                                       typename Traits::Word &d, typename Traits::Word &e,
                                                       typename Traits::Word &f, typename Traits::Word &g,
                                                       typename Traits::Word &h, const typename Traits::Word *K)
{
    using Word = typename Traits::Word;
    constexpr int i = I;
    if constexpr (I < 16) {
        ZD_SHA2_EIGHT_ROUNDS(i, ZD_SHA2_MSG)
    } else {
        ZD_SHA2_EIGHT_ROUNDS(i, ZD_SHA2_SCHED)
    }
}

template <class Traits, int... G>
__attribute__((always_inline)) inline void allRounds(typename Traits::Word W[16], typename Traits::Word v[8],
                                                     const typename Traits::Word *K, std::integer_sequence<int, G...>)
{
    auto a = v[0], b = v[1], c = v[2], d = v[3], e = v[4], f = v[5], g = v[6], h = v[7];
    (eightRounds<Traits, G * 8>(W, a, b, c, d, e, f, g, h, K), ...);
    v[0] = a; v[1] = b; v[2] = c; v[3] = d; v[4] = e; v[5] = f; v[6] = g; v[7] = h;
}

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
        Word v[8] = {st[0], st[1], st[2], st[3], st[4], st[5], st[6], st[7]};
        allRounds<Traits>(W, v, K, std::make_integer_sequence<int, Traits::kRounds / 8>{});
        for (int i = 0; i < 8; ++i)
            st[i] += v[i];
        p += kBlockBytes;
    }
}

#undef ZD_SHA2_MSG
#undef ZD_SHA2_EIGHT_ROUNDS
#undef ZD_SHA2_SCHED
#undef ZD_SHA2_ROUND

} // namespace zandrel::crypto::sha2

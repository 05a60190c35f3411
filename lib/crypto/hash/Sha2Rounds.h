// The SHA-2 block loop (FIPS 180-4) that SHA-256 and SHA-512 share: they
// differ only in the word, the round count, the constants and the sigma
// functions, which the traits give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "crypto/kernels/PrescheduledPairs.h"

namespace zandrel::crypto::sha2 {

template <class Word> inline Word Ch(Word x, Word y, Word z) { return z ^ (x & (y ^ z)); }

// One round with the variables renamed instead of moved.
// `wk` is the round's message word plus its constant; what does not wait on
// S1(e) is summed first. Maj(a, b, c) is b ^ ((a ^ b) & (b ^ c)), and this
// round's a ^ b (left in ab) is the next round's b ^ c, so each round
// computes one of the two.
#define ZD_SHA2_ROUND(a, b, c, d, e, f, g, h, wk, bc, ab)                                                    \
    {                                                                                                        \
        Word early = h + (wk) + Ch(e, f, g), s1 = Traits::S1(e);                                             \
        d += early;                                                                                          \
        d += s1;                                                                                             \
        ab = a ^ b;                                                                                          \
        h = early + s1 + Traits::S0(a) + (b ^ (ab & bc));                                                    \
    }

#define ZD_SHA2_SCHED(i)                                                                                     \
    (W[(i) & 15] += Traits::s1(W[((i) - 2) & 15]) + W[((i) - 7) & 15] + Traits::s0(W[((i) - 15) & 15]))

// bc holds b ^ c on entry and again on exit; ab is scratch.
#define ZD_SHA2_EIGHT_ROUNDS(i, wk)                                                                          \
    ZD_SHA2_ROUND(a, b, c, d, e, f, g, h, wk(i + 0), bc, ab)                                                 \
    ZD_SHA2_ROUND(h, a, b, c, d, e, f, g, wk(i + 1), ab, bc)                                                 \
    ZD_SHA2_ROUND(g, h, a, b, c, d, e, f, wk(i + 2), bc, ab)                                                 \
    ZD_SHA2_ROUND(f, g, h, a, b, c, d, e, wk(i + 3), ab, bc)                                                 \
    ZD_SHA2_ROUND(e, f, g, h, a, b, c, d, wk(i + 4), bc, ab)                                                 \
    ZD_SHA2_ROUND(d, e, f, g, h, a, b, c, wk(i + 5), ab, bc)                                                 \
    ZD_SHA2_ROUND(c, d, e, f, g, h, a, b, wk(i + 6), bc, ab)                                                 \
    ZD_SHA2_ROUND(b, c, d, e, f, g, h, a, wk(i + 7), ab, bc)

#define ZD_SHA2_MSG(i) (K[i] + W[i])
#define ZD_SHA2_MSG_SCHED(i) (K[i] + ZD_SHA2_SCHED(i))
#define ZD_SHA2_PRESCHEDULED(i) (wk[i])

// Every round is spelled out at compile time, so the sixteen message words
// are indexed by constants and stay in registers.
template <class Traits, int I>
__attribute__((always_inline)) inline void eightRounds(typename Traits::Word W[16], typename Traits::Word &a,
                                                       typename Traits::Word &b, typename Traits::Word &c,
                                                       typename Traits::Word &d, typename Traits::Word &e,
                                                       typename Traits::Word &f, typename Traits::Word &g,
                                                       typename Traits::Word &h, typename Traits::Word &bc,
                                                       const typename Traits::Word *K)
{
    using Word = typename Traits::Word;
    constexpr int i = I;
    Word ab;
    if constexpr (I < 16) {
        ZD_SHA2_EIGHT_ROUNDS(i, ZD_SHA2_MSG)
    } else {
        ZD_SHA2_EIGHT_ROUNDS(i, ZD_SHA2_MSG_SCHED)
    }
}

template <class Traits, int... G>
__attribute__((always_inline)) inline void allRounds(typename Traits::Word W[16], typename Traits::Word v[8],
                                                     const typename Traits::Word *K, std::integer_sequence<int, G...>)
{
    auto a = v[0], b = v[1], c = v[2], d = v[3], e = v[4], f = v[5], g = v[6], h = v[7];
    auto bc = b ^ c;
    (eightRounds<Traits, G * 8>(W, a, b, c, d, e, f, g, h, bc, K), ...);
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

// All rounds of one block whose message words, each plus its constant, a
// vector schedule has already computed. `between(group)` runs after each
// eight rounds, so that a vector schedule of later blocks can fill the
// scalar rounds' idle ports. Rolled, eight rounds run a turn: spelled out
// whole, the rounds of a pair's two blocks outgrow the processor's cache of
// decoded instructions, and the AVX2 kernels ran 10-15% slower.
template <class Traits, bool kRolled, class Between>
__attribute__((always_inline)) inline void roundsPrescheduled(typename Traits::Word st[8],
                                                              const typename Traits::Word *wk, Between &&between)
{
    using Word = typename Traits::Word;
    Word a = st[0], b = st[1], c = st[2], d = st[3], e = st[4], f = st[5], g = st[6], h = st[7];
    Word bc = b ^ c, ab;
    if constexpr (kRolled) {
#pragma GCC unroll 1
        for (int i = 0; i < Traits::kRounds; i += 8) {
            ZD_SHA2_EIGHT_ROUNDS(i, ZD_SHA2_PRESCHEDULED)
            between(i / 8);
        }
    } else {
#pragma GCC unroll 10
        for (int i = 0; i < Traits::kRounds; i += 8) {
            ZD_SHA2_EIGHT_ROUNDS(i, ZD_SHA2_PRESCHEDULED)
            between(i / 8);
        }
    }
    st[0] += a; st[1] += b; st[2] += c; st[3] += d;
    st[4] += e; st[5] += f; st[6] += g; st[7] += h;
}

#define ZD_SHA2_WORD(i) (word(i))
#define ZD_SHA2_TWO_ROUNDS(i, a, b, c, d, e, f, g, h)                                                       \
    ZD_SHA2_ROUND(a, b, c, d, e, f, g, h, ZD_SHA2_WORD(i), bc, ab)                                           \
    ZD_SHA2_ROUND(h, a, b, c, d, e, f, g, ZD_SHA2_WORD((i) + 1), ab, bc)

// Sixteen rounds of one block: word(r), r = 0..15, is the message word plus
// constant of the r-th of them, and step(s), s = 0..7, runs after each two
// rounds. A vector schedule woven in this finely never makes the scalar
// rounds wait behind a long run of its own work, which fills the queues
// that both share.
template <class Traits, class Word, class Words, class Step>
__attribute__((always_inline)) inline void sixteenRounds(Word (&v)[8], Word &bc, Words &&word, Step &&step)
{
    Word &a = v[0], &b = v[1], &c = v[2], &d = v[3], &e = v[4], &f = v[5], &g = v[6], &h = v[7];
    Word ab;
#pragma GCC unroll 2
    for (int half = 0; half < 16; half += 8) {
        ZD_SHA2_TWO_ROUNDS(half + 0, a, b, c, d, e, f, g, h)
        step(half / 2 + 0);
        ZD_SHA2_TWO_ROUNDS(half + 2, g, h, a, b, c, d, e, f)
        step(half / 2 + 1);
        ZD_SHA2_TWO_ROUNDS(half + 4, e, f, g, h, a, b, c, d)
        step(half / 2 + 2);
        ZD_SHA2_TWO_ROUNDS(half + 6, c, d, e, f, g, h, a, b)
        step(half / 2 + 3);
    }
}

// Blocks in pairs, a vector `Schedule` computing the words two blocks at a
// time (crypto/kernels/PrescheduledPairs.h).
template <class Traits, class Schedule, bool kRolled = true>
__attribute__((always_inline)) inline void compressPairsPrescheduled(typename Traits::Word st[8], const uint8_t *p,
                                                                     size_t nblocks)
{
    using Word = typename Traits::Word;
    crypto::compressPairsPrescheduled<Word, Traits::kRounds, Schedule>(
        st, p, nblocks,
        [](Word *s, const Word *wk, Schedule &schedule) { roundsPrescheduled<Traits, kRolled>(s, wk, schedule); });
}

#undef ZD_SHA2_TWO_ROUNDS
#undef ZD_SHA2_WORD
#undef ZD_SHA2_PRESCHEDULED
#undef ZD_SHA2_MSG_SCHED
#undef ZD_SHA2_MSG
#undef ZD_SHA2_EIGHT_ROUNDS
#undef ZD_SHA2_SCHED
#undef ZD_SHA2_ROUND

} // namespace zandrel::crypto::sha2

// The body of the SHA-512 vector kernels, compiled once per instruction
// set: the file that includes it names the kernel (ZD_SHA512_KERNEL), its
// target (ZD_SHA512_TARGET) and whether that has AVX-512VL (ZD_SHA512_VL).
// The vector unit computes the message schedule of two blocks at once (one
// per 128-bit lane, two words of each per step) and adds the round
// constants, leaving the words in memory; the rounds run in scalar code with
// BMI2, the schedule woven between them. With AVX-512VL each rotation of the
// schedule is one instruction instead of two shifts and an or, which leaves
// the rounds more of the core.
#pragma once

#if !defined(ZD_SHA512_KERNEL) || !defined(ZD_SHA512_TARGET) || !defined(ZD_SHA512_VL)
#error "name the kernel and its target before including this file"
#endif

#include <immintrin.h>

#include "crypto/hash/Sha2Rounds.h"
#include "crypto/kernels/Sha2TwoLanes.h"
#include "crypto/kernels/Sha512Kernel.h"
#include "crypto/kernels/Sha512Traits.h"

namespace zandrel::crypto {

namespace {

#define ZD_SHA512_INLINE __attribute__((target(ZD_SHA512_TARGET), always_inline)) inline

template <int N> ZD_SHA512_INLINE __m256i ror(__m256i x)
{
#if ZD_SHA512_VL
    return _mm256_ror_epi64(x, N);
#else
    return _mm256_or_si256(_mm256_srli_epi64(x, N), _mm256_slli_epi64(x, 64 - N));
#endif
}

// A rotation by whole bytes is one shuffle.
ZD_SHA512_INLINE __m256i ror8(__m256i x)
{
    const __m256i bytes = _mm256_set_epi64x(0x080f0e0d0c0b0a09LL, 0x0007060504030201LL, 0x080f0e0d0c0b0a09LL,
                                            0x0007060504030201LL);
    return _mm256_shuffle_epi8(x, bytes);
}

ZD_SHA512_INLINE __m256i sigma0(__m256i x) { return _mm256_xor_si256(_mm256_xor_si256(ror<1>(x), ror8(x)), _mm256_srli_epi64(x, 7)); }

ZD_SHA512_INLINE __m256i sigma1(__m256i x) { return _mm256_xor_si256(_mm256_xor_si256(ror<19>(x), ror<61>(x)), _mm256_srli_epi64(x, 6)); }

ZD_SHA512_INLINE __m256i loadTwo(const uint8_t *first, const uint8_t *second)
{
    const __m256i byteSwap = _mm256_set_epi64x(0x08090a0b0c0d0e0fLL, 0x0001020304050607LL,
                                               0x08090a0b0c0d0e0fLL, 0x0001020304050607LL);
    return sha2::loadTwoLanes(first, second, byteSwap);
}

// Words t, t + 1 of both blocks from x[i] = W[t - 16 + 2i], W[t - 15 + 2i].
// Both need only words already known, so a step has no half to wait for.
ZD_SHA512_INLINE __m256i nextTwo(const __m256i (&x)[8])
{
    return _mm256_add_epi64(_mm256_add_epi64(x[0], sigma0(_mm256_alignr_epi8(x[1], x[0], 8))),
                            _mm256_add_epi64(_mm256_alignr_epi8(x[5], x[4], 8), sigma1(x[7])));
}

// Moves the words on by two: next becomes x[7].
ZD_SHA512_INLINE void shiftIn(__m256i (&x)[8], __m256i next)
{
    for (int i = 0; i < 7; ++i)
        x[i] = x[i + 1];
    x[7] = next;
}

// Words t, t + 1 of both blocks plus their round constants.
ZD_SHA512_INLINE __m256i plusConstants(__m256i words, int t)
{
    return _mm256_add_epi64(words, _mm256_broadcastsi128_si256(_mm_load_si128(
                                       reinterpret_cast<const __m128i *>(&kSha512RoundConstants[t]))));
}

#if ZD_SHA512_VL
// The 80 words plus constants of `first` and `second` (which may be the
// same block) into wk[0..79] and wk[80..159], two words of each per step,
// so that the steps can run between the rounds of earlier blocks.
struct ScheduleTwo {
    uint64_t *wk;
    __m256i x[8];
    int t = 0;

    __attribute__((target(ZD_SHA512_TARGET))) ScheduleTwo(const uint8_t *first, const uint8_t *second, uint64_t *out)
        : wk(out)
    {
        for (int i = 0; i < 8; ++i)
            x[i] = loadTwo(first + 16 * i, second + 16 * i);
    }

    ZD_SHA512_INLINE void step()
    {
        // The first eight steps pass the loaded words on, rotating them back into place.
        const __m256i next = t >= 16 ? nextTwo(x) : x[0];
        shiftIn(x, next);
        sha2::storeTwoLanes(wk + t, wk + 80 + t, plusConstants(next, t));
        t += 2;
    }
    // Between each eight rounds of a pair's first block: the 80 words take
    // forty steps. Spread over both blocks, the eight vectors of words
    // live longer and the kernel runs 14% slower.
    __attribute__((target(ZD_SHA512_TARGET))) void operator()(int)
    {
        if (t < 80) {
            step();
            step();
            step();
            step();
        }
    }
    __attribute__((target(ZD_SHA512_TARGET))) void all()
    {
        while (t < 80)
            step();
    }
};

} // namespace

__attribute__((target(ZD_SHA512_TARGET), flatten)) void ZD_SHA512_KERNEL(uint64_t st[8], const uint8_t *p, size_t nblocks)
{
    // The AVX-512 body keeps its rounds spelled out, as it was measured.
    sha2::compressPairsPrescheduled<Sha512Traits, ScheduleTwo, false>(st, p, nblocks);
}
#else
// The AVX2 body schedules each pair of blocks during its own first block:
// a step after every two of rounds 0..63 computes the two words that the
// rounds sixteen on read. So finely woven, the rounds never wait behind a
// long run of vector work, the steps' places are fixed offsets, and no
// vector moves between the turns of the loop (eight steps a turn bring x
// back into place); this measured 5-7% faster than four steps after each
// eight rounds scheduling the next pair. The words of both blocks lie
// interleaved, two of the first block's, then the same two of the
// second's, so that a step stores them in one go.
struct WovenSchedule {
    uint64_t *wk;
    __m256i x[8];

    __attribute__((target(ZD_SHA512_TARGET))) WovenSchedule(const uint8_t *first, const uint8_t *second, uint64_t *out)
        : wk(out)
    {
        for (int i = 0; i < 8; ++i) {
            x[i] = loadTwo(first + 16 * i, second + 16 * i);
            store(2 * i, x[i]);
        }
    }

    ZD_SHA512_INLINE void store(int t, __m256i words)
    {
        _mm256_store_si256(reinterpret_cast<__m256i *>(wk + 2 * t), plusConstants(words, t));
    }

    ZD_SHA512_INLINE void step(int t)
    {
        const __m256i next = nextTwo(x);
        shiftIn(x, next);
        store(t, next);
    }
};

// The steps woven into the sixteen rounds from round i.
struct WovenSteps {
    WovenSchedule &schedule;
    int i;
    __attribute__((target(ZD_SHA512_TARGET))) void operator()(int s) { schedule.step(i + 16 + 2 * s); }
};

// The words of one block of the pair for sixteen rounds.
struct WovenWords {
    const uint64_t *from; // wk + 2 * (first round) + 2 * block
    uint64_t operator()(int r) const { return from[2 * (r & ~1) + (r & 1)]; }
};

} // namespace

// On a 64-byte boundary: the loops' speed depends on where they fall in the
// processor's 64-byte fetch windows, and with the body 48 bytes past one the
// kernel measured 6% slower than on a boundary.
__attribute__((target(ZD_SHA512_TARGET), flatten, aligned(64))) void ZD_SHA512_KERNEL(uint64_t st[8], const uint8_t *p,
                                                                                   size_t nblocks)
{
    const auto none = [](int) {};
    alignas(32) uint64_t wk[160];
    while (nblocks > 0) {
        // An odd last block is scheduled beside itself.
        const size_t here = nblocks > 1 ? 2 : 1;
        WovenSchedule schedule(p, p + 128 * (here - 1), wk);
        uint64_t v[8];
        for (int i = 0; i < 8; ++i)
            v[i] = st[i];
        uint64_t bc = v[1] ^ v[2];
#pragma GCC unroll 1
        for (int i = 0; i < 64; i += 16)
            sha2::sixteenRounds<Sha512Traits>(v, bc, WovenWords{wk + 2 * i}, WovenSteps{schedule, i});
        sha2::sixteenRounds<Sha512Traits>(v, bc, WovenWords{wk + 128}, none);
        for (int i = 0; i < 8; ++i)
            v[i] = st[i] += v[i];
        if (here == 2) {
            bc = v[1] ^ v[2];
#pragma GCC unroll 1
            for (int i = 0; i < 80; i += 16)
                sha2::sixteenRounds<Sha512Traits>(v, bc, WovenWords{wk + 2 * i + 2}, none);
            for (int i = 0; i < 8; ++i)
                st[i] += v[i];
        }
        p += 128 * here;
        nblocks -= here;
    }
}
#endif

#undef ZD_SHA512_INLINE

} // namespace zandrel::crypto

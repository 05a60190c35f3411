// GHASH with PCLMULQDQ over byte-reversed blocks, eight blocks per reduction
// (sixteen with VPCLMULQDQ over 512-bit or 256-bit registers), and GCM's
// counter mode fused with it for AES-NI.
#include "crypto/kernels/GhashKernel.h"

#if defined(__x86_64__)
#include "crypto/kernels/Avx512Intrinsics.h"

#include "core/platform/ByteOrder.h"

// Advances a GHASH state X over whole 16-byte blocks, alone or together with AES counter mode. The
// block functions need the table that ghashPowersClmul makes from H, row i holding H^(i+1)
// byte-reversed. They reverse X on entry, gather the products of a group in a Wide, reduce once
// per group and reverse X again on exit, so one function can carry on from the X another has left.
// The 512-bit and 256-bit versions pass what does not fill a group of sixteen to ghashBlocksClmul.
// No function here checks the CPU for the instructions it is built with.
#define CLMUL __attribute__((target("pclmul,aes,sse4.1,ssse3")))

namespace zandrel::crypto {
namespace {

CLMUL inline __m128i load(const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
CLMUL inline void store(uint8_t *p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }
// GHASH counts bits from the top of byte 0, so a byte-reversed block is a bit-reflected 128-bit
// integer. The shuffle is its own inverse, so the same call turns the result back before a store.
CLMUL inline __m128i reverse(__m128i v)
{
    return _mm_shuffle_epi8(v, _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
}

// The 256-bit carry-less product of a and b, kept as three unreduced parts.
struct Wide {
    // mid has weight 2^64: its low half belongs to the top of lo, its high half to the bottom of
    // hi. Sums are XORs without carries, so many products can pile up before reduce splits it.
    __m128i lo, mid, hi;
};

CLMUL inline void mulAcc(Wide &w, __m128i a, __m128i b)
{
    // Bit 0 of the immediate picks the half of a and bit 4 the half of b: 0x00 is low by low, 0x11
    // high by high, and 0x10 and 0x01 are the cross products.
    w.lo = _mm_xor_si128(w.lo, _mm_clmulepi64_si128(a, b, 0x00));
    w.hi = _mm_xor_si128(w.hi, _mm_clmulepi64_si128(a, b, 0x11));
    w.mid = _mm_xor_si128(w.mid, _mm_xor_si128(_mm_clmulepi64_si128(a, b, 0x10), _mm_clmulepi64_si128(a, b, 0x01)));
}

// Shifts the reflected product left by one bit and reduces it modulo
// x^128 + x^7 + x^2 + x + 1 (Intel's carry-less multiplication white paper).
CLMUL inline __m128i reduce(const Wide &w)
{
    __m128i t3 = _mm_xor_si128(w.lo, _mm_slli_si128(w.mid, 8));
    __m128i t6 = _mm_xor_si128(w.hi, _mm_srli_si128(w.mid, 8));
    // The product of two reflected values sits one bit too low, hence the shift. It works on
    // 32-bit lanes, so each lane's top bit is saved and moved up one lane; the bit leaving the top
    // of t3 enters the bottom of t6 through t9.
    __m128i t7 = _mm_srli_epi32(t3, 31), t8 = _mm_srli_epi32(t6, 31);
    t3 = _mm_slli_epi32(t3, 1);
    t6 = _mm_slli_epi32(t6, 1);
    __m128i t9 = _mm_srli_si128(t7, 12);
    t8 = _mm_slli_si128(t8, 4);
    t7 = _mm_slli_si128(t7, 4);
    t3 = _mm_or_si128(t3, t7);
    t6 = _mm_or_si128(_mm_or_si128(t6, t8), t9);
    // The left shifts by 31, 30 and 25 are the bits that right shifts by 1, 2 and 7 push across a
    // lane border. The lowest lane must enter the top of t3 before the right shifts below, which
    // move those bits on; the other three wait in t8.
    t7 = _mm_xor_si128(_mm_xor_si128(_mm_slli_epi32(t3, 31), _mm_slli_epi32(t3, 30)), _mm_slli_epi32(t3, 25));
    t8 = _mm_srli_si128(t7, 4);
    t7 = _mm_slli_si128(t7, 12);
    t3 = _mm_xor_si128(t3, t7);
    __m128i t2 = _mm_xor_si128(_mm_xor_si128(_mm_srli_epi32(t3, 1), _mm_srli_epi32(t3, 2)), _mm_srli_epi32(t3, 7));
    t2 = _mm_xor_si128(t2, t8);
    t3 = _mm_xor_si128(t3, t2);
    return _mm_xor_si128(t6, t3);
}

CLMUL inline __m128i mul(__m128i a, __m128i b)
{
    Wide w{_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
    mulAcc(w, a, b);
    return reduce(w);
}

// x = (x ^ c[0]) H^8 ^ c[1] H^7 ^ ... ^ c[7] H, one reduction for eight blocks.
CLMUL inline __m128i absorb8(__m128i x, const __m128i c[8], const __m128i hp[8])
{
    Wide w{_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
    // The old state is multiplied by H once for each of the eight blocks, so it joins the first
    // block under hp[7] = H^8.
    mulAcc(w, _mm_xor_si128(x, c[0]), hp[7]);
    for (int i = 1; i < 8; ++i)
        mulAcc(w, c[i], hp[7 - i]);
    return reduce(w);
}

CLMUL inline __m128i encryptRounds(__m128i b, const __m128i *k, int rounds)
{
    b = _mm_xor_si128(b, k[0]);
    for (int r = 1; r < rounds; ++r)
        b = _mm_aesenc_si128(b, k[r]);
    return _mm_aesenclast_si128(b, k[rounds]);
}

} // namespace

CLMUL void ghashPowersClmul(const uint8_t H[16], uint8_t powers[kGhashPowers][16])
{
    __m128i h = reverse(load(H)), p = h;
    store(powers[0], h);
    for (int i = 1; i < kGhashPowers; ++i) {
        // Each row is the previous one times H, so the last, row 15, holds H^16.
        p = mul(p, h);
        store(powers[i], p);
    }
}

CLMUL void ghashBlocksClmul(const uint8_t powers[kGhashPowers][16], uint8_t X[16], const uint8_t *blocks, size_t n)
{
    __m128i hp[8];
    for (int i = 0; i < 8; ++i)
        hp[i] = load(powers[i]);
    __m128i x = reverse(load(X));
    // With n = 19 this loop takes two groups and the next one three single blocks, five reductions
    // in all; n = 0 leaves X as it was.
    for (; n >= 8; n -= 8, blocks += 128) {
        __m128i c[8];
        for (int i = 0; i < 8; ++i)
            c[i] = reverse(load(blocks + 16 * i));
        x = absorb8(x, c, hp);
    }
    for (; n; --n, blocks += 16)
        x = mul(_mm_xor_si128(x, reverse(load(blocks))), hp[0]);
    store(X, reverse(x));
}

#define VCLMUL __attribute__((target("avx512f,avx512bw,vpclmulqdq,pclmul,aes,sse4.1,ssse3")))

namespace {

// Lane i of the result is row i of the powers table.
VCLMUL inline __m512i lanes(const uint8_t powers[kGhashPowers][16], int a, int b, int c, int d)
{
    // The mask 0x000F fills lane 0 with row a and zeroes the rest, which the inserts then fill
    // with rows b, c and d.
    __m512i v = _mm512_maskz_broadcast_i32x4(0x000F, load(powers[a]));
    v = _mm512_inserti32x4(v, load(powers[b]), 1);
    v = _mm512_inserti32x4(v, load(powers[c]), 2);
    return _mm512_inserti32x4(v, load(powers[d]), 3);
}

VCLMUL inline __m128i foldLanes(__m512i v)
{
    // XORs the four lanes into lane 0. This may come before the reduction because reducing a sum
    // equals summing the reduced parts.
    v = _mm512_xor_si512(v, _mm512_shuffle_i64x2(v, v, 0x4E)); // lanes 2 3 0 1
    v = _mm512_xor_si512(v, _mm512_shuffle_i64x2(v, v, 0xB1)); // lanes 1 0 3 2
    return _mm512_castsi512_si128(v);
}

} // namespace

// Sixteen blocks per reduction, four products per instruction: block i of a
// group is multiplied by H^(16-i), so one reduction closes the group.
VCLMUL void ghashBlocksVclmul(const uint8_t powers[kGhashPowers][16], uint8_t X[16], const uint8_t *blocks, size_t n)
{
    // Register r serves blocks 4r to 4r + 3: block 0 meets row 15 (H^16), block 15 meets row 0
    // (H).
    const __m512i hp[4] = {lanes(powers, 15, 14, 13, 12), lanes(powers, 11, 10, 9, 8), lanes(powers, 7, 6, 5, 4),
                           lanes(powers, 3, 2, 1, 0)};
    const __m512i rev = _mm512_maskz_broadcast_i32x4(
        0xFFFF, _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    __m128i x = reverse(load(X));
    for (; n >= 16; n -= 16, blocks += 256) {
        __m512i lo = _mm512_setzero_si512(), mid = lo, hi = lo;
        for (int r = 0; r < 4; ++r) {
            __m512i c = _mm512_shuffle_epi8(_mm512_loadu_si512(blocks + 64 * r), rev);
            // Only block 0 of the group takes the running state; the mask leaves the other three
            // lanes unchanged by the XOR.
            if (r == 0)
                c = _mm512_xor_si512(c, _mm512_maskz_broadcast_i32x4(0x000F, x));
            lo = _mm512_xor_si512(lo, _mm512_clmulepi64_epi128(c, hp[r], 0x00));
            hi = _mm512_xor_si512(hi, _mm512_clmulepi64_epi128(c, hp[r], 0x11));
            mid = _mm512_xor_si512(mid, _mm512_xor_si512(_mm512_clmulepi64_epi128(c, hp[r], 0x10),
                                                         _mm512_clmulepi64_epi128(c, hp[r], 0x01)));
        }
        x = reduce(Wide{foldLanes(lo), foldLanes(mid), foldLanes(hi)});
    }
    // X must be stored first, as the call below reads it again for the remaining 1 to 15 blocks.
    store(X, reverse(x));
    if (n)
        ghashBlocksClmul(powers, X, blocks, n);
}

#define VCLMUL256 __attribute__((target("avx2,vpclmulqdq,pclmul,aes,sse4.1,ssse3")))

namespace {

// The low lane is row a of the powers table, the high lane row b.
VCLMUL256 inline __m256i lanePair(const uint8_t powers[kGhashPowers][16], int a, int b)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(load(powers[a])), load(powers[b]), 1);
}

VCLMUL256 inline __m128i foldLanePair(__m256i v)
{
    return _mm_xor_si128(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

} // namespace

// The same sixteen blocks per reduction over 256-bit registers, two products per instruction.
VCLMUL256 void ghashBlocksVclmul256(const uint8_t powers[kGhashPowers][16], uint8_t X[16], const uint8_t *blocks,
                                    size_t n)
{
    __m256i hp[8];
    // r = 0 pairs rows 15 and 14, r = 7 rows 1 and 0; the low lane holds the earlier block and so
    // the higher power.
    for (int r = 0; r < 8; ++r)
        hp[r] = lanePair(powers, 15 - 2 * r, 14 - 2 * r);
    const __m256i rev = _mm256_broadcastsi128_si256(_mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    __m128i x = reverse(load(X));
    for (; n >= 16; n -= 16, blocks += 256) {
        __m256i lo = _mm256_setzero_si256(), mid = lo, hi = lo;
        for (int r = 0; r < 8; ++r) {
            __m256i c = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(blocks + 32 * r)), rev);
            if (r == 0)
                c = _mm256_xor_si256(c, _mm256_inserti128_si256(_mm256_setzero_si256(), x, 0));
            lo = _mm256_xor_si256(lo, _mm256_clmulepi64_epi128(c, hp[r], 0x00));
            hi = _mm256_xor_si256(hi, _mm256_clmulepi64_epi128(c, hp[r], 0x11));
            mid = _mm256_xor_si256(mid, _mm256_xor_si256(_mm256_clmulepi64_epi128(c, hp[r], 0x10),
                                                         _mm256_clmulepi64_epi128(c, hp[r], 0x01)));
        }
        x = reduce(Wide{foldLanePair(lo), foldLanePair(mid), foldLanePair(hi)});
    }
    store(X, reverse(x));
    // Clears the upper register halves so that the SSE code that follows pays no transition
    // penalty.
    _mm256_zeroupper();
    if (n)
        ghashBlocksClmul(powers, X, blocks, n);
}

CLMUL void aesGcmBlocksNi(const AesSchedule &ks, const uint8_t powers[kGhashPowers][16], uint8_t X[16], uint8_t counter[16],
                          const uint8_t *in, uint8_t *out, size_t n, bool encrypting)
{
    // Fifteen round keys are enough for AES-256, so ks.rounds must not exceed 14.
    __m128i k[15], hp[8];
    for (int i = 0; i <= ks.rounds; ++i)
        k[i] = load(ks.encBytes + 16 * i);
    for (int i = 0; i < 8; ++i)
        hp[i] = load(powers[i]);
    __m128i x = reverse(load(X));
    // GCM counts in the last four bytes only, big-endian.
    const __m128i swap32 = _mm_set_epi8(12, 13, 14, 15, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    // The counter becomes a native integer in the top 32-bit lane while bytes 0 to 11 stay in
    // place. Adding one there wraps from 0xffffffff to 0 without a carry into the other bytes, and
    // the same shuffle restores the block.
    __m128i ctr = _mm_shuffle_epi8(load(counter), swap32);
    const __m128i one = _mm_set_epi32(1, 0, 0, 0);
    const int R = ks.rounds;
    for (; n >= 8; n -= 8, in += 128, out += 128) {
        __m128i b[8], c[8];
        for (int i = 0; i < 8; ++i) {
            b[i] = _mm_xor_si128(_mm_shuffle_epi8(ctr, swap32), k[0]);
            ctr = _mm_add_epi32(ctr, one);
        }
        // Taking all eight blocks through a round before the next lets their independent AES
        // instructions overlap in the pipeline.
        for (int r = 1; r < R; ++r)
            for (int i = 0; i < 8; ++i)
                b[i] = _mm_aesenc_si128(b[i], k[r]);
        for (int i = 0; i < 8; ++i) {
            // The input is read before the store, so with out equal to in, decryption still hashes
            // the ciphertext.
            __m128i data = load(in + 16 * i);
            __m128i o = _mm_xor_si128(_mm_aesenclast_si128(b[i], k[R]), data);
            store(out + 16 * i, o);
            c[i] = reverse(encrypting ? o : data);
        }
        x = absorb8(x, c, hp);
    }
    for (; n; --n, in += 16, out += 16) {
        __m128i data = load(in);
        __m128i o = _mm_xor_si128(encryptRounds(_mm_shuffle_epi8(ctr, swap32), k, R), data);
        ctr = _mm_add_epi32(ctr, one);
        store(out, o);
        x = mul(_mm_xor_si128(x, reverse(encrypting ? o : data)), hp[0]);
    }
    // This is the first unused counter block, so a further call can continue the stream.
    store(counter, _mm_shuffle_epi8(ctr, swap32));
    store(X, reverse(x));
}

} // namespace zandrel::crypto
#endif

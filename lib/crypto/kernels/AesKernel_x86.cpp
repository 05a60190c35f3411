// AES with the AES-NI instructions: eight blocks in flight wherever the mode
// allows it (ECB, CBC decryption, counter mode).
#include "crypto/kernels/AesKernel.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "core/platform/ByteOrder.h"

// Each function that uses these intrinsics carries the attribute, because the compiler rejects or
// cannot inline them where their instruction sets are not enabled. A helper and its caller need
// matching targets to be inlined.
#define AESNI __attribute__((target("aes,sse4.1,ssse3")))

namespace zandrel::crypto::aes_ni {
namespace {

AESNI inline __m128i load(const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
AESNI inline void store(uint8_t *p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }

// Round keys of one direction, ready for use in the round loops. Fifteen entries suffice for the
// longest schedule, 14 rounds plus the key added beforehand; entries past rounds stay
// uninitialised.
struct Keys {
    __m128i k[15];
    int rounds;
};

// Copies rounds + 1 keys of 16 bytes, as one is added before the first round: with 10 rounds,
// entries 0 to 10 come from bytes 0 to 175. The caller picks the direction by passing encBytes or
// decBytes.
AESNI inline void loadKeys(Keys &keys, const uint8_t *bytes, int rounds)
{
    keys.rounds = rounds;
    for (int i = 0; i <= rounds; ++i)
        keys.k[i] = load(bytes + 16 * i);
}

AESNI inline __m128i encrypt1(const Keys &K, __m128i b)
{
    b = _mm_xor_si128(b, K.k[0]);
    // Runs rounds - 1 full rounds; the last is separate because AES omits MixColumns there, which
    // is what aesenclast does.
    for (int r = 1; r < K.rounds; ++r)
        b = _mm_aesenc_si128(b, K.k[r]);
    return _mm_aesenclast_si128(b, K.k[K.rounds]);
}

// Takes the equivalent inverse cipher's keys. aesdec applies InvMixColumns before it adds the key,
// so plain encryption keys in reverse order would give wrong blocks.
AESNI inline __m128i decrypt1(const Keys &K, __m128i b)
{
    b = _mm_xor_si128(b, K.k[0]);
    for (int r = 1; r < K.rounds; ++r)
        b = _mm_aesdec_si128(b, K.k[r]);
    return _mm_aesdeclast_si128(b, K.k[K.rounds]);
}

// Gives the same result as eight encrypt1 calls. Taking all blocks through one round before the
// next lets the independent aesenc instructions overlap in the pipeline.
AESNI inline void encrypt8(const Keys &K, __m128i b[8])
{
    for (int i = 0; i < 8; ++i)
        b[i] = _mm_xor_si128(b[i], K.k[0]);
    for (int r = 1; r < K.rounds; ++r)
        for (int i = 0; i < 8; ++i)
            b[i] = _mm_aesenc_si128(b[i], K.k[r]);
    for (int i = 0; i < 8; ++i)
        b[i] = _mm_aesenclast_si128(b[i], K.k[K.rounds]);
}

AESNI inline void decrypt8(const Keys &K, __m128i b[8])
{
    for (int i = 0; i < 8; ++i)
        b[i] = _mm_xor_si128(b[i], K.k[0]);
    for (int r = 1; r < K.rounds; ++r)
        for (int i = 0; i < 8; ++i)
            b[i] = _mm_aesdec_si128(b[i], K.k[r]);
    for (int i = 0; i < 8; ++i)
        b[i] = _mm_aesdeclast_si128(b[i], K.k[K.rounds]);
}

} // namespace

AESNI void encryptBlocks(const AesSchedule &ks, const uint8_t *in, uint8_t *out, size_t nblocks)
{
    Keys K;
    loadKeys(K, ks.encBytes, ks.rounds);
    // Each group is loaded whole before anything is stored, so in and out may be the same buffer.
    for (; nblocks >= 8; nblocks -= 8, in += 128, out += 128) {
        __m128i b[8];
        for (int i = 0; i < 8; ++i)
            b[i] = load(in + 16 * i);
        encrypt8(K, b);
        for (int i = 0; i < 8; ++i)
            store(out + 16 * i, b[i]);
    }
    // Takes the last 0 to 7 blocks: 19 blocks make two groups and three single steps.
    for (; nblocks; --nblocks, in += 16, out += 16)
        store(out, encrypt1(K, load(in)));
}

AESNI void decryptBlocks(const AesSchedule &ks, const uint8_t *in, uint8_t *out, size_t nblocks)
{
    Keys K;
    loadKeys(K, ks.decBytes, ks.rounds);
    for (; nblocks >= 8; nblocks -= 8, in += 128, out += 128) {
        __m128i b[8];
        for (int i = 0; i < 8; ++i)
            b[i] = load(in + 16 * i);
        decrypt8(K, b);
        for (int i = 0; i < 8; ++i)
            store(out + 16 * i, b[i]);
    }
    for (; nblocks; --nblocks, in += 16, out += 16)
        store(out, decrypt1(K, load(in)));
}

AESNI void cbcEncrypt(const AesSchedule &ks, uint8_t iv[16], const uint8_t *in, uint8_t *out, size_t nblocks)
{
    Keys K;
    loadKeys(K, ks.encBytes, ks.rounds);
    __m128i c = load(iv);
    // Each block's input needs the previous ciphertext, so encryption cannot run eight blocks at
    // once.
    for (; nblocks; --nblocks, in += 16, out += 16) {
        c = encrypt1(K, _mm_xor_si128(c, load(in)));
        store(out, c);
    }
    store(iv, c);
}

AESNI void cbcDecrypt(const AesSchedule &ks, uint8_t iv[16], const uint8_t *in, uint8_t *out, size_t nblocks)
{
    Keys K;
    loadKeys(K, ks.decBytes, ks.rounds);
    __m128i prev = load(iv);
    for (; nblocks >= 8; nblocks -= 8, in += 128, out += 128) {
        __m128i c[8], b[8];
        // The ciphertext is kept in c because decrypt8 overwrites b, and storing in place would
        // overwrite the input that the next block's XOR needs.
        for (int i = 0; i < 8; ++i)
            b[i] = c[i] = load(in + 16 * i);
        decrypt8(K, b);
        // Block 0 chains to the last ciphertext of the previous group, or to the IV in the first
        // group; blocks 1 to 7 chain within this one.
        store(out, _mm_xor_si128(b[0], prev));
        for (int i = 1; i < 8; ++i)
            store(out + 16 * i, _mm_xor_si128(b[i], c[i - 1]));
        prev = c[7];
    }
    for (; nblocks; --nblocks, in += 16, out += 16) {
        __m128i c = load(in);
        store(out, _mm_xor_si128(decrypt1(K, c), prev));
        prev = c;
    }
    // Hands on the last ciphertext block so that a later call continues the chain. With no blocks
    // the IV is written back unchanged.
    store(iv, prev);
}

AESNI void ctrBlocks(const AesSchedule &ks, uint8_t counter[16], bool counter32, const uint8_t *in, uint8_t *out,
                     size_t nblocks)
{
    Keys K;
    loadKeys(K, ks.encBytes, ks.rounds);
    // The counter as two native halves; each block's counter is built from them.
    uint64_t hi = load64be(counter), lo = load64be(counter + 8);
    // Derives the counter of block i from the unchanged starting halves, so no carry has to be
    // passed from block to block.
    auto blockAt = [&](uint64_t i) {
        uint64_t h = hi, l;
        if (counter32) {
            // Wraps modulo 2^32 and leaves the other twelve bytes alone: a low word of 0xFFFFFFFF
            // with i = 1 becomes 0.
            l = (lo & 0xFFFFFFFF00000000ull) | uint32_t(uint32_t(lo) + uint32_t(i));
        } else {
            l = lo + i;
            // An unsigned sum smaller than its operand has wrapped: lo = 2^64 - 1 with i = 1 gives
            // l = 0 and a carry into h.
            if (l < lo)
                ++h;
        }
        // The second argument fills bytes 0 to 7, so h goes there, and the swaps make both halves
        // big-endian in memory.
        return _mm_set_epi64x(static_cast<long long>(__builtin_bswap64(l)), static_cast<long long>(__builtin_bswap64(h)));
    };
    uint64_t done = 0;
    for (; nblocks >= 8; nblocks -= 8, in += 128, out += 128, done += 8) {
        __m128i b[8];
        for (int i = 0; i < 8; ++i)
            b[i] = blockAt(done + uint64_t(i));
        encrypt8(K, b);
        for (int i = 0; i < 8; ++i)
            store(out + 16 * i, _mm_xor_si128(b[i], load(in + 16 * i)));
    }
    for (; nblocks; --nblocks, in += 16, out += 16, ++done)
        store(out, _mm_xor_si128(encrypt1(K, blockAt(done)), load(in)));
    // The caller's counter is untouched until here; done covers the grouped and the single blocks.
    aesCounterAdd(counter, counter32, done);
}

} // namespace zandrel::crypto::aes_ni
#endif

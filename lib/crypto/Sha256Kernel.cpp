/*
 * Runs the SHA-256 compression function over whole 64-byte blocks and updates the eight-word state
 * in place. sha256Compress chooses between the SHA-NI kernel and the portable one according to the
 * processor. The portable one loads sixteen message words per block, extends them as it goes and
 * mixes them into the working variables over 64 rounds. Message padding and the initial state are
 * left to the caller.
 */
#include "crypto/Sha256Kernel.h"

#include "crypto/ByteOrder.h"
#include "crypto/CpuFeatures.h"

namespace zandrel::crypto {

// Indexed by round number, so the order of the entries matters.
alignas(64) const uint32_t kSha256RoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

namespace {

// Case matters in these names: the capital pair mixes the working variables in ROUND, while the
// lower-case pair serves SCHED and ends in a plain shift, not a rotation.
inline uint32_t S0(uint32_t x) { return rotr32(x, 2) ^ rotr32(x, 13) ^ rotr32(x, 22); }
inline uint32_t S1(uint32_t x) { return rotr32(x, 6) ^ rotr32(x, 11) ^ rotr32(x, 25); }
inline uint32_t s0(uint32_t x) { return rotr32(x, 7) ^ rotr32(x, 18) ^ (x >> 3); }
inline uint32_t s1(uint32_t x) { return rotr32(x, 17) ^ rotr32(x, 19) ^ (x >> 10); }
// Takes the bit of y where x has a 1 and the bit of z where it has a 0: for a 1, z ^ (y ^ z) = y.
inline uint32_t Ch(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
// Each result bit is the value that at least two of the three inputs hold.
inline uint32_t Maj(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (z & (x | y)); }

// One round with the variables renamed instead of moved.
#define ROUND(a, b, c, d, e, f, g, h, i, w)                                                                  \
    {                                                                                                        \
        uint32_t t1 = h + S1(e) + Ch(e, f, g) + kSha256RoundConstants[i] + (w);                             \
        d += t1;                                                                                             \
        h = t1 + S0(a) + Maj(a, b, c);                                                                       \
    }

// W is a ring of the last 16 message words. Slot i & 15 still holds word i - 16, so += supplies
// that term: for i = 16, slot 0 gains s1(W[14]) + W[9] + s0(W[1]). Because this changes W, it must
// run once per round with i rising; ROUND therefore may use its w argument only once.
#define SCHED(i) (W[(i) & 15] += s1(W[((i) - 2) & 15]) + W[((i) - 7) & 15] + s0(W[((i) - 15) & 15]))

} // namespace

void sha256CompressPortable(uint32_t st[8], const uint8_t *p, size_t nblocks)
{
    while (nblocks--) {
        uint32_t W[16];
        for (int i = 0; i < 16; ++i)
            W[i] = load32be(p + 4 * i);
        uint32_t a = st[0], b = st[1], c = st[2], d = st[3], e = st[4], f = st[5], g = st[6], h = st[7];
        // Each line shifts the names by one place, and after eight rounds they are back where they
        // began, hence the step of 8.
        for (int i = 0; i < 16; i += 8) {
            ROUND(a, b, c, d, e, f, g, h, i + 0, W[i + 0])
            ROUND(h, a, b, c, d, e, f, g, i + 1, W[i + 1])
            ROUND(g, h, a, b, c, d, e, f, i + 2, W[i + 2])
            ROUND(f, g, h, a, b, c, d, e, i + 3, W[i + 3])
            ROUND(e, f, g, h, a, b, c, d, i + 4, W[i + 4])
            ROUND(d, e, f, g, h, a, b, c, i + 5, W[i + 5])
            ROUND(c, d, e, f, g, h, a, b, i + 6, W[i + 6])
            ROUND(b, c, d, e, f, g, h, a, i + 7, W[i + 7])
        }
        for (int i = 16; i < 64; i += 8) {
            ROUND(a, b, c, d, e, f, g, h, i + 0, SCHED(i + 0))
            ROUND(h, a, b, c, d, e, f, g, i + 1, SCHED(i + 1))
            ROUND(g, h, a, b, c, d, e, f, i + 2, SCHED(i + 2))
            ROUND(f, g, h, a, b, c, d, e, i + 3, SCHED(i + 3))
            ROUND(e, f, g, h, a, b, c, d, i + 4, SCHED(i + 4))
            ROUND(d, e, f, g, h, a, b, c, i + 5, SCHED(i + 5))
            ROUND(c, d, e, f, g, h, a, b, i + 6, SCHED(i + 6))
            ROUND(b, c, d, e, f, g, h, a, i + 7, SCHED(i + 7))
        }
        // 64 is a multiple of 8, so a to h match st[0] to st[7] again. The block's result is added
        // to the state it started from, and the next block begins with that sum.
        st[0] += a; st[1] += b; st[2] += c; st[3] += d;
        st[4] += e; st[5] += f; st[6] += g; st[7] += h;
        p += 64;
    }
}

#undef ROUND
#undef SCHED

void sha256Compress(uint32_t state[8], const uint8_t *blocks, size_t nblocks)
{
#if defined(__x86_64__)
    // This choice exists on x86-64 only; other targets go straight to the portable kernel.
    if (cpuHas(kCpuShaNi | kCpuSse41)) {
        sha256CompressShaNi(state, blocks, nblocks);
        return;
    }
#endif
    sha256CompressPortable(state, blocks, nblocks);
}

} // namespace zandrel::crypto

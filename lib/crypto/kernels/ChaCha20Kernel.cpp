/*
 * Generates ChaCha20 key stream and XORs it into the input, using the widest body that the CPU and
 * the block count allow. Work passes from groups of 16 to groups of 8 and then to the portable
 * loop, each step taking up the pointers, the count and the state where the one before stopped.
 * The wide bodies advance only counter word 12, so the group count is cut to stay within it and
 * the carry into word 13 is added afterwards.
 */
#include "crypto/kernels/ChaCha20Kernel.h"

#include "core/platform/ByteOrder.h"
#include "core/platform/CpuFeatures.h"

namespace zandrel::crypto {
namespace {

#define QR(a, b, c, d)                                                                                       \
    a += b; d ^= a; d = rotl32(d, 16);                                                                       \
    c += d; b ^= c; b = rotl32(b, 12);                                                                       \
    a += b; d ^= a; d = rotl32(d, 8);                                                                        \
    c += d; b ^= c; b = rotl32(b, 7);

void block(const uint32_t in[16], uint32_t out[16])
{
    uint32_t x0 = in[0], x1 = in[1], x2 = in[2], x3 = in[3], x4 = in[4], x5 = in[5], x6 = in[6], x7 = in[7];
    uint32_t x8 = in[8], x9 = in[9], x10 = in[10], x11 = in[11], x12 = in[12], x13 = in[13], x14 = in[14],
             x15 = in[15];
    // Ten double rounds, each four column quarter rounds and then four diagonal ones, make the 20
    // rounds.
    for (int i = 0; i < 10; ++i) {
        QR(x0, x4, x8, x12) QR(x1, x5, x9, x13) QR(x2, x6, x10, x14) QR(x3, x7, x11, x15)
        QR(x0, x5, x10, x15) QR(x1, x6, x11, x12) QR(x2, x7, x8, x13) QR(x3, x4, x9, x14)
    }
    // Adding the input words back keeps the permutation from being run backwards to recover the
    // state.
    out[0] = x0 + in[0]; out[1] = x1 + in[1]; out[2] = x2 + in[2]; out[3] = x3 + in[3];
    out[4] = x4 + in[4]; out[5] = x5 + in[5]; out[6] = x6 + in[6]; out[7] = x7 + in[7];
    out[8] = x8 + in[8]; out[9] = x9 + in[9]; out[10] = x10 + in[10]; out[11] = x11 + in[11];
    out[12] = x12 + in[12]; out[13] = x13 + in[13]; out[14] = x14 + in[14]; out[15] = x15 + in[15];
}

#undef QR

} // namespace

void chacha20BlocksPortable(uint32_t state[16], const uint8_t *in, uint8_t *out, size_t nblocks)
{
    uint32_t ks[16];
    while (nblocks--) {
        block(state, ks);
        for (int i = 0; i < 16; ++i) {
            // A null input counts as zeros, so the output is the bare key stream.
            uint32_t w = in ? load32le(in + 4 * i) : 0;
            store32le(out + 4 * i, w ^ ks[i]);
        }
        if (++state[12] == 0)
            ++state[13];
        if (in)
            in += 64;
        out += 64;
    }
    // Leftover key stream would reveal plaintext from ciphertext, so it is wiped.
    secureZero(ks, sizeof ks);
}

#if defined(__x86_64__)
namespace {

// Runs the groups of `width` blocks whose counters stay inside word 12 through
// body; a carry into word 13 is left to the narrower bodies.
template <class Body>
void wideGroups(uint32_t state[16], const uint8_t *&in, uint8_t *&out, size_t &nblocks, size_t width, Body body)
{
    // Blocks left before word 12 wraps. It needs 64 bits, as a counter of 0 leaves 2^32.
    uint64_t room = 0x100000000ull - state[12];
    size_t groups = nblocks / width;
    // With word 12 at 0xFFFFFFF0, room is 16; 40 blocks at width 8 are then cut from five groups
    // to two.
    if (room < uint64_t(groups) * width)
        groups = size_t(room / width);
    if (!groups)
        return;
    body(state, in, out, groups);
    // Using up the room exactly leaves word 12 at zero, so the carry is due now.
    if (uint64_t(groups) * width == room)
        ++state[13];
    nblocks -= groups * width;
    if (in)
        in += groups * width * 64;
    out += groups * width * 64;
}

} // namespace
#endif

void chacha20Blocks(uint32_t state[16], const uint8_t *in, uint8_t *out, size_t nblocks)
{
#if defined(__x86_64__)
    if (nblocks >= 16 && cpuHas(kCpuAvx512))
        wideGroups(state, in, out, nblocks, 16, chacha20Blocks16Avx512);
    if (nblocks >= 8 && cpuHas(kCpuAvx2))
        wideGroups(state, in, out, nblocks, 8, chacha20Blocks8Avx2);
#endif
    // Takes the remainder, including any blocks at and beyond a carry that no whole group could
    // reach; a count of zero does nothing.
    chacha20BlocksPortable(state, in, out, nblocks);
}

} // namespace zandrel::crypto

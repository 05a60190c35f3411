// The three GHASH multiplications (bitwise, table, carry-less) agree, and the
// fused AES-GCM pass equals counter mode followed by GHASH.
#include <gtest/gtest.h>

#include <memory>

#include "tests/crypto/CryptoTestUtil.h"
#include "crypto/kernels/GhashKernel.h"

using namespace cryptotest;
using namespace zandrel::crypto;

namespace {

// Folds the same blocks into a GHASH accumulator by several routes and compares the results, with
// one gcm_gf_mult per block as the reference. The first test uses random H and start values and
// tries the carry-less bodies only where the CPU has the features. The second makes H by
// encrypting a zero block, as GCM does, and checks the fused pass for its output, final counter
// and accumulator.
Bytes ghashBitwise(const Bytes &H, Bytes X, const Bytes &blocks)
{
    for (size_t i = 0; i < blocks.size(); i += 16) {
        for (int k = 0; k < 16; ++k)
            X[k] ^= blocks[i + k];
        gcm_gf_mult(X.data(), H.data(), X.data());
    }
    return X;
}

// The bodies that take sixteen blocks per reduction; 19 blocks are a group and a tail.
const struct {
    const char *name;
    uint32_t features;
    void (*blocks)(const uint8_t[kGhashPowers][16], uint8_t[16], const uint8_t *, size_t);
} kWideBodies[] = {
    {"vpclmul512", kCpuVpclmul512, ghashBlocksVclmul},
    {"vpclmul256", kCpuVpclmul256, ghashBlocksVclmul256},
};

} // namespace

TEST(GhashKernel, TableAndCarryLessMatchBitwise)
{
    auto table = std::make_unique<GhashTable>();
    for (uint32_t seed = 1; seed < 6; ++seed) {
        Bytes H = pseudoRandom(16, seed), X0 = pseudoRandom(16, seed + 100), blocks = pseudoRandom(16 * 19, seed + 200);
        Bytes expect = ghashBitwise(H, X0, blocks);

        ghashBuildTable(H.data(), *table);
        Bytes X = X0;
        for (size_t i = 0; i < blocks.size(); i += 16) {
            for (int k = 0; k < 16; ++k)
                X[k] ^= blocks[i + k];
            // The table routine only multiplies, so the loop adds each block to X first; the
            // carry-less bodies take the blocks and do both steps.
            ghashMulTable(*table, X.data());
        }
        EXPECT_EQ(toHex(X), toHex(expect)) << "table";

        if (cpuHas(kCpuPclmul | kCpuSsse3)) {
            uint8_t powers[kGhashPowers][16];
            // One set of powers serves the narrow and the wide bodies alike.
            ghashPowersClmul(H.data(), powers);
            X = X0;
            ghashBlocksClmul(powers, X.data(), blocks.data(), 19);
            EXPECT_EQ(toHex(X), toHex(expect)) << "clmul";
            for (auto &wide : kWideBodies)
                if (cpuHas(wide.features)) {
                    X = X0;
                    wide.blocks(powers, X.data(), blocks.data(), 19);
                    EXPECT_EQ(toHex(X), toHex(expect)) << wide.name;
                }
        }
    }
}

TEST(GhashKernel, FusedGcmPassEqualsCounterModeThenGhash)
{
    if (!cpuHas(kCpuPclmul | kCpuAesNi | kCpuSsse3))
        GTEST_SKIP() << "no AES-NI and PCLMULQDQ";
    Bytes key = pseudoRandom(16, 9), H(16), zero(16), data = pseudoRandom(16 * 21, 10);
    AesSchedule ks;
    aesSetKey(ks, key.data(), 128);
    aesEncryptBlock(ks, zero.data(), H.data());
    uint8_t powers[kGhashPowers][16];
    ghashPowersClmul(H.data(), powers);
    for (bool enc : {true, false}) {
        // The low 32 bits wrap after three blocks, so 21 blocks end at 0x00000012 with the upper
        // twelve bytes unchanged. The copy ctr2 is taken before the fused pass advances ctr.
        Bytes ctr = fromHex("cafebabefacedbaddecaf888fffffffd"), ctr2 = ctr, X(16), out(data.size()), ref(data.size());
        aesGcmBlocksNi(ks, powers, X.data(), ctr.data(), data.data(), out.data(), 21, enc);
        aesCtrBlocks(ks, ctr2.data(), true, data.data(), ref.data(), 21);
        EXPECT_EQ(toHex(out), toHex(ref));
        EXPECT_EQ(toHex(ctr), toHex(ctr2));
        // GHASH covers the cipher text, which is the output when encrypting and the input when
        // decrypting.
        EXPECT_EQ(toHex(X), toHex(ghashBitwise(H, Bytes(16), enc ? ref : data)));
    }
}

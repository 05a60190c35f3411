// The Fortuna generator object: AES-256 over a little-endian counter, a new
// key after every read, and output that follows only from start and additions.
#include <gtest/gtest.h>

#include "tests/crypto/CipherHarness.h"
#include "core/strings/StringBuffer.h"
#include "crypto/rng/PrngFortuna.h"

using namespace cryptotest;

namespace {

// Drives the generator through its public calls and checks it in two ways: against AES-256 blocks
// computed by a separate peer, and by comparing whole streams after different additions. For the
// first check, counterBlocks and aesEcb rebuild the expected key stream from a known key. Each
// generator is started with prngStart before it is given entropy or read.
Bytes readBytes(_zdPrng &g, uint32_t n)
{
    DataBuffer out;
    LogNull log;
    EXPECT_TRUE(g.prngRead(n, out, log));
    return Bytes(out.getData(), out.getData() + out.getSize());
}

std::string aesEcb(const Bytes &key, const Bytes &blocks)
{
    return runPythonPeer({"{\"kind\":\"encrypt\",\"alg\":\"aes\",\"mode\":\"ecb\",\"padding\":3,\"key\":\"" +
                          toHex(key) + "\",\"iv\":\"\",\"data\":\"" + toHex(blocks) + "\"}"})
        .at(0);
}

// Only the first byte of each little-endian block is set, so from + count must not pass 256.
Bytes counterBlocks(uint8_t from, uint8_t count)
{
    Bytes b(16u * count, 0);
    for (uint8_t i = 0; i < count; ++i)
        b[16u * i] = uint8_t(from + i);
    return b;
}

} // namespace

TEST(Fortuna, CounterModeOutputAndRekeyAfterEveryRead)
{
    _zdPrngFortuna g;
    LogNull log;
    ASSERT_TRUE(g.prngStart(log));
    // First read: zero key, counters 0 and 1; then counters 2 and 3 make the next key.
    Bytes first = readBytes(g, 20), second = readBytes(g, 16);
    Bytes stream = fromHex(aesEcb(Bytes(32, 0), counterBlocks(0, 4)));
    EXPECT_EQ(toHex(first), toHex(Bytes(stream.begin(), stream.begin() + 20)));
    EXPECT_EQ(toHex(Bytes(first.begin(), first.begin() + 16)), "dc95c078a2408989ad48a21492842087");
    // Bytes 32 to 63 are the blocks of counters 2 and 3, together one 32-byte AES-256 key.
    Bytes nextKey(stream.begin() + 32, stream.end());
    // The counter runs on to 4 under the new key instead of starting again, and the 12 bytes left
    // over from the first read's second block are not handed out.
    EXPECT_EQ(toHex(second), aesEcb(nextKey, counterBlocks(4, 1)));
    EXPECT_TRUE(readBytes(g, 0).empty());
}

TEST(Fortuna, SameStartAndAdditionsGiveTheSameStream)
{
    LogNull log;
    auto run = [&](const Bytes &entropy, bool reseed) {
        _zdPrngFortuna g;
        g.prngStart(log);
        for (int i = 0; i < 40; ++i)
            EXPECT_TRUE(g.prngAddEntropy(entropy.data(), uint32_t(entropy.size()), log));
        if (reseed) {
            EXPECT_TRUE(g.prngReseed(log));
        }
        Bytes out;
        for (int i = 0; i < 25; ++i) { // crosses the automatic reseed of every tenth read
            Bytes r = readBytes(g, 33);
            // Each read of 33 bytes needs three blocks, and the 25 reads make 825 bytes, so the
            // comparisons below cover whole streams.
            out.insert(out.end(), r.begin(), r.end());
        }
        return out;
    };
    Bytes a = pseudoRandom(100, 1), b = pseudoRandom(100, 2);
    EXPECT_EQ(toHex(run(a, true)), toHex(run(a, true)));
    EXPECT_NE(toHex(run(a, true)), toHex(run(b, true)));
    EXPECT_NE(toHex(run(a, true)), toHex(run(a, false)));
    // Only the first 32 bytes of an addition count.
    Bytes a2 = a;
    a2[50] ^= 1;
    EXPECT_EQ(toHex(run(a, true)), toHex(run(a2, true)));

    _zdPrngFortuna src, dst;
    src.prngStart(log);
    dst.prngStart(log);
    src.prngAddEntropy(a.data(), 32, log);
    StringBuffer exported;
    ASSERT_TRUE(src.prngExportEntropy(exported, log));
    EXPECT_GT(exported.getSize(), 0u);
    ASSERT_TRUE(dst.prngImportEntropy(exported, log));
    ASSERT_TRUE(dst.prngReseed(log));
    // This generator is started and reseeded just as dst was, without the import, so a difference
    // in output must come from the imported entropy.
    _zdPrngFortuna plain;
    plain.prngStart(log);
    plain.prngReseed(log);
    EXPECT_NE(toHex(readBytes(dst, 32)), toHex(readBytes(plain, 32))) << "imported entropy takes part";
}

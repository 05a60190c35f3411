// Known answers from the digests' own standards (RFC 1319, 1320, 1321,
// FIPS 180-4, the RIPEMD reference), under every instruction-set variant.
#include <gtest/gtest.h>

#include "tests/crypto/DigestAlgorithms.h"

using namespace cryptotest;

namespace {

// Checks each digest algorithm in two ways: against a fixed table of messages and known digests,
// and against itself when the same message arrives in pieces. The table is walked once per CPU
// variant, with the very long messages kept for two of the variants. The streaming test needs no
// known answers, because it takes the one-call digest as its reference, and so relies on the table
// test to show that reference is right. Both tests find their algorithms through the shared list
// in DigestAlgorithms.h.
const std::string kAlnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// 80 bytes fill one 64-byte block and leave 16 for a second, so the state has to carry over
// between blocks. The 62 bytes of kAlnum also need two blocks, but there only because the padding
// does not fit.
const std::string kDigits80 = "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
// 56 bytes, or 448 bits. With the 0x80 marker and an 8-byte length this makes 65 bytes, one too
// many for a 64-byte block, so the padding runs into a second block.
const std::string k448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// 112 bytes, or 896 bits, which does for 128-byte blocks what k448 does for 64-byte ones: 112 + 1
// + 16 = 129, so the padding needs a second block.
const std::string k896 = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";
const std::string kMillionA = std::string(1000000, 'a');

// One known answer. The algorithm must be a name that digestAlgorithm() can look up, and the
// digest is lowercase hex because it is compared as text with the output of toHex.
struct Vector {
    const char *algorithm;
    std::string message;
    const char *digest;
};

const std::vector<Vector> &vectors()
{
    // Built on the first call, which comes from a running test. By then the namespace-scope
    // strings above are constructed, so the rows can copy them.
    static const std::vector<Vector> v = {
        {"md5", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"md5", "a", "0cc175b9c0f1b6a831c399e269772661"},
        {"md5", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"md5", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"md5", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"md5", kAlnum, "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"md5", kDigits80, "57edf4a22be3c955ac49da2e2107b67a"},
        {"md4", "", "31d6cfe0d16ae931b73c59d7e0c089c0"},
        {"md4", "a", "bde52cb31de33e46245e05fbdbd6fb24"},
        {"md4", "abc", "a448017aaf21d8525fc10ae87aa6729d"},
        {"md4", "message digest", "d9130a8164549fe818874806e1c7014b"},
        {"md4", "abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
        {"md4", kAlnum, "043f8582f241db351ce627e153e7f0e4"},
        {"md4", kDigits80, "e33b4ddc9c38f2199c3e7b164fcc0536"},
        {"md2", "", "8350e5a3e24c153df2275c9f80692773"},
        {"md2", "a", "32ec01ec4a6dac72c0ab96fb34c0b5d1"},
        {"md2", "abc", "da853b0d3f88d99b30283a69e6ded6bb"},
        {"md2", "message digest", "ab4f496bfb2a530b219ff33031fe06b0"},
        {"md2", "abcdefghijklmnopqrstuvwxyz", "4e8ddff3650292ab5a4108c3aa47940b"},
        {"md2", kAlnum, "da33def2a42df13975352846c30338cd"},
        {"md2", kDigits80, "d5976f79d83d3a0dc9806c3c66f3efd8"},
        {"ripemd128", "", "cdf26213a150dc3ecb610f18f6b38b46"},
        {"ripemd128", "a", "86be7afa339d0fc7cfc785e72f578d33"},
        {"ripemd128", "abc", "c14a12199c66e4ba84636b0f69144c77"},
        {"ripemd128", "message digest", "9e327b3d6e523062afc1132d7df9d1b8"},
        {"ripemd128", "abcdefghijklmnopqrstuvwxyz", "fd2aa607f71dc8f510714922b371834e"},
        {"ripemd128", k448, "a1aa0689d0fafa2ddc22e88b49133a06"},
        {"ripemd128", kAlnum, "d1e959eb179c911faea4624c60c5c702"},
        {"ripemd128", kDigits80, "3f45ef194732c2dbb2c4a2c769795fa3"},
        {"ripemd128", kMillionA, "4a7f5723f954eba1216c9d8f6320431f"},
        {"ripemd160", "", "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
        {"ripemd160", "a", "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe"},
        {"ripemd160", "abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
        {"ripemd160", "message digest", "5d0689ef49d2fae572b881b123a85ffa21595f36"},
        {"ripemd160", "abcdefghijklmnopqrstuvwxyz", "f71c27109c692c1b56bbdceb5b9d2865b3708dbc"},
        {"ripemd160", k448, "12a053384a9c0c88e405a06c27dcf49ada62eb2b"},
        {"ripemd160", kAlnum, "b0e20b6e3116640286ed3a87a5713079b21f5189"},
        {"ripemd160", kDigits80, "9b752e45573d4b39f4dbd3323cab82bf63326bfb"},
        {"ripemd160", kMillionA, "52783243c1697bdbe16d37f97f68f08325dc1528"},
        {"ripemd256", "", "02ba4c4e5f8ecd1877fc52d64d30e37a2d9774fb1e5d026380ae0168e3c5522d"},
        {"ripemd256", "a", "f9333e45d857f5d90a91bab70a1eba0cfb1be4b0783c9acfcd883a9134692925"},
        {"ripemd256", "abc", "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65"},
        {"ripemd256", "message digest", "87e971759a1ce47a514d5c914c392c9018c7c46bc14465554afcdf54a5070c0e"},
        {"ripemd256", "abcdefghijklmnopqrstuvwxyz", "649d3034751ea216776bf9a18acc81bc7896118a5197968782dd1fd97d8d5133"},
        {"ripemd256", k448, "3843045583aac6c8c8d9128573e7a9809afb2a0f34ccc36ea9e72f16f6368e3f"},
        {"ripemd256", kAlnum, "5740a408ac16b720b84424ae931cbb1fe363d1d0bf4017f1a89f7ea6de77a0b8"},
        {"ripemd256", kDigits80, "06fdcc7a409548aaf91368c06a6275b553e3f099bf0ea4edfd6778df89a890dd"},
        {"ripemd256", kMillionA, "ac953744e10e31514c150d4d8d7b677342e33399788296e43ae4850ce4f97978"},
        {"ripemd320", "", "22d65d5661536cdc75c1fdf5c6de7b41b9f27325ebc61e8557177d705a0ec880151c3a32a00899b8"},
        {"ripemd320", "a", "ce78850638f92658a5a585097579926dda667a5716562cfcf6fbe77f63542f99b04705d6970dff5d"},
        {"ripemd320", "abc", "de4c01b3054f8930a79d09ae738e92301e5a17085beffdc1b8d116713e74f82fa942d64cdbc4682d"},
        {"ripemd320", "message digest", "3a8e28502ed45d422f68844f9dd316e7b98533fa3f2a91d29f84d425c88d6b4eff727df66a7c0197"},
        {"ripemd320", "abcdefghijklmnopqrstuvwxyz", "cabdb1810b92470a2093aa6bce05952c28348cf43ff60841975166bb40ed234004b8824463e6b009"},
        {"ripemd320", k448, "d034a7950cf722021ba4b84df769a5de2060e259df4c9bb4a4268c0e935bbc7470a969c9d072a1ac"},
        {"ripemd320", kAlnum, "ed544940c86d67f250d232c30b7b3e5770e0c60c8cb9a4cafe3b11388af9920e1b99230b843c86a4"},
        {"ripemd320", kMillionA, "bdee37f4371e20646b8b0d862dda16292ae36f40965e8c8509e63d1dbddecc503e2b63eb9245bb66"},
        {"sha1", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"sha1", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"sha1", k448, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"sha1", kMillionA, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {"sha1-via-sha2", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"sha1-via-sha2", k448, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"sha256", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"sha256", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"sha256", k448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"sha256", kMillionA, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {"sha384", "", "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b"},
        {"sha384", "abc", "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
        {"sha384", k896, "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039"},
        {"sha512", "", "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
        {"sha512", "abc", "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {"sha512", k896, "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
        {"sha512", kMillionA, "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
    };
    return v;
}

} // namespace

TEST(DigestVectors, StandardKnownAnswers)
{
    // The callback runs the whole table for the variant it is given. The variant's name goes into
    // the failure text, since the same row may pass under one instruction set and fail under
    // another.
    forEachCpuVariant([](const char *variant) {
        bool full = std::string(variant) == "portable" || std::string(variant) == "all";
        for (auto &v : vectors()) {
            // Only the kMillionA rows are longer than 1000 bytes, so the other variants skip just
            // those. The 112-byte k896 rows still run everywhere.
            if (v.message.size() > 1000 && !full)
                continue;
            // sha1 and sha1-via-sha2 are separate entries with the same expected digests, so a row
            // checks the implementation that its name selects and not just the hash function.
            auto &a = digestAlgorithm(v.algorithm);
            EXPECT_EQ(toHex(digestOf(a, asBytes(v.message))), v.digest)
                << v.algorithm << " of " << v.message.size() << " bytes, " << variant;
        }
    });
}

// Every split of a message into two pieces, and pieces of 1, 63, 64 and 65
// bytes, give the one-call digest (block boundaries and padding lengths 55..65 included).
TEST(DigestVectors, StreamingEqualsOneShotForEverySplit)
{
    for (auto &a : digestAlgorithms()) {
        // The lengths sit on both sides of the padding limits. With 64-byte blocks 55 + 1 + 8 = 64
        // just fits and 56 spills over; with 128-byte blocks 111 + 1 + 16 = 128 just fits and 112
        // spills over.
        for (size_t len : {0u, 1u, 55u, 56u, 57u, 63u, 64u, 65u, 111u, 112u, 113u, 127u, 128u, 129u, 300u}) {
            Bytes msg = pseudoRandom(len, uint32_t(len));
            Bytes whole = digestOf(a, msg);
            // Both ends are included, so a cut of 0 gives an empty first piece and a cut of len an
            // empty last one. A length of 300 therefore gives 301 splits.
            for (size_t cut = 0; cut <= len; ++cut) {
                Bytes x(msg.begin(), msg.begin() + long(cut)), y(msg.begin() + long(cut), msg.end());
                // The empty piece in the middle checks that an update without data leaves the
                // buffered bytes and the length count alone. The assertion ends the test at the
                // first bad split, which keeps one defect from printing hundreds of failures.
                ASSERT_EQ(toHex(a.incremental({x, Bytes(), y})), toHex(whole)) << a.name << " len " << len << " cut " << cut;
            }
            for (size_t step : {1u, 63u, 64u, 65u}) {
                std::vector<Bytes> pieces;
                // For 129 bytes and a step of 64 the pieces are 64, 64 and 1. A length of 0 gives
                // an empty list, so the digest must also come out right when no piece is ever fed.
                for (size_t i = 0; i < len; i += step)
                    pieces.emplace_back(msg.begin() + long(i), msg.begin() + long(std::min(len, i + step)));
                EXPECT_EQ(toHex(a.incremental(pieces)), toHex(whole)) << a.name << " len " << len << " step " << step;
            }
        }
    }
}

#include <gtest/gtest.h>

#include <string>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/rsa/Pkcs1.h"
#include "tests/crypto/CryptoTestUtil.h"

using cryptotest::Bytes;
using cryptotest::fromHex;

namespace {

Bytes block(const std::string &head, uint32_t ffCount, const std::string &tail, uint32_t k)
{
    Bytes b = fromHex(head);
    b.insert(b.end(), ffCount, 0xFF);
    const Bytes t = fromHex(tail);
    b.insert(b.end(), t.begin(), t.end());
    b.resize(k, 0xAA);
    return b;
}

} // namespace

TEST(Pkcs1, Type1DecodingIsExact)
{
    const uint32_t k = 64;
    struct Case {
        const char *name;
        Bytes em;
        bool ok;
    } cases[] = {
        {"valid", block("0001", 53, "00", k), true},
        {"eight FF", block("0001", 8, "00", k), true},
        {"seven FF", block("0001", 7, "00", k), false},
        {"first byte not zero", block("0101", 53, "00", k), false},
        {"block type 2", block("0002", 53, "00", k), false},
        {"no separator", block("0001", 62, "", k), false},
        {"non-FF padding", block("0001", 10, "fe00", k), false},
    };
    for (const Case &c : cases) {
        DataBuffer out;
        EXPECT_EQ(Pkcs1::decodeType1(c.em.data(), k, out), c.ok) << c.name;
    }
    DataBuffer em, out;
    const unsigned char data[] = {1, 2, 3};
    ASSERT_TRUE(Pkcs1::encodeType1(data, 3, k, em));
    ASSERT_TRUE(Pkcs1::decodeType1(em.getData(), k, out));
    EXPECT_TRUE(out.equalsBytes(data, 3));
    EXPECT_FALSE(Pkcs1::encodeType1(data, 3, 13, em)); // needs k - 11 >= 3
}

TEST(Pkcs1, Type2AndOaepRoundTripsAndRefusals)
{
    LogNull log;
    const uint32_t k = 128;
    const Bytes msg = cryptotest::pseudoRandom(40, 3);
    DataBuffer em, out;
    ASSERT_TRUE(Pkcs1::encodeType2(msg.data(), uint32_t(msg.size()), k, em, log));
    EXPECT_EQ(em.getData()[0], 0);
    EXPECT_EQ(em.getData()[1], 2);
    ASSERT_TRUE(Pkcs1::decodeType2(em.getData(), k, out));
    EXPECT_TRUE(out.equalsBytes(msg.data(), uint32_t(msg.size())));
    struct Bad {
        const char *name;
        Bytes em;
    } bad[] = {
        {"type 1", block("0001", 20, "00", k)},
        {"short padding", block("0002", 7, "00", k)},
        {"no zero", block("0002", 126, "", k)},
        {"leading byte", block("0102", 20, "00", k)},
    };
    for (const Bad &b : bad) {
        DataBuffer o;
        EXPECT_FALSE(Pkcs1::decodeType2(b.em.data(), k, o)) << b.name;
        EXPECT_TRUE(o.isEmpty()) << b.name;
    }
    for (int hashId : {kHashSha1, kHashSha256, kHashSha512}) {
        DataBuffer oem, dec;
        ASSERT_TRUE(Pkcs1::encodeOaep(msg.data(), uint32_t(msg.size()), k + 64, hashId, oem, log));
        ASSERT_TRUE(Pkcs1::decodeOaep(oem.getData(), k + 64, hashId, dec)) << hashId;
        EXPECT_TRUE(dec.equalsBytes(msg.data(), uint32_t(msg.size())));
        for (uint32_t flip : {0u, 1u, 30u, k + 63}) {
            Bytes damaged(oem.getData(), oem.getData() + oem.getSize());
            damaged[flip] ^= 0x01;
            DataBuffer o;
            EXPECT_FALSE(Pkcs1::decodeOaep(damaged.data(), k + 64, hashId, o)) << hashId << " byte " << flip;
        }
    }
}

TEST(Pkcs1, PssEveryLengthAndSalt)
{
    LogNull log;
    const Bytes hash = cryptotest::pseudoRandom(32, 9);
    // 8k+1-bit moduli encode into one byte less than the modulus.
    for (uint32_t modBits : {1024u, 1025u, 1031u, 2049u}) {
        const uint32_t emLen = (modBits - 1 + 7) / 8;
        for (uint32_t salt : {0u, 20u, 32u, emLen - 32 - 2}) {
            DataBuffer em;
            ASSERT_TRUE(Pkcs1::encodePss(hash.data(), 32, kHashSha256, modBits, salt, em, log)) << modBits;
            ASSERT_EQ(em.getSize(), emLen);
            EXPECT_TRUE(Pkcs1::verifyPss(hash.data(), 32, kHashSha256, em.getData(), emLen, modBits))
                << modBits << " salt " << salt;
            em.getData()[emLen / 2] ^= 4;
            EXPECT_FALSE(Pkcs1::verifyPss(hash.data(), 32, kHashSha256, em.getData(), emLen, modBits));
        }
    }
    EXPECT_EQ(Pkcs1::pssSaltLength(kHashSha256, 2048), 32u);
    EXPECT_EQ(Pkcs1::pssSaltLength(kHashSha512, 1024), 62u); // 128 - 64 - 2
    EXPECT_EQ(Pkcs1::pssSaltLength(kHashSha512, 512), 64u); // the room is below zero: compared as unsigned, hLen wins
}

TEST(Pkcs1, DigestInfoWithAndWithoutNullParameters)
{
    struct Case {
        int hashId;
        const char *bare; // the prefix without the NULL
    };
    const Case cases[] = {
        {kHashMd5, "301e300a06082a864886f70d02050410"},
        {kHashSha1, "301f300706052b0e03021a0414"},
        {kHashSha256, "302f300b0609608648016503040201" "0420"},
        {kHashSha384, "303f300b0609608648016503040202" "0430"},
        {kHashSha512, "304f300b0609608648016503040203" "0440"},
    };
    for (const Case &c : cases) {
        const Bytes hash(_zdHash::hashLen(c.hashId), 0x5A);
        DataBuffer with, without;
        ASSERT_TRUE(Pkcs1::encodeDigestInfo(hash.data(), uint32_t(hash.size()), c.hashId, true, with));
        ASSERT_TRUE(Pkcs1::encodeDigestInfo(hash.data(), uint32_t(hash.size()), c.hashId, false, without));
        uint32_t len = 0;
        const unsigned char *prefix = Pkcs1::digestInfoPrefix(c.hashId, len);
        Bytes expected(prefix, prefix + len);
        expected.insert(expected.end(), hash.begin(), hash.end());
        EXPECT_EQ(Bytes(with.getData(), with.getData() + with.getSize()), expected) << c.hashId;
        expected = fromHex(c.bare);
        expected.insert(expected.end(), hash.begin(), hash.end());
        EXPECT_EQ(Bytes(without.getData(), without.getData() + without.getSize()), expected) << c.hashId;
        DataBuffer shorter;
        EXPECT_FALSE(Pkcs1::encodeDigestInfo(hash.data(), uint32_t(hash.size() - 1), c.hashId, false, shorter));
    }
    DataBuffer none;
    const unsigned char h[20] = {};
    EXPECT_FALSE(Pkcs1::encodeDigestInfo(h, 20, kHashRipemd160, true, none));
    EXPECT_TRUE(none.isEmpty());
}

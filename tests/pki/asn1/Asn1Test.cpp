#include <gtest/gtest.h>

#include <algorithm>

#include "core/containers/ExtPtrArray.h"
#include "core/strings/StringBuffer.h"
#include "crypto/bignum/ZandrelMp.h"
#include "pki/asn1/Asn1.h"
#include "tests/pki/PkiTestSupport.h"

using namespace pkitest;

namespace {

// Decodes hex into a tree (one reference held by the caller).
Asn1 *decodeHex(const std::string &hex, uint32_t *consumed = nullptr, LogBase *log = nullptr)
{
    LogNull quiet;
    const Bytes b = fromHex(hex);
    uint32_t used = 0;
    Asn1 *node = Asn1::DecodeToAsn(b.data(), uint32_t(b.size()), used, log ? *log : quiet);
    if (consumed)
        *consumed = used;
    return node;
}

std::string encodeHex(Asn1 *node, bool keepIndefinite = false)
{
    DataBuffer out;
    LogNull log;
    EXPECT_TRUE(node->encodeToDer(out, keepIndefinite, log));
    return hexOf(out);
}

struct Released {
    Asn1 *node;
    ~Released()
    {
        if (node)
            node->release();
    }
};

} // namespace

TEST(Asn1Decode, ShapesAndRoundTrips)
{
    struct Case {
        const char *in, *der, *kept;
        uint32_t consumed;
    } cases[] = {
        {"3000", "3000", "3000", 2},
        {"30800201050000", "3003020105", "30800201050000", 7},
        {"020200807f", "02020080", "02020080", 4},
        {"1f8180800100", "1f81808001 00", "", 6},
        {"308400000003020105", "3003020105", "3003020105", 9},
        {"a0053003020101", "a0053003020101", "a0053003020101", 7},
    };
    for (const Case &c : cases) {
        uint32_t consumed = 0;
        Released r{decodeHex(c.in, &consumed)};
        ASSERT_TRUE(r.node) << c.in;
        EXPECT_EQ(consumed, c.consumed) << c.in;
        std::string der = c.der;
        der.erase(std::remove(der.begin(), der.end(), ' '), der.end());
        EXPECT_EQ(encodeHex(r.node), der) << c.in;
        if (*c.kept) {
            EXPECT_EQ(encodeHex(r.node, true), c.kept) << c.in;
        }
    }
    Released big{decodeHex("1f81808001 00")};
    ASSERT_TRUE(big.node);
    EXPECT_EQ(big.node->tagNumber(), 2097153u);
}

TEST(Asn1Decode, Errors)
{
    struct Case {
        const char *in, *message;
    } cases[] = {
        {"30", "invalid length passed to BER decoder"},
        {"3085000000000000", "ASN.1 length cannot be more than 4 bytes in definite long-form."},
        {"1f818080800100", "cannot parse BER tag > 4 octets"},
        {"0001", "error in BER encoding: tag is zero but length is not."},
        {"040561", "premature end of BER encoding (F2)"},
        {"0482", "premature end of BER encoding (D)"},
        {"1f01", "premature end of BER encoding (C)"},
        {"1f81", "premature end of BER encoding (B)"},
    };
    for (const Case &c : cases) {
        RecordingLog log;
        Released r{decodeHex(c.in, nullptr, &log)};
        EXPECT_FALSE(r.node) << c.in;
        EXPECT_TRUE(log.has(c.message)) << c.in << "\n" << log.m_text;
    }
}

TEST(Asn1Decode, RefusesNestingDeeperThanTheLimit)
{
    auto nested = [](int levels, bool indefinite) {
        std::string hex;
        for (int i = 0; i < levels; ++i)
            hex += indefinite ? "3080" : "";
        hex += "0500";
        for (int i = 0; i < levels; ++i)
            hex += indefinite ? "0000" : "";
        return hex;
    };
    RecordingLog log;
    Released deep{decodeHex(nested(100000, true), nullptr, &log)};
    EXPECT_FALSE(deep.node);
    EXPECT_TRUE(log.has("nested too deeply"));
    Released ok{decodeHex(nested(60, true))};
    EXPECT_TRUE(ok.node);
    // Definite lengths, 70 levels of SEQUENCE.
    std::string hex = "0500";
    for (int i = 0; i < 70; ++i) {
        const Bytes inner = fromHex(hex);
        DataBuffer len;
        Asn1::encodeDerLength(uint32_t(inner.size()), len);
        hex = "30" + hexOf(len) + hex;
    }
    Released definite{decodeHex(hex)};
    EXPECT_FALSE(definite.node);
}

TEST(Asn1Decode, LazyDecodingKeepsContentUntilAsked)
{
    const Bytes b = fromHex("30083006020101020102");
    LogNull log;
    Released top{Asn1::decodeToAsnLazy(b.data(), uint32_t(b.size()), log)};
    ASSERT_TRUE(top.node);
    EXPECT_EQ(top.node->numSubItems(), 0);
    EXPECT_EQ(encodeHex(top.node), "30083006020101020102");
    ASSERT_TRUE(top.node->decodeDeferred(false, log));
    ASSERT_EQ(top.node->numSubItems(), 1);
    Asn1 *inner = top.node->getSubItem(0);
    ASSERT_TRUE(inner->decodeDeferred(true, log));
    EXPECT_EQ(inner->numSubItems(), 2);
    EXPECT_EQ(top.node->getNodeAtPath("12")->getIntValue(), 2);
    EXPECT_EQ(top.node->getNodeAtPath("0"), nullptr);
}

TEST(Asn1Content, IntegerAndBooleanReadings)
{
    Released a{decodeHex("020300ff80")};
    StringBuffer b64;
    ASSERT_TRUE(a.node->getIntegerBase64(b64));
    EXPECT_STREQ(b64.getString(), "/4A="); // FF 80
    Released b{decodeHex("02020080")};
    DataBuffer bytes;
    b.node->getIntegerBytes(bytes);
    EXPECT_EQ(hexOf(bytes), "0080");
    Released minusOne{decodeHex("0201ff")};
    EXPECT_EQ(minusOne.node->getIntValue(), 255);
    Released t{decodeHex("010101")};
    EXPECT_TRUE(t.node->getBoolean()); // BER TRUE as 01
    // A 257-byte modulus with a leading zero loses it in the encoded form.
    std::string modulus = "00" + std::string(512, 'c');
    Released m{decodeHex("02820101" + modulus)};
    StringBuffer enc;
    ASSERT_TRUE(m.node->getIntegerEncoded(enc, true));
    EXPECT_EQ(enc.getSize(), 344u); // base64 of 256 bytes
    mp_int v;
    ASSERT_TRUE(m.node->getMpInt(v));
    EXPECT_EQ(ZandrelMp::countBits(v), 2048);
}

TEST(Asn1Construct, FactoriesAndIntegers)
{
    struct IntCase {
        int32_t value;
        const char *hex;
    } ints[] = {{0, "00"},          {127, "7f"},       {128, "0080"},        {255, "00ff"},
                {256, "0100"},      {-1, "ff"},        {-128, "80"},         {-129, "ff7f"},
                {-256, "ff00"},     {-65536, "ff0000"}, {2147483647, "7fffffff"}, {INT32_MIN, "80000000"}};
    for (const IntCase &c : ints) {
        unsigned char out[4];
        const int n = Asn1::intToDerContent(c.value, out);
        EXPECT_EQ(toHex(out, size_t(n)), c.hex) << c.value;
    }
    const unsigned char b80[] = {0x80}, b0080[] = {0x00, 0x80}, b0f[] = {0x0f};
    Released i1{Asn1::newIntegerFromBytes(b80, 1)};
    EXPECT_EQ(encodeHex(i1.node), "02020080");
    Released i2{Asn1::newIntegerFromBytes(b0080, 2)};
    EXPECT_EQ(encodeHex(i2.node), "02020080");
    EXPECT_EQ(Asn1::newIntegerFromBytes(b80, 0), nullptr);
    Released bits{Asn1::newBitString(b0f, 1)};
    EXPECT_EQ(encodeHex(bits.node), "0302000f");
    Released bmp{Asn1::newBmpString("AB")};
    EXPECT_EQ(encodeHex(bmp.node), "1e0400410042");
    Released bmp2{Asn1::newBmpString("\xC3\xA9")};
    EXPECT_EQ(encodeHex(bmp2.node), "1e0200e9");
    Released oid{Asn1::newOid(" 2.5.4.3 ")};
    EXPECT_EQ(encodeHex(oid.node), "0603550403");
    StringBuffer text;
    ASSERT_TRUE(oid.node->getOidString(text));
    EXPECT_STREQ(text.getString(), "2.5.4.3");
    EXPECT_EQ(Asn1::newOid("1,2"), nullptr);
    Released now{Asn1::newUtcTime("1234")};
    EXPECT_EQ(now.node->contentLength(), 13u);
    Released seq{Asn1::newSequence()};
    seq.node->appendSubItem(Asn1::newIntegerFromInt(5));
    seq.node->appendSubItem(Asn1::newNull());
    seq.node->appendSubItem(Asn1::newBoolean(true));
    EXPECT_EQ(encodeHex(seq.node), "300802010505000101ff");
    EXPECT_FALSE(i1.node->appendSubItem(Asn1::newNull())); // primitive: refused (and the reference dropped)
}

TEST(Asn1Construct, TagNamesAndTextFilters)
{
    Released n{Asn1::newUniversal(14, true, nullptr, 0)};
    StringBuffer name;
    n.node->getTagName(name);
    EXPECT_STREQ(name.getString(), "14");
    EXPECT_EQ(Asn1::tagFromName("SEQUENCE"), 16u);
    EXPECT_EQ(Asn1::tagFromName("abc"), 0u);
    StringBuffer out;
    Asn1::toNumericText("12-34 56", out);
    EXPECT_STREQ(out.getString(), "1234 56");
    Asn1::toPrintableText("plain", out);
    EXPECT_STREQ(out.getString(), "plain");
}

// RFC 4055: each absent field takes its default (SHA-1, MGF1 with SHA-1, salt 20).
TEST(Asn1Construct, RsaSsaPssParameters)
{
    const struct {
        const char *name, *der;
        bool ok;
        int hashId, mgfId, salt;
    } cases[] = {
        {"empty", "300d06092a864886f70d01010a3000", true, 1, 1, 20},
        {"hash only", "301e06092a864886f70d01010a3011a00f300d06096086480165030402010500", true, 7, 1, 20},
        {"salt only", "301206092a864886f70d01010a3005a203020130", true, 1, 1, 48},
        {"all explicit",
         "304606092a864886f70d01010a3039a00f300d06096086480165030402010500a11c301a06092a864886f70d010108300d06096086"
         "480165030402010500a203020120a303020101",
         true, 7, 7, 32},
        {"trailer 2", "301206092a864886f70d01010a3005a303020102", false, 0, 0, 0},
        {"out of order", "302306092a864886f70d01010a3016a203020120a00f300d06096086480165030402010500", false, 0, 0, 0},
        {"SHA-224", "301e06092a864886f70d01010a3011a00f300d06096086480165030402040500", false, 0, 0, 0},
        {"not MGF1", "302706092a864886f70d01010a301aa118301606092a864886f70d010109300906052b0e03021a0500", false, 0, 0,
         0},
        {"no parameters", "300b06092a864886f70d01010a", false, 0, 0, 0},
    };
    for (const auto &c : cases) {
        Released alg{decodeHex(c.der)};
        ASSERT_NE(alg.node, nullptr) << c.name;
        int hashId = -1, mgfId = -1, salt = -1;
        LogNull log;
        EXPECT_EQ(Asn1::parseRsaSsaPssParams(alg.node, hashId, mgfId, salt, log), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(hashId, c.hashId) << c.name;
            EXPECT_EQ(mgfId, c.mgfId) << c.name;
            EXPECT_EQ(salt, c.salt) << c.name;
        }
    }
}

#include <gtest/gtest.h>

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"
#include "pki/asn1/Oid.h"
#include "tests/crypto/CryptoTestUtil.h"

using cryptotest::toHex;

TEST(OidCodec, TextToContent)
{
    struct Case {
        const char *text, *content; // content null: refused
    } cases[] = {
        {"1.2.840.113549.1.1.10", "2a864886f70d01010a"},
        {"2.999.3", "883703"},
        {" 2.5.4.3 ", "550403"},
        {"1.2 . 3", "2a03"},
        {"1.", "28"},
        {"1.2.4294967295", "2a8fffffff7f"},
        {"1", nullptr},
        {"1,2", nullptr},
        {"1.2.x", nullptr},
        {"1.2.", nullptr},
        {"1.2.4294967296", nullptr},
    };
    for (const Case &c : cases) {
        DataBuffer out;
        const bool ok = oidcodec::textToContent(c.text, out);
        EXPECT_EQ(ok, c.content != nullptr) << c.text;
        if (ok && c.content) {
            EXPECT_EQ(toHex(out.getData(), out.getSize()), c.content) << c.text;
        }
    }
}

TEST(OidCodec, ContentToText)
{
    struct Case {
        const char *content, *text;
    } cases[] = {
        {"2a864886f70d01010a", "1.2.840.113549.1.1.10"},
        {"883703", "2.999.3"},
        {"2a86", "1.2"},
        {"2a8fffffff7f", "1.2.4294967295"},
        {"00", "0.0"},
    };
    for (const Case &c : cases) {
        const auto bytes = cryptotest::fromHex(c.content);
        StringBuffer out;
        EXPECT_TRUE(oidcodec::contentToText(bytes.data(), uint32_t(bytes.size()), out)) << c.content;
        EXPECT_STREQ(out.getString(), c.text);
    }
    const unsigned char truncated[] = {0x86, 0x80};
    StringBuffer out;
    EXPECT_FALSE(oidcodec::contentToText(truncated, 2, out));
}

TEST(Oid, FromTextAndArcs)
{
    Oid oid;
    oid.setFromText("1.2.840.113549");
    StringBuffer text;
    oid.toText(text);
    EXPECT_STREQ(text.getString(), "1.2.840.113549");
    oid.setFromText("1.2.");
    EXPECT_EQ(oid.numArcs(), 2);
    oid.setFromText("no digits");
    EXPECT_EQ(oid.numArcs(), 0);
    oid.setFromText("1.2.3.4.5.6.7.8.9.10.11"); // more than ten arcs: refused, not cut
    EXPECT_EQ(oid.numArcs(), 0);
    oid.setFromText("1.99999999999");
    EXPECT_EQ(oid.numArcs(), 0);
    const uint32_t arcs[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    oid.setArcs(arcs, 3);
    oid.setArcs(arcs, 11);
    EXPECT_EQ(oid.numArcs(), 3);
    text.clear();
    oid.toText(text);
    EXPECT_STREQ(text.getString(), "1.2.3");
}

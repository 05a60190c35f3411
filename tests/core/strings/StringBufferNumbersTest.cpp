#include "core/strings/StringBuffer.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/core/PeerOutput.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/ZdLogger.h"

namespace {

std::string dbHex(const DataBuffer &db) { return toHex(db.getData(), db.getSize()); }

} // namespace

TEST(StringBufferNumbers, DecimalAndHexOutput)
{
    StringBuffer sb;
    sb.appendInt(-1);
    sb.appendChar(' ');
    sb.appendInt(INT32_MIN);
    sb.appendChar(' ');
    sb.appendUint32(4294967295u);
    sb.appendChar(' ');
    sb.appendInt64(-9000000000LL);
    EXPECT_STREQ(sb.getString(), "-1 -2147483648 4294967295 -9000000000");

    struct HexCase {
        uint32_t value;
        bool lower;
        uint32_t digits;
        const char *expected;
    } cases[] = {{0x1F, false, 2, "1F"},       {0x1F, true, 4, "001f"}, {0x1F, false, 8, "0000001F"},
                 {0x1F, false, 0, "1F"},       {0, false, 0, "0"},      {0x12345, false, 4, "2345"},
                 {0xABCDEF12, true, 3, "abcdef12"}};
    for (const HexCase &c : cases) {
        StringBuffer h;
        EXPECT_TRUE(h.appendHex(c.value, c.lower, c.digits));
        EXPECT_STREQ(h.getString(), c.expected);
    }
}

TEST(StringBufferNumbers, HexRenderings)
{
    unsigned char bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = uint8_t(i);
    StringBuffer dump;
    EXPECT_TRUE(dump.appendHexDump(bytes, 16));
    EXPECT_STREQ(dump.getString(), "0001 0203 0405 0607 0809 0A0B 0C0D 0E0F\n");
    StringBuffer shortDump;
    shortDump.appendHexDump(bytes, 3);
    EXPECT_STREQ(shortDump.getString(), "0001 02");
    StringBuffer evenDump;
    evenDump.appendHexDump(bytes, 4);
    EXPECT_STREQ(evenDump.getString(), "0001 0203 ");

    const unsigned char ab[] = {0xAB, 0x01};
    StringBuffer spaced, plain, trailing;
    spaced.appendHexData(ab, 2, true);
    plain.appendHexData(ab, 2, false);
    trailing.appendHexSpaced(ab, 2);
    EXPECT_STREQ(spaced.getString(), " AB 01");
    EXPECT_STREQ(plain.getString(), "AB01");
    EXPECT_STREQ(trailing.getString(), "AB 01 ");

    // Long input crosses the staging areas.
    std::string big(1000, '\x5A');
    StringBuffer longHex;
    EXPECT_TRUE(longHex.appendHexData(big.data(), uint32_t(big.size()), false));
    EXPECT_EQ(longHex.getSize(), 2000u);
    std::string expected;
    for (int i = 0; i < 1000; ++i)
        expected += "5A";
    EXPECT_EQ(std::string(longHex.getString()), expected);
}

TEST(StringBufferNumbers, ReadingNumbers)
{
    EXPECT_EQ(StringBuffer("  -0042xyz").intValue(), -42);
    EXPECT_EQ(StringBuffer("").intValue(), 0);
    EXPECT_EQ(StringBuffer("-5").uintValue(), 0u);
    EXPECT_EQ(StringBuffer("4294967295").uintValue(), 4294967295u);
    EXPECT_EQ(StringBuffer("\r\n 12345678901").int64Value(), 12345678901LL);
    EXPECT_EQ(StringBuffer("x").int64Value(), 0);
    EXPECT_DOUBLE_EQ(StringBuffer("2.5e1").doubleValue(), 25.0);
    EXPECT_EQ(StringBuffer::parseHexPrefix("1aF-"), 0x1AFu);
    EXPECT_EQ(StringBuffer::parseHexPrefix("123456789"), 0x23456789u);
    EXPECT_EQ(StringBuffer::parseHexPrefix(nullptr), 0u);
}

TEST(StringBufferNumbers, HexDecoding)
{
    struct Case {
        const char *text;
        bool ok;
        const char *hex;
    } cases[] = {
        {"0A1b", true, "0a1b"}, {"A1B", true, "0a1b"}, {"F", true, "0f"}, {"", true, ""},
        // Characters that are not hex digits are refused, with nothing appended.
        {"0G", false, ""}, {"12 34", false, ""}, {"zz", false, ""},
    };
    for (const Case &c : cases) {
        DataBuffer out;
        EXPECT_EQ(StringBuffer::decodeHexText(c.text, uint32_t(strlen(c.text)), out), c.ok) << c.text;
        EXPECT_EQ(dbHex(out), c.hex) << c.text;
    }
    std::string many(1200, 'f');
    DataBuffer big;
    EXPECT_TRUE(StringBuffer(many.c_str()).hexDecodeTo(big));
    EXPECT_EQ(big.getSize(), 600u);

    EXPECT_TRUE(StringBuffer("09afAF").isHexText());
    EXPECT_FALSE(StringBuffer("0x").isHexText());
    StringBuffer odd("ABC");
    EXPECT_EQ(odd.prependZeroIfOdd(), 1u);
    EXPECT_STREQ(odd.getString(), "0ABC");
    EXPECT_EQ(odd.prependZeroIfOdd(), 2u);
}

TEST(StringBufferNumbers, NamedDecodingLogsUnknownNames)
{
    _zdLogger log;
    DataBuffer out;
    EXPECT_FALSE(StringBuffer("abc").decodeBinaryToDb("nosuch", out, log));
    StringBuffer text;
    log.getText(text);
    EXPECT_TRUE(text.containsSubstring("Unrecognized binary encoding"));
    EXPECT_TRUE(text.containsSubstring("nosuch"));
    EXPECT_TRUE(StringBuffer("0A0B").decodeBinaryToDb("hex", out, log));
    EXPECT_EQ(dbHex(out), "0a0b");
    EXPECT_FALSE(StringBuffer("0X").decodeBinaryToDb("hex", out, log));
    EXPECT_TRUE(StringBuffer("aGk=").decodeBinaryToDb("base64", out, log));
    EXPECT_EQ(dbHex(out), "0a0b6869");
}

TEST(StringBufferNumbers, Base64AndObfuscation)
{
    StringBuffer sb;
    sb.appendBase64("hi?", 3);
    EXPECT_STREQ(sb.getString(), "aGk/");
    StringBuffer url("a-b_");
    EXPECT_EQ(url.urlBase64ToStd(), 4u);
    EXPECT_STREQ(url.getString(), "a+b/");

    for (const char *text : {"", "x", "secret text", "\xC3\xA9t\xC3\xA9 \x01\x02"}) {
        StringBuffer s(text);
        EXPECT_TRUE(s.obfuscate());
        if (*text) {
            EXPECT_STRNE(s.getString(), text);
        }
        StringBuffer back;
        EXPECT_TRUE(back.appendUnobfuscated(s.getString()));
        EXPECT_STREQ(back.getString(), text);
        EXPECT_TRUE(s.unobfuscate());
        EXPECT_STREQ(s.getString(), text);
    }
}

TEST(StringBufferNumbers, MemoryUse)
{
    StringBuffer sb("short");
    EXPECT_EQ(sb.getTotalMemory(), sizeof(StringBuffer));
    _zdLogger log;
    sb.sbMemUsage(log);
    StringBuffer text;
    log.getText(text);
    EXPECT_TRUE(text.containsSubstring("sbMemUsage"));
    EXPECT_TRUE(text.containsSubstring("dataSize"));
    EXPECT_TRUE(text.containsSubstring("short"));
}

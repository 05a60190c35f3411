#include "core/strings/CStrings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/containers/ExtPtrArray.h"
#include "core/strings/StringBuffer.h"

namespace {

TEST(CStringsCompare, CaseAndNullRules)
{
    EXPECT_EQ(compareStrings(nullptr, ""), 0);
    EXPECT_EQ(compareStrings("a", "b"), -1);
    EXPECT_GT(compareStrings("\xE9", "e"), 0); // unsigned bytes
    EXPECT_EQ(compareNoCase("ABC", "abd"), -1);
    EXPECT_EQ(compareNoCase("abc", "ABC"), 0);
    EXPECT_EQ(compareNoCaseN("abcX", "ABCy", 3), 0);
    EXPECT_TRUE(equalsIgnoreCaseN("abcX", "ABCy", 3));
    EXPECT_FALSE(equalsIgnoreCaseN("ab", "abc", 3));
    EXPECT_TRUE(equalsIgnoreCaseN("ab", "AB", 3));
    EXPECT_FALSE(equalsIgnoreCase(nullptr, ""));
    EXPECT_TRUE(equalsIgnoreCase("Content-Type", "content-type"));
    EXPECT_EQ(stricmpNullSafe(nullptr, ""), 0);
    EXPECT_LT(strnicmpNullSafe("abc", "ABD", 3), 0);
    EXPECT_EQ(strncmpNullSafe("abc", "abd", 2), 0);
    EXPECT_EQ(toUpperAscii('q'), 'Q');
    EXPECT_EQ(toUpperAscii('\xE9'), '\xE9');
    const char *text = "Hello World";
    EXPECT_EQ(findSubstringNoCase(text, "WORLD"), text + 6);
    EXPECT_EQ(findSubstringNoCase(text, nullptr), nullptr);
}

TEST(CStringsCompare, WildcardMatch)
{
    struct Case { const char *text; const char *pattern; bool caseSensitive; bool match; };
    const Case cases[] = {
        {"report.txt", "*.TXT", false, true}, {"report.txt", "*.TXT", true, false},
        {"abc", "a*b*c", true, true},         {"ab", "a*b*c", true, false},
        {"", "***", true, true},              {"a", "", true, false},
        {"abc", "abc", true, true},           {"abcd", "abc", true, false},
        {"abcabc", "*bc", true, true},        {"a?c", "a?c", true, true},
        {"abc", "a?c", true, false},          {"xaybzc", "*a*b*c", true, true},
        {"aXb", "a*X*b", true, true},         {"ab", "ab*", true, true},
        {"abc", "*d*", true, false},          {"", "", true, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wildcardMatch(c.text, c.pattern, c.caseSensitive), c.match) << c.text << " ~ " << c.pattern;
    EXPECT_FALSE(wildcardMatch(nullptr, "*", true));

    ExtPtrArray patterns;
    patterns.setOwnsItems(true);
    patterns.appendNewSb("");
    patterns.appendNewSb("*.log");
    StringBuffer name("debug.LOG");
    EXPECT_TRUE(matchesAnyWildcard(name, patterns, false));
    EXPECT_FALSE(matchesAnyWildcard(name, patterns, true));
    patterns.removeAllObjects();
    EXPECT_FALSE(matchesAnyWildcard(name, patterns, false));
}

TEST(CStringsSearch, NullSafeForms)
{
    const char *s = "a,b;c,d";
    EXPECT_EQ(strlenNullSafe(nullptr), 0u);
    EXPECT_EQ(strchrNullSafe(nullptr, 'a'), nullptr);
    EXPECT_EQ(strrchrNullSafe(s, ','), s + 5);
    EXPECT_EQ(strrchrNullSafe(s, 0), s + 7);
    EXPECT_EQ(strchrEither(s, ';', ','), s + 3);
    EXPECT_EQ(strchrEither(s, '!', ','), s + 1);
    EXPECT_EQ(strstrBounded(s, "c,", 4), nullptr);
    EXPECT_EQ(strstrBounded(s, "c,", 5), s + 4);
    const char data[] = {'x', 0, 'a', 'b', 'c'};
    EXPECT_EQ(findInBounded(data, 5, "abc"), data + 2);
    EXPECT_EQ(findInBounded(data, 4, "abc"), nullptr);
    EXPECT_EQ(findInBounded(data, 5, ""), data);
    EXPECT_EQ(findInBounded(data, 0, "x"), nullptr);

    char five[5];
    EXPECT_EQ(strncpyZeroFill(five, "ab", 5), 1);
    EXPECT_EQ(std::memcmp(five, "ab\0\0\0", 5), 0);
    EXPECT_EQ(strncpyZeroFill(five, "abcdef", 5), 0);
    EXPECT_EQ(std::memcmp(five, "abcde", 5), 0);
    char *dup = strdupNullSafe(nullptr);
    ASSERT_NE(dup, nullptr);
    EXPECT_STREQ(dup, "");
    freeNullSafe(dup);
    freeNullSafe(nullptr);

    StringBuffer env("x=");
    setenv("ZD_CSTRINGS_TEST", "value", 1);
    EXPECT_TRUE(getEnvVar("ZD_CSTRINGS_TEST", env));
    EXPECT_TRUE(getEnvVar("ZD_CSTRINGS_TEST_ABSENT", env));
    EXPECT_STREQ(env.getString(), "x=value");
}

TEST(CStringsParse, Decimal)
{
    uint32_t consumed = 99;
    EXPECT_EQ(scanSigned("  -007x", &consumed), -7);
    EXPECT_EQ(consumed, 6u);
    EXPECT_EQ(scanUnsigned("\t+42 ", &consumed), 42u);
    EXPECT_EQ(consumed, 4u);
    EXPECT_EQ(scanUnsigned("abc", &consumed), 0u);
    EXPECT_EQ(consumed, 0u);
    EXPECT_EQ(scanUnsigned(nullptr, &consumed), 0u);
    EXPECT_EQ(parseDecimalN("0012345", 4, &consumed), 12u);
    EXPECT_EQ(consumed, 4u);
    EXPECT_EQ(scanSignedN("-12", 2, &consumed), -12);
    EXPECT_EQ(consumed, 3u);
    EXPECT_EQ(parseDecimal(nullptr), 0);
    EXPECT_EQ(parseDecimal("-2147483648"), INT32_MIN);
    EXPECT_EQ(parseUnsigned("4294967295"), 0xFFFFFFFFu);
    EXPECT_EQ(parseInt(" 99 bottles"), 99);
    EXPECT_EQ(parseInt("99999999999"), INT32_MAX); // 32 bits, saturated
    EXPECT_DOUBLE_EQ(parseDouble("2.5"), 2.5);

    const char text[] = " \r\n 123abc";
    uint32_t value = 0;
    EXPECT_EQ(parseUint32Bounded(text, text + 6, &value), text + 7);
    EXPECT_EQ(value, 123u);
    EXPECT_EQ(parseUint32Bounded(text, text + 3, &value), nullptr);
    int64_t big = 0;
    const char neg[] = "-9000000000";
    EXPECT_EQ(parseInt64Bounded(neg, neg + 10, &big), neg + 11);
    EXPECT_EQ(big, -9000000000LL);
    EXPECT_EQ(parseInt64Bounded(neg, neg, &big), nullptr);
}

TEST(CStringsParse, Radix)
{
    EXPECT_EQ(parseHex("ff"), 255u);
    EXPECT_EQ(parseHex("0x1A"), 26u);
    EXPECT_EQ(parseHex("FFFFFFFF"), 0xFFFFFFFFu);
    EXPECT_EQ(parseHex("100000000"), 0xFFFFFFFFu);
    EXPECT_EQ(parseHex(nullptr), 0u);
    EXPECT_EQ(parseHex("0xg"), 0u);
    uint32_t consumed = 0;
    EXPECT_EQ(scanHex("  7fZ", &consumed), 0x7Fu);
    EXPECT_EQ(consumed, 4u);
    EXPECT_EQ(scanHex("zz", &consumed), 0u);
    EXPECT_EQ(consumed, 0u);
    EXPECT_EQ(scanHexN(" 12345678ab", 10, &consumed), 0x12345678u);
    EXPECT_EQ(consumed, 9u);
    EXPECT_EQ(scanHexN("1g", 2, &consumed), 1u);
    EXPECT_EQ(consumed, 2u);
    EXPECT_EQ(scanHexN("f", 4, &consumed), 15u);
    EXPECT_EQ(consumed, 1u); // never past the end of the text
    EXPECT_EQ(parseHexN("abcd", 2), 0xABu);
    EXPECT_EQ(parseOctal("777"), 511);
    EXPECT_EQ(scanOctal("17x", &consumed), 15);
    EXPECT_EQ(consumed, 2u);
    const char *end = nullptr;
    EXPECT_EQ(parseLongRadix("-80000001", &end, 16), INT32_MIN);
    EXPECT_EQ(parseLongRadix("7fffffff", &end, 16), INT32_MAX);
    EXPECT_EQ(parseLongRadix("80000000", &end, 16), INT32_MAX);
    EXPECT_EQ(parseLongRadix("z", &end, 36), 35);
    EXPECT_EQ(parseLongRadix(nullptr, &end, 10), 0);
    // strtol of the C library agrees within 32 bits.
    const char *samples[] = {"  -123xyz", "+0x1f", "0777", "42", "-0", "0x"};
    for (const char *s : samples) {
        char *glibcEnd = nullptr;
        long expected = std::strtol(s, &glibcEnd, 0);
        EXPECT_EQ(parseLongRadix(s, &end, 0), expected) << s;
        EXPECT_EQ(end, glibcEnd) << s;
    }
}

TEST(CStringsFormat, Numbers)
{
    char out[24];
    EXPECT_EQ(intToDecimal(INT32_MIN, out), 11u);
    EXPECT_STREQ(out, "-2147483648");
    EXPECT_EQ(uintToDecimal(0, out), 1u);
    EXPECT_STREQ(out, "0");
    EXPECT_EQ(uintToDecimal(4294967295u, out), 10u);
    EXPECT_EQ(int64ToDecimal(INT64_MIN, out), 20u);
    EXPECT_STREQ(out, "-9223372036854775808");
    EXPECT_EQ(intToDecimal(5, nullptr), 0u);

    struct Case { uint32_t (*fn)(uint32_t, char *); uint32_t value; const char *text; };
    const Case cases[] = {
        {hex32UpperTrim, 0, "0"},           {hex32LowerTrim, 0x00ABC000, "abc000"},
        {hex16Upper, 0x1234ABCD, "ABCD"},   {hex16Lower, 0xAB, "00ab"},
        {hex8Upper, 0x1FE, "FE"},           {hex8Lower, 0x0A, "0a"},
        {hex32Upper, 0xBEEF, "0000BEEF"},   {hex32Lower, 0xFFFFFFFF, "ffffffff"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.fn(c.value, out), std::strlen(c.text));
        EXPECT_STREQ(out, c.text);
    }

    struct OctalCase { uint32_t value; uint32_t width; const char *text; };
    const OctalCase octals[] = {
        {8, 3, "010"}, {0, 1, "0"}, {0x1FF, 2, "777"}, {0, 0, "0"}, {0xFFFFFFFF, 0, "37777777777"}, {1, 20, "00000000001"},
    };
    for (const OctalCase &c : octals) {
        octal32(c.value, c.width, out);
        EXPECT_STREQ(out, c.text) << c.value << "/" << c.width;
    }
    char rev[] = "abc";
    reverseBytes(rev, 3);
    EXPECT_STREQ(rev, "cba");
}

TEST(CStringsBytes, ByteOrder)
{
    unsigned char b[8];
    storeUint32(false, 0x11223344, b);
    EXPECT_EQ(std::memcmp(b, "\x11\x22\x33\x44", 4), 0);
    storeUint32(true, 0x11223344, b);
    EXPECT_EQ(std::memcmp(b, "\x44\x33\x22\x11", 4), 0);
    const unsigned char be[] = {0x12, 0x34};
    EXPECT_EQ(loadUint16(false, be), 0x1234);
    EXPECT_EQ(loadUint16(true, be), 0x3412);
    storeUint64(false, 0x0102030405060708ull, b);
    EXPECT_EQ(loadUint64(false, b), 0x0102030405060708ull);
    EXPECT_EQ(b[0], 1);
    storeUint16(true, 0xABCD, nullptr);
    EXPECT_EQ(loadUint32(true, nullptr), 0u);
    EXPECT_TRUE(isLittleEndianHost());
    EXPECT_FALSE(isBigEndianHost());
}

TEST(CStringsBytes, Allocation)
{
    EXPECT_EQ(allocBytes(0), nullptr);
    EXPECT_EQ(allocUint64Array(0x20000000), nullptr);
    EXPECT_EQ(allocUint32Array(0x40000000), nullptr);
    EXPECT_EQ(allocUint16Array(-1), nullptr);
    EXPECT_EQ(allocUint16Array(0), nullptr);
    uint64_t *ok = allocUint64Array(4);
    ASSERT_NE(ok, nullptr);
    ok[3] = 1;
    freeNullSafe(ok);
    char *chars = allocChars(16);
    ASSERT_NE(chars, nullptr);
    freeNullSafe(chars);
}

} // namespace

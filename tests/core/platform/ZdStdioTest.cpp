#include "core/platform/ZdStdio.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/strings/StringBuffer.h"

namespace {

std::string format1(const char *fmt, const void *arg, uint32_t size = 100)
{
    char buf[100] = "untouched";
    _zdStdio::snprintf1(buf, size, fmt, arg);
    return buf;
}

// Where our conversions mean what glibc's mean, the texts agree.
TEST(ZdStdioFormat, AgreesWithGlibcOnCommonConversions)
{
    const int32_t ints[] = {0, 7, -7, 42, -5, 123456, -2147483647 - 1, 2147483647};
    const char *intFormats[] = {"%d", "%05d", "%08d", "%02d", "x=%d;", "%012d"};
    for (int32_t v : ints) {
        for (const char *f : intFormats) {
            char expected[64];
            std::snprintf(expected, sizeof expected, f, v);
            EXPECT_EQ(format1(f, &v), expected) << f << " of " << v;
        }
    }
    const uint32_t uints[] = {0, 9, 255, 65535, 0xDEADBEEF, 0xFFFFFFFF};
    const char *uintFormats[] = {"%u", "%x", "%X", "0x%08x", "%04X", "%u bytes"};
    for (uint32_t v : uints) {
        for (const char *f : uintFormats) {
            char expected[64];
            std::snprintf(expected, sizeof expected, f, v);
            EXPECT_EQ(format1(f, &v), expected) << f << " of " << v;
        }
    }
    // Cut at size - 1 bytes, as snprintf cuts.
    EXPECT_EQ(format1("abc%s", "defgh", 6), "abcde");
}

TEST(ZdStdioFormat, NarrowFieldsAndMultipleArguments)
{
    uint8_t ip[4] = {192, 168, 0, 200};
    char buf[32];
    _zdStdio::snprintf4(buf, sizeof buf, "%b.%b.%b.%b", &ip[0], &ip[1], &ip[2], &ip[3]);
    EXPECT_STREQ(buf, "192.168.0.200");
    uint16_t y = 2017, mo = 8, d = 3, h = 4, mi = 5, sec = 6;
    _zdStdio::snprintf6(buf, sizeof buf, "%04w%02w%02wT%02w%02w%02wZ", &y, &mo, &d, &h, &mi, &sec);
    EXPECT_STREQ(buf, "20170803T040506Z");
    uint16_t max = 65535;
    EXPECT_EQ(format1("%w", &max), "65535");
}

// The conversions where this formatter deliberately differs from glibc.
TEST(ZdStdioFormat, DeliberateDifferencesFromGlibc)
{
    int32_t v42 = 42, v123 = 123, vMinus5 = -5, v0 = 0;
    struct Case {
        const char *format;
        const void *arg;
        const char *ours;
        const char *glibc; // what snprintf writes for the same format and value
    };
    const Case cases[] = {
        {"%5d", &v42, "42", "   42"},            // a width never pads with spaces
        {"%3s", "abcdef", "abc", "abcdef"},      // a string width is a maximum
        {"%%", &v0, "", "%"},                    // no escape: the first '%' takes an argument
        {"%q", &v0, "q", "%q"},                  // unknown letter: argument consumed, letter kept as text
        {"%7q", &v0, "7q", "%7q"},
        {"ends with %", &v0, "ends with ", "ends with %"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(format1(c.format, c.arg), c.ours) << c.format;
        EXPECT_NE(std::string(c.ours), c.glibc) << c.format;
    }
    char glibc[16];
    std::snprintf(glibc, sizeof glibc, "%5d", v42);
    EXPECT_STREQ(glibc, "   42");
    // The sign comes before the zeros and a width never cuts a number, as in glibc.
    EXPECT_EQ(format1("%05d", &vMinus5), "-0005");
    EXPECT_EQ(format1("%04d", &vMinus5), "-005");
    EXPECT_EQ(format1("%2d", &v123), "123");
}

TEST(ZdStdioFormat, BufferLimits)
{
    char buf[4] = {'x', 'x', 'x', 'x'};
    int32_t v = 12345;
    _zdStdio::snprintf1(buf, 0, "%d", &v);
    EXPECT_EQ(buf[0], 'x');
    _zdStdio::snprintf1(buf, 1, "%d", &v);
    EXPECT_EQ(buf[0], 0);
    _zdStdio::snprintf1(buf, 4, "%d", &v);
    EXPECT_STREQ(buf, "123"); // the buffer still cuts
    _zdStdio::snprintf1(buf, 4, "abcdef", &v);
    EXPECT_STREQ(buf, "abc");
    _zdStdio::vsnprintf(buf, 4, "%d", 0, nullptr);
    EXPECT_STREQ(buf, "abc");
    // A wide zero-padded field is bounded by the work area.
    char wide[100];
    _zdStdio::snprintf1(wide, sizeof wide, "%099d", &v);
    EXPECT_EQ(std::string(wide).size(), 75u);
    // A field beyond the arguments ends the output.
    _zdStdio::snprintf1(wide, sizeof wide, "%d and %d", &v);
    EXPECT_STREQ(wide, "12345 and ");
}

TEST(ZdStdioScan, NumbersAndSeparators)
{
    int32_t a = -1, b = -1, c = -1;
    EXPECT_EQ(_zdStdio::sscanf2("12:34", "%d:%d", &a, &b), 2u);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 34);
    b = -1;
    EXPECT_EQ(_zdStdio::sscanf2("12", "%d:%d", &a, &b), 1u);
    EXPECT_EQ(b, -1);
    EXPECT_EQ(_zdStdio::sscanf1("abc", "%d", &a), 0u);
    EXPECT_EQ(a, 0); // the failed field stored what its reader produced
    EXPECT_EQ(_zdStdio::sscanf3("20170830", "%04d%02d%02d", &a, &b, &c), 3u);
    EXPECT_EQ(a, 2017);
    EXPECT_EQ(b, 8);
    EXPECT_EQ(c, 30);
    EXPECT_EQ(_zdStdio::sscanf3("-5 +6  \t7", "%d %d %d", &a, &b, &c), 3u);
    EXPECT_EQ(a, -5);
    EXPECT_EQ(c, 7);

    uint32_t x = 0;
    EXPECT_EQ(_zdStdio::sscanf1(" ff", "%x", &x), 1u);
    EXPECT_EQ(x, 255u);
    EXPECT_EQ(_zdStdio::sscanf1("0x1A", "%x", &x), 1u);
    EXPECT_EQ(x, 26u);
    EXPECT_EQ(_zdStdio::sscanf1("FFFFFFFF", "%X", &x), 1u);
    EXPECT_EQ(x, 0xFFFFFFFFu);
    uint32_t y = 0;
    EXPECT_EQ(_zdStdio::sscanf2("abcd12", "%2x%x", &x, &y), 2u);
    EXPECT_EQ(x, 0xABu);
    EXPECT_EQ(y, 0xCD12u);
    int32_t o = 0;
    EXPECT_EQ(_zdStdio::sscanf1("17", "%o", &o), 1u);
    EXPECT_EQ(o, 15);
    EXPECT_EQ(_zdStdio::sscanf1("17", "%3o", &o), 0u);
    uint8_t octet = 0;
    EXPECT_EQ(_zdStdio::sscanf1("300", "%b", &octet), 1u);
    EXPECT_EQ(octet, 44); // the low 8 bits of 300
}

TEST(ZdStdioScan, StringsIntoStringBuffers)
{
    StringBuffer name("stale"), value("stale");
    EXPECT_EQ(_zdStdio::sscanf2("name value", "%s %s", &name, &value), 2u);
    EXPECT_STREQ(name.getString(), "name");
    EXPECT_STREQ(value.getString(), "value");
    EXPECT_EQ(_zdStdio::sscanf1("ab cdef", "%4s", &name), 1u);
    EXPECT_STREQ(name.getString(), "ab c");
    EXPECT_EQ(_zdStdio::sscanf1("ab", "%9s", &name), 1u);
    EXPECT_STREQ(name.getString(), "ab");
    int32_t month = 0, year = 0;
    StringBuffer day, mon;
    EXPECT_EQ(_zdStdio::sscanf4("Tue 12 Aug 2003", "%s %d %s %d", &day, &month, &mon, &year), 4u);
    EXPECT_STREQ(mon.getString(), "Aug");
    EXPECT_EQ(year, 2003);
    EXPECT_EQ(_zdStdio::sscanf1(nullptr, "%d", &year), 0u);
}

} // namespace

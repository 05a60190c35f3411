// IPv4/IPv6 address texts: the formatting rules, the parsers' accepted and
// refused forms, and a differential check against inet_pton.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <random>

#include "net/socket/IpAddressText.h"

namespace {

std::string format6(const char *text)
{
    unsigned char b[16];
    EXPECT_EQ(inet_pton(AF_INET6, text, b), 1) << text;
    StringBuffer out;
    formatIpv6Address(b, out);
    return out.getString();
}

struct FormatCase {
    const char *in;
    const char *out;
};

class Ipv6Format : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Ipv6Format, Text) { EXPECT_EQ(format6(GetParam().in), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(Table, Ipv6Format,
                         ::testing::Values(FormatCase{"::", "::"}, FormatCase{"::1", "::1"},
                                           FormatCase{"1::", "1::"},
                                           FormatCase{"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},
                                           FormatCase{"1:0:2:3:4:5:6:7", "1::2:3:4:5:6:7"},
                                           FormatCase{"::ffff:192.0.2.1", "::ffff:192.0.2.1"},
                                           FormatCase{"::192.0.2.1", "::192.0.2.1"},
                                           FormatCase{"fe80:0:0:0:abcd:ef01:2345:6789", "fe80::abcd:ef01:2345:6789"}));

struct ParseCase {
    const char *text;
    bool v4ok;
    bool v6ok;
};

class Parsers : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Parsers, AcceptOrRefuse)
{
    unsigned char b[16];
    std::memset(b, 0xAA, sizeof b);
    EXPECT_EQ(parseIpv4Text(GetParam().text, b), GetParam().v4ok) << GetParam().text;
    EXPECT_EQ(parseIpv6Text(GetParam().text, b), GetParam().v6ok) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Parsers,
    ::testing::Values(ParseCase{"255.255.255.255", true, false}, ParseCase{"0.0.0.0", true, false},
                      ParseCase{"010.1.1.1", true, false}, ParseCase{"256.1.1.1", false, false},
                      ParseCase{"1.2.3", false, false}, ParseCase{"1.2.3.4.", false, false},
                      ParseCase{"1..3.4", false, false}, ParseCase{" 1.2.3.4", false, false},
                      ParseCase{"1.2.3.4.5", false, false}, ParseCase{"::", false, true},
                      ParseCase{"::1", false, true}, ParseCase{"1::", false, true},
                      ParseCase{"00001::", false, true}, ParseCase{"10000::", false, false},
                      ParseCase{"::ffff:1.2.3.4", false, true}, ParseCase{"1:2:3:4:5:6:7:8", false, true},
                      ParseCase{"1:2:3:4:5:6:7:8:", false, true}, ParseCase{"1:2", false, false},
                      ParseCase{":1::", false, false}, ParseCase{"1::2::3", false, false},
                      ParseCase{"fe80::1%1", false, false}, ParseCase{"1:2:3:4:5:6:7:8:9", false, false}));

// Where the library's parsers knowingly differ from inet_pton.
TEST(IpTexts, StatedDifferencesFromInetPton)
{
    const struct {
        const char *text;
        int family;
        bool ours;
    } rows[] = {
        {"010.1.1.1", AF_INET, true},        // leading zeros read as decimal
        {"00001::", AF_INET6, true},         // more than four digits of a small value
        {"1:2:3:4:5:6:7:8:", AF_INET6, true} // a trailing colon after the eighth group
    };
    for (const auto &r : rows) {
        unsigned char mine[16], sys[16];
        const bool ours = r.family == AF_INET ? parseIpv4Text(r.text, mine) : parseIpv6Text(r.text, mine);
        EXPECT_EQ(ours, r.ours) << r.text;
        EXPECT_NE(inet_pton(r.family, r.text, sys), 1) << r.text;
    }
}

TEST(IpTexts, AgreesWithInetPtonOnValidAddresses)
{
    std::mt19937 rng(20);
    for (int i = 0; i < 5000; ++i) {
        unsigned char addr[16];
        for (auto &b : addr)
            b = static_cast<unsigned char>(rng() % 4 == 0 ? 0 : rng());
        char text[INET6_ADDRSTRLEN];
        ASSERT_TRUE(inet_ntop(AF_INET6, addr, text, sizeof text));
        unsigned char back[16];
        ASSERT_TRUE(parseIpv6Text(text, back)) << text;
        EXPECT_EQ(std::memcmp(addr, back, 16), 0) << text;
        // Our own text reads back through the system parser.
        StringBuffer ours;
        formatIpv6Address(addr, ours);
        unsigned char sys[16];
        ASSERT_EQ(inet_pton(AF_INET6, ours.getString(), sys), 1) << ours.getString();
        EXPECT_EQ(std::memcmp(addr, sys, 16), 0) << ours.getString();

        char t4[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, addr, t4, sizeof t4);
        unsigned char b4[4];
        ASSERT_TRUE(parseIpv4Text(t4, b4)) << t4;
        EXPECT_EQ(std::memcmp(addr, b4, 4), 0) << t4;
    }
}

TEST(IpTexts, FamiliesAndNumericTest)
{
    unsigned char b[16] = {127, 0, 0, 1};
    StringBuffer t;
    EXPECT_TRUE(formatIpAddress(2, b, t));
    EXPECT_TRUE(t.equals("127.0.0.1"));
    EXPECT_FALSE(formatIpAddress(7, b, t));
    EXPECT_FALSE(formatIpv6Address(nullptr, t));
    EXPECT_TRUE(isNumericIpAddress("::1", b));
    EXPECT_TRUE(isNumericIpAddress("10.0.0.1", b));
    EXPECT_FALSE(isNumericIpAddress("example.com", b));
    EXPECT_TRUE(isNumericAddress(2, "1.2.3.4", b));
    EXPECT_FALSE(isNumericAddress(23, "1.2.3.4", b));
    EXPECT_FALSE(isNumericAddress(5, "1.2.3.4", b));
}

} // namespace

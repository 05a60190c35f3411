// One header field's value from raw header text.
#include <gtest/gtest.h>

#include "http/mime/MimeParser.h"

namespace {

struct FieldCase {
    const char *name;
    const char *text;
    const char *field;
    bool found;
    const char *value;
};

class HeaderField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(HeaderField, Value)
{
    const FieldCase &c = GetParam();
    StringBuffer out("stale");
    EXPECT_EQ(MimeParser::getHeaderFieldValue(c.text, c.field, out), c.found);
    EXPECT_STREQ(out.getString(), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeaderField,
    ::testing::Values(
        FieldCase{"LineEndKept", "HTTP/1.1 407 x\r\nContent-Length: 42\r\n\r\n", "Content-Length", true, "42\r\n"},
        FieldCase{"CaseIgnored", "HTTP/1.1 200\r\ncontent-length: 7\r\n", "Content-Length", true, "7\r\n"},
        FieldCase{"AtStart", "Proxy-Authenticate: NTLM abc\r\nX: y\r\n", "Proxy-Authenticate", true, "NTLM abc\r\n"},
        FieldCase{"Folded", "A: 1\r\nB: two\r\n three\r\nC: 3\r\n", "B", true, "two\r\n three\r\n"},
        FieldCase{"NoBlankAfterColon", "A:x\n", "A", true, "x\n"},
        FieldCase{"InBody", "H: 1\r\n\r\nZ: body\r\n", "Z", true, "body\r\n"},
        FieldCase{"PrefixIsNotName", "XContent-Length: 9\r\n", "Content-Length", false, ""},
        FieldCase{"Absent", "A: 1\r\n", "B", false, ""}, FieldCase{"NoLineEnd", "A: 1\r\nB: end", "B", true, "end"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MimeParser, NullArguments)
{
    StringBuffer out;
    EXPECT_FALSE(MimeParser::getHeaderFieldValue(nullptr, "A", out));
    EXPECT_FALSE(MimeParser::getHeaderFieldValue("A: 1", nullptr, out));
    MimeParser::copyFieldValue("no colon", out);
    EXPECT_TRUE(out.isEmpty());
}

} // namespace

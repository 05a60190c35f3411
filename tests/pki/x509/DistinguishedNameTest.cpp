/*
 * Checks the conversion of distinguished names between text and DER, and the editing of a loaded
 * name. Text goes through dnStringToDer and is compared as hex, which pins the string type, the
 * attribute order and each length. The helpers that work on text alone are tested without DER. The
 * last test makes the round trip from text to DER, into an object and back to text, and then reads
 * its edits from the text rendered anew.
 */
#include <gtest/gtest.h>

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "pki/x509/DistinguishedName.h"
#include "tests/pki/PkiTestSupport.h"

using namespace pkitest;

namespace {

// The result of dnStringToDer is not looked at; the DER alone decides. The log comes from the
// caller, so that a test can also read the messages.
std::string derHex(const char *text, LogBase &log)
{
    DataBuffer der;
    DistinguishedName::dnStringToDer(text, der, log);
    return hexOf(der);
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits
// only.
struct ParseCase {
    const char *name, *text, *derHex;
};

class DnParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(DnParse, Encodes)
{
    LogNull quiet;
    EXPECT_EQ(derHex(GetParam().text, quiet), GetParam().derHex);
}

INSTANTIATE_TEST_SUITE_P(
    StringTypes, DnParse,
    ::testing::Values(
        ParseCase{"Empty", "", "3000"},
        ParseCase{"CountryPrintable", "C=DE", "300d310b3009060355040613024445"},
        ParseCase{"OrgUtf8", "O=Example", "30123110300e060355040a0c074578616d706c65"},
        ParseCase{"DomainIa5", "DC=com", "301531133011060a0992268993f22c6401191603636f6d"},
        ParseCase{"EmailIa5", "E=a@b", "30143112301006092a864886f70d0109011603614062"},
        ParseCase{"NonAsciiUtf8", "O=\xC3\xA9", "300d310b3009060355040a0c02c3a9"},
        ParseCase{"StateAlias", "CN=a,S=Ohio,C=US",
                  "3028310a300806035504030c0161310d300b06035504080c044f68696f310b3009060355040613025553"},
        ParseCase{"QuotedComma", "O=\"x, y\"", "300f310d300b060355040a0c04782c2079"}),
    [](const ::testing::TestParamInfo<ParseCase> &i) { return std::string(i.param.name); });

TEST(DnParse, UnrecognisedPartsAreLoggedAndSkipped)
{
    RecordingLog log;
    // Attribute names are case-sensitive here: cn is skipped, which leaves the empty name 3000. In
    // the second input the trailing comma makes an empty part, logged likewise without harm to
    // C=DE.
    EXPECT_EQ(derHex("cn=a", log), "3000");
    EXPECT_TRUE(log.has("Unrecognized distinguished name attribute."));
    RecordingLog trailing;
    EXPECT_EQ(derHex("C=DE,", trailing), "300d310b3009060355040613024445");
    EXPECT_TRUE(trailing.has("Unrecognized distinguished name attribute."));
}

TEST(DnParse, PartsAndStripping)
{
    LogNull log;
    StringBuffer v;
    // The escaped comma must not end the CN part. Quotes are taken off the value returned, whereas
    // the backslash of an escape is left in it, as the CN lookup below shows.
    EXPECT_TRUE(DistinguishedName::getDnStringPart("CN=a\\,b, O=\"q\"", "O", v, log));
    EXPECT_STREQ(v.getString(), "q");
    EXPECT_TRUE(DistinguishedName::getDnStringPart("CN=a\\,b, O=\"q\"", "CN", v, log));
    EXPECT_STREQ(v.getString(), "a\\,b");
    EXPECT_FALSE(DistinguishedName::getDnStringPart("CN=a", "O", v, log));
    XString in("CN=a, O=b, OU=c"), out;
    EXPECT_TRUE(DistinguishedName::stripAttrNames(in, out));
    EXPECT_STREQ(out.getUtf8(), "a, b, c");
    // Only the first CN= is removed, so a repeated attribute keeps its name in the output.
    XString twice("CN=a, CN=b"), out2;
    DistinguishedName::stripAttrNames(twice, out2);
    EXPECT_STREQ(out2.getUtf8(), "a, CN=b");
}

TEST(DistinguishedNameObject, LoadRenderEdit)
{
    LogNull log;
    DataBuffer der;
    DistinguishedName::dnStringToDer("C=US, O=\"Example, Inc.\", CN=Server 1", der, log);
    DistinguishedName dn;
    ASSERT_TRUE(dn.loadDer(der, log));
    XString text;
    ASSERT_TRUE(dn.toDnString(text, log));
    EXPECT_STREQ(text.getUtf8(), "C=US, O=\"Example, Inc.\", CN=Server 1");
    StringBuffer cn;
    EXPECT_TRUE(dn.getAttrValue("2.5.4.3", cn, log));
    EXPECT_STREQ(cn.getString(), "Server 1");
    // An attribute that exists is replaced where it stands, a new one goes to the end, and
    // removing one that is absent still succeeds. That gives the order C, CN, L below.
    EXPECT_TRUE(dn.setAttr("2.5.4.3", nullptr, "Other", log));
    EXPECT_TRUE(dn.setAttr("2.5.4.7", "printable", "Town", log));
    EXPECT_TRUE(dn.removeAttr("2.5.4.10", log));
    EXPECT_TRUE(dn.removeAttr("2.5.4.99", log));
    XString edited;
    dn.toDnString(edited, log);
    EXPECT_STREQ(edited.getUtf8(), "C=US, CN=Other, L=Town");

    RecordingLog empty;
    DistinguishedName none;
    XString nothing;
    // An object with nothing loaded is an error, unlike the empty text, which encodes to a valid
    // empty name.
    EXPECT_FALSE(none.toDnString(nothing, empty));
    EXPECT_TRUE(empty.has("Nothing in DistinguishedName"));
}

} // namespace

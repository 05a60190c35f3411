// Which attribute values let a Name decode: a string of its type's
// characters, or a SEQUENCE or SET that is DER at every depth; nothing else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pki/x509/NameDecoding.h"
#include "tests/pki/PkiTestSupport.h"

namespace {

// tag and content in hex, short lengths only.
std::string tlv(const std::string &tag, const std::string &content)
{
    static const char digits[] = "0123456789abcdef";
    // Two hex digits make one octet, and the length is written as a single octet, so content must
    // stay below 128 octets. For 0c03414243 that gives 05, and with tag 30 the result is
    // 30050c03414243.
    const size_t n = content.size() / 2;
    return tag + digits[n >> 4] + digits[n & 15] + content;
}

// A Name of one RDN: postalAddress (2.5.4.16) holding the value.
bool nameDecodes(const std::string &valueHex)
{
    // Wrapped from the inside out: the OID and the value in a SEQUENCE, that in a SET, that in the
    // outer SEQUENCE. The value 0500 becomes 300b3109300706035504100500. The wrapping is always
    // sound, so a refusal can only come from the value.
    const pkitest::Bytes der = pkitest::fromHex(tlv("30", tlv("31", tlv("30", "0603550410" + valueHex))));
    std::vector<DerSlice> rdns;
    return readRdns(DerSlice{der.data(), uint32_t(der.size())}, rdns);
}

// The hex is the complete element with its tag and length, written out by hand because many rows
// need a wrong length or content that tlv would not produce.
struct ValueCase {
    const char *what, *hex;
    bool decodes;
};

// With no tag in around, the element is itself the attribute value; otherwise it becomes the
// content of one. Under "30", 020105 is tested as 3003020105.
void expectAll(const std::vector<ValueCase> &cases, const std::string &around = "")
{
    for (const ValueCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(nameDecodes(around.empty() ? c.hex : tlv(around, c.hex)), c.decodes) << c.hex;
    }
}

// Rows such as INTEGER 020105 are well-formed and still refused, because the type itself is not
// allowed directly as a value; the same bytes pass inside a SEQUENCE below. The constructed bit 20
// counts as well: 1000 is a SEQUENCE without it, and 2c is the UTF8String tag 0c with it.
TEST(NameDecoding, ValueIsAStringOrAConstructedSequenceOrSet)
{
    expectAll({
        {"UTF8String", "0c03414243", true},
        {"BIT STRING", "03020780", true},
        {"SEQUENCE", "30050c03414243", true},
        {"SET", "31050c03414243", true},
        {"empty SEQUENCE", "3000", true},
        {"INTEGER", "020105", false},
        {"OCTET STRING", "0403414243", false},
        {"NULL", "0500", false},
        {"OBJECT IDENTIFIER", "06032a0304", false},
        {"BOOLEAN", "0101ff", false},
        {"ENUMERATED", "0a0101", false},
        {"UTCTime", "170d3236303130313030303030305a", false},
        {"context primitive", "800141", false},
        {"context constructed", "a1050c03414243", false},
        {"application primitive", "400141", false},
        {"SEQUENCE primitive", "1000", false},
        {"UTF8String constructed", "2c050c03414243", false},
        {"empty INTEGER", "0200", false},
        {"NULL with content", "050100", false},
        {"OID left open", "06022a86", false},
    });
}

// Inside a SEQUENCE (and a SET, and deeper): every universal type with a
// DER content rule is held to it; other classes are taken as they are.
const std::vector<ValueCase> kInner = {
    {"INTEGER", "020105", true},
    {"INTEGER 128", "02020080", true},
    {"INTEGER -1", "0201ff", true},
    {"INTEGER -129", "0202ff7f", true},
    {"ENUMERATED", "0a0102", true},
    {"BOOLEAN true", "0101ff", true},
    {"BOOLEAN false", "010100", true},
    {"NULL", "0500", true},
    {"OBJECT IDENTIFIER", "06032a0304", true},
    {"RELATIVE-OID", "0d028105", true},
    {"OCTET STRING", "0403000102", true},
    {"BIT STRING", "03020780", true},
    {"UTCTime", "170d3236303130313030303030305a", true},
    {"GeneralizedTime", "180f32303236303130313030303030305a", true},
    {"GeneralizedTime fraction", "181132303236303130313030303030302e355a", true},
    {"context primitive", "800141", true},
    {"context constructed", "a1050c03414243", true},
    {"application primitive", "400141", true},
    {"private primitive", "c00141", true},
    {"nested SET", "31050c03414243", true},
    {"empty INTEGER", "0200", false},
    {"INTEGER padded with 00", "02020001", false},
    {"INTEGER padded with ff", "0202ff80", false},
    {"empty ENUMERATED", "0a00", false},
    {"BOOLEAN of two octets", "01020000", false},
    {"BOOLEAN neither 00 nor ff", "010101", false},
    {"empty BOOLEAN", "0100", false},
    {"NULL with content", "050100", false},
    {"OID left open", "06022a86", false},
    {"OID padded", "06032a8001", false},
    {"empty OID", "0600", false},
    {"empty RELATIVE-OID", "0d00", false},
    {"BIT STRING of 8 unused bits", "03020800", false},
    {"BMPString of odd length", "1e03004100", false},
    {"UTF8String overlong", "0c02c185", false},
    {"UTCTime without Z", "170c323630313031303030303030", false},
    {"UTCTime without seconds", "170b323630313031303030305a", false},
    {"UTCTime month 13", "170d3236313330313030303030305a", false},
    {"UTCTime with offset", "17113236303130313030303030302b30313030", false},
    {"GeneralizedTime fraction ending 0", "181232303236303130313030303030302e35305a", false},
    {"GeneralizedTime comma", "181132303236303130313030303030302c355a", false},
    {"GeneralizedTime empty fraction", "181032303236303130313030303030302e5a", false},
    {"REAL", "0900", false},
    {"EXTERNAL primitive", "0800", false},
    {"INTEGER constructed", "2203020101", false},
    {"UTF8String constructed", "2c050c03414243", false},
    {"SEQUENCE primitive", "1000", false},
    {"reserved tag 15", "0f00", false},
    {"high universal tag", "1f2000", false},
    {"empty INTEGER in a context tag", "a1020200", false},
    {"element past its SEQUENCE", "0203", false},
};

// Shortest form is what many rows turn on. 128 needs 02020080, since 80 alone would be -128, but
// 02020001 is refused because 01 would do. In the last row, 30020203, the INTEGER claims three
// octets where its SEQUENCE has none left.
TEST(NameDecoding, ElementsInsideASequenceAreDer)
{
    expectAll(kInner, "30");
}

TEST(NameDecoding, ElementsInsideASetOrDeeperAreDer)
{
    expectAll(kInner, "31");
    // The longest row is 20 octets and grows to 40 with all its wrapping, well within the short
    // lengths that tlv can write.
    for (const ValueCase &c : kInner) {
        SCOPED_TRACE(c.what);
        // A sound UTF8String comes first, so the check has to go on past one good element. The row
        // then sits in a context tag inside a SET: that tag is accepted as it is, yet its content
        // is still held to the rules. For 0500 the value is 30090c01413104a0020500.
        EXPECT_EQ(nameDecodes(tlv("30", "0c0141" + tlv("31", tlv("a0", c.hex)))), c.decodes);
    }
}

} // namespace

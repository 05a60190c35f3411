#include <gtest/gtest.h>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/strings/StringBuffer.h"
#include "pki/asn1/Asn1.h"
#include "pki/asn1/Der.h"
#include "tests/pki/PkiTestSupport.h"
#include "xml/ClsXml.h"

using namespace pkitest;

namespace {

std::string toXml(const std::string &hex, bool stopAfterFirst = true, ExtPtrArray *outside = nullptr)
{
    const Bytes b = fromHex(hex);
    DataBuffer der;
    der.append(b.data(), uint32_t(b.size()));
    StringBuffer xml;
    LogNull quiet;
    if (!Der::der_to_xml(der, true, stopAfterFirst, xml, outside, quiet))
        return "<failed>";
    return xml.getString();
}

// XML text back to DER in hex; "<failed>" when the conversion fails.
std::string toDerHex(const std::string &xml, LogBase &log)
{
    ClsXml *doc = ClsXml::create();
    StringBuffer text(xml.c_str());
    DataBuffer der;
    const bool ok = doc->loadXml(text, true, log) && Der::xml_to_der(*doc, der, log);
    ClsBase::releaseIfValid(doc);
    return ok ? hexOf(der) : "<failed>";
}

struct XmlCase {
    const char *name, *der, *xml, *back;
};

class AsnXmlForm : public ::testing::TestWithParam<XmlCase> {};

TEST_P(AsnXmlForm, WritesAndReadsBack)
{
    const XmlCase &c = GetParam();
    EXPECT_EQ(toXml(c.der), c.xml);
    LogNull quiet;
    EXPECT_EQ(toDerHex(c.xml, quiet), toHex(fromHex(c.back).data(), fromHex(c.back).size()));
}

INSTANTIATE_TEST_SUITE_P(
    Values, AsnXmlForm,
    ::testing::Values(
        XmlCase{"AlgorithmId", "300D06092A864886F70D0101010500",
                "<sequence><oid>1.2.840.113549.1.1.1</oid><null /></sequence>", "300D06092A864886F70D0101010500"},
        XmlCase{"ContextConstructed", "A003020101",
                "<contextSpecific tag=\"0\" constructed=\"1\"><int>01</int></contextSpecific>", "A003020101"},
        XmlCase{"ContextPrimitive", "8002ABCD", "<contextSpecific tag=\"0\" constructed=\"0\">q80=</contextSpecific>",
                "8002ABCD"},
        XmlCase{"NegativeIntegerReadsAsMagnitude", "0201FF", "<int>FF</int>", "020200FF"},
        XmlCase{"BmpString", "1E020041", "<universal tag=\"30\" constructed=\"0\">AEE=</universal>", "1E020041"},
        XmlCase{"Booleans", "30060101FF010100", "<sequence><bool>1</bool><bool>0</bool></sequence>",
                "30060101FF010100"},
        XmlCase{"BitString", "03030006C0", "<bits n=\"16\">06C0</bits>", "03030006C0"},
        XmlCase{"EscapedText", "0C03613C26", "<utf8>a&lt;&amp;</utf8>", "0C03613C26"},
        XmlCase{"PrintableAndIa5", "3008130241421602782E",
                "<sequence><printable>AB</printable><ia5>x.</ia5></sequence>", "3008130241421602782E"}),
    [](const ::testing::TestParamInfo<XmlCase> &i) { return std::string(i.param.name); });

TEST(AsnXmlForm, SeveralTopItemsAreWrappedInOneSequence)
{
    EXPECT_EQ(toXml("020105020106"), "<sequence><int>05</int><int>06</int></sequence>");
    EXPECT_EQ(toXml(""), "<failed>");
}

TEST(AsnXmlForm, LargeOctetStringsGoToTheOutsideList)
{
    ExtPtrArray outside;
    outside.setOwnsItems(true);
    const std::string big = "04820101" + std::string(257 * 2, 'B');
    EXPECT_EQ(toXml("048201" "00" + std::string(256 * 2, 'A'), true, &outside).rfind("<octets>", 0), 0u);
    EXPECT_EQ(outside.getSize(), 0);
    EXPECT_EQ(toXml(big, true, &outside), "<octets src=\"ext\">0</octets>");
    ASSERT_EQ(outside.getSize(), 1);
    EXPECT_EQ(static_cast<DataBuffer *>(outside.elementAt(0))->getSize(), 257u);
}

TEST(AsnXmlForm, UnknownElementsFailAtTheTop)
{
    RecordingLog log;
    EXPECT_EQ(toDerHex("<application tag=\"1\" constructed=\"0\">AA==</application>", log), "<failed>");
    EXPECT_TRUE(log.has("Failed to convert XML to DER."));
    RecordingLog bits;
    EXPECT_EQ(toDerHex("<bits>00</bits>", bits), "<failed>");
    EXPECT_TRUE(bits.has("'n' attribute"));
}

// Every certificate of the system bundle survives the XML form byte for byte.
TEST(AsnXmlForm, SystemCertificatesRoundTrip)
{
    const std::vector<Bytes> certs = pemCertificates();
    ASSERT_GT(certs.size(), 50u) << "system CA bundle missing: install ca-certificates";
    LogNull quiet;
    for (const Bytes &c : certs) {
        DataBuffer der;
        der.append(c.data(), uint32_t(c.size()));
        StringBuffer xml;
        ASSERT_TRUE(Der::der_to_xml(der, true, true, xml, nullptr, quiet));
        EXPECT_EQ(toDerHex(xml.getString(), quiet), toHex(c.data(), c.size()));
    }
}

} // namespace

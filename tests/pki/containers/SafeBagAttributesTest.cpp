#include <gtest/gtest.h>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "pki/asn1/Asn1.h"
#include "pki/containers/SafeBagAttributes.h"
#include "tests/pki/PkiTestSupport.h"

using namespace pkitest;

namespace {

TEST(SafeBagAttributesTest, PemBlockReadAndWrittenBack)
{
    SafeBagAttributes attrs;
    RecordingLog log;
    const char *block = "Bag Attributes\r\n"
                        "    localKeyID: 01 02 0A \r\n"
                        "    friendlyName:   my key  \r\n"
                        "    Microsoft Local Key set: <No Values>\r\n"
                        "    1.2.3.4: 0a0b\r\n"
                        "    bogus: 1\r\n"
                        "subject=/CN=x\r\n-----BEGIN CERTIFICATE-----\r\n";
    ASSERT_TRUE(attrs.setBagAttributes(block, log));
    EXPECT_TRUE(log.has("Unrecognized bag attribute."));
    EXPECT_EQ(hexOf(attrs.localKeyId), "01020a");
    EXPECT_STREQ(attrs.friendlyName.getString(), "my key");
    StringBuffer out;
    ASSERT_TRUE(attrs.exportPemBagAttributes(out, log));
    EXPECT_STREQ(out.getString(), "Bag Attributes\r\n"
                                  "    localKeyID: 01 02 0A\r\n"
                                  "    friendlyName: my key\r\n"
                                  "    Microsoft Local Key set: <No Values>\r\n"
                                  "    1.2.3.4: 0A 0B\r\n");
    SafeBagAttributes other;
    EXPECT_FALSE(other.setBagAttributes("Key Attributes\r\n", log));
    EXPECT_FALSE(other.hasAny());
}

TEST(SafeBagAttributesTest, AsnForm)
{
    SafeBagAttributes attrs;
    LogNull log;
    attrs.friendlyName.setString("ab");
    attrs.localKeyId.append("\xAB\x01", 2);
    Asn1 *set = Asn1::newSet();
    ASSERT_TRUE(attrs.addSafeBagAttrsToAsn(set, log));
    DataBuffer der;
    set->encodeToDer(der, false, log);
    set->release();
    // The friendly name is a BMPString without terminator, the key id an OCTET STRING.
    EXPECT_EQ(hexOf(der).substr(0, 2), "31");
    EXPECT_NE(hexOf(der).find("1e0400610062"), std::string::npos);
    EXPECT_NE(hexOf(der).find("0402ab01"), std::string::npos);
    StringBuffer pem;
    SafeBagAttributes keyOnly;
    keyOnly.localKeyId.append("\xAB\x01", 2);
    keyOnly.exportPemBagAttributes(pem, log);
    EXPECT_STREQ(pem.getString(), "Bag Attributes\r\n    localKeyID: AB 01\r\n");
}

} // namespace

// Reading PKCS#7 messages: the octets reader and its outside list, the content
// dispatch, data and password-encrypted content, and SignedData as OpenSSL writes it.
#include <gtest/gtest.h>

#include <string>

#include "core/strings/StringBuffer.h"
#include "pki/asn1/Asn1.h"
#include "pki/asn1/Der.h"
#include "pki/keys/KeyAsn.h"
#include "pki/pkcs7/Pkcs7Content.h"
#include "pki/pkcs7/Pkcs7EncryptedData.h"
#include "pki/pkcs7/Pkcs7EnvelopedData.h"
#include "pki/pkcs7/Pkcs7SignedData.h"
#include "pki/pkcs7/SignerInfo.h"
#include "pki/x509/ZandrelX509.h"
#include "tests/pki/pkcs7/Pkcs7TestSupport.h"
#include "tests/support/PeerRows.h"
#include "xml/ClsXml.h"

namespace {

using pkcs7test::fixture;

DataBuffer bytesOf(const char *text)
{
    DataBuffer d;
    d.appendStr(text);
    return d;
}

DataBuffer encodeAndRelease(Asn1 *tree)
{
    DataBuffer der;
    LogNull quiet;
    keyasn::encodeTree(tree, der, quiet);
    return der;
}

TEST(Pkcs7Octets, OutsideReferencesAndBase64)
{
    ExtPtrArray outside;
    outside.setOwnsItems(true);
    DataBuffer *entry = DataBuffer::createNew();
    entry->appendStr("outside bytes");
    outside.appendObject(entry);

    ClsXml *xml = ClsXml::create();
    LogNull quiet;
    pkitest::RecordingLog log;
    // Six characters or more is base64, even with the attribute.
    ASSERT_TRUE(xml->loadXml(StringBuffer("<octets src=\"ext\">123456</octets>"), true, quiet));
    DataBuffer out;
    ASSERT_TRUE(Pkcs7::getOctetsFromXml(*xml, &outside, false, out, log));
    DataBuffer expected;
    expected.appendEncoded("123456", "base64");
    EXPECT_TRUE(out.equals(expected));

    ASSERT_TRUE(xml->loadXml(StringBuffer("<octets src=\"ext\">7</octets>"), true, quiet));
    EXPECT_FALSE(Pkcs7::getOctetsFromXml(*xml, &outside, false, out, log));
    EXPECT_TRUE(log.has("External octets missing"));

    ASSERT_TRUE(xml->loadXml(StringBuffer("<octets src=\"ext\">0</octets>"), true, quiet));
    DataBuffer taken;
    ASSERT_TRUE(Pkcs7::getOctetsFromXml(*xml, &outside, true, taken, log));
    EXPECT_TRUE(taken.equals(bytesOf("outside bytes")));
    EXPECT_TRUE(entry->isEmpty());
    DataBuffer again;
    ASSERT_TRUE(Pkcs7::getOctetsFromXml(*xml, &outside, false, again, log));
    EXPECT_TRUE(again.isEmpty());
    EXPECT_TRUE(log.has("zero-length external octets"));
    ClsBase::releaseIfValid(xml);
}

// Loads DER and returns the content type (0 on failure).
int loadDer(const DataBuffer &bytes, int typeHint, pkitest::RecordingLog &log, Pkcs7 &p7)
{
    DataBuffer der;
    der.appendDb(bytes);
    bool revert = false;
    return p7.loadPkcs7Der(der, false, nullptr, typeHint, revert, nullptr, log) ? p7.getContentType() : 0;
}

TEST(Pkcs7Load, DataFromDerAndFromXmlGiveTheSameContent)
{
    for (uint32_t size : {200u, 300u}) {
        DataBuffer content;
        content.appendCharN('q', size);
        const DataBuffer der = encodeAndRelease(Pkcs7_Data::buildPkcs7DataAsn(content.getData(), size));
        Pkcs7 p7;
        pkitest::RecordingLog log;
        ASSERT_EQ(loadDer(der, 0, log, p7), Pkcs7::kData) << log.m_text;
        DataBuffer fromDer, fromXml;
        p7.getData(fromDer, log);
        EXPECT_TRUE(fromDer.equals(content));

        StringBuffer xml;
        ASSERT_TRUE(Der::der_to_xml(der, true, false, xml, nullptr, log));
        bool revert = false;
        ASSERT_TRUE(p7.loadPkcs7Xml(xml, nullptr, false, nullptr, revert, log));
        p7.getData(fromXml, log);
        EXPECT_TRUE(fromXml.equals(content));
    }
}

struct DispatchCase {
    const char *name;
    const char *xml;
    int typeHint;
    int type;
    const char *logged;
};

TEST(Pkcs7Load, ContentDispatch)
{
    const char *data = "<sequence><oid>1.2.840.113549.1.7.1</oid><contextSpecific tag=\"0\" constructed=\"1\">"
                       "<octets>AQID</octets></contextSpecific></sequence>";
    const DispatchCase cases[] = {
        {"data", data, 0, Pkcs7::kData, "PKCS7 Data"},
        {"a third child", "<sequence><oid>1.2.840.113549.1.7.1</oid><contextSpecific tag=\"0\" constructed=\"1\">"
                          "<octets>AQID</octets></contextSpecific><null/></sequence>",
         0, 0, "PKCS7 Data must have 2 top-level children."},
        {"signed and enveloped", "<sequence><oid>1.2.840.113549.1.7.4</oid><null/></sequence>", 0, 0,
         "Failed to load PKCS7_SE_DATA XML"},
        {"digested", "<sequence><oid>1.2.840.113549.1.7.5</oid><null/></sequence>", 0, 0,
         "Failed to load PKCS7_DIGESTED_DATA XML"},
        {"unknown type", "<sequence><oid>1.2.3.4</oid><null/></sequence>", 0, 0, "UnexpectedOid=1.2.3.4"},
        {"bare SignedData", "<sequence><int>01</int><set/></sequence>", 0, 0,
         "Expected oid tag for 1st child in PKCS7"},
        {"bare version 0, hint 3", "<sequence><int>00</int><set/><null/></sequence>", 3, 0,
         "Failed to load PKCS7_ENVELOPED_DATA XML"},
        {"bare version 0, hint 7", "<sequence><int>00</int><set/><null/></sequence>", 7, 0,
         "Failed to load PKCS7_DATA XML"},
    };
    for (const DispatchCase &c : cases) {
        SCOPED_TRACE(c.name);
        ClsXml *x = ClsXml::create();
        LogNull quiet;
        ASSERT_TRUE(x->loadXml(StringBuffer(c.xml), true, quiet));
        DataBuffer der;
        ASSERT_TRUE(Der::xml_to_der(*x, der, quiet));
        ClsBase::releaseIfValid(x);
        Pkcs7 p7;
        pkitest::RecordingLog log;
        EXPECT_EQ(loadDer(der, c.typeHint, log, p7), c.type);
        EXPECT_TRUE(log.has(c.logged)) << log.m_text;
        if (c.type == 0) {
            EXPECT_TRUE(log.has("Failed."));
            EXPECT_EQ(p7.getContentType(), 0);
        }
    }
}

TEST(Pkcs7Load, OwnEncryptedDataReadsBackAndEachBuildDiffers)
{
    DataBuffer plain;
    plain.appendCharN('z', 1000);
    LogNull quiet;
    DataBuffer first, second;
    for (DataBuffer *out : {&first, &second}) {
        const DataBuffer built = encodeAndRelease(
            Pkcs7_EncryptedData::buildPkcs7EncryptedDataAsn("pässword", "1.2.840.113549.1.12.1.3", plain, quiet));
        out->appendDb(built);
        ASSERT_FALSE(out->isEmpty());
        Pkcs7 p7;
        pkitest::RecordingLog log;
        DataBuffer der;
        der.appendDb(*out);
        bool revert = false;
        ASSERT_TRUE(p7.loadPkcs7Der(der, false, "pässword", 0, revert, nullptr, log)) << log.m_text;
        DataBuffer back;
        p7.getData(back, log);
        EXPECT_TRUE(back.equals(plain));
    }
    EXPECT_FALSE(first.equals(second));

    pkitest::RecordingLog log;
    EXPECT_EQ(Pkcs7_EncryptedData::buildPkcs7EncryptedDataAsn("pw", "1.2.840.113549.1.5.13", plain, log), nullptr);
    EXPECT_TRUE(log.has("Cannot password encrypt using this algorithm"));
}

struct SignedCase {
    const char *file;
    int signers;
    uint32_t contentSize; // 0: detached
    bool attributes;
};

TEST(Pkcs7Load, SignedDataAsOpensslWritesIt)
{
    const SignedCase cases[] = {
        {"rsa_sha256_detached.p7s", 1, 0, true},   {"rsa_sha1_opaque200.p7m", 1, 200, true},
        {"rsa_sha512_opaque300.p7m", 1, 300, true}, {"rsa_opaque3m.p7m", 1, 3000000, true},
        {"rsa_noattr_detached.p7s", 1, 0, false},  {"two_signers.p7s", 2, 0, true},
        {"ec_detached.p7s", 1, 0, true},           {"dsa_detached.p7s", 1, 0, true},
    };
    const DataBuffer c200 = fixture("c200.bin"), c300 = fixture("c300.bin"), c3m = fixture("c3m.bin");
    zdtest::PeerRows rows;
    for (const SignedCase &c : cases) {
        SCOPED_TRACE(c.file);
        if (!rows.runs(c.file, pkcs7test::made(c.file)))
            continue;
        pkcs7test::Sources sources;
        Pkcs7 p7;
        pkitest::RecordingLog log;
        ASSERT_TRUE(pkcs7test::load(p7, c.file, sources.certs, log)) << log.m_text;
        ASSERT_EQ(p7.getContentType(), Pkcs7::kSigned);
        Pkcs7_SignedData *sd = p7.getSignedData();
        EXPECT_EQ(sd->signerInfos.getSize(), c.signers);
        const DataBuffer &expected = c.contentSize == 200 ? c200 : c.contentSize == 300 ? c300 : c3m;
        if (c.contentSize)
            EXPECT_TRUE(sd->content.equals(expected));
        else
            EXPECT_TRUE(sd->content.isEmpty());
        ASSERT_EQ(p7.getAuthAttrDers().getSize(), c.signers);
        for (int i = 0; i < c.signers; ++i) {
            const auto *attrs = static_cast<const DataBuffer *>(p7.getAuthAttrDers().elementAt(i));
            const auto *signer = static_cast<const SignerInfo *>(sd->signerInfos.elementAt(i));
            EXPECT_EQ(attrs->isEmpty(), !c.attributes);
            EXPECT_EQ(signer->m_messageDigest.isEmpty(), !c.attributes);
            if (c.attributes) {
                EXPECT_EQ(attrs->firstByte(), 0x31);
                EXPECT_FALSE(signer->m_signingTime.isEmpty());
            }
            EXPECT_FALSE(signer->m_encryptedDigest.isEmpty());
        }
        // The signer's certificate came with the message.
        auto *first = static_cast<SignerInfo *>(sd->signerInfos.elementAt(0));
        XString &serial = first->m_serialNumber, &cn = first->m_issuerCN;
        EXPECT_TRUE(cn.equalsUtf8("Test PKCS7 CA"));
        LogNull quiet;
        EXPECT_NE(sources.certs->findX509(serial.getUtf8(), cn.getUtf8(), "", quiet), nullptr);
    }
}

TEST(Pkcs7Load, BigSignedDataKeepsItsDerUntilTheCertificatesAreRead)
{
    pkcs7test::Sources sources;
    Pkcs7 p7;
    pkitest::RecordingLog log;
    DataBuffer der = fixture("rsa_opaque3m.p7m");
    bool revert = false;
    ASSERT_TRUE(p7.loadPkcs7Der(der, true, nullptr, 0, revert, sources.certs, log)) << log.m_text;
    EXPECT_EQ(der.getSize(), 0u);
    EXPECT_EQ(p7.getSignedData()->content.getSize(), 3000000u);
}

} // namespace

#include <gtest/gtest.h>

#include <memory>

#include "core/strings/StringBuffer.h"
#include "crypto/cipher/Crypt.h"
#include "crypto/cipher/SymSettings.h"
#include "crypto/hash/HashRegistry.h"
#include "pki/asn1/Asn1.h"
#include "json/ClsJsonObject.h"
#include "pki/x509/AlgorithmIdentifier.h"
#include "tests/pki/PkiTestSupport.h"

using namespace pkitest;

namespace {

std::string der(Asn1 *node)
{
    DataBuffer out;
    LogNull log;
    EXPECT_TRUE(node);
    if (node) {
        node->encodeToDer(out, false, log);
        node->release();
    }
    return hexOf(out);
}

std::string rc2Params(int keyBits)
{
    AlgorithmIdentifier alg;
    LogNull log;
    alg.m_oid.setString("1.2.840.113549.3.2");
    alg.m_keyLengthInBits = keyBits;
    alg.m_iv.append("12345678", 8);
    const std::string hex = der(alg.toEncryptionAsn(log));
    // 30 .. 06 08 <oid> 30 .. 02 <version> 04 08 <iv>
    return hex.substr(28, hex.size() - 28 - 20);
}

} // namespace

TEST(AlgorithmIdentifier, DigestAndPbeIdentifiers)
{
    AlgorithmIdentifier alg;
    EXPECT_EQ(der(alg.toDigestAsn()), "300906052b0e03021a0500");
    EXPECT_STREQ(alg.m_oid.getString(), "1.3.14.3.2.26");
    StringBuffer oid;
    EXPECT_TRUE(AlgorithmIdentifier::hashIdToOid(kHashGost, oid));
    EXPECT_STREQ(oid.getString(), "1.2.643.2.2.9");
    EXPECT_FALSE(AlgorithmIdentifier::hashIdToOid(99, oid));
    EXPECT_TRUE(oid.isEmpty());
    AlgorithmIdentifier pbe;
    const unsigned char salt[] = {1, 2, 3, 4, 5, 6, 7, 8};
    pbe.setPbeParams("1.2.840.113549.1.12.1.3", salt, 8, 2048);
    LogNull log;
    EXPECT_EQ(der(pbe.toEncryptionAsn(log)), "301c060a2a864886f70d010c0103300e0408010203040506070802020800");
}

TEST(AlgorithmIdentifier, Rc2VersionsAndIv)
{
    EXPECT_EQ(rc2Params(128), "02013a");
    EXPECT_EQ(rc2Params(40), "020200a0");
    EXPECT_EQ(rc2Params(1024), "02020400");
    EXPECT_EQ(rc2Params(100), "02013a");
    AlgorithmIdentifier alg;
    LogNull log;
    alg.m_oid.setString("1.2.840.113549.3.2");
    alg.m_iv.append("0123456789abcdef", 16);
    Asn1 *node = alg.toEncryptionAsn(log);
    ASSERT_TRUE(node);
    node->release();
    EXPECT_EQ(alg.m_iv.getSize(), 8u);
    AlgorithmIdentifier unknown;
    unknown.m_oid.setString("1.2.3.4");
    RecordingLog rec;
    EXPECT_EQ(unknown.toEncryptionAsn(rec), nullptr);
    EXPECT_TRUE(rec.has("Unrecognized encryption algorithm OID"));
}

// The version read back gives the bits it was written for; a version of 256
// or more is the bits themselves, the other undefined ones are refused.
TEST(AlgorithmIdentifier, Rc2VersionReadsBackItsBits)
{
    const struct {
        uint32_t version;
        int bits;
    } cases[] = {{0xa0, 40}, {52, 56}, {120, 64}, {0x3a, 128}, {256, 256}, {0x400, 1024}, {0, 0}, {59, 0}, {255, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(AlgorithmIdentifier::rc2BitsOfVersion(c.version), c.bits) << c.version;
}

TEST(AlgorithmIdentifier, EncryptionChoices)
{
    struct Case {
        int cipherId, keySize;
        const char *oid;
        int bits;
        uint32_t ivLen;
    } cases[] = {
        {7, 56, "1.2.840.113549.3.7", 192, 8}, {7, 40, "1.3.14.3.2.7", 64, 8},
        {2, 160, "2.16.840.1.101.3.4.1.22", 192, 16}, {2, 128, "2.16.840.1.101.3.4.1.2", 128, 16},
        {2, 256, "2.16.840.1.101.3.4.1.42", 256, 16}, {8, 40, "1.2.840.113549.3.2", 40, 8},
        {9, 128, "1.2.840.113549.3.4", 128, 0},
    };
    LogNull log;
    for (const Case &c : cases) {
        AlgorithmIdentifier alg;
        ASSERT_TRUE(alg.setPkcs7EncryptionAlg(c.cipherId, c.keySize, log));
        EXPECT_STREQ(alg.m_oid.getString(), c.oid);
        EXPECT_EQ(alg.m_keyLengthInBits, c.bits);
        EXPECT_EQ(alg.m_iv.getSize(), c.ivLen);
        _zdSymSettings settings;
        std::unique_ptr<_zdCrypt> crypt(alg.getByAlgorithmIdentifier(settings, false, log));
        EXPECT_TRUE(crypt) << c.oid;
        EXPECT_EQ(settings.ivLength(), c.ivLen);
        if (c.ivLen) {
            EXPECT_TRUE(settings.m_iv.beginsWithBytes(alg.m_iv.getData(), alg.m_iv.getSize()));
        }
    }
    AlgorithmIdentifier bad;
    EXPECT_FALSE(bad.setPkcs7EncryptionAlg(5, 128, log));
    bad.m_oid.setString("1.2.3");
    _zdSymSettings settings;
    EXPECT_EQ(bad.getByAlgorithmIdentifier(settings, true, log), nullptr);
}

// With record set, each choice is appended to the log's "pkcs7.decrypt" array.
TEST(AlgorithmIdentifier, RecordedChoicesGoToTheLogsJson)
{
    LogNull log;
    for (const char *oid : {"2.16.840.1.101.3.4.1.42", "1.2.840.113549.3.7", "1.2.3"}) {
        AlgorithmIdentifier alg;
        alg.m_oid.setString(oid);
        _zdSymSettings settings;
        std::unique_ptr<_zdCrypt> crypt(alg.getByAlgorithmIdentifier(settings, true, log));
    }
    ClsJsonObject *json = log.getJson();
    ASSERT_NE(json, nullptr);
    json->put_EmitCompact(true);
    XString out;
    ASSERT_TRUE(json->Emit(out));
    EXPECT_STREQ(out.getUtf8(), "{\"pkcs7\":{\"decrypt\":[{\"alg\":{\"name\":\"aes\",\"keySize\":256}},"
                                "{\"alg\":{\"name\":\"3des\",\"keySize\":168}}]}}");
}

TEST(AlgorithmIdentifier, OaepAndPssIdentifiersAgreeWithAsn1crypto)
{
    AlgorithmIdentifier sha1;
    LogNull log;
    sha1.m_oid.setString("1.2.840.113549.1.1.7");
    // RSAES-OAEP-params at their defaults: an empty SEQUENCE (NULL is not a valid parameter).
    EXPECT_EQ(der(sha1.toEncryptionAsn(log)), "300d06092a864886f70d0101073000");
    const std::string sha256 = der(AlgorithmIdentifier::oaepAlgIdAsn("2.16.840.1.101.3.4.2.1"));
    const std::string pss = der(AlgorithmIdentifier::pssAlgIdAsn("2.16.840.1.101.3.4.2.1", 32));
    const std::string py = std::string(ZD_PYTHON) +
                           " -c \"import sys;from asn1crypto import algos;"
                           "o=algos.EncryptionAlgorithm.load(bytes.fromhex(sys.argv[1]))['parameters'];"
                           "p=algos.SignedDigestAlgorithm.load(bytes.fromhex(sys.argv[2]))['parameters'];"
                           "print(o['hash_algorithm']['algorithm'].native, o['mask_gen_algorithm']['parameters']"
                           "['algorithm'].native, p['hash_algorithm']['algorithm'].native,"
                           "p['mask_gen_algorithm']['parameters']['algorithm'].native, p['salt_length'].native)\" ";
    std::string out;
    ASSERT_EQ(shell(py + sha256 + " " + pss + " 2>&1", &out), 0) << out;
    EXPECT_EQ(out, "sha256 sha256 sha256 sha256 32\n");
    Asn1 *node = AlgorithmIdentifier::pssAlgIdAsn("2.16.840.1.101.3.4.2.1", 20);
    int hashId, mgfId, salt;
    ASSERT_TRUE(Asn1::parseRsaSsaPssParams(node, hashId, mgfId, salt, log));
    node->release();
    EXPECT_EQ(hashId, kHashSha256);
    EXPECT_EQ(mgfId, kHashSha256);
    EXPECT_EQ(salt, 20);
}

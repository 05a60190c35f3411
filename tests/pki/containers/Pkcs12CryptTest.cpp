// PKCS#12 key derivation, PBE and MAC against PFX files OpenSSL wrote: every
// PBE of RFC 7292 appendix C through the PKCS#7 EncryptedData reader, and
// passwords of 0, 31, 32 and 40 characters, ASCII and not.
#include <gtest/gtest.h>

#include <string>

#include "core/strings/XString.h"
#include "crypto/cipher/Crypt.h"
#include "crypto/cipher/SymSettings.h"
#include "pki/asn1/Asn1.h"
#include "pki/containers/Pkcs12.h"
#include "pki/keys/KeyAsn.h"
#include "tests/pki/pkcs7/Pkcs7TestSupport.h"
#include "tests/support/PeerRows.h"

namespace {

using pkcs7test::fixture;

// The DER of the PFX's EncryptedData ContentInfo (the certificate bag).
DataBuffer encryptedDataOf(const DataBuffer &pfx)
{
    LogNull quiet;
    DataBuffer out;
    keyasn::AsnRef top(Asn1::decodeDerToAsn(pfx.getData(), pfx.getSize(), quiet));
    DataBuffer safe;
    if (!top.node || !top.node->getOctetsAtPath("221", safe))
        return out;
    keyasn::AsnRef infos(Asn1::decodeDerToAsn(safe.getData(), safe.getSize(), quiet));
    for (int i = 0; infos.node && i < infos.node->numSubItems(); ++i) {
        StringBuffer oid;
        Asn1 *info = infos.node->getSubItem(i);
        if (info->getOidAtPath("1", oid) && oid.equals("1.2.840.113549.1.7.6"))
            info->encodeToDer(out, false, quiet);
    }
    return out;
}

bool contains(const DataBuffer &hay, const DataBuffer &needle)
{
    return hay.findBytes(hay.getData(), hay.getSize(), needle.getData(), needle.getSize()) != nullptr;
}

struct Decrypted {
    bool ok;
    DataBuffer content;
    std::string log;
};

Decrypted decryptCertBag(const std::string &file, const char *password)
{
    Decrypted d;
    DataBuffer der = encryptedDataOf(fixture(file));
    pkitest::RecordingLog log;
    Pkcs7 p7;
    bool revert = false;
    d.ok = p7.loadPkcs7Der(der, false, password, 0, revert, nullptr, log) && p7.getContentType() == Pkcs7::kEncrypted;
    p7.getData(d.content, log);
    d.log = log.m_text;
    return d;
}

TEST(Pkcs12Crypt, EveryPbeOfOpensslDecryptsToTheCertificateBag)
{
    const DataBuffer cert = fixture("rsa.der");
    zdtest::PeerRows rows;
    for (const char *pbe : {"PBE-SHA1-RC2-40", "PBE-SHA1-RC2-128", "PBE-SHA1-RC4-128", "PBE-SHA1-RC4-40",
                            "PBE-SHA1-3DES", "PBE-SHA1-2DES"}) {
        SCOPED_TRACE(pbe);
        const std::string file = std::string("pbe_") + pbe + ".pfx";
        if (!rows.runs(file, pkcs7test::made(file)))
            continue;
        const Decrypted d = decryptCertBag(file, "secret");
        ASSERT_TRUE(d.ok) << d.log;
        EXPECT_TRUE(contains(d.content, cert));
    }
}

TEST(Pkcs12Crypt, WrongPasswordFailsOnThePadding)
{
    const Decrypted d = decryptCertBag("pbe_PBE-SHA1-3DES.pfx", "not the secret");
    EXPECT_FALSE(d.ok);
    EXPECT_TRUE(d.content.isEmpty());
    EXPECT_NE(d.log.find("PKCS12 decryption failed (SHA1 and 3 key triple DES)"), std::string::npos) << d.log;
}

struct PasswordCase {
    const char *file;
    const char *password;
};

TEST(Pkcs12Crypt, PasswordsOfEveryLengthMatchOpenssl)
{
    const DataBuffer cert = fixture("rsa.der");
    const PasswordCase cases[] = {{"pw0.pfx", ""},
                                  {"pw31.pfx", "abcdefghijklmnopqrstuvwxyz01234"},
                                  {"pw32.pfx", "abcdefghijklmnopqrstuvwxyz012345"},
                                  {"pw40.pfx", "abcdefghijklmnopqrstuvwxyz0123456789ABCD"},
                                  {"pwutf8.pfx", "pässwörd-ünïcødé"}};
    for (const PasswordCase &c : cases) {
        SCOPED_TRACE(c.file);
        const Decrypted d = decryptCertBag(c.file, c.password);
        ASSERT_TRUE(d.ok) << d.log;
        EXPECT_TRUE(contains(d.content, cert));
        pkitest::RecordingLog log;
        bool usedNull = true;
        EXPECT_TRUE(Pkcs12::verifyMacWithNullRetry(fixture(c.file), c.password, usedNull, log)) << log.m_text;
        EXPECT_FALSE(usedNull);
        // The whole password counts: one more character is another password.
        const std::string longer = std::string(c.password) + "x";
        EXPECT_FALSE(Pkcs12::verifyMacWithNullRetry(fixture(c.file), longer.c_str(), usedNull, log));
    }
}

TEST(Pkcs12Crypt, LongPasswordsSharingTheirFirst32CharactersDeriveDifferentKeys)
{
    XString a, b;
    a.setFromUtf8("abcdefghijklmnopqrstuvwxyz0123456789ABCD");
    b.setFromUtf8("abcdefghijklmnopqrstuvwxyz012345-another");
    DataBuffer salt, ka, kb;
    salt.appendStr("saltsalt");
    LogNull quiet;
    ASSERT_TRUE(Pkcs12::deriveKey(a, false, salt, Pkcs12::kIdKey, 2048, "sha1", 24, ka, quiet));
    ASSERT_TRUE(Pkcs12::deriveKey(b, false, salt, Pkcs12::kIdKey, 2048, "sha1", 24, kb, quiet));
    EXPECT_EQ(ka.getSize(), 24u);
    EXPECT_FALSE(ka.equals(kb));
    // The old rule's cut makes them one password.
    ASSERT_TRUE(Pkcs12::deriveKey(a, false, salt, Pkcs12::kIdKey, 2048, "sha1", 24, ka, quiet, true));
    ASSERT_TRUE(Pkcs12::deriveKey(b, false, salt, Pkcs12::kIdKey, 2048, "sha1", 24, kb, quiet, true));
    EXPECT_TRUE(ka.equals(kb));
}

TEST(Pkcs12Crypt, ContentWrittenUnderTheCutPasswordStillOpensOnce)
{
    const char *password = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    XString pw;
    pw.setFromUtf8(password);
    DataBuffer salt, key, iv, plain, encrypted, decrypted;
    salt.appendStr("12345678");
    plain.appendStr("bytes an older writer protected with the cut password");
    LogNull quiet;
    ASSERT_TRUE(Pkcs12::deriveKey(pw, false, salt, Pkcs12::kIdKey, 1000, "sha1", 24, key, quiet, true));
    ASSERT_TRUE(Pkcs12::deriveKey(pw, false, salt, Pkcs12::kIdIv, 1000, "sha1", 8, iv, quiet, true));
    _zdSymSettings s;
    s.m_cipherMode = kModeCbc;
    s.setKeyLength(192, kCipherDes);
    s.m_secretKey.appendDb(key);
    s.setIv(iv);
    std::unique_ptr<_zdCrypt> des(_zdCrypt::createNewCrypt(kCipherDes));
    ASSERT_TRUE(des->encryptAll(s, plain, encrypted, quiet));

    pkitest::RecordingLog log;
    ASSERT_TRUE(Pkcs12::decryptPkcs12(password, "sha1", kCipherDes, 192, salt, 1000, encrypted, decrypted, log));
    EXPECT_TRUE(decrypted.equals(plain));
    EXPECT_TRUE(log.has("Retrying with the password cut")) << log.m_text;
    // A short password has no cut form to fall back on.
    DataBuffer none;
    EXPECT_FALSE(Pkcs12::decryptPkcs12("short", "sha1", kCipherDes, 192, salt, 1000, encrypted, none, log));
}

TEST(Pkcs12Crypt, EmptyPasswordWithAndWithoutTheNullFlag)
{
    XString empty;
    DataBuffer salt, withTerminator, withNothing;
    salt.appendStr("salt");
    LogNull quiet;
    ASSERT_TRUE(Pkcs12::deriveKey(empty, false, salt, Pkcs12::kIdMac, 1, "sha1", 20, withTerminator, quiet));
    ASSERT_TRUE(Pkcs12::deriveKey(empty, true, salt, Pkcs12::kIdMac, 1, "sha1", 20, withNothing, quiet));
    EXPECT_FALSE(withTerminator.equals(withNothing));
}

} // namespace

// A hostile file names the iteration count: past the limit it is refused at
// once, not hashed for minutes; the limit itself still derives.
TEST(Pkcs12Crypt, IterationCountsPastTheLimitAreRefused)
{
    XString pw;
    pw.setFromUtf8("secret");
    DataBuffer salt, key;
    salt.appendStr("saltsalt");
    LogNull quiet;
    EXPECT_FALSE(Pkcs12::deriveKey(pw, false, salt, Pkcs12::kIdMac, Pkcs12::kMaxIterations + 1, "sha1", 20, key,
                                   quiet));
    EXPECT_EQ(key.getSize(), 0u);
    EXPECT_FALSE(Pkcs12::deriveKey(pw, false, salt, Pkcs12::kIdMac, 0x7FFFFFFF, "sha1", 20, key, quiet));
    EXPECT_TRUE(Pkcs12::deriveKey(pw, false, salt, Pkcs12::kIdMac, Pkcs12::kMaxIterations, "sha1", 20, key, quiet));
    EXPECT_EQ(key.getSize(), 20u);
}

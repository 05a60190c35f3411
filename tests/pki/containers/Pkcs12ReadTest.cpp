// PFX files OpenSSL wrote, loaded: certificates, keys paired with their
// certificate, bag attributes, the MAC, and the files that must fail.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/strings/XString.h"
#include "pki/api/ClsCert.h"
#include "pki/api/ClsPfx.h"
#include "pki/containers/Pkcs12.h"
#include "pki/jks/UnshroudedKey2.h"
#include "pki/keys/ClsPrivateKey.h"
#include "pki/x509/Certificate.h"
#include "tests/pki/containers/ContainersTestSupport.h"
#include "tests/support/PeerRows.h"

namespace {

using containertest::fixture;

struct Released {
    void operator()(ClsBase *o) const { ClsBase::releaseIfValid(o); }
};

std::string subjectCn(Certificate *cert)
{
    LogNull quiet;
    XString cn;
    if (cert)
        cert->getSubjectPart("CN", cn, quiet);
    return cn.getUtf8();
}

std::string rsaTraditional()
{
    LogNull quiet;
    _zdPublicKey key;
    DataBuffer der;
    key.loadAnyDer(fixture("rsa.p8.der"), quiet);
    key.toPrivKeyDer(true, der, quiet);
    return pkitest::hexOf(der);
}

TEST(Pkcs12Read, FilesOpensslWritesLoad)
{
    struct Case {
        const char *file;
        const char *password;
        int certs;
    } cases[] = {
        {"legacy.pfx", "secret", 3},    {"rootfirst.pfx", "secret", 3}, {"sha1_3des.pfx", "secret", 1},
        {"nomac.pfx", "secret", 1},     {"empty.pfx", "", 1},           {"keybag.pfx", "secret", 1},
        {"chain_3des.pfx", "secret", 3},
    };
    const std::string want = rsaTraditional();
    zdtest::PeerRows rows;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        if (!rows.runs(c.file, containertest::made(c.file)))
            continue;
        pkitest::RecordingLog log;
        Pkcs12 p12;
        bool revert = false;
        ASSERT_TRUE(p12.pkcs12FromDb(fixture(c.file), c.password, revert, log)) << log.m_text;
        ASSERT_EQ(p12.numCerts(), c.certs);
        ASSERT_EQ(p12.numPrivateKeys(), 1);
        DataBuffer key;
        p12.privateKeyAt(0)->key.toPrivKeyDer(true, key, log);
        EXPECT_EQ(pkitest::hexOf(key), want);
        int withKey = 0;
        for (int i = 0; i < p12.numCerts(); ++i) {
            Certificate *cert = p12.certAt(i, log);
            if (cert->hasPrivateKey(false, log)) {
                ++withKey;
                EXPECT_EQ(subjectCn(cert), "Test Leaf") << "the key goes with its own certificate";
            }
        }
        EXPECT_EQ(withKey, 1);
    }
}

TEST(Pkcs12Read, BagAttributes)
{
    LogNull quiet;
    Pkcs12 p12;
    bool revert = false;
    ASSERT_TRUE(p12.pkcs12FromDb(fixture("chain_3des.pfx"), "secret", revert, quiet));
    UnshroudedKey2 *key = p12.privateKeyAt(0);
    EXPECT_STREQ(key->attributes.friendlyName.getString(), "my key");
    EXPECT_EQ(key->attributes.localKeyId.getSize(), 20u);
    ASSERT_EQ(key->attributes.furtherAttributes.getSize(), 1);
    StringBuffer block;
    ASSERT_TRUE(key->attributes.exportPemBagAttributes(block, quiet));
    EXPECT_NE(std::string(block.getString()).find("    Microsoft CSP Name: Microsoft Enhanced Cryptographic Provider v1.0"),
              std::string::npos)
        << block.getString();
    Certificate *leaf = p12.findCertByLocalKeyId(key->attributes.localKeyId);
    ASSERT_TRUE(leaf);
    EXPECT_STREQ(leaf->bagAttributes().friendlyName.getString(), "my key");
}

TEST(Pkcs12Read, FailuresSayWhy)
{
    struct Case {
        const char *file;
        const char *password;
        std::vector<const char *> messages;
        int certs;
    } cases[] = {
        {"legacy.pfx", "wrong", {"PFX/PKCS12 integrity verification failed."}, 0},
        {"default.pfx",
         "secret",
         {"Cannot password decrypt using this algorithm", "openssl pkcs12 -export -legacy writes a form it reads"},
         -1},
        // A key of a kind the key holder cannot hold: logged, the certificate kept, the load false.
        {"ed.pfx", "secret", {"Failed to process Pkcs8ShroudedKeyBag.", "Not every private key"}, 1},
    };
    zdtest::PeerRows rows;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        if (!rows.runs(c.file, containertest::made(c.file)))
            continue;
        pkitest::RecordingLog log;
        Pkcs12 p12;
        bool revert = false;
        EXPECT_FALSE(p12.pkcs12FromDb(fixture(c.file), c.password, revert, log));
        for (const char *m : c.messages)
            EXPECT_TRUE(log.has(m)) << m << "\n" << log.m_text;
        if (std::string(c.file) == "default.pfx") {
            EXPECT_FALSE(log.has("integrity verification failed")) << "the SHA-256 MAC checks";
        }
        if (c.certs >= 0) {
            EXPECT_EQ(p12.numCerts(), c.certs);
        }
        EXPECT_EQ(p12.numPrivateKeys(), 0);
    }
}

TEST(Pkcs12Read, ApiObjects)
{
    const std::string want = rsaTraditional();
    XString path(containertest::path("chain_3des.pfx").c_str()), pw("secret"), wrong("nope");
    ClsCert cert;
    ASSERT_TRUE(cert.LoadPfxFile(path, pw));
    XString cn;
    cert.get_SubjectCN(cn);
    EXPECT_STREQ(cn.getUtf8(), "Test Leaf") << "the certificate with the key stands for the file";
    EXPECT_TRUE(cert.get_HasPrivateKey());
    EXPECT_FALSE(cert.LoadPfxFile(path, wrong));
    cert.get_SubjectCN(cn);
    EXPECT_STREQ(cn.getUtf8(), "Test Leaf") << "a failed load keeps the certificate";

    std::unique_ptr<ClsPfx, Released> pfx(ClsPfx::createNewCls());
    DataBuffer bytes = fixture("chain_3des.pfx");
    ASSERT_TRUE(pfx->LoadPfxBytes(bytes, pw));
    EXPECT_EQ(pfx->get_NumCerts(), 3);
    EXPECT_EQ(pfx->get_NumPrivateKeys(), 1);
    std::unique_ptr<ClsPrivateKey, Released> key(pfx->GetPrivateKey(0));
    ASSERT_TRUE(key);
    LogNull quiet;
    DataBuffer der;
    key->getPkcs1Der(der, quiet);
    EXPECT_EQ(pkitest::hexOf(der), want);
    EXPECT_FALSE(pfx->GetPrivateKey(1));
    EXPECT_FALSE(pfx->GetCert(3));
    std::unique_ptr<ClsCert, Released> second(pfx->GetCert(1));
    ASSERT_TRUE(second);
    XString b64(pkitest::toHex(bytes.getData(), bytes.getSize()).c_str()), hex("hex");
    std::unique_ptr<ClsPfx, Released> encoded(ClsPfx::createNewCls());
    EXPECT_TRUE(encoded->LoadPfxEncoded(b64, hex, pw));
    EXPECT_EQ(encoded->get_NumCerts(), 3);
}

// The primary certificate: the first with a key, keys taken from the vault where the file has none.
TEST(Pkcs12Read, PrimaryCertificate)
{
    LogNull quiet;
    _zdPublicKey rsa;
    DataBuffer rsaDer;
    ASSERT_TRUE(rsa.loadAnyDer(fixture("rsa.p8.der"), quiet) && rsa.toPrivKeyDer(true, rsaDer, quiet));
    std::vector<std::string> asked;
    Pkcs12::PrivateKeyLookup vault = [&](const char *serial, const char *issuerCn, DataBuffer &der, LogBase &) {
        asked.push_back(issuerCn);
        EXPECT_EQ(std::string(serial).size() % 2, 0u) << serial;
        if (std::string(issuerCn) != "Test Intermediate")
            return false;
        der.appendDb(rsaDer);
        return true;
    };
    struct Case {
        const char *file;
        bool useVault;
        const char *want;
        bool wantKey;
        size_t asked;
    } cases[] = {
        {"rootfirst.pfx", true, "Test Leaf", true, 2}, // the file's key wins; the CAs without one are asked for
        {"nokey.pfx", true, "Test Leaf", true, 3},     // every certificate asked for; the leaf's issuer answers
        {"nokey.pfx", false, "Test Leaf", false, 0},   // no key anywhere: the first certificate
    };
    zdtest::PeerRows rows;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        if (!rows.runs(c.file, containertest::made(c.file)))
            continue;
        asked.clear();
        Pkcs12 p12;
        bool revert = false;
        ASSERT_TRUE(p12.pkcs12FromDb(fixture(c.file), "secret", revert, quiet));
        Certificate *primary = p12.getPrimaryCert(c.useVault ? vault : Pkcs12::PrivateKeyLookup(), quiet);
        EXPECT_EQ(subjectCn(primary), c.want);
        EXPECT_EQ(primary && primary->hasPrivateKey(false, quiet), c.wantKey);
        EXPECT_EQ(asked.size(), c.asked);
    }
    Pkcs12 empty;
    EXPECT_EQ(empty.getPrimaryCert(vault, quiet), nullptr);
}

// The password of the last good load is kept for the vault, encrypted; a failed load keeps the old one.
TEST(Pkcs12Read, PfxKeepsItsPasswordSecret)
{
    std::unique_ptr<ClsPfx, Released> pfx(ClsPfx::createNewCls());
    XString out("left over");
    pfx->getPfxPassword(out);
    EXPECT_STREQ(out.getUtf8(), "") << "nothing loaded yet";
    DataBuffer bytes = fixture("chain_3des.pfx");
    XString pw("secret"), wrong("nope");
    ASSERT_TRUE(pfx->LoadPfxBytes(bytes, pw));
    EXPECT_FALSE(pfx->LoadPfxBytes(bytes, wrong));
    pfx->getPfxPassword(out);
    EXPECT_STREQ(out.getUtf8(), "secret");
    EXPECT_TRUE(out.isSecure());
}

} // namespace

// PEM read: traditional encrypted keys of every cipher OpenSSL writes, bundles
// of certificates, keys, requests and p7b, attribute blocks, and the key
// classes' PEM loaders.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/buffers/DataBuffer.h"
#include "core/progress/ProgressEvent.h"
#include "core/strings/XString.h"
#include "pki/api/ClsPem.h"
#include "pki/jks/UnshroudedKey2.h"
#include "pki/keys/ClsPrivateKey.h"
#include "pki/keys/ClsPublicKey.h"
#include "pki/x509/Certificate.h"
#include "tests/pki/containers/ContainersTestSupport.h"
#include "tests/support/PeerRows.h"

namespace {

using containertest::fixture;
using containertest::text;

std::string traditionalOf(const std::string &pkcs8File)
{
    LogNull quiet;
    _zdPublicKey key;
    DataBuffer der;
    key.loadAnyDer(fixture(pkcs8File), quiet);
    key.toPrivKeyDer(true, der, quiet);
    return pkitest::hexOf(der);
}

std::string firstPrivate(ClsPem &pem)
{
    LogNull quiet;
    _zdPublicKey key;
    DataBuffer der;
    if (!pem.loadPrivateKey(0, key, quiet))
        return "";
    key.toPrivKeyDer(true, der, quiet);
    return pkitest::hexOf(der);
}

TEST(ClsPemRead, TraditionalEncryptedKeys)
{
    zdtest::PeerRows rows;
    for (const char *kind : {"rsa", "dsa", "ec"}) {
        if (!rows.runs(kind, containertest::made(std::string(kind) + ".p8.der")))
            continue;
        const std::string want = traditionalOf(std::string(kind) + ".p8.der");
        for (const char *cipher : {"des3", "aes128", "aes192", "aes256"}) {
            const std::string file = std::string("trad_") + kind + "_" + cipher + ".pem";
            SCOPED_TRACE(file);
            ClsPem pem;
            XString t(text(file).c_str()), pw("secret"), wrong("Secret");
            ASSERT_TRUE(pem.LoadPem(t, pw));
            ASSERT_EQ(pem.get_PrivateKeyCount(), 1);
            EXPECT_EQ(firstPrivate(pem), want);
            EXPECT_FALSE(pem.LoadPem(t, wrong));
            EXPECT_EQ(pem.get_PrivateKeyCount(), 0);
        }
    }
    ClsPem crlf;
    XString t(text("trad_rsa_aes256_crlf.pem").c_str()), pw("secret");
    EXPECT_TRUE(crlf.LoadPem(t, pw));
    EXPECT_EQ(firstPrivate(crlf), traditionalOf("rsa.p8.der"));
}

TEST(ClsPemRead, BundlesAndP7b)
{
    LogNull quiet;
    ClsPem pem;
    XString bundle(text("bundle.pem").c_str()), none;
    ASSERT_TRUE(pem.LoadPem(bundle, none));
    EXPECT_EQ(pem.get_CertCount(), 3);
    EXPECT_EQ(pem.get_PrivateKeyCount(), 1);
    EXPECT_EQ(pem.get_PublicKeyCount(), 1);
    EXPECT_EQ(pem.get_CsrCount(), 1);

    const std::string order[] = {"int.der", "ca.der"};
    for (const char *form : {"p7b pem", "p7b der"}) {
        SCOPED_TRACE(form);
        ClsPem p7;
        if (std::string(form) == "p7b pem") {
            XString t(text("chain.p7b.pem").c_str());
            ASSERT_TRUE(p7.LoadPem(t, none));
        } else {
            DataBuffer der = fixture("chain.p7b");
            ASSERT_TRUE(p7.LoadP7b(der));
        }
        ASSERT_EQ(p7.get_CertCount(), 2);
        for (int i = 0; i < 2; ++i) {
            DataBuffer der;
            p7.certAt(i, quiet)->getDer(der);
            EXPECT_EQ(pkitest::hexOf(der), pkitest::hexOf(fixture(order[i]))) << "the certificate's own bytes";
        }
    }
    ClsPem append;
    append.put_AppendOnLoad(true);
    XString leaf(text("leaf.pem").c_str());
    append.LoadPem(leaf, none);
    append.LoadPem(leaf, none);
    EXPECT_EQ(append.get_CertCount(), 2);
}

// A sink that asks to stop ends the load after the item being read, and says why.
TEST(ClsPemRead, EventSinkStopsTheLoad)
{
    ProgressEvent stop;
    stop.setAbortFlag(true);
    ProgressEvent carryOn;
    XString bundle(text("bundle.pem").c_str()), none;
    struct Run {
        const char *name;
        bool ok;
        int certs;
        std::string log;
    };
    auto lastLog = [](ClsPem &pem) {
        XString log;
        pem.get_LastLogText(log);
        return std::string(log.getUtf8());
    };
    ClsPem whole, stopped, p7;
    DataBuffer der = fixture("chain.p7b");
    const Run runs[] = {
        {"pem, no abort", whole.LoadPem(bundle, none, &carryOn), whole.get_CertCount(), lastLog(whole)},
        {"pem, abort", stopped.LoadPem(bundle, none, &stop), stopped.get_CertCount() + stopped.get_PrivateKeyCount(),
         lastLog(stopped)},
        {"p7b, abort", p7.LoadP7b(der, &stop), p7.get_CertCount(), lastLog(p7)},
    };
    EXPECT_TRUE(runs[0].ok);
    EXPECT_EQ(runs[0].certs, 3);
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(runs[i].name);
        EXPECT_FALSE(runs[i].ok);
        EXPECT_EQ(runs[i].certs, 1) << "the item read before the check stays";
        EXPECT_NE(runs[i].log.find("Aborted by application."), std::string::npos) << runs[i].log;
    }
}

TEST(ClsPemRead, AttributeBlocks)
{
    LogNull quiet;
    ClsPem pem;
    XString t(text("nodes.pem").c_str()), none;
    ASSERT_TRUE(pem.LoadPem(t, none));
    ASSERT_EQ(pem.get_PrivateKeyCount(), 1);
    EXPECT_STREQ(pem.getPrivateKey(0)->attributes.friendlyName.getString(), "my key");
    EXPECT_EQ(pem.getPrivateKey(0)->attributes.localKeyId.getSize(), 20u);
    EXPECT_EQ(pem.getPrivateKey(0)->attributes.furtherAttributes.getSize(), 1) << "the Microsoft CSP Name";
    ASSERT_EQ(pem.get_CertCount(), 3);
    EXPECT_STREQ(pem.certAt(0, quiet)->bagAttributes().friendlyName.getString(), "my key");
    EXPECT_EQ(pem.certAt(1, quiet)->bagAttributes().friendlyName.getSize(), 0u);
}

TEST(ClsPemRead, FaultsAreReported)
{
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"-----BEGIN PUBLIC KEY-----\n!!!!\n-----END PUBLIC KEY-----\n", "Failed to load public key"},
        {"-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: BF-CBC,0011223344556677\n\nAAAA\n"
         "-----END RSA PRIVATE KEY-----\n",
         "Unsupported PEM encryption algorithm"},
        {"-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,0011\n\nAAAA\n"
         "-----END RSA PRIVATE KEY-----\n",
         "No IV found in DEK-Info header."},
        {"not pem and not base64 of a key", nullptr},
    };
    for (const Case &c : cases) {
        ClsPem pem;
        XString t(c.text), pw("pw");
        EXPECT_FALSE(pem.LoadPem(t, pw)) << c.text;
        XString log;
        pem.get_LastLogText(log);
        if (c.message) {
            EXPECT_NE(std::string(log.getUtf8()).find(c.message), std::string::npos) << log.getUtf8();
        }
    }
    ClsPem truncated;
    XString t(text("leaf.pem").substr(0, 200).c_str()), none;
    EXPECT_TRUE(truncated.LoadPem(t, none)) << "a truncated last item alone is no failure";
}

TEST(ClsPemRead, KeyClassesReadPem)
{
    const std::string want = traditionalOf("rsa.p8.der");
    LogNull quiet;
    ClsPrivateKey key;
    XString enc(text("trad_rsa_aes128.pem").c_str()), plain(text("rsa.key").c_str()), pw("secret");
    ASSERT_TRUE(key.LoadEncryptedPem(enc, pw));
    DataBuffer der;
    key.getPkcs1Der(der, quiet);
    EXPECT_EQ(pkitest::hexOf(der), want);
    EXPECT_TRUE(key.LoadPem(plain));
    XString path(containertest::path("trad_ec_aes256.pem").c_str());
    EXPECT_TRUE(key.LoadEncryptedPemFile(path, pw));
    EXPECT_EQ(key.get_BitLength(), 256);
    XString certOnly(text("leaf.pem").c_str());
    EXPECT_FALSE(key.LoadPem(certOnly));

    ClsPublicKey pub;
    XString spki(text("ec.pub.pem").c_str());
    EXPECT_TRUE(pub.LoadOpenSslPem(spki));
    EXPECT_EQ(pub.get_BitLength(), 256);
    EXPECT_TRUE(pub.LoadFromString(plain)) << "a private key's public part";
    EXPECT_EQ(pub.get_BitLength(), 2048);
    XString pubPath(containertest::path("ec.pub.pem").c_str());
    EXPECT_TRUE(pub.LoadOpenSslPemFile(pubPath));
}

} // namespace

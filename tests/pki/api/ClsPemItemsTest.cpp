// Single items taken out of the PEM object (key objects, encoded DER, the
// request text as read) and items put in or removed through the API objects.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "core/buffers/DataBuffer.h"
#include "core/strings/XString.h"
#include "pki/api/ClsCert.h"
#include "pki/api/ClsCertChain.h"
#include "pki/api/ClsPem.h"
#include "pki/api/ClsPfx.h"
#include "pki/keys/ClsPrivateKey.h"
#include "pki/keys/ClsPublicKey.h"
#include "pki/x509/Certificate.h"
#include "tests/pki/containers/ContainersTestSupport.h"

namespace {

using containertest::fixture;
using containertest::text;

std::string lower(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The base64 body of the first PEM block of the text, inner line breaks kept.
std::string pemBody(const std::string &pem, const std::string &label)
{
    const std::string begin = "-----BEGIN " + label + "-----\n";
    const size_t from = pem.find(begin) + begin.size();
    return pem.substr(from, pem.find("\n-----END", from) - from);
}

ClsPem &bundle()
{
    static ClsPem pem;
    static bool loaded = false;
    if (!loaded) {
        XString t(text("bundle.pem").c_str()), none;
        loaded = pem.LoadPem(t, none);
    }
    return pem;
}

TEST(ClsPemItems, LoadP7bFile)
{
    ClsPem pem;
    XString path(containertest::path("chain.p7b").c_str()), missing("/nonexistent/chain.p7b");
    EXPECT_TRUE(pem.LoadP7bFile(path));
    EXPECT_EQ(pem.get_CertCount(), 2);
    EXPECT_FALSE(pem.LoadP7bFile(missing));
}

TEST(ClsPemItems, GetEncodedItem)
{
    LogNull quiet;
    _zdPublicKey rsa, ecPub;
    rsa.loadAnyDer(fixture("rsa.p8.der"), quiet);
    DataBuffer trad, p8, der;
    rsa.toPrivKeyDer(true, trad, quiet);
    rsa.toPrivKeyDer(false, p8, quiet);
    bundle().certAt(1, quiet)->getDer(der);
    DataBuffer spki;
    ClsPublicKey *pub = bundle().GetPublicKey(0);
    ASSERT_NE(pub, nullptr);
    pub->key().toPubKeyDer(false, spki, quiet);
    ClsBase::releaseIfValid(pub);

    const std::string csr = pemBody(text("ec.csr"), "CERTIFICATE REQUEST");
    struct Case {
        const char *type, *sub, *enc;
        int index;
        bool ok;
        std::string want;
    } cases[] = {
        {" Certificate ", "", "HEX", 1, true, lower(pkitest::hexOf(der))},
        {"PUBLIC", "pkcs1", "hex", 0, true, lower(pkitest::hexOf(spki))},
        {"public", "", "hex", 1, false, ""},
        {"privateKey", "pkcs8", "hex", 0, true, lower(pkitest::hexOf(p8))},
        {"privateKey", "", "hex", 0, true, lower(pkitest::hexOf(trad))},
        {"csr", "", "base64", 0, true, csr},
        {"private", "", "hex", 1, false, ""},
        {"cert", "", "hex", 3, false, ""},
        {"csr", "", "hex", 1, false, ""},
        {"x509", "", "hex", 0, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + "/" + c.sub + "/" + c.enc);
        XString type(c.type), sub(c.sub), enc(c.enc), out("left over");
        EXPECT_EQ(bundle().GetEncodedItem(type, sub, enc, c.index, out), c.ok);
        if (c.ok)
            EXPECT_EQ(lower(out.getUtf8()), lower(c.want));
        else
            EXPECT_EQ(std::string(out.getUtf8()), c.want) << "emptied";
    }
    XString type("csr"), sub, enc("hex"), out;
    ASSERT_TRUE(bundle().GetEncodedItem(type, sub, enc, 0, out));
    DataBuffer csrDer;
    csrDer.appendEncoded(csr.c_str(), "base64");
    EXPECT_EQ(lower(out.getUtf8()), lower(pkitest::hexOf(csrDer)));
}

TEST(ClsPemItems, KeyObjects)
{
    LogNull quiet;
    ClsPrivateKey *priv = bundle().GetPrivateKey(0);
    ASSERT_NE(priv, nullptr);
    DataBuffer got, want;
    priv->getPkcs1Der(got, quiet);
    _zdPublicKey rsa;
    rsa.loadAnyDer(fixture("rsa.p8.der"), quiet);
    rsa.toPrivKeyDer(true, want, quiet);
    EXPECT_EQ(pkitest::hexOf(got), pkitest::hexOf(want));
    ClsBase::releaseIfValid(priv);

    ClsPublicKey *pub = bundle().GetPublicKey(0);
    ASSERT_NE(pub, nullptr);
    XString type;
    pub->get_KeyType(type);
    EXPECT_EQ(lower(type.getUtf8()), "ecc");
    ClsBase::releaseIfValid(pub);

    EXPECT_EQ(bundle().GetPrivateKey(1), nullptr);
    EXPECT_EQ(bundle().GetPublicKey(-1), nullptr);
}

std::string derAt(ClsPem &pem, int index)
{
    LogNull quiet;
    DataBuffer der;
    Certificate *cert = pem.certAt(index, quiet);
    if (cert)
        cert->getDer(der);
    return pkitest::hexOf(der);
}

TEST(ClsPemItems, AddKeysAndChainThenPfx)
{
    LogNull quiet;
    ClsPem pem;
    EXPECT_EQ(pem.ToPfx(), nullptr) << "a PFX needs a private key";
    ClsPrivateKey *key = bundle().GetPrivateKey(0);
    ClsCertChain *chain = bundle().getPrivateKeyChain(0, quiet);
    ASSERT_TRUE(key && chain);
    ASSERT_EQ(chain->getNumCerts(), 3);
    ASSERT_TRUE(pem.AddPrivateKey2(*key, *chain));
    EXPECT_EQ(pem.get_PrivateKeyCount(), 1);
    ASSERT_EQ(pem.get_CertCount(), 3);
    for (int i = 0; i < 3; ++i) {
        DataBuffer der;
        chain->getCertificate(i, quiet)->getDer(der);
        EXPECT_EQ(derAt(pem, i), pkitest::hexOf(der)) << "chain order, index " << i;
    }
    ClsCertChain *rebuilt = pem.getPrivateKeyChain(0, quiet);
    ASSERT_NE(rebuilt, nullptr) << "added certificates join the object's source";
    EXPECT_EQ(rebuilt->getNumCerts(), 3);
    ClsBase::releaseIfValid(rebuilt);

    ClsPfx *pfx = pem.ToPfx();
    ASSERT_NE(pfx, nullptr);
    EXPECT_EQ(pfx->get_NumPrivateKeys(), 1);
    EXPECT_EQ(pfx->get_NumCerts(), 3);
    ClsBase::releaseIfValid(pfx);

    EXPECT_TRUE(pem.AddPrivateKey(*key));
    EXPECT_EQ(pem.get_PrivateKeyCount(), 2);
    ClsPublicKey *pub = bundle().GetPublicKey(0);
    ASSERT_NE(pub, nullptr);
    ASSERT_TRUE(pem.AddPublicKey(*pub));
    ClsPublicKey *back = pem.GetPublicKey(0);
    ASSERT_NE(back, nullptr);
    DataBuffer a, b;
    pub->getKeyDer(a, quiet);
    back->getKeyDer(b, quiet);
    EXPECT_EQ(pkitest::hexOf(a), pkitest::hexOf(b));
    for (ClsBase *obj : {static_cast<ClsBase *>(key), static_cast<ClsBase *>(chain), static_cast<ClsBase *>(pub),
                         static_cast<ClsBase *>(back)})
        ClsBase::releaseIfValid(obj);
}

TEST(ClsPemItems, AddCertAndRemove)
{
    ClsPem pem;
    ClsCert *leaf = bundle().GetCert(0);
    ClsCert *empty = ClsCert::createNewCls();
    ASSERT_TRUE(leaf && empty);
    EXPECT_FALSE(pem.AddCert(*empty, false)) << "no certificate loaded";
    EXPECT_FALSE(pem.AddCert(*empty, true));
    ASSERT_TRUE(pem.AddCert(*leaf, false));
    ASSERT_TRUE(pem.AddCert(*leaf, true)) << "an incomplete chain is enough";
    ASSERT_EQ(pem.get_CertCount(), 2);
    EXPECT_EQ(derAt(pem, 1), derAt(bundle(), 0));

    ClsPem keys;
    XString t(text("bundle.pem").c_str()), none;
    ASSERT_TRUE(keys.LoadPem(t, none));
    struct Case {
        bool cert;
        int index;
        bool ok;
        int left;
    } cases[] = {
        {true, 3, false, 3}, {true, -1, false, 3}, {true, 0, true, 2}, {true, 1, true, 1},
        {false, 1, false, 1}, {false, 0, true, 0}, {false, 0, false, 0},
    };
    const std::string middle = derAt(keys, 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.cert ? "RemoveCert " : "RemovePrivateKey ") + std::to_string(c.index));
        EXPECT_EQ(c.cert ? keys.RemoveCert(c.index) : keys.RemovePrivateKey(c.index), c.ok);
        EXPECT_EQ(c.cert ? keys.get_CertCount() : keys.get_PrivateKeyCount(), c.left);
    }
    EXPECT_EQ(derAt(keys, 0), middle) << "the middle one is left";
    ClsBase::releaseIfValid(leaf);
    ClsBase::releaseIfValid(empty);
}

} // namespace

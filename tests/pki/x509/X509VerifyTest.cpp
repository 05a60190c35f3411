#include <gtest/gtest.h>

#include "core/containers/ExtPtrArray.h"
#include "pki/x509/TrustedRoots.h"
#include "pki/x509/UnparsedCert.h"
#include "tests/pki/x509/X509TestSupport.h"

using namespace x509test;
using pkitest::Bytes;
using pkitest::RecordingLog;

namespace {

void activate(std::initializer_list<const char *> files) { activateRoots(files); }

class X509Verify : public ::testing::Test {
protected:
    void SetUp() override { X509_REQUIRE_FIXTURES(); }
    void TearDown() override { activate({}); }
};

bool verify(const char *subject, const char *issuer, RecordingLog &log)
{
    Model s(fixture(subject));
    if (!issuer)
        return s->verifyCertSignature(nullptr, log);
    Model i(fixture(issuer));
    return s->verifyCertSignature(i.x, log);
}

TEST_F(X509Verify, RsaChainSignatures)
{
    RecordingLog log;
    EXPECT_TRUE(verify("leaf.der", "inter.der", log)) << log.m_text;
    EXPECT_TRUE(verify("inter.der", "root.der", log)) << log.m_text;
    EXPECT_TRUE(verify("pss.der", "root.der", log)) << log.m_text;
    EXPECT_TRUE(verify("ecleaf.der", "root.der", log)) << log.m_text;
    RecordingLog wrong;
    EXPECT_FALSE(verify("leaf.der", "root.der", wrong));
    EXPECT_TRUE(wrong.has("Failed to unsign certificate signature.")) << wrong.m_text;
}

TEST_F(X509Verify, RootsAreTrustedOnlyWhenActivated)
{
    RecordingLog none;
    EXPECT_FALSE(verify("root.der", nullptr, none));
    EXPECT_TRUE(none.has("This is not a trusted root certificate.")) << none.m_text;
    activate({"root.der"});
    RecordingLog on;
    EXPECT_TRUE(verify("root.der", nullptr, on)) << on.m_text;
    activate({});
    RecordingLog after;
    EXPECT_FALSE(verify("root.der", nullptr, after));
}

struct Forgery {
    const char *name, *subject, *issuer, *message;
};

class X509Forgeries : public X509Verify, public ::testing::WithParamInterface<Forgery> {};

TEST_P(X509Forgeries, AreRefused)
{
    activate({"root.der"});
    const Forgery &f = GetParam();
    RecordingLog log;
    EXPECT_FALSE(verify(f.subject, f.issuer, log));
    EXPECT_TRUE(log.has(f.message)) << log.m_text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, X509Forgeries,
    ::testing::Values(
        Forgery{"RootNameAndSkiOtherKey", "fakeroot.der", nullptr, "is not the same as the public key"},
        Forgery{"PartOfRootName", "partroot.der", nullptr, "This is not a trusted root certificate."},
        Forgery{"E3GarbageAfterDigestInfo", "e3garbage.der", "e3issuer.der", "Failed to verify certificate's signature."},
        Forgery{"InnerOuterAlgorithmMismatch", "mismatch.der", "root.der", "differs from the outer one"}),
    [](const ::testing::TestParamInfo<Forgery> &i) { return std::string(i.param.name); });

TEST_F(X509Verify, Md5IsRefusedButAnActivatedAnchorStaysOne)
{
    RecordingLog log;
    EXPECT_FALSE(verify("md5root.der", nullptr, log));
    EXPECT_TRUE(log.has("MD2 or MD5")) << log.m_text;
    // Same name and key as the activated root: still an anchor.
    activate({"root.der"});
    RecordingLog anchor;
    EXPECT_TRUE(verify("md5root.der", nullptr, anchor)) << anchor.m_text;
}

TEST_F(X509Verify, MissingKeyAlgorithmsFailClearly)
{
    RecordingLog log;
    EXPECT_FALSE(verify("ecroot.der", nullptr, log));
    EXPECT_TRUE(log.has("keyAlgorithm=ECDSA")) << log.m_text;
}

TEST_F(X509Verify, SpkiPinsMatchOpenssl)
{
    std::string pin;
    ASSERT_EQ(pkitest::shell("openssl x509 -in " + fixtureDir() + "/leaf.pem -pubkey -noout | openssl pkey -pubin "
                             "-outform DER | openssl dgst -sha256 -binary | base64",
                             &pin),
              0);
    pin.erase(pin.find_last_not_of("\n") + 1);
    Model leaf(fixture("leaf.der"));
    XString fp;
    LogNull log;
    leaf->getSpkiFingerprint(StringBuffer("sha256"), StringBuffer("base64"), fp, log);
    EXPECT_EQ(std::string(fp.getUtf8()), pin);
    XString set(("sha256, base64, AAAA, " + pin).c_str());
    EXPECT_TRUE(leaf->matchesPinSet(set, log));
    XString hexFp;
    leaf->getSpkiFingerprint(StringBuffer("sha256"), StringBuffer("hex"), hexFp, log);
    StringBuffer upper(hexFp.getUtf8());
    upper.toUpperCase();
    XString hexSet((std::string("sha256,hex,") + upper.getString()).c_str());
    EXPECT_TRUE(leaf->matchesPinSet(hexSet, log));
    RecordingLog two;
    XString shortSet("sha256,base64");
    EXPECT_FALSE(leaf->matchesPinSet(shortSet, two));
    EXPECT_TRUE(two.has("Not enough strings in the pinset."));
}

TEST_F(X509Verify, RsaPublicKeyIsTheBitStringContent)
{
    Model root(fixture("root.der"));
    DataBuffer key, again, modulusCheck;
    LogNull log;
    ASSERT_TRUE(root->x509_getPublicKey(key, log));
    ASSERT_TRUE(root->x509_getPublicKey(again, log));
    EXPECT_TRUE(key.equals(again));
    EXPECT_EQ(key.getData()[0], 0x30);
    StringBuffer modulus;
    EXPECT_TRUE(root->x509GetKeyModulus(modulus, log));
    std::string peer;
    pkitest::shell("openssl x509 -in " + fixtureDir() + "/root.pem -noout -modulus", &peer);
    DataBuffer fromPeer;
    modulusCheck.appendEncoded(modulus.getString(), "base64");
    StringBuffer hex;
    hex.appendHexData(modulusCheck.getData(), modulusCheck.getSize(), false);
    EXPECT_EQ("Modulus=" + std::string(hex.getString()) + "\n", peer);
}

} // namespace

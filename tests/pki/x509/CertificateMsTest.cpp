// A certificate's CryptoAPI side: its context found in the system stores or
// made from its DER, created back from contexts, and the trust and
// revocation answers of the chain engine and the CRL check.
#include <gtest/gtest.h>

#include "core/log/LogBase.h"
#include "core/log/ZdLogger.h"
#include "core/strings/StringBuffer.h"
#include "pki/capi/MsCertificate.h"
#include "pki/x509/Certificate.h"
#include "tests/pki/capi/TestCa.h"
#include "tests/pki/x509/X509TestSupport.h"

using capitest::Bytes;
using capitest::CryptoFolder;
using capitest::TestCa;
using x509test::Cert;

namespace {

// Hands the caller a new object on each call, to be wrapped in Cert. Two calls with the same bytes
// share nothing, so a context that one Certificate keeps is not seen through the other.
Certificate *fromDer(const Bytes &der)
{
    LogNull quiet;
    return Certificate::certCreateFromDer(der.data(), uint32_t(der.size()), nullptr, quiet);
}

constexpr uint32_t kMarkProp = 11;

// Sets a property on the MY store's copy, so a context found there shows it.
void markInMyStore(const Bytes &der)
{
    capi::HCERTSTORE s = capitest::openSystem(false, "MY", false);
    capi::PCCERT_CONTEXT probe = capi::CertCreateCertificateContext(1, der.data(), uint32_t(der.size()));
    // The probe only supplies the value to match. The property has to go on the context found in
    // the store, because one set on the probe would stay with the probe and never reach MY.
    capi::PCCERT_CONTEXT c = capi::CertFindCertificateInStore(s, 1, 0, capi::CERT_FIND_EXISTING, probe, nullptr);
    unsigned char mark[] = {'m', 0};
    capi::CRYPT_DATA_BLOB blob{2, mark};
    EXPECT_TRUE(c && capi::CertSetCertificateContextProperty(c, kMarkProp, 0, &blob));
    capi::CertFreeCertificateContext(c);
    capi::CertFreeCertificateContext(probe);
    capi::CertCloseStore(s, 0);
}

class CertificateMsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PKI_REQUIRE_PEER("openssl");
        ASSERT_TRUE(ca.ok());
        leaf = ca.issue("leaf", "6001");
        ASSERT_FALSE(leaf.empty());
    }
    // Order matters here: ca is built from folder, so folder must be constructed first and
    // destroyed last. Both exist before SetUp runs, which then checks that ca came up and has it
    // issue the leaf.
    CryptoFolder folder;
    TestCa ca{folder, "ca"};
    Bytes leaf;
    LogNull log;
};

TEST_F(CertificateMsTest, TheContextComesFromTheStoresElseFromTheDer)
{
    Cert loose(fromDer(leaf));
    MsCertificate *ms = loose->getMsCertificate(log);
    ASSERT_NE(ms, nullptr);
    uint32_t size = 0;
    // Passing no buffer asks only whether the property is there; size receives its length, which
    // no check reads.
    EXPECT_FALSE(capi::CertGetCertificateContextProperty(ms->getCertContext(), kMarkProp, nullptr, &size))
        << "in no store: made from the DER";
    EXPECT_EQ(loose->getMsCertificate(log), ms) << "made once, then kept";
    EXPECT_FALSE(loose->isTrustedRootMs(log)) << "its issuer is in no store";

    ASSERT_TRUE(capitest::addTo(false, "MY", leaf));
    markInMyStore(leaf);
    ASSERT_TRUE(capitest::addTo(false, "ROOT", ca.root));
    // A second object for the same DER is needed: loose keeps the context it made earlier and
    // would go on showing no mark, although the leaf is in MY by now.
    Cert stored(fromDer(leaf));
    ms = stored->getMsCertificate(log);
    ASSERT_NE(ms, nullptr);
    EXPECT_TRUE(capi::CertGetCertificateContextProperty(ms->getCertContext(), kMarkProp, nullptr, &size))
        << "found in the user's MY store, with the property set there";
    EXPECT_TRUE(stored->isTrustedRootMs(log));

    // Back from a context: the same certificate, owning the context.
    Certificate *copy = Certificate::createFromMsContext(
        capi::CertDuplicateCertificateContext(ms->getCertContext()), true, log);
    // The duplicate handed over above is a reference of its own, so ms keeps the one it had and
    // the two objects can each release theirs.
    ASSERT_NE(copy, nullptr);
    Cert held(copy);
    DataBuffer a, b;
    ASSERT_TRUE(copy->getDer(a));
    ASSERT_TRUE(stored->getDer(b));
    EXPECT_TRUE(a.equals(b));
    EXPECT_NE(copy->getMsCertificate(log), nullptr);
    EXPECT_FALSE(copy->hasPrivateKey(false, log));
}

TEST_F(CertificateMsTest, RevokedFollowsTheLastRealCheck)
{
    ASSERT_TRUE(capitest::addTo(false, "ROOT", ca.root));
    // Revocation comes before ca.crl() is called below, so that the list lists the leaf.
    ASSERT_TRUE(ca.revoke("leaf"));
    Cert c(fromDer(leaf));
    // The three answers so far show that isRevokedMs reports a stored status: false before a
    // check, and still false after a check that ended in -1, which means no verdict rather than
    // not revoked.
    EXPECT_FALSE(c->isRevokedMs(log)) << "not checked yet";
    EXPECT_EQ(c->checkRevokedMs(log), -1) << "no CRL to be had";
    EXPECT_FALSE(c->isRevokedMs(log));

    const Bytes crl = ca.crl();
    capi::HCERTSTORE store = capitest::openSystem(false, "CA", false);
    ASSERT_TRUE(capi::CertAddEncodedCRLToStore(store, 1, crl.data(), uint32_t(crl.size()), 0, nullptr));
    // The check below is given no store handle, so it has to find the CRL by itself in the user's
    // CA store.
    capi::CertCloseStore(store, 0);
    EXPECT_EQ(c->checkRevokedMs(log), 1);
    EXPECT_TRUE(c->isRevokedMs(log)) << "the status CheckRevoked found";

    // No context can be made for a certificate without a model.
    Certificate *empty = Certificate::create();
    Cert e(empty);
    // The failure is told apart by its message, so this call needs a log whose text can be read
    // back.
    _zdLogger logged;
    EXPECT_EQ(empty->checkRevokedMs(logged), -1);
    StringBuffer text;
    logged.getText(text);
    EXPECT_NE(std::string(text.getString()).find("Failed to create MS certificate object."), std::string::npos);
    EXPECT_FALSE(empty->isRevokedMs(log));
    EXPECT_FALSE(empty->isTrustedRootMs(log));
    EXPECT_EQ(empty->getMsCertificate(log), nullptr);
}

} // namespace

// The chain engine: chains built over the system stores, the status bits of
// expired, badly signed, partial and untrusted chains, and the verdicts an
// MsCertificate keeps from them.
#include <gtest/gtest.h>

#include "core/log/LogBase.h"
#include "pki/capi/Crypt32.h"
#include "pki/capi/MsCertificate.h"
#include "tests/pki/capi/TestCa.h"

using namespace capi;
using capitest::Bytes;
using capitest::CryptoFolder;
using capitest::TestCa;

namespace {

struct Chain {
    bool built = false;
    DWORD error = 0, info = 0, elements = 0;
    std::vector<DWORD> elementErrors;
};

Chain chainOf(const Bytes &der, const FILETIME *when = nullptr)
{
    Chain out;
    PCCERT_CONTEXT c = CertCreateCertificateContext(1, der.data(), DWORD(der.size()));
    if (!c)
        return out;
    CERT_CHAIN_PARA para{sizeof(CERT_CHAIN_PARA), {USAGE_MATCH_TYPE_AND, {0, nullptr}}};
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    out.built = CertGetCertificateChain(nullptr, c, when, nullptr, &para, 0, nullptr, &chain);
    if (out.built) {
        out.error = chain->TrustStatus.dwErrorStatus;
        out.info = chain->TrustStatus.dwInfoStatus;
        out.elements = chain->rgpChain[0]->cElement;
        for (DWORD i = 0; i < out.elements; ++i)
            out.elementErrors.push_back(chain->rgpChain[0]->rgpElement[i]->TrustStatus.dwErrorStatus);
        CertFreeCertificateChain(chain);
    }
    CertFreeCertificateContext(c);
    return out;
}

class CertChainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PKI_REQUIRE_PEER("openssl");
        PKI_REQUIRE_PEER("faketime");
        ASSERT_TRUE(ca.ok());
        leaf = ca.issue("leaf", "1001");
        ASSERT_FALSE(leaf.empty());
    }
    CryptoFolder folder;
    TestCa ca{folder, "ca"};
    Bytes leaf;
};

TEST_F(CertChainTest, StatusBitsOfEachKindOfChain)
{
    Bytes badlySigned = leaf;
    badlySigned[badlySigned.size() - 5] ^= 0x55;
    const Bytes expired = ca.issue("old", "1002", "", "-40d");
    ASSERT_FALSE(expired.empty());

    // Nothing in the stores: the issuer is not found.
    Chain partial = chainOf(leaf);
    ASSERT_TRUE(partial.built);
    EXPECT_EQ(partial.error, CERT_TRUST_IS_PARTIAL_CHAIN);
    EXPECT_EQ(partial.elements, 1u);

    // The root found in the CA store, which vouches for nothing.
    ASSERT_TRUE(capitest::addTo(false, "CA", ca.root));
    Chain untrusted = chainOf(leaf);
    EXPECT_EQ(untrusted.error, CERT_TRUST_IS_UNTRUSTED_ROOT);
    EXPECT_EQ(untrusted.elements, 2u);
    EXPECT_EQ(untrusted.info & CERT_TRUST_IS_SELF_SIGNED, CERT_TRUST_IS_SELF_SIGNED);

    // In the machine's ROOT store the root is trusted.
    ASSERT_TRUE(capitest::addTo(true, "ROOT", ca.root));
    const struct {
        const char *what;
        const Bytes &der;
        DWORD error, leafError;
    } rows[] = {
        {"good", leaf, 0, 0},
        {"expired", expired, CERT_TRUST_IS_NOT_TIME_VALID, CERT_TRUST_IS_NOT_TIME_VALID},
        {"badly signed", badlySigned, CERT_TRUST_IS_NOT_SIGNATURE_VALID, CERT_TRUST_IS_NOT_SIGNATURE_VALID},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        Chain c = chainOf(r.der);
        ASSERT_TRUE(c.built);
        EXPECT_EQ(c.error, r.error);
        ASSERT_EQ(c.elements, 2u);
        EXPECT_EQ(c.elementErrors[0], r.leafError);
        EXPECT_EQ(c.elementErrors[1], 0u);
        EXPECT_EQ(c.error & CERT_TRUST_IS_REVOKED, 0u) << "revocation is never part of a chain";
        EXPECT_EQ(c.info & CERT_TRUST_HAS_KEY_MATCH_ISSUER, CERT_TRUST_HAS_KEY_MATCH_ISSUER)
            << "the leaf's authority key identifier names the root's key";
    }
    // The time asked for decides validity: the good leaf a year on.
    const uint64_t later = uint64_t((int64_t(std::time(nullptr)) + 400LL * 86400 + 11644473600LL) * 10000000LL);
    const FILETIME when{DWORD(later), DWORD(later >> 32)};
    Chain future = chainOf(leaf, &when);
    EXPECT_EQ(future.error, CERT_TRUST_IS_NOT_TIME_VALID);
    EXPECT_EQ(future.elementErrors[1], CERT_TRUST_IS_NOT_TIME_VALID) << "the root expires too";
}

TEST_F(CertChainTest, ABundleRootIsTrustedAndAForgedCopyIsNot)
{
    const std::string bundle = folder.file("bundle.pem");
    const std::string root = pkitest::writeFile(folder.file("root.der"), ca.root);
    ASSERT_EQ(pkitest::shell("openssl x509 -inform DER -in '" + root + "' -out '" + bundle + "'"), 0);
    ::setenv("ZANDREL_CA_BUNDLE", bundle.c_str(), 1);
    EXPECT_EQ(chainOf(leaf).error, 0u);

    // Same name, another key: not taken as the issuer, so the chain stays partial.
    TestCa forger(folder, "forger", "ca Root");
    ASSERT_TRUE(forger.ok());
    ::setenv("ZANDREL_CA_BUNDLE", "", 1);
    ASSERT_TRUE(capitest::addTo(false, "ROOT", forger.root));
    Chain c = chainOf(leaf);
    EXPECT_EQ(c.error, CERT_TRUST_IS_PARTIAL_CHAIN);
    EXPECT_EQ(c.elements, 1u);
}

TEST_F(CertChainTest, MsCertificateKeepsTheVerdictsOfTheFirstChainBuilt)
{
    LogNull log;
    MsCertificate *ms = MsCertificate::msCert_createFromDer(leaf.data(), uint32_t(leaf.size()), log);
    ASSERT_NE(ms, nullptr);
    // A partial chain: not trusted, though nothing is wrong with its signature or time.
    EXPECT_FALSE(ms->msCert_isTrustedRoot(log));
    EXPECT_TRUE(ms->msCert_isSignatureVerified(log));
    EXPECT_FALSE(ms->msCert_isExpired2(log));
    // The verdict stays with the object: a root added later changes nothing for it.
    ASSERT_TRUE(capitest::addTo(false, "ROOT", ca.root));
    EXPECT_FALSE(ms->msCert_isTrustedRoot(log));
    delete ms;

    ms = MsCertificate::msCert_createFromDer(leaf.data(), uint32_t(leaf.size()), log);
    ASSERT_NE(ms, nullptr);
    EXPECT_TRUE(ms->msCert_isTrustedRoot(log));
    delete ms;

    // Without a context no chain is built and every verdict is false.
    MsCertificate empty;
    EXPECT_FALSE(empty.msCert_isSignatureVerified(log));
    EXPECT_FALSE(empty.msCert_isTrustedRoot(log));
}

} // namespace

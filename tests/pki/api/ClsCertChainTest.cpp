#include <gtest/gtest.h>

#include "pki/api/ClsCert.h"
#include "pki/api/ClsCertChain.h"
#include "pki/api/ClsTrustedRoots.h"
#include "pki/api/SharedCertChain.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"
#include "tests/pki/x509/X509TestSupport.h"

using namespace x509test;
using pkitest::Bytes;
using pkitest::RecordingLog;

namespace {

struct Chain {
    explicit Chain(ClsCertChain *c) : p(c) {}
    ~Chain() { ClsBase::releaseIfValid(p); }
    ClsCertChain *operator->() const { return p; }
    ClsCertChain *p;
};

class CertChainApi : public ::testing::Test {
protected:
    void SetUp() override
    {
        X509_REQUIRE_FIXTURES();
        sc = SystemCerts::create();
        sc->addRef();
    }
    void TearDown() override
    {
        activateRoots({});
        for (Certificate *c : certs)
            c->release();
        sc->release();
    }
    Certificate *add(const char *file)
    {
        const Bytes b = fixture(file);
        LogNull log;
        Certificate *c = Certificate::createFromBinary(b.data(), uint32_t(b.size()), nullptr, log);
        c->addRef();
        sc->addCertificate_2(c, log);
        certs.push_back(c);
        return c;
    }
    SystemCerts *sc = nullptr;
    std::vector<Certificate *> certs;
};

TEST_F(CertChainApi, ConstructVerifyAndTrust)
{
    add("root.der");
    add("inter.der");
    Certificate *leaf = add("leaf.der");
    RecordingLog log;
    Chain chain(Certificate::constructCertChain(leaf, *sc, true, log));
    ASSERT_NE(chain.p, nullptr) << log.m_text;
    EXPECT_EQ(chain->getNumCerts(), 3);
    EXPECT_TRUE(chain->lastCertIsSelfIssued());
    EXPECT_FALSE(chain->VerifyCertSignatures());
    EXPECT_FALSE(chain->isRootTrusted(log));
    activateRoots({"root.der"});
    EXPECT_TRUE(chain->VerifyCertSignatures());
    EXPECT_TRUE(chain->isRootTrusted(log));
    // A root of the same name but another certificate is not the trusted one.
    activateRoots({"fakeroot.der"});
    EXPECT_FALSE(chain->isRootTrusted(log));
    EXPECT_FALSE(chain->VerifyCertSignatures());
    EXPECT_EQ(chain->get_NumExpiredCerts(), 0);

    DataBuffer der;
    EXPECT_TRUE(chain->GetCertBinary(0, der));
    EXPECT_FALSE(chain->GetCertBinary(3, der));
    ClsCert *member = chain->GetCert(1);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->getSystemCerts()->repository().getNumKeys(), 1);
    ClsBase::releaseIfValid(member);
    EXPECT_EQ(chain->GetCert(3), nullptr);
    SharedCertChain *shared = SharedCertChain::create(chain.p);
    chain.p->addRef();
    EXPECT_EQ(shared->getNumCerts(), 3);
    shared->release();
}

TEST_F(CertChainApi, MustReachRoot)
{
    Certificate *leaf = add("leaf.der");
    RecordingLog log;
    EXPECT_EQ(Certificate::constructCertChain(leaf, *sc, true, log), nullptr);
    EXPECT_TRUE(log.has("Chain not completed to root certificate (this is not an error)."));
    EXPECT_TRUE(log.has("Failed to construct certificate chain."));
    Chain one(Certificate::constructCertChain(leaf, *sc, false, log));
    ASSERT_NE(one.p, nullptr);
    EXPECT_EQ(one->getNumCerts(), 1);
    EXPECT_FALSE(one->VerifyCertSignatures());
}

// A chain of the fixtures named, leaf first.
ClsCertChain *chainOf(std::initializer_list<const char *> files)
{
    ClsCertChain *chain = ClsCertChain::create();
    LogNull log;
    ExtPtrArray holders;
    for (const char *f : files) {
        const Bytes der = fixture(f);
        holders.appendObject(CertificateHolder::createFromDer(der.data(), uint32_t(der.size()), log));
    }
    chain->injectChain(holders, log);
    return chain;
}

// The trusted-roots object vouches for a chain only when it holds the chain's
// last certificate itself (or one with its name and key) and every signature
// below it verifies: a home-made root with the trusted name fails.
TEST(CertChainTrust, IsRootTrustedWantsTheHeldRootAndValidSignatures)
{
    X509_REQUIRE_FIXTURES();
    struct Case {
        std::initializer_list<const char *> chain;
        const char *held;  // null: the object holds nothing
        bool trusted;
    } cases[] = {
        {{"leaf.der", "inter.der", "root.der"}, "root.der", true},
        {{"leaf.der", "inter.der", "root.der"}, nullptr, false},
        {{"leaf.der", "inter.der", "md5root.der"}, "root.der", true},
        {{"root.der"}, "root.der", true},
        {{"fakeroot.der"}, "root.der", false},
        {{"leaf.der", "inter.der", "fakeroot.der"}, "fakeroot.der", false},
        {{"leaf.der", "root.der"}, "root.der", false},
        {{}, "root.der", false},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case &c = cases[i];
        ClsTrustedRoots *roots = ClsTrustedRoots::createNewCls();
        if (c.held) {
            ClsCert *cert = ClsCert::createNewCls();
            XString path((fixtureDir() + "/" + c.held).c_str());
            ASSERT_TRUE(cert->LoadFromFile(path));
            ASSERT_TRUE(roots->AddCert(*cert));
            ClsBase::releaseIfValid(cert);
        }
        Chain chain(chainOf(c.chain));
        EXPECT_EQ(chain->IsRootTrusted(*roots), c.trusted) << "case " << i;
        XString text;
        chain->get_LastLogText(text);
        if (c.chain.size()) {
            EXPECT_NE(std::string(text.getUtf8()).find("rootSubjectDN"), std::string::npos) << text.getUtf8();
            EXPECT_NE(std::string(text.getUtf8()).find("trusted"), std::string::npos) << text.getUtf8();
        }
        ClsBase::releaseIfValid(roots);
    }
}

TEST(CertChainTrust, GetCertInChainSharesTheCertificate)
{
    X509_REQUIRE_FIXTURES();
    Chain chain(chainOf({"leaf.der", "inter.der", "root.der"}));
    RecordingLog log;
    ClsCert *inter = chain->getCertInChain(1, log);
    ASSERT_NE(inter, nullptr);
    EXPECT_EQ(inter->getCertificate(), chain->getCertificate(1, log));
    XString cn;
    inter->get_SubjectCN(cn);
    EXPECT_STREQ(cn.getUtf8(), "Test Intermediate");
    ClsBase::releaseIfValid(inter);
    EXPECT_EQ(chain->getCertInChain(3, log), nullptr);
}

} // namespace

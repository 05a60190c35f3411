#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "core/strings/XString.h"
#include "pki/api/ClsTrustedRoots.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"
#include "tests/pki/capi/CapiTestSupport.h"
#include "tests/pki/x509/X509TestSupport.h"

using namespace x509test;
using pkitest::Bytes;
using pkitest::RecordingLog;

namespace {

struct Roots {
    Roots() : p(ClsTrustedRoots::createNewCls()) {}
    ~Roots() { ClsBase::releaseIfValid(p); }
    ClsTrustedRoots *operator->() const { return p; }
    ClsTrustedRoots *p;
};

bool rootVerifies(const Bytes &der)
{
    Model m(der);
    LogNull log;
    return m->verifyCertSignature(nullptr, log);
}

TEST(ClsTrustedRootsTest, ActivateTheSystemBundleThenDeactivate)
{
    // No system store vouches for a root here: only the activation trusts them.
    capitest::CryptoFolder noSystemRoots;
    Roots roots;
    XString bundle("/etc/ssl/certs/ca-certificates.crt");
    ASSERT_TRUE(roots->LoadCaCertsPem(bundle));
    const std::vector<Bytes> certs = pkitest::pemCertificates();
    EXPECT_GT(roots->get_NumCerts(), int32_t(certs.size()) - 10);
    EXPECT_FALSE(rootVerifies(certs[0]));
    ASSERT_TRUE(roots->Activate());
    // Every RSA root of the bundle is now trusted (EC roots wait for the key classes).
    int rsa = 0;
    for (const Bytes &c : certs) {
        Model m(c);
        XString alg;
        m->getPublicKeyAlgOid(alg);
        if (std::string(alg.getUtf8()) != "1.2.840.113549.1.1.1")
            continue;
        ++rsa;
        EXPECT_TRUE(rootVerifies(c)) << rsa;
    }
    EXPECT_GT(rsa, 50);
    ASSERT_TRUE(roots->Deactivate());
    EXPECT_EQ(roots->get_NumCerts(), 0);
    EXPECT_FALSE(rootVerifies(certs[0]));
}

TEST(ClsTrustedRootsTest, PemFilesAndLookUps)
{
    X509_REQUIRE_FIXTURES();
    const std::string d = fixtureDir();
    const std::string file = pkitest::tempPath(".pem");
    const Bytes pem = pkitest::readFile(d + "/root.pem");
    const std::string text(pem.begin(), pem.end());
    std::ofstream(file) << text << text << "-----BEGIN CERTIFICATE-----\nMIIB\n";
    Roots roots;
    XString path(file.c_str());
    RecordingLog log;
    EXPECT_TRUE(roots->loadCaCertsPem(path, log));
    EXPECT_TRUE(log.has("without a matching end marker")) << log.m_text;
    EXPECT_EQ(roots->get_NumCerts(), 1);
    std::remove(file.c_str());

    Model root(fixture("root.der"));
    XString dn;
    root->getDN(true, false, dn, log);
    struct Case {
        const char *file;
        bool held;
    } cases[] = {{"root.der", true},
                 // The same name and key in another certificate: the same root.
                 {"md5root.der", true},
                 // The same name with another key is not the trusted root.
                 {"fakeroot.der", false}};
    for (const auto &c : cases) {
        const Bytes der = fixture(c.file);
        std::unique_ptr<CertificateHolder> h(CertificateHolder::createFromDer(der.data(), uint32_t(der.size()), log));
        ASSERT_TRUE(h && h->getCertPtr(log)) << c.file;
        EXPECT_EQ(roots->containsCertWithSubjectDN(dn, *h->getCertPtr(log), log), c.held) << c.file;
    }
    CertificateHolder *h = roots->getCertificateByDN(dn, log);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(h->getCertPtr(log), nullptr);
    delete h;
    EXPECT_EQ(roots->getCertificate(1, log), nullptr);
}

} // namespace

namespace {

TEST(ClsTrustedRootsTest, SysActivateHandsTheRootsToTheCertificateSources)
{
    X509_REQUIRE_FIXTURES();
    capitest::CryptoFolder noSystemStores;
    Roots roots;
    XString path((fixtureDir() + "/root.pem").c_str());
    RecordingLog log;
    ASSERT_TRUE(roots->loadCaCertsPem(path, log));
    const Bytes der = pkitest::readFile(fixtureDir() + "/root.der");
    Certificate *root = Certificate::certCreateFromDer(der.data(), uint32_t(der.size()), nullptr, log);
    ASSERT_NE(root, nullptr);
    root->addRef();
    XString values, withNames;
    root->getSubjectDnValues(values, log);
    root->release();

    SystemCerts *before = SystemCerts::create();
    before->addRef();
    EXPECT_FALSE(before->addFromTrustedRootsBySubjectDN(values.getUtf8(), log));
    before->release();

    ASSERT_TRUE(roots->sysActivate(log));
    EXPECT_TRUE(log.has("numTrustedRoots=1")) << log.m_text;
    SystemCerts *after = SystemCerts::create();
    after->addRef();
    EXPECT_NE(after->findBySubjectDN(values, withNames, true, log), nullptr);
    after->release();
    Roots empty;
    EXPECT_TRUE(empty->sysActivate(log));
}

} // namespace

#include <gtest/gtest.h>

#include "core/strings/XString.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/x509/Certificate.h"
#include "tests/pki/x509/X509TestSupport.h"

using namespace x509test;
using pkitest::Bytes;
using pkitest::RecordingLog;

namespace {

Certificate *load(SystemCerts &sc, const char *file, LogBase &log)
{
    const Bytes b = fixture(file);
    Certificate *c = Certificate::createFromBinary(b.data(), uint32_t(b.size()), &sc, log);
    if (c) {
        c->addRef();
        sc.addCertificate_2(c, log);
        c->release();
    }
    return c;
}

struct Sources {
    Sources() : sc(SystemCerts::create()) { sc->addRef(); }
    ~Sources() { sc->release(); }
    SystemCerts *sc;
};

std::string dnOf(Certificate *c)
{
    XString dn;
    LogNull log;
    c->getSubjectDnValues(dn, log);
    return dn.getUtf8();
}

TEST(CertRepository, LookUpsByKeySubjectEmailAndKeyId)
{
    X509_REQUIRE_FIXTURES();
    LogNull log;
    Sources s;
    ASSERT_NE(load(*s.sc, "root.der", log), nullptr);
    ASSERT_NE(load(*s.sc, "inter.der", log), nullptr);
    ASSERT_NE(load(*s.sc, "leaf.der", log), nullptr);
    load(*s.sc, "leaf.der", log);
    CertRepository &repo = s.sc->repository();
    EXPECT_EQ(repo.getNumKeys(), 4);

    // The leaf's serial is stored as 008F00AA: found with and without the 00.
    Certificate *leaf = s.sc->findCertificate("8F00AA", "Test Intermediate", nullptr, log);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(s.sc->findCertificate("008F00AA", "Test Intermediate", nullptr, log), leaf);
    EXPECT_EQ(s.sc->findCertificate("8F00AA", nullptr, "C=US, CN=Test Intermediate", log), leaf);
    EXPECT_EQ(s.sc->findCertificate("8F00AA", nullptr, nullptr, log), nullptr);

    XString email("LEAF@Example.com"), none, values("US, Test Intermediate");
    EXPECT_EQ(s.sc->findByEmailAddr(email, true, log), leaf);
    EXPECT_STREQ(email.getUtf8(), "leaf@example.com");
    Certificate *inter = s.sc->findBySubjectDN(values, none, true, log);
    ASSERT_NE(inter, nullptr);
    EXPECT_EQ(repo.certReposFindIssuer(leaf, log), inter);
    StringBuffer ski;
    inter->getSubjectKeyId(ski, log);
    EXPECT_EQ(s.sc->findBySubjectKeyId(ski.getString(), log), inter);
    EXPECT_EQ(repo.certReposFindIssuer(inter, log), s.sc->findCertificate("01", "Test Root CA", nullptr, log));
}

TEST(CertRepository, SameSerialAndIssuerWithAnotherKeyReplaces)
{
    X509_REQUIRE_FIXTURES();
    RecordingLog log;
    Sources s;
    load(*s.sc, "root.der", log);
    load(*s.sc, "fakeroot.der", log);
    EXPECT_TRUE(log.has("different public keys")) << log.m_text;
    Certificate *now = s.sc->findCertificate("01", "Test Root CA", nullptr, log);
    ASSERT_NE(now, nullptr);
    DataBuffer der;
    now->getDer(der);
    EXPECT_EQ(pkitest::hexOf(der), pkitest::toHex(fixture("fakeroot.der").data(), fixture("fakeroot.der").size()));
}

TEST(SystemCertsTest, P7bMembersAndTrustedRootsComeIn)
{
    X509_REQUIRE_FIXTURES();
    LogNull log;
    Sources s;
    const Bytes p7b = fixture("chain.p7b");
    Certificate *first = Certificate::createFromBinary(p7b.data(), uint32_t(p7b.size()), s.sc, log);
    ASSERT_NE(first, nullptr);
    delete first;
    EXPECT_EQ(s.sc->repository().getNumKeys(), 3);

    Sources other;
    EXPECT_TRUE(other.sc->mergeSysCerts(*s.sc, log));
    EXPECT_TRUE(other.sc->mergeSysCerts(*other.sc, log));
    EXPECT_EQ(other.sc->repository().getNumKeys(), 3);
    XString values("US, Test Roots, Inc., Test Root CA"), none;
    Sources empty;
    EXPECT_EQ(empty.sc->findBySubjectDN(values, none, true, log), nullptr);
}

TEST(SystemCertsTest, HolderSharesAndResets)
{
    SystemCertsHolder a, b;
    ASSERT_NE(a.getSystemCerts(), nullptr);
    b.setSystemCerts(a.getSystemCerts());
    EXPECT_EQ(a.getSystemCerts()->refCount(), 2);
    LogNull log;
    EXPECT_TRUE(a.mergeFrom(b, log));
    b.resetSystemCerts();
    EXPECT_NE(b.getSystemCerts(), a.getSystemCerts());
    EXPECT_EQ(a.getSystemCerts()->refCount(), 1);
}

} // namespace

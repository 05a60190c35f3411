#include <gtest/gtest.h>

#include "core/strings/XString.h"
#include "pki/certstore/SystemCerts.h"
#include "core/containers/ExtPtrArray.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/TrustedRoots.h"
#include "pki/x509/UnparsedCert.h"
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

namespace {

struct ChainResult {
    bool ok, root;
    int length;
};

ChainResult chainOf(SystemCerts &sc, const char *start, bool checkSignatures, RecordingLog &log)
{
    Certificate *c = load(sc, start, log);
    ExtPtrArray chain;
    chain.setOwnsItems(true);
    bool root = false;
    const bool ok = c && sc.buildCertChain(c, true, !checkSignatures, chain, root, log);
    return {ok, root, chain.getSize()};
}

TEST(CertChains, AgainstOpensslVerify)
{
    X509_REQUIRE_FIXTURES();
    const std::string d = fixtureDir();
    EXPECT_EQ(pkitest::shell("openssl verify -CAfile " + d + "/root.pem -untrusted " + d + "/inter.pem " + d +
                             "/leaf.pem >/dev/null 2>&1"),
              0);
    EXPECT_NE(pkitest::shell("openssl verify -CAfile " + d + "/root.pem " + d + "/leaf.pem >/dev/null 2>&1"), 0);
    Sources s;
    RecordingLog log;
    load(*s.sc, "root.der", log);
    load(*s.sc, "inter.der", log);
    activateRoots({"root.der"});
    ChainResult full = chainOf(*s.sc, "leaf.der", true, log);
    EXPECT_TRUE(full.ok && full.root) << log.m_text;
    EXPECT_EQ(full.length, 3);
    activateRoots({});
    // Without the root activated the root's own check fails, as openssl's does without -CAfile.
    RecordingLog untrusted;
    EXPECT_FALSE(chainOf(*s.sc, "leaf.der", true, untrusted).ok);
    EXPECT_TRUE(untrusted.has("This is not a trusted root certificate."));

    Sources missing;
    RecordingLog shortLog;
    ChainResult partial = chainOf(*missing.sc, "leaf.der", false, shortLog);
    EXPECT_TRUE(partial.ok);
    EXPECT_FALSE(partial.root);
    EXPECT_EQ(partial.length, 1);
    EXPECT_TRUE(shortLog.has("Unable to build certificate chain to root."));
}

TEST(CertChains, PlantedKeyIdentifierDoesNotMakeAnIssuer)
{
    X509_REQUIRE_FIXTURES();
    Sources s;
    RecordingLog log;
    load(*s.sc, "inter.der", log);
    ChainResult r = chainOf(*s.sc, "planted.der", false, log);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.length, 1);
}

TEST(CertChains, LoopsAndLengthAbort)
{
    X509_REQUIRE_FIXTURES();
    Sources loop;
    RecordingLog loopLog;
    load(*loop.sc, "loopb.der", loopLog);
    ChainResult l = chainOf(*loop.sc, "loopa.der", false, loopLog);
    EXPECT_FALSE(l.ok);
    EXPECT_EQ(l.length, 2);
    EXPECT_TRUE(loopLog.has("Detected an infinite certificate issuer loop."));

    Sources chain;
    RecordingLog longLog;
    for (int i = 1; i < 33; ++i)
        load(*chain.sc, ("long" + std::to_string(i) + ".der").c_str(), longLog);
    ChainResult r = chainOf(*chain.sc, "long0.der", false, longLog);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.length, 32);
    EXPECT_TRUE(longLog.has("Aborting because cert chain is too long."));
}

} // namespace

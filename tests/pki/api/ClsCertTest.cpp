#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core/buffers/DataBuffer.h"
#include "core/strings/XString.h"
#include "pki/api/ClsCert.h"
#include "pki/x509/Certificate.h"
#include "tests/os/RecordingLog.h"
#include "tests/pki/x509/X509TestSupport.h"

using namespace x509test;
using pkitest::Bytes;

namespace {

struct CertObj {
    CertObj() : p(ClsCert::createNewCls()) {}
    ~CertObj() { ClsBase::releaseIfValid(p); }
    ClsCert *operator->() const { return p; }
    ClsCert *p;
};

std::string str(const Bytes &b) { return std::string(b.begin(), b.end()); }

TEST(ClsCertTest, LoadsFailOnInputThatIsNotACertificate)
{
    X509_REQUIRE_FIXTURES();
    CertObj c;
    XString pem(str(fixture("leaf.pem")).c_str()), junk("bm90IGEgY2VydA=="), blank(("\n" + str(fixture("leaf.pem"))).c_str());
    EXPECT_TRUE(c->LoadFromBase64(pem));
    EXPECT_NE(c->getCertificate(), nullptr);
    EXPECT_FALSE(c->LoadFromBase64(junk));
    EXPECT_EQ(c->getCertificate(), nullptr);
    EXPECT_FALSE(c->SetFromEncoded(junk));
    EXPECT_FALSE(c->LoadPem(blank));
    DataBuffer bytes;
    bytes.append("\x30\x03\x02\x01\x01", 5);
    EXPECT_FALSE(c->LoadFromBinary(bytes));
    XString out;
    EXPECT_FALSE(c->ExportCertPEM(out));
    XString path((fixtureDir() + "/leaf.der").c_str());
    EXPECT_TRUE(c->LoadFromFile(path));
}

TEST(ClsCertTest, SetFromEncodedKeepsTheSourceLoadsReplaceIt)
{
    X509_REQUIRE_FIXTURES();
    CertObj c;
    XString inter(str(fixture("inter.pem")).c_str()), leaf(str(fixture("leaf.pem")).c_str());
    ASSERT_TRUE(c->LoadFromBase64(inter));
    ASSERT_TRUE(c->SetFromEncoded(leaf));
    EXPECT_EQ(c->getSystemCerts()->repository().getNumKeys(), 2);
    ASSERT_TRUE(c->LoadFromBase64(leaf));
    EXPECT_EQ(c->getSystemCerts()->repository().getNumKeys(), 1);
}

TEST(ClsCertTest, ExportsAgreeWithOpenssl)
{
    X509_REQUIRE_FIXTURES();
    PKI_REQUIRE_PEER("xmllint");
    const std::string d = fixtureDir();
    CertObj c;
    XString path((d + "/leaf.der").c_str());
    ASSERT_TRUE(c->LoadFromFile(path));
    XString pem;
    ASSERT_TRUE(c->ExportCertPEM(pem));
    std::string ours = pem.getUtf8();
    EXPECT_NE(ours.find("\r\n-----END CERTIFICATE-----\r\n"), std::string::npos);
    std::string peer;
    ASSERT_EQ(pkitest::shell("openssl x509 -in " + d + "/leaf.der -inform DER", &peer), 0);
    std::string plain;
    for (char ch : ours)
        if (ch != '\r')
            plain += ch;
    EXPECT_EQ(plain, peer);

    XString xml;
    ASSERT_TRUE(c->ExportCertXml(xml));
    const std::string xmlPath = pkitest::tempPath(".xml");
    std::ofstream(xmlPath) << xml.getUtf8();
    EXPECT_EQ(pkitest::shell("xmllint --noout " + xmlPath), 0);
    std::remove(xmlPath.c_str());

    XString pemPath((d + "/leaf.pem").c_str()), derOut(pkitest::tempPath(".der").c_str());
    ASSERT_TRUE(c->PemFileToDerFile(pemPath, derOut));
    EXPECT_EQ(pkitest::readFile(derOut.getUtf8()), fixture("leaf.der"));
    std::remove(derOut.getUtf8());
    XString notPem((d + "/leaf.der").c_str()), nowhere(pkitest::tempPath(".der").c_str());
    EXPECT_FALSE(c->PemFileToDerFile(notPem, nowhere));
    EXPECT_TRUE(pkitest::readFile(nowhere.getUtf8()).empty());
}

} // namespace

#include "pki/api/ClsTrustedRoots.h"

namespace {

TEST(ClsCertTest, TrustedRootsTakeAndGiveCertificateObjects)
{
    X509_REQUIRE_FIXTURES();
    CertObj c;
    XString path((fixtureDir() + "/root.der").c_str());
    ASSERT_TRUE(c->LoadFromFile(path));
    ClsTrustedRoots *roots = ClsTrustedRoots::createNewCls();
    EXPECT_TRUE(roots->AddCert(*c.p));
    EXPECT_TRUE(roots->AddCert(*c.p));
    EXPECT_EQ(roots->get_NumCerts(), 1);
    ClsCert *back = roots->GetCert(0);
    ASSERT_NE(back, nullptr);
    DataBuffer a, b;
    back->ExportCertDer(a);
    c->ExportCertDer(b);
    EXPECT_TRUE(a.equals(b));
    EXPECT_EQ(roots->GetCert(1), nullptr);
    ClsBase::releaseIfValid(back);
    ClsBase::releaseIfValid(roots);
}

} // namespace

#include "os/time/ClsDateTime.h"
#include "os/time/ZandrelSysTime.h"
#include "tests/support/RealtimeClock.h"

namespace {

TEST(ClsCertTest, PropertiesOfLoadedAndEmptyObjects)
{
    X509_REQUIRE_FIXTURES();
    CertObj empty;
    XString text;
    empty->get_SubjectCN(text);
    EXPECT_TRUE(text.isEmpty());
    XString lastLog;
    empty->get_LastLogText(lastLog);
    EXPECT_NE(std::string(lastLog.getUtf8()).find("No certificate"), std::string::npos);
    ZandrelSysTime now, validTo;
    now.setCurrentGmt();
    empty->get_ValidTo(validTo);
    EXPECT_LE(now.getUnixTime64(), validTo.getUnixTime64()); // read later, from the same clock
    EXPECT_LE(validTo.getUnixTime64(), zdtest::realtimeSeconds());

    CertObj c;
    XString path((fixtureDir() + "/leaf.der").c_str());
    ASSERT_TRUE(c->LoadFromFile(path));
    const struct {
        void (ClsCert::*get)(XString &);
        const char *want;
    } texts[] = {{&ClsCert::get_SubjectC, "DE"},     {&ClsCert::get_SubjectO, "A&B <x>"},
                 {&ClsCert::get_IssuerCN, "Test Intermediate"}, {&ClsCert::get_SerialNumber, "008F00AA"},
                 {&ClsCert::get_SubjectE, "leaf@example.com"},  {&ClsCert::get_Rfc822Name, "mail@example.com"}};
    for (const auto &t : texts) {
        XString v;
        (c.p->*t.get)(v);
        EXPECT_STREQ(v.getUtf8(), t.want);
    }
    EXPECT_EQ(c->get_CertVersion(), 3);
    EXPECT_EQ(c->get_IntendedKeyUsage(), 0xA0);
    EXPECT_TRUE(c->get_ForServerAuthentication());
    EXPECT_EQ(c->get_IsRoot(), c->get_SelfSigned());
    EXPECT_FALSE(c->get_Expired());
    XString ku, oid("2.5.29.15");
    EXPECT_TRUE(c->GetExtensionAsXml(oid, ku));
    EXPECT_EQ(std::string(ku.getUtf8()).rfind("<bits", 0), 0u);
}

// The date-time forms carry the dates openssl reads; an empty object still
// gives an object, set to now.
TEST(ClsCertTest, ValidityAsDateTimeObjects)
{
    X509_REQUIRE_FIXTURES();
    PKI_REQUIRE_PEER("openssl");
    const std::string d = fixtureDir();
    CertObj c;
    XString path((d + "/leaf.der").c_str());
    ASSERT_TRUE(c->LoadFromFile(path));
    const struct {
        const char *field;
        ClsDateTime *(ClsCert::*get)();
    } cases[] = {{"startdate", &ClsCert::GetValidFromDt}, {"enddate", &ClsCert::GetValidToDt}};
    for (const auto &k : cases) {
        std::string epoch;
        ASSERT_EQ(pkitest::shell("date -u +%s -d \"$(openssl x509 -inform DER -in " + d + "/leaf.der -noout -" +
                                     k.field + " | cut -d= -f2)\"",
                                 &epoch),
                  0);
        ClsDateTime *dt = (c.p->*k.get)();
        ASSERT_NE(dt, nullptr) << k.field;
        EXPECT_EQ(dt->GetAsUnixTime64(false), std::stoll(epoch)) << k.field;
        ClsBase::releaseIfValid(dt);
    }
    CertObj empty;
    const int64_t before = zdtest::realtimeSeconds();
    ClsDateTime *dt = empty->GetValidToDt();
    const int64_t after = zdtest::realtimeSeconds();
    ASSERT_NE(dt, nullptr);
    EXPECT_GE(dt->GetAsUnixTime64(false), before);
    EXPECT_LE(dt->GetAsUnixTime64(false), after);
    XString lastLog;
    empty->get_LastLogText(lastLog);
    EXPECT_NE(std::string(lastLog.getUtf8()).find("No certificate, returning current date/time."), std::string::npos);
    ClsBase::releaseIfValid(dt);
}

} // namespace

#include "pki/api/ClsCertChain.h"

namespace {

TEST(ClsCertTest, VerificationTrustAndIssuerFollowTheLoadedCertificate)
{
    X509_REQUIRE_FIXTURES();
    CertObj c;
    XString root(str(fixture("root.pem")).c_str()), inter(str(fixture("inter.pem")).c_str()),
        leaf(str(fixture("leaf.pem")).c_str()), planted(str(fixture("planted.pem")).c_str());
    ASSERT_TRUE(c->LoadFromBase64(root));
    ASSERT_TRUE(c->SetFromEncoded(inter));
    ASSERT_TRUE(c->SetFromEncoded(leaf));
    activateRoots({"root.der"});
    EXPECT_TRUE(c->VerifySignature());
    EXPECT_TRUE(c->get_SignaturesVerified());
    EXPECT_TRUE(c->get_TrustedRoot());
    ClsCert *issuer = c->FindIssuer();
    ASSERT_NE(issuer, nullptr);
    XString cn;
    issuer->get_SubjectCN(cn);
    EXPECT_STREQ(cn.getUtf8(), "Test Intermediate");
    ClsBase::releaseIfValid(issuer);
    ClsCertChain *chain = c->GetCertChain();
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->getNumCerts(), 3);
    ClsBase::releaseIfValid(chain);

    // A reload is judged afresh, not from the previous certificate's chain.
    ASSERT_TRUE(c->SetFromEncoded(planted));
    EXPECT_FALSE(c->VerifySignature());
    activateRoots({"fakeroot.der"});
    ASSERT_TRUE(c->SetFromEncoded(leaf));
    EXPECT_FALSE(c->get_TrustedRoot());
    EXPECT_FALSE(c->VerifySignature());
    activateRoots({});

    CertObj self;
    ASSERT_TRUE(self->LoadFromBase64(root));
    ClsCert *same = self->FindIssuer();
    EXPECT_EQ(same, self.p);
    ClsBase::releaseIfValid(same);
    EXPECT_EQ(self->CheckRevoked(), -1);
    EXPECT_FALSE(self->get_HasPrivateKey());
}

} // namespace

namespace {

// The issuer looked up in a source the caller passes: that source first (the
// issuer then shares it), the object's own source after it, nothing without one.
TEST(ClsCertTest, FindIssuer2SearchesTheGivenSourceThenTheOwn)
{
    X509_REQUIRE_FIXTURES();
    const Bytes interDer = fixture("inter.der");
    XString inter(str(fixture("inter.pem")).c_str()), leaf(str(fixture("leaf.pem")).c_str()),
        root(str(fixture("root.pem")).c_str());
    enum class Given { None, Own, HoldsIssuer, Empty };
    enum class Shares { Nothing, Own, Given };
    struct Case {
        const char *name;
        bool ownHoldsIssuer;
        Given given;
        Shares found;
    } cases[] = {
        {"no source, though the own one knows the issuer", true, Given::None, Shares::Nothing},
        {"the own source: findIssuer's answer", true, Given::Own, Shares::Own},
        {"the own source without the issuer", false, Given::Own, Shares::Nothing},
        {"found in the given source", false, Given::HoldsIssuer, Shares::Given},
        {"the given source wins over the own", true, Given::HoldsIssuer, Shares::Given},
        {"not in the given source: the own one", true, Given::Empty, Shares::Own},
        {"in neither", false, Given::Empty, Shares::Nothing},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        CertObj c;
        if (k.ownHoldsIssuer) {
            ASSERT_TRUE(c->LoadFromBase64(inter));
        }
        ASSERT_TRUE(k.ownHoldsIssuer ? c->SetFromEncoded(leaf) : c->LoadFromBase64(leaf));
        SystemCerts *other = SystemCerts::create();
        ASSERT_NE(other, nullptr);
        other->addRef();
        LogNull log;
        if (k.given == Given::HoldsIssuer) {
            ASSERT_TRUE(other->addCertDer(db(interDer), log));
        }
        SystemCerts *given = k.given == Given::None ? nullptr : k.given == Given::Own ? c->getSystemCerts() : other;
        ClsCert *issuer = c->findIssuer2(given, log);
        if (k.found == Shares::Nothing) {
            EXPECT_EQ(issuer, nullptr);
        } else {
            ASSERT_NE(issuer, nullptr);
            XString cn;
            issuer->get_SubjectCN(cn);
            EXPECT_STREQ(cn.getUtf8(), "Test Intermediate");
            EXPECT_EQ(issuer->getSystemCerts(), k.found == Shares::Own ? c->getSystemCerts() : other);
        }
        ClsBase::releaseIfValid(issuer);
        other->release();
    }

    // Before any source: an empty object has no issuer, a self-issued one is its own.
    SystemCerts *any = SystemCerts::create();
    any->addRef();
    RecordingLog log;
    CertObj empty;
    EXPECT_EQ(empty->findIssuer2(any, log), nullptr);
    EXPECT_TRUE(log.hasError("No certificate"));
    EXPECT_EQ(log.contexts.front(), "findIssuer2");
    CertObj self;
    ASSERT_TRUE(self->LoadFromBase64(root));
    ClsCert *same = self->findIssuer2(any, log);
    EXPECT_EQ(same, self.p);
    ClsBase::releaseIfValid(same);
    any->release();
}

} // namespace

// The certificate object's loads that search the system stores.
#include <gtest/gtest.h>

#include "core/strings/XString.h"
#include "pki/api/ClsCert.h"
#include "tests/pki/capi/CapiTestSupport.h"

namespace {

TEST(ClsCertSystemStore, LoadsByCommonNameEmailAndSerialFromTheStores)
{
    PKI_REQUIRE_PEER("openssl");
    capitest::CryptoFolder folder;
    const pkitest::Bytes der = capitest::makeCert(folder, "kim", "/CN=Kim Park/emailAddress=kim@example.com",
                                                  "-set_serial 0x5151");
    ASSERT_FALSE(der.empty());
    capi::HCERTSTORE s = capitest::openSystem(true, "ADDRESSBOOK", false);
    ASSERT_TRUE(capi::CertAddEncodedCertificateToStore(s, 1, der.data(), DWORD(der.size()),
                                                       capi::CERT_STORE_ADD_REPLACE_EXISTING, nullptr));
    capi::CertCloseStore(s, 0);

    ClsCert *c = ClsCert::createNewCls();
    XString cn("Kim Park"), email("Kim@Example.com"), issuer("Kim Park"), serial("5151"), none("Nobody");
    auto subjectCn = [&] {
        XString out;
        c->get_SubjectCN(out);
        return std::string(out.getUtf8());
    };
    EXPECT_TRUE(c->LoadByCommonName(cn));
    EXPECT_EQ(subjectCn(), "Kim Park");
    EXPECT_FALSE(c->LoadByCommonName(none));
    EXPECT_EQ(c->getCertificate(), nullptr);
    EXPECT_TRUE(c->LoadByEmailAddress(email));
    EXPECT_EQ(subjectCn(), "Kim Park");
    EXPECT_TRUE(c->LoadByIssuerAndSerialNumber(issuer, serial));
    EXPECT_EQ(subjectCn(), "Kim Park");
    ClsBase::releaseIfValid(c);
}

} // namespace

#include "pki/x509/TrustedRoots.h"
#include "tests/pki/capi/TestCa.h"

namespace {

TEST(ClsCertSystemStore, TrustAndRevocationAskTheSystemStores)
{
    PKI_REQUIRE_PEER("openssl");
    capitest::CryptoFolder folder;
    capitest::TestCa ca(folder, "ca");
    ASSERT_TRUE(ca.ok());
    const pkitest::Bytes leaf = ca.issue("leaf", "7001");
    ASSERT_TRUE(ca.revoke("leaf"));
    ASSERT_TRUE(capitest::addTo(true, "ROOT", ca.root));

    ClsCert *empty = ClsCert::createNewCls();
    EXPECT_EQ(empty->CheckRevoked(), -1);
    EXPECT_FALSE(empty->get_Revoked());
    EXPECT_FALSE(empty->get_TrustedRoot());
    ClsBase::releaseIfValid(empty);

    ClsCert *c = ClsCert::createNewCls();
    DataBuffer der;
    der.append(leaf.data(), uint32_t(leaf.size()));
    ASSERT_TRUE(c->LoadFromBinary(der));
    // Only the switch lets the system's ROOT store vouch for the chain.
    const bool before = TrustedRoots::TrustSystemCaRoots.load();
    TrustedRoots::TrustSystemCaRoots = false;
    EXPECT_FALSE(c->get_TrustedRoot());
    TrustedRoots::TrustSystemCaRoots = true;
    EXPECT_TRUE(c->get_TrustedRoot());

    EXPECT_EQ(c->CheckRevoked(), -1) << "no CRL yet";
    EXPECT_FALSE(c->get_Revoked());
    const pkitest::Bytes crl = ca.crl();
    capi::HCERTSTORE store = capitest::openSystem(true, "CA", false);
    ASSERT_TRUE(capi::CertAddEncodedCRLToStore(store, 1, crl.data(), uint32_t(crl.size()), 0, nullptr));
    capi::CertCloseStore(store, 0);
    EXPECT_EQ(c->CheckRevoked(), 1);
    EXPECT_TRUE(c->get_Revoked()) << "Revoked answers the check that found it revoked";
    TrustedRoots::TrustSystemCaRoots = before;
    ClsBase::releaseIfValid(c);
}

} // namespace

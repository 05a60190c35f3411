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

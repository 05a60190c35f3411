// Look-ups of a certificate source that fall through to the system stores,
// over store folders in a temporary crypto folder.
#include <gtest/gtest.h>

#include "core/containers/ExtPtrArray.h"
#include "core/strings/XString.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/x509/Certificate.h"
#include "tests/pki/capi/CapiTestSupport.h"

using capitest::Bytes;

namespace {

struct Text : XString {
    explicit Text(const char *utf8) { appendUtf8(utf8); }
};

class SystemCertsMsStoresTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PKI_REQUIRE_PEER("openssl");
        const std::string d = folder.file("");
        std::string made;
        ASSERT_EQ(pkitest::shell(
                      "(cd '" + d + "' && "
                      "openssl req -x509 -newkey rsa:1024 -nodes -keyout root.key -subj '/CN=Test Root CA' -days 30 "
                      "-out root.pem && "
                      "openssl req -new -newkey rsa:1024 -nodes -keyout leaf.key -subj '/CN=Leaf/emailAddress=leaf@example.com' "
                      "-out leaf.csr && "
                      "printf 'subjectKeyIdentifier=hash\\nauthorityKeyIdentifier=keyid\\n' > ext.cnf && "
                      "openssl x509 -req -in leaf.csr -CA root.pem -CAkey root.key -set_serial 0x4242 -days 30 "
                      "-extfile ext.cnf -out leaf.pem && "
                      "openssl x509 -in root.pem -outform DER -out root.der && openssl x509 -in leaf.pem -outform DER "
                      "-out leaf.der) 2>&1",
                      &made),
                  0)
            << made;
        root = pkitest::readFile(folder.file("root.der"));
        leaf = pkitest::readFile(folder.file("leaf.der"));
        sc = SystemCerts::create();
        sc->addRef();
    }
    void TearDown() override
    {
        if (sc)
            sc->release();
    }
    void put(bool machine, const char *store, const Bytes &der)
    {
        capi::HCERTSTORE s = capitest::openSystem(machine, store, false);
        ASSERT_TRUE(capi::CertAddEncodedCertificateToStore(s, 1, der.data(), DWORD(der.size()),
                                                           capi::CERT_STORE_ADD_REPLACE_EXISTING, nullptr));
        capi::CertCloseStore(s, 0);
    }

    capitest::CryptoFolder folder;
    Bytes root, leaf;
    SystemCerts *sc = nullptr;
    LogNull log;
};

TEST_F(SystemCertsMsStoresTest, SerialSearchReachesTheLastStore)
{
    put(true, "ROOT", leaf);
    Certificate *c = sc->findCertificate("4242", "Test Root CA", nullptr, log);
    ASSERT_NE(c, nullptr);
    XString dn;
    c->getSubjectDnValues(dn, log);
    EXPECT_STREQ(dn.getUtf8(), "Leaf, leaf@example.com");
    EXPECT_EQ(sc->findCertificate("4243", "Test Root CA", nullptr, log), nullptr);
    EXPECT_NE(sc->findCertificate("4242", nullptr, "CN=Test Root CA", log), nullptr) << "by issuer DN";
}

TEST_F(SystemCertsMsStoresTest, CommonNameInTheMachineMyStore)
{
    put(true, "MY", leaf);
    Text cn("Leaf");
    XString values, withNames;
    ASSERT_TRUE(sc->msFindByCommonName(cn, true, values, withNames, log));
    EXPECT_STREQ(values.getUtf8(), "Leaf, leaf@example.com");
    EXPECT_NE(sc->findBySubjectDN(values, withNames, true, log), nullptr);
}

TEST_F(SystemCertsMsStoresTest, EmailAndSubjectPartSearchesKeepToTheirStores)
{
    struct Case {
        bool machine;
        const char *store;
        bool byEmail, byPart;
    };
    const Case cases[] = {
        {false, "ADDRESSBOOK", true, false},
        {true, "CA", false, true},
        {false, "ROOT", false, true},
        {true, "MY", true, true},
    };
    for (const Case &c : cases) {
        capitest::CryptoFolder fresh;
        put(c.machine, c.store, leaf);
        SystemCerts *s = SystemCerts::create();
        s->addRef();
        Text email("LEAF@example.com");
        EXPECT_EQ(s->findByEmailAddr(email, true, log) != nullptr, c.byEmail) << c.store;
        Text dn("CN=Leaf, E=leaf@example.com");
        EXPECT_EQ(s->msAddBySubjectPart("DN", dn, true, log), c.byPart) << c.store;
        s->release();
    }
}

TEST_F(SystemCertsMsStoresTest, IssuerAndKeyIdFromTheStoresAndTheBundle)
{
    const std::string bundle = folder.file("root.pem");
    ::setenv("ZANDREL_CA_BUNDLE", bundle.c_str(), 1);
    Certificate *c = Certificate::certCreateFromDer(leaf.data(), uint32_t(leaf.size()), nullptr, log);
    ASSERT_NE(c, nullptr);
    c->addRef();
    ExtPtrArray chain;
    chain.setOwnsItems(true);
    bool reachedRoot = false;
    pkitest::RecordingLog rec;
    rec.m_verboseLogging = true;
    EXPECT_TRUE(sc->buildCertChain(c, true, false, chain, reachedRoot, rec)) << rec.m_text;
    EXPECT_TRUE(reachedRoot) << "the issuer comes from the bundle's ROOT store";
    EXPECT_EQ(chain.getSize(), 2);
    c->release();

    // The roots-only key-identifier search passes over MY.
    ::setenv("ZANDREL_CA_BUNDLE", "", 1);
    put(false, "MY", root);
    DataBuffer der;
    StringBuffer ski;
    Certificate *r = Certificate::certCreateFromDer(root.data(), uint32_t(root.size()), nullptr, log);
    r->addRef();
    ASSERT_TRUE(r->getSubjectKeyId(ski, log));
    r->release();
    SystemCerts *fresh = SystemCerts::create();
    fresh->addRef();
    EXPECT_FALSE(fresh->msFindCertBySubjectKeyId(true, ski.getString(), true, log));
    EXPECT_TRUE(fresh->msFindCertBySubjectKeyId(false, ski.getString(), true, log));
    fresh->release();
}

} // namespace

// The XML certificate vault: certificates and keys in, found by every
// look-up, kept across saves, loads and password changes; keys never leave
// it under a wrong password.
#include <gtest/gtest.h>

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"
#include "pki/api/ClsCert.h"
#include "pki/containers/CertMgr.h"
#include "pki/keys/ClsPrivateKey.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"
#include "pki/x509/ZandrelX509.h"
#include "tests/pki/jks/JksTestSupport.h"

using jkstest::xs;

namespace {

struct Vault {
    Vault() : mgr(CertMgr::create()) {}
    ~Vault() { mgr->release(); }
    Vault(const Vault &) = delete;
    Vault &operator=(const Vault &) = delete;
    CertMgr *mgr;
};

// The certificate of a file and the PKCS#1 DER of the key of a PFX, through our own readers.
struct Expected {
    explicit Expected(const char *pfx)
    {
        XString path = xs(jkstest::path(pfx)), pw = xs("pfxpw");
        EXPECT_TRUE(cert.LoadPfxFile(path, pw));
        ClsPrivateKey *key = cert.ExportPrivateKey();
        EXPECT_NE(key, nullptr);
        if (key)
            key->GetPkcs1(keyDer);
        ClsBase::releaseIfValid(key);
    }
    ZandrelX509 &x509() { return *cert.getCertificate()->getX509(); }
    ClsCert cert;
    DataBuffer keyDer;
};

std::string xmlOf(CertMgr &mgr)
{
    XString xml;
    LogNull quiet;
    EXPECT_TRUE(mgr.getXml(xml, quiet));
    return xml.getUtf8();
}

bool xmllintAccepts(const std::string &xml)
{
    const std::string file = pkitest::tempPath(".xml");
    std::ofstream(file) << xml;
    std::string out;
    const int rc = pkitest::shell("xmllint --noout " + file + " 2>&1", &out);
    std::remove(file.c_str());
    EXPECT_EQ(rc, 0) << out;
    return rc == 0;
}

// Fills a vault from every kind of import: a PFX, a PEM bundle (the same leaf
// and CA again), a certificate alone, and the leaf renewed.
void fill(CertMgr &mgr)
{
    LogNull quiet;
    bool flag = false;
    XString leaf = xs(jkstest::path("leaf.pfx")), renewed = xs(jkstest::path("renewed.pfx"));
    XString bundle = xs(jkstest::path("leaf_bundle.pem"));
    ASSERT_TRUE(mgr.importPfxFile(leaf, "pfxpw", nullptr, flag, quiet));
    ASSERT_TRUE(mgr.importPemFile(bundle, "", nullptr, quiet));
    ClsCert ca;
    XString caPath = xs(jkstest::path("ca.pem"));
    ASSERT_TRUE(ca.LoadFromFile(caPath));
    ASSERT_TRUE(mgr.importCertificate(ca.getCertificate(), quiet));
    ASSERT_TRUE(mgr.importPfxFile(renewed, "pfxpw", nullptr, flag, quiet));
}

} // namespace

TEST(CertMgr, NewVaultIsAnEmptyWellFormedDocument)
{
    Vault v;
    const std::string xml = xmlOf(*v.mgr);
    EXPECT_TRUE(xmllintAccepts(xml));
    EXPECT_NE(xml.find("<vault>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("certFiles"), std::string::npos);
    EXPECT_NE(xml.find("pfxFiles"), std::string::npos);
    EXPECT_EQ(v.mgr->getNumCerts(), 0);
    StringBuffer pw;
    v.mgr->getVaultPassword(pw);
    EXPECT_STREQ(pw.getString(), CertMgr::defaultVaultPassword());
}

TEST(CertMgr, EveryImportIsFoundByEveryLookUpAndARenewedCertificateIsKept)
{
    Vault v;
    fill(*v.mgr);
    Expected leaf("leaf.pfx"), renewed("renewed.pfx");
    LogNull quiet;
    // leaf, CA, renewed leaf: the PEM's copies of leaf and CA are the same certificates.
    EXPECT_EQ(v.mgr->getNumCerts(), 3);
    for (Expected *e : {&leaf, &renewed}) {
        DataBuffer key;
        ASSERT_TRUE(v.mgr->findPrivateKeyX509(e->x509(), key, quiet));
        EXPECT_TRUE(key.equals(e->keyDer));
        XString serial, issuerCn;
        e->x509().getSerialHex(serial);
        e->x509().getIssuerCN(issuerCn, quiet);
        StringBuffer withZeros("00");
        withZeros.append(serial.getUtf8());
        withZeros.prependZeroIfOdd();
        DataBuffer der, want;
        EXPECT_TRUE(v.mgr->getCertDerBySerialIssuer(withZeros.getString(), issuerCn.getUtf8(), der, quiet));
        e->x509().getDer(want);
        EXPECT_TRUE(der.equals(want));
        XString thumb;
        e->cert.get_Sha1Thumbprint(thumb);
        CertificateHolder *h = v.mgr->findByThumbprint_iter(thumb, quiet);
        ASSERT_NE(h, nullptr);
        EXPECT_TRUE(h->getCertPtr(quiet)->hasPrivateKey(false, quiet));
        delete h;
        StringBuffer keyId;
        if (e->x509().getSubjectKeyIdentifier(keyId, quiet) && !keyId.isEmpty()) {
            EXPECT_TRUE(v.mgr->findPrivateKeyBySubjectKeyId(keyId.getString(), key, quiet));
            EXPECT_TRUE(key.equals(e->keyDer));
            EXPECT_TRUE(v.mgr->getCertDerBySubjectKeyId(keyId.getString(), der, quiet));
        }
    }
    CertificateHolder *issuer = v.mgr->findIssuer(*leaf.cert.getCertificate(), quiet);
    ASSERT_NE(issuer, nullptr);
    XString cn;
    issuer->getCertPtr(quiet)->getSubjectPart("CN", cn, quiet);
    EXPECT_STREQ(cn.getUtf8(), "Jks Test CA");
    delete issuer;
    CertificateHolder *bySubject = v.mgr->certHolderBySubjectDN("Jks Leaf, Zandrel Tests", quiet);
    ASSERT_NE(bySubject, nullptr);
    delete bySubject;

    // Keys are stored encrypted, and no import password is recorded.
    const std::string xml = xmlOf(*v.mgr);
    EXPECT_TRUE(xmllintAccepts(xml));
    EXPECT_NE(xml.find("<encryptedPrivKey>"), std::string::npos);
    EXPECT_EQ(xml.find("<encryptedPassword>"), std::string::npos) << "written empty";
    EXPECT_NE(xml.find("<encryptedPassword />"), std::string::npos) << xml.substr(0, 400);

    // The diagnostic listing names the PFX certificates that have keys: the leaf and the renewed one.
    pkitest::RecordingLog listing;
    v.mgr->certsWithPrivateKeys(listing);
    EXPECT_TRUE(listing.has("D:issuerCN=Jks Test CA")) << listing.m_text;
    EXPECT_TRUE(listing.has("D:serialNum=0ABC") || listing.has("D:serialNum=0abc")) << listing.m_text;
}

TEST(CertMgr, KeysSurviveSavesLoadsAndPasswordChanges)
{
    Expected leaf("leaf.pfx"), renewed("renewed.pfx");
    LogNull quiet;
    StringBuffer saved;
    {
        Vault v;
        ASSERT_TRUE(v.mgr->setVaultPassword("first secret", quiet));
        fill(*v.mgr);
        saved.append(xmlOf(*v.mgr).c_str());
    }
    auto keysFound = [&](CertMgr &mgr) {
        DataBuffer a, b;
        return mgr.findPrivateKeyX509(leaf.x509(), a, quiet) && a.equals(leaf.keyDer) &&
               mgr.findPrivateKeyX509(renewed.x509(), b, quiet) && b.equals(renewed.keyDer);
    };
    Vault reloaded;
    ASSERT_TRUE(reloaded.mgr->setVaultPassword("first secret", quiet));
    ASSERT_TRUE(reloaded.mgr->loadXml(saved, quiet));
    EXPECT_EQ(reloaded.mgr->getNumCerts(), 3);
    EXPECT_TRUE(keysFound(*reloaded.mgr));
    // A new password re-encrypts what is stored.
    ASSERT_TRUE(reloaded.mgr->setVaultPassword("second secret", quiet));
    EXPECT_TRUE(keysFound(*reloaded.mgr));
    StringBuffer again;
    again.append(xmlOf(*reloaded.mgr).c_str());

    Vault second;
    ASSERT_TRUE(second.mgr->setVaultPassword("second secret", quiet));
    ASSERT_TRUE(second.mgr->loadXml(again, quiet));
    EXPECT_TRUE(keysFound(*second.mgr));

    // Under a wrong password the key is not found (its decryption is checked), and the certificate still is.
    Vault wrong;
    ASSERT_TRUE(wrong.mgr->loadXml(again, quiet));
    DataBuffer key, der;
    pkitest::RecordingLog log;
    EXPECT_FALSE(wrong.mgr->findPrivateKeyX509(leaf.x509(), key, log));
    EXPECT_TRUE(key.isEmpty());
    EXPECT_TRUE(log.has("does not decrypt with the vault password"));
    EXPECT_TRUE(wrong.mgr->getCertDerBySubjectDN("Jks Test CA, Zandrel Tests", der, quiet));
}

TEST(CertMgr, LoadingADocumentReplacesWhatWasFindable)
{
    LogNull quiet;
    StringBuffer onlyCa;
    {
        Vault v;
        ClsCert ca;
        XString caPath = xs(jkstest::path("ca.pem"));
        ASSERT_TRUE(ca.LoadFromFile(caPath));
        ASSERT_TRUE(v.mgr->importCertificate(ca.getCertificate(), quiet));
        onlyCa.append(xmlOf(*v.mgr).c_str());
    }
    Vault v;
    fill(*v.mgr);
    ASSERT_TRUE(v.mgr->loadXml(onlyCa, quiet));
    EXPECT_EQ(v.mgr->getNumCerts(), 1);
    Expected leaf("leaf.pfx");
    DataBuffer key, der;
    EXPECT_FALSE(v.mgr->findPrivateKeyX509(leaf.x509(), key, quiet));
    EXPECT_FALSE(v.mgr->getCertDerBySubjectDN("Jks Leaf, Zandrel Tests", der, quiet));
    EXPECT_TRUE(v.mgr->getCertDerBySubjectDN("Jks Test CA, Zandrel Tests", der, quiet));
}

TEST(CertMgr, ImportsHandBackTheCertificateThatHasItsKey)
{
    Vault v;
    LogNull quiet;
    bool flag = true;
    CertificateHolder *holder = nullptr;
    XString pfx = xs(jkstest::path("leaf.pfx")), pem = xs(jkstest::path("leaf_bundle.pem"));
    ASSERT_TRUE(v.mgr->importPfxFile(pfx, "pfxpw", &holder, flag, quiet));
    EXPECT_FALSE(flag);
    ASSERT_NE(holder, nullptr);
    XString cn;
    holder->getCertPtr(quiet)->getSubjectPart("CN", cn, quiet);
    EXPECT_STREQ(cn.getUtf8(), "Jks Leaf");
    delete holder;
    holder = nullptr;
    ASSERT_TRUE(v.mgr->importPemFile(pem, "", &holder, quiet));
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(holder->getCertPtr(quiet)->hasPrivateKey(false, quiet));
    delete holder;
    holder = reinterpret_cast<CertificateHolder *>(&flag);
    XString wrong = xs(jkstest::path("leaf.pfx"));
    EXPECT_FALSE(v.mgr->importPfxFile(wrong, "wrong", &holder, flag, quiet));
    EXPECT_EQ(holder, nullptr) << "emptied on failure";
}

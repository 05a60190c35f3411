// The certificate and chain wrappers against OpenSSL: a CA, an intermediate
// and a leaf made with `openssl req` and `openssl x509 -req`, bundled with
// `openssl pkcs12 -export`; names, serial, validity and fingerprints as
// `openssl x509 -noout` prints them; chains and their signatures as
// `openssl verify -show_chain` judges them; and the frame's flag rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>

#include "api/ZdByteData.h"
#include "api/ZdCert.h"
#include "api/ZdCertChain.h"
#include "api/ZdDateTime.h"
#include "api/ZdJsonObject.h"
#include "api/ZdPrivateKey.h"
#include "api/ZdPublicKey.h"
#include "api/ZdString.h"
#include "api/ZdTask.h"
#include "api/ZdTrustedRoots.h"
#include "api/ZdXmlCertVault.h"
#include "core/tasks/ClsTask.h"
#include "pki/api/ClsCert.h"
#include "tests/pki/x509/ConstraintChains.h"
#include "tests/support/Command.h"
#include "tests/support/OpensslPkcs12.h"
#include "tests/support/RealtimeClock.h"
#include "tests/support/TempDir.h"

namespace {

using zdtest::mustRun;
using zdtest::shellQuote;

// The three certificates, the leaf's PFX (password "pw") and one whose
// intermediate is an impostor: same name, another key.
struct Pki {
    zdtest::TempDir dir;
    std::string d = shellQuote(dir.path().string());
    Pki()
    {
        mustRun("cd " + d +
                " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 30"
                " -subj '/CN=Wrapper CA/O=Zandrel Tests'"
                " && openssl req -new -newkey rsa:2048 -nodes -keyout int.key -out int.csr"
                " -subj '/CN=Wrapper Int/O=Zandrel Tests'"
                " && printf 'basicConstraints=critical,CA:TRUE\\n' > ca.ext"
                " && openssl x509 -req -in int.csr -CA ca.pem -CAkey ca.key -set_serial 0x1234 -out int.pem"
                " -days 30 -extfile ca.ext"
                " && openssl req -new -newkey rsa:2048 -nodes -keyout leaf.key -out leaf.csr"
                " -subj '/C=KR/CN=Wrapper Leaf/O=Zandrel Tests/OU=Api'"
                " && openssl x509 -req -in leaf.csr -CA int.pem -CAkey int.key -set_serial 0x0abcdef012 -out leaf.pem"
                " -days 20"
                " && openssl x509 -in leaf.pem -outform DER -out leaf.der"
                " && cat int.pem ca.pem > chain.pem"
                " && openssl pkcs12 -export" +
                zdtest::kOpensslPkcs12Pbe +
                " -in leaf.pem -inkey leaf.key -certfile chain.pem -out leaf.pfx -passout pass:pw"
                " && openssl req -x509 -newkey rsa:2048 -nodes -keyout fake.key -out fake.pem -days 30"
                " -subj '/CN=Wrapper Int/O=Zandrel Tests'"
                " && openssl pkcs12 -export" +
                zdtest::kOpensslPkcs12Pbe +
                " -in leaf.pem -inkey leaf.key -certfile fake.pem -out fake.pfx -passout pass:pw"
                " && openssl req -x509 -newkey rsa:2048 -nodes -keyout fakeca.key -out fakeca.pem -days 30"
                " -subj '/CN=Wrapper CA/O=Zandrel Tests'"
                " && printf '{\"kty\":\"RSA\",\"x5c\":[\"%s\",\"%s\",\"%s\"]}' \"$(openssl x509 -in leaf.pem"
                " -outform DER | base64 -w0)\" \"$(openssl x509 -in int.pem -outform DER | base64 -w0)\""
                " \"$(openssl x509 -in ca.pem -outform DER | base64 -w0)\" > jwk.json");
    }
    std::string file(const char *name) const { return dir.file(name); }
    std::string x509(const char *what, const char *cert = "leaf.pem") const
    {
        std::string out = mustRun("openssl x509 -noout " + std::string(what) + " -in " + shellQuote(file(cert)));
        out.erase(std::remove(out.begin(), out.end(), '\n'), out.end());
        return out.substr(out.find('=') + 1);
    }
};

Pki &pki()
{
    static Pki p;
    return p;
}

// Seconds since 1970 of an `openssl x509 -dates` value ("Dec 27 16:36:36 2026 GMT").
int64_t epochOf(const std::string &opensslDate)
{
    std::tm t{};
    strptime(opensslDate.c_str(), "%b %d %H:%M:%S %Y GMT", &t);
    return int64_t(timegm(&t));
}

std::string noColons(std::string s)
{
    s.erase(std::remove(s.begin(), s.end(), ':'), s.end());
    return s;
}

TEST(ZdCert, AgreesWithOpenssl)
{
    Pki &p = pki();
    ZdCert cert;
    ASSERT_TRUE(cert.LoadFromFile(p.file("leaf.pem").c_str())) << cert.lastLogText();
    EXPECT_TRUE(cert.get_LastCallSucceeded());
    EXPECT_STREQ(cert.subjectCN(), "Wrapper Leaf");
    EXPECT_STREQ(cert.subjectC(), "KR");
    EXPECT_STREQ(cert.subjectOU(), "Api");
    EXPECT_STREQ(cert.issuerCN(), "Wrapper Int");
    EXPECT_STREQ(cert.issuerO(), "Zandrel Tests");
    EXPECT_STREQ(cert.serialNumber(), p.x509("-serial").c_str());
    EXPECT_STREQ(cert.sha1Thumbprint(), noColons(p.x509("-fingerprint -sha1")).c_str());
    std::unique_ptr<ZdDateTime> from(cert.GetValidFromDt()), to(cert.GetValidToDt());
    ASSERT_TRUE(from && to);
    EXPECT_EQ(from->GetAsUnixTime(false), epochOf(p.x509("-startdate")));
    EXPECT_EQ(to->GetAsUnixTime(false), epochOf(p.x509("-enddate")));
    EXPECT_NE(std::string(cert.validToStr()).find("GMT"), std::string::npos) << cert.validToStr();
    EXPECT_FALSE(cert.get_Expired());
    EXPECT_FALSE(cert.get_SelfSigned());

    // The public key and its SHA-256 fingerprint; the PEM and DER OpenSSL writes.
    std::unique_ptr<ZdPublicKey> pub(cert.ExportPublicKey());
    ASSERT_TRUE(pub);
    ZdByteData spki;
    ASSERT_TRUE(pub->GetDer(false, spki));
    const std::string spkiFile = p.file("leaf.spki.der");
    mustRun("openssl x509 -in " + shellQuote(p.file("leaf.pem")) + " -pubkey -noout | openssl pkey -pubin -outform DER"
            " -out " + shellQuote(spkiFile));
    ZdByteData want;
    ASSERT_TRUE(want.loadFile(spkiFile.c_str()));
    EXPECT_TRUE(spki.equalsByteData(want));
    std::string sha256 = mustRun("openssl dgst -sha256 -r " + shellQuote(spkiFile)).substr(0, 64);
    std::transform(sha256.begin(), sha256.end(), sha256.begin(), ::toupper);
    EXPECT_STREQ(cert.spkiFingerprint("sha256", "hex"), sha256.c_str());
    ZdByteData der, wantDer;
    ASSERT_TRUE(cert.ExportCertDer(der));
    ASSERT_TRUE(wantDer.loadFile(p.file("leaf.der").c_str()));
    EXPECT_TRUE(der.equalsByteData(wantDer));
    EXPECT_EQ(std::string(cert.exportCertPEM()).rfind("-----BEGIN CERTIFICATE-----\r\n", 0), 0u);
}

TEST(ZdCert, PfxKeysAndChains)
{
    Pki &p = pki();
    ZdCert cert;
    cert.put_Utf8(true);
    ASSERT_TRUE(cert.LoadPfxFile(p.file("leaf.pfx").c_str(), "pw")) << cert.lastLogText();
    EXPECT_TRUE(cert.HasPrivateKey());
    EXPECT_FALSE(cert.get_LastCallSucceeded()) << "HasPrivateKey leaves the flag false";
    EXPECT_TRUE(cert.get_PrivateKeyExportable());
    std::unique_ptr<ZdPrivateKey> key(cert.ExportPrivateKey());
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->get_Utf8());
    ZdByteData pkcs8;
    ASSERT_TRUE(key->GetPkcs8(pkcs8));
    const std::string p8File = p.file("leaf.p8.der");
    mustRun("openssl pkcs8 -topk8 -nocrypt -in " + shellQuote(p.file("leaf.key")) + " -outform DER -out " +
            shellQuote(p8File));
    ZdByteData wantKey;
    ASSERT_TRUE(wantKey.loadFile(p8File.c_str()));
    EXPECT_TRUE(pkcs8.equalsByteData(wantKey));
    ZdCert wrong;
    EXPECT_FALSE(wrong.LoadPfxFile(p.file("leaf.pfx").c_str(), "wrong"));
    EXPECT_FALSE(wrong.get_LastCallSucceeded());

    // The chain OpenSSL builds; the impostor's chain fails on both sides.
    const std::string shown =
        mustRun("openssl verify -show_chain -CAfile " + shellQuote(p.file("ca.pem")) + " -untrusted " +
                shellQuote(p.file("int.pem")) + " " + shellQuote(p.file("leaf.pem")));
    int depths = 0;
    for (size_t at = shown.find("depth="); at != std::string::npos; at = shown.find("depth=", at + 1))
        ++depths;
    std::unique_ptr<ZdCertChain> chain(cert.GetCertChain());
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->get_NumCerts(), depths);
    // Until the CA is trusted neither side accepts the chain.
    EXPECT_NE(zdtest::runCommand("openssl verify -CApath /nonexistent -untrusted " + shellQuote(p.file("int.pem")) +
                                     " " + shellQuote(p.file("leaf.pem")),
                                 {}, zdtest::Stderr::Drop)
                  .status,
              0);
    EXPECT_FALSE(chain->VerifyCertSignatures());
    ZdTrustedRoots roots;
    ZdCert ca;
    ASSERT_TRUE(ca.LoadFromFile(p.file("ca.pem").c_str()) && roots.AddCert(ca) && roots.Activate());
    chain->put_LastCallSucceeded(true);
    EXPECT_TRUE(chain->VerifyCertSignatures()) << chain->lastLogText();
    EXPECT_FALSE(chain->get_LastCallSucceeded()) << "VerifyCertSignatures leaves the flag false";
    // Trust asks for the root itself: one of the same name with another key is none.
    EXPECT_TRUE(chain->IsRootTrusted(roots)) << chain->lastLogText();
    EXPECT_FALSE(chain->get_LastCallSucceeded()) << "IsRootTrusted leaves the flag false";
    ZdTrustedRoots namesake;
    ZdCert fakeCa;
    ASSERT_TRUE(fakeCa.LoadFromFile(p.file("fakeca.pem").c_str()) && namesake.AddCert(fakeCa));
    EXPECT_FALSE(chain->IsRootTrusted(namesake));
    EXPECT_TRUE(chain->get_LastCertSelfIssued());
    EXPECT_EQ(chain->get_NumExpiredCerts(), 0);
    std::unique_ptr<ZdCert> leaf(chain->GetCert(0)), again(chain->GetCert(0)), root(chain->GetCert(2));
    ASSERT_TRUE(leaf && again && root);
    EXPECT_NE(leaf.get(), again.get());
    EXPECT_TRUE(leaf->get_Utf8());
    leaf.reset();
    EXPECT_STREQ(again->subjectCN(), "Wrapper Leaf") << "each handed-out certificate stands alone";
    EXPECT_STREQ(root->subjectCN(), "Wrapper CA");
    EXPECT_EQ(chain->GetCert(3), nullptr);
    EXPECT_FALSE(chain->get_LastCallSucceeded());
    std::unique_ptr<ZdCert> issuer(cert.FindIssuer());
    ASSERT_TRUE(issuer);
    EXPECT_STREQ(issuer->subjectCN(), "Wrapper Int");

    EXPECT_NE(zdtest::runCommand("openssl verify -CAfile " + shellQuote(p.file("fake.pem")) + " " +
                                     shellQuote(p.file("leaf.pem")),
                                 {}, zdtest::Stderr::Drop)
                  .status,
              0);
    // The same chain from a JSON Web Key's "x5c"; a key without one adds nothing.
    ZdJsonObject jwk;
    ZdByteData jwkText;
    ASSERT_TRUE(jwkText.loadFile(p.file("jwk.json").c_str()));
    ASSERT_TRUE(jwk.Load(jwkText.getString()));
    ZdCertChain fromJwk;
    ASSERT_TRUE(fromJwk.LoadX5C(jwk)) << fromJwk.lastLogText();
    EXPECT_TRUE(fromJwk.get_LastCallSucceeded());
    ASSERT_EQ(fromJwk.get_NumCerts(), 3);
    std::unique_ptr<ZdCert> jwkLeaf(fromJwk.GetCert(0));
    ASSERT_TRUE(jwkLeaf);
    EXPECT_STREQ(jwkLeaf->subjectCN(), "Wrapper Leaf");
    EXPECT_TRUE(fromJwk.IsRootTrusted(roots));
    ASSERT_TRUE(roots.Deactivate());
    EXPECT_FALSE(fromJwk.IsRootTrusted(roots)) << "a deactivated collection holds nothing";
    ZdJsonObject bare;
    ASSERT_TRUE(bare.Load("{\"kty\":\"RSA\"}"));
    EXPECT_TRUE(fromJwk.LoadX5C(bare));
    EXPECT_EQ(fromJwk.get_NumCerts(), 3);

    ZdCert impostor;
    ASSERT_TRUE(impostor.LoadPfxFile(p.file("fake.pfx").c_str(), "pw"));
    std::unique_ptr<ZdCertChain> bad(impostor.GetCertChain());
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->get_NumCerts(), 2);
    EXPECT_FALSE(bad->VerifyCertSignatures());
    ZdTrustedRoots impostorRoot;
    ZdCert fakeInt;
    ASSERT_TRUE(fakeInt.LoadFromFile(p.file("fake.pem").c_str()) && impostorRoot.AddCert(fakeInt));
    EXPECT_FALSE(bad->IsRootTrusted(impostorRoot)) << "its root is held, but the leaf is not signed by it";

    // Written back as a PFX, the key and chain open in OpenSSL.
    ZdByteData pfx;
    ASSERT_TRUE(cert.ExportToPfxData("new pw", true, pfx));
    const std::string out = p.file("ours.pfx");
    ASSERT_TRUE(pfx.saveFile(out.c_str()));
    const std::string info = mustRun("openssl pkcs12 -in " + shellQuote(out) + " -nodes -passin 'pass:new pw'");
    EXPECT_NE(info.find("-----BEGIN PRIVATE KEY-----"), std::string::npos);
    EXPECT_NE(info.find("subject=CN = Wrapper CA"), std::string::npos) << info;
}

// A vault's certificates complete the chain of a certificate loaded alone.
TEST(ZdCert, VaultCompletesTheChain)
{
    Pki &p = pki();
    ZdCert leaf;
    ASSERT_TRUE(leaf.LoadFromFile(p.file("leaf.pem").c_str()));
    std::unique_ptr<ZdCertChain> alone(leaf.GetCertChain());
    const int before = alone ? alone->get_NumCerts() : 0;
    EXPECT_LT(before, 3);

    ZdXmlCertVault vault;
    EXPECT_FALSE(vault.AddPfxFile(p.file("leaf.pfx").c_str(), "wrong"));
    ASSERT_TRUE(vault.AddCertFile(p.file("int.pem").c_str())) << vault.lastLogText();
    ASSERT_TRUE(vault.AddCertFile(p.file("ca.pem").c_str()));
    ASSERT_NE(vault.getXml(), nullptr);
    EXPECT_NE(std::string(vault.xml()).find("Wrapper Int"), std::string::npos);
    ASSERT_TRUE(leaf.UseCertVault(vault)) << leaf.lastLogText();
    EXPECT_TRUE(leaf.get_LastCallSucceeded());
    std::unique_ptr<ZdCertChain> full(leaf.GetCertChain());
    ASSERT_TRUE(full);
    EXPECT_EQ(full->get_NumCerts(), 3);

    struct BareVault : ZdXmlCertVault {
        BareVault() { m_core.detach(); }
    } gone;
    EXPECT_FALSE(leaf.UseCertVault(gone));
    EXPECT_FALSE(gone.AddCertFile(p.file("ca.pem").c_str()));
    EXPECT_EQ(gone.getXml(), nullptr);
}

// The name-constraint chains through the wrappers: the leaf alone, its CA and
// the root from a vault, the root trusted. VerifySignature and the chain's
// VerifyCertSignatures give each row's verdict, and say why a row is refused.
TEST(ZdCert, ConstraintChains)
{
    namespace cc = constraintchains;
    const std::string d = cc::dir() + "/";
    ZdTrustedRoots roots;
    ZdCert root;
    ASSERT_TRUE(root.LoadFromFile((d + "root.pem").c_str()) && roots.AddCert(root) && roots.Activate());
    for (const cc::Row &r : cc::rows()) {
        SCOPED_TRACE(r.leaf);
        const std::string leafFile = d + r.leaf;
        ZdXmlCertVault vault;
        ASSERT_TRUE(vault.AddCertFile((leafFile + ".ca.pem").c_str()) && vault.AddCertFile((d + "root.pem").c_str()));
        ZdCert leaf;
        ASSERT_TRUE(leaf.LoadFromFile((leafFile + ".pem").c_str()) && leaf.UseCertVault(vault));
        EXPECT_EQ(leaf.VerifySignature(), r.ok) << leaf.lastLogText();
        EXPECT_EQ(std::string(leaf.lastLogText()).find(cc::kUndecodable) != std::string::npos, r.undecodable);
        std::unique_ptr<ZdCertChain> chain(leaf.GetCertChain());
        ASSERT_TRUE(chain);
        EXPECT_EQ(chain->get_NumCerts(), 3);
        EXPECT_EQ(chain->VerifyCertSignatures(), r.ok) << chain->lastLogText();
        EXPECT_EQ(std::string(chain->lastLogText()).find(cc::kUndecodable) != std::string::npos, r.undecodable);
    }
    EXPECT_TRUE(roots.Deactivate());
}

// A certificate wrapper whose implementation is gone, as when it could not be made.
struct BareCert : ZdCert {
    BareCert() { m_core.detach(); }
};
struct BareChain : ZdCertChain {
    BareChain() { m_core.detach(); }
};

TEST(ZdCert, FlagRulesAndEmptyObjects)
{
    Pki &p = pki();
    ZdCert fresh;
    win32::SYSTEMTIME st{};
    fresh.get_ValidFrom(st);
    const std::time_t now = std::time_t(zdtest::realtimeSeconds());
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(st.wYear, local.tm_year + 1900) << "the current local time without a certificate";
    EXPECT_STREQ(fresh.subjectCN(), "");
    fresh.put_LastCallSucceeded(true);
    EXPECT_EQ(fresh.ExportPrivateKey(), nullptr);
    EXPECT_FALSE(fresh.get_LastCallSucceeded());
    EXPECT_EQ(fresh.encoded(), nullptr);
    EXPECT_EQ(fresh.getEncoded(), nullptr);
    EXPECT_EQ(fresh.CheckRevoked(), -1);
    EXPECT_FALSE(fresh.LinkPrivateKey("container", false, true));

    ZdByteData der;
    ASSERT_TRUE(der.loadFile(p.file("leaf.der").c_str()));
    ZdCert borrowed;
    EXPECT_TRUE(borrowed.LoadFromBinary2(der.getData(), der.getSize()));
    EXPECT_FALSE(borrowed.get_LastCallSucceeded()) << "LoadFromBinary2 leaves the flag false";
    ZdCert copied;
    EXPECT_TRUE(copied.LoadFromBinary(der));
    EXPECT_TRUE(copied.get_LastCallSucceeded());
    EXPECT_STREQ(copied.encoded(), copied.getEncoded());
    for (bool (ZdCert::*kept)() : {&ZdCert::VerifySignature, &ZdCert::HasPrivateKey}) {
        copied.put_LastCallSucceeded(true);
        (copied.*kept)();
        EXPECT_FALSE(copied.get_LastCallSucceeded());
    }
    // Linking names a container on the certificate's own CryptoAPI context; the container need not exist yet.
    EXPECT_TRUE(copied.LinkPrivateKey("container", false, true));
    EXPECT_TRUE(copied.get_LastCallSucceeded());

    // A task's certificate result is adopted; a task without one changes nothing.
    ClsCert *result = ClsCert::createNewCls();
    ClsTask *task = ClsTask::createNew();
    task->setResultObject(result);
    ZdTask finished;
    finished.attachTask(task);
    ZdTask empty;
    EXPECT_FALSE(copied.adoptTaskResult(empty));
    EXPECT_STREQ(copied.subjectCN(), "Wrapper Leaf");
    ASSERT_TRUE(copied.adoptTaskResult(finished));
    EXPECT_EQ(copied.getImpl(), static_cast<ClsBase *>(result));
    EXPECT_STREQ(copied.subjectCN(), "");

    ZdCertChain emptyChain;
    EXPECT_EQ(emptyChain.get_NumCerts(), 0);
    EXPECT_FALSE(emptyChain.get_LastCertSelfIssued());
    EXPECT_EQ(emptyChain.GetCert(0), nullptr);

    BareCert gone;
    ZdString text("untouched");
    gone.get_SubjectCN(text);
    EXPECT_STREQ(text.getString(), "untouched");
    EXPECT_FALSE(gone.LoadFromBinary(der));
    EXPECT_FALSE(gone.LoadFromBinary2(der.getData(), der.getSize()));
    EXPECT_EQ(gone.CheckRevoked(), -1);
    EXPECT_EQ(gone.GetCertChain(), nullptr);
    EXPECT_EQ(gone.get_CertVersion(), 0);
    gone.get_ValidTo(st);
    gone.resetContent();
    BareChain goneChain;
    EXPECT_EQ(goneChain.get_NumCerts(), 0);
    EXPECT_EQ(goneChain.GetCert(0), nullptr);
    EXPECT_FALSE(goneChain.VerifyCertSignatures());
}

} // namespace

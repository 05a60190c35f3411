// PFX files we write, read by OpenSSL, GnuTLS, Python's cryptography and by
// us: the key paired with its certificate, the attributes, the fixed layout.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/buffers/DataBuffer.h"
#include "core/strings/XString.h"
#include "pki/api/ClsCertChain.h"
#include "pki/api/ClsPfx.h"
#include "pki/containers/Pkcs12.h"
#include "pki/jks/UnshroudedKey2.h"
#include "pki/keys/ClsPrivateKey.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"
#include "tests/pki/containers/ContainersTestSupport.h"
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"

namespace {

using containertest::fixture;

struct Released {
    void operator()(ClsBase *o) const { ClsBase::releaseIfValid(o); }
};

const char *kPython = R"(
import sys
from cryptography.hazmat.primitives.serialization import pkcs12
data = open(sys.argv[1], 'rb').read()
p = pkcs12.load_pkcs12(data, sys.argv[2].encode())
print(p.key is not None, p.cert is not None, p.cert.certificate.public_key().public_numbers() == p.key.public_key().public_numbers(), len(p.additional_certs))
)";

std::string written(const std::string &from, const char *password)
{
    std::unique_ptr<ClsPfx, Released> pfx(ClsPfx::createNewCls());
    DataBuffer in = fixture(from), out;
    XString pw("secret"), newPw(password);
    EXPECT_TRUE(pfx->LoadPfxBytes(in, pw));
    EXPECT_TRUE(pfx->ToBinary(newPw, out));
    const std::string f = pkitest::tempPath(".pfx");
    containertest::writeFile(f, out);
    return f;
}

TEST(Pkcs12Write, PeersReadWhatWeWrite)
{
    for (const char *password : {"newpw", ""}) {
        SCOPED_TRACE(password);
        const std::string f = written("chain_3des.pfx", password);
        const std::string pass = zdtest::shellQuote(std::string("pass:") + password);
        std::string info;
        ASSERT_EQ(pkitest::shell("openssl pkcs12 -in " + f + " -info -nodes -passin " + pass + " 2>&1", &info),
                  0)
            << info;
        EXPECT_NE(info.find("friendlyName: my key"), std::string::npos) << info;
        EXPECT_NE(info.find("Microsoft CSP Name: Microsoft Enhanced Cryptographic Provider v1.0"), std::string::npos)
            << info;
        EXPECT_NE(info.find("-----BEGIN PRIVATE KEY-----"), std::string::npos);
        EXPECT_NE(info.find("MAC: sha1, Iteration 2000"), std::string::npos) << info;
        std::string gnutls;
        EXPECT_EQ(pkitest::shell("certtool --p12-info --inder --infile " + f + " --password " +
                                     zdtest::shellQuote(password) + " 2>&1",
                                 &gnutls),
                  0)
            << gnutls;
        std::string py;
        EXPECT_EQ(pkitest::shell("python3 -c " + zdtest::shellQuote(kPython) + " " + f + " " +
                                     zdtest::shellQuote(password) + " 2>&1",
                                 &py),
                  0)
            << py;
        EXPECT_EQ(py, "True True True 2\n");
        EXPECT_NE(pkitest::shell("openssl pkcs12 -in " + f + " -noout -passin pass:wrong 2>/dev/null"), 0);
        std::remove(f.c_str());
    }
}

// NSS both ways, through a scratch database: pk12util imports what we write
// (the key paired with its certificate under our friendlyName), and what it
// exports with the PKCS#12 PBE loads here; its PBES2 default fails as OpenSSL 3's does.
TEST(Pkcs12Write, NssBothWays)
{
    ASSERT_EQ(pkitest::shell("command -v pk12util certutil >/dev/null"), 0) << "libnss3-tools is needed";
    zdtest::TempDir dir;
    const std::string db = "sql:" + zdtest::shellQuote(dir.path().string());
    zdtest::mustRun("certutil -N -d " + db + " --empty-password");
    const std::string ours = written("chain_3des.pfx", "newpw");
    std::string out;
    ASSERT_EQ(pkitest::shell("pk12util -i " + ours + " -d " + db + " -W newpw -K '' 2>&1", &out), 0) << out;
    std::remove(ours.c_str());
    const std::string certs = zdtest::mustRun("certutil -L -d " + db);
    EXPECT_NE(certs.find("my key                                                       u,u,u"), std::string::npos)
        << "the leaf holds the key under its friendlyName\n" << certs;
    EXPECT_NE(certs.find("Test Container CA"), std::string::npos) << certs;
    EXPECT_NE(zdtest::mustRun("certutil -K -d " + db + " -f /dev/null 2>&1").find("my key"), std::string::npos);

    const char *pbe = "'PKCS #12 V2 PBE With SHA-1 And 3KEY Triple DES-CBC'";
    struct Case {
        const char *name;
        std::string args;
        bool loads;
    } cases[] = {
        {"pkcs12 pbe", std::string("-c ") + pbe + " -C " + pbe + " -M SHA-1", true},
        {"nss default (pbes2)", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string f = dir.file("nss.p12");
        std::remove(f.c_str());
        ASSERT_EQ(pkitest::shell("pk12util -o " + f + " -n 'my key' -d " + db + " -W pw -K '' " + c.args + " 2>&1", &out),
                  0)
            << out;
        std::unique_ptr<ClsPfx, Released> pfx(ClsPfx::createNewCls());
        XString path(f.c_str()), pw("pw");
        EXPECT_EQ(pfx->LoadPfxFile(path, pw), c.loads);
        XString log;
        pfx->get_LastLogText(log);
        if (!c.loads) {
            EXPECT_NE(std::string(log.getUtf8()).find("Cannot password decrypt using this algorithm"),
                      std::string::npos)
                << log.getUtf8();
            continue;
        }
        ASSERT_EQ(pfx->get_NumCerts(), 3) << log.getUtf8();
        ASSERT_EQ(pfx->get_NumPrivateKeys(), 1);
        LogNull quiet;
        Certificate *withKey = nullptr;
        for (int i = 0; i < 3; ++i)
            if (pfx->getPkcs12().certAt(i, quiet)->hasPrivateKey(false, quiet))
                withKey = pfx->getPkcs12().certAt(i, quiet);
        ASSERT_NE(withKey, nullptr) << "the key is paired with its certificate";
        XString cn;
        withKey->getSubjectPart("CN", cn, quiet);
        EXPECT_STREQ(cn.getUtf8(), "Test Leaf");
        EXPECT_STREQ(pfx->getPkcs12().privateKeyAt(0)->attributes.friendlyName.getString(), "my key");
    }
}

TEST(Pkcs12Write, AddedKeyAndChainRoundTrip)
{
    LogNull quiet;
    ClsPrivateKey key;
    DataBuffer p8 = fixture("rsa.p8.der");
    ASSERT_TRUE(key.LoadPkcs8(p8));
    ExtPtrArray holders;
    holders.setOwnsItems(true);
    for (const char *f : {"leaf.der", "int.der", "ca.der"}) {
        DataBuffer der = fixture(f);
        holders.appendObject(CertificateHolder::createFromDer(der.getData(), der.getSize(), quiet));
    }
    std::unique_ptr<ClsCertChain, Released> chain(ClsCertChain::create());
    ASSERT_TRUE(chain->copyChain(holders, quiet));
    std::unique_ptr<ClsPfx, Released> pfx(ClsPfx::createNewCls());
    ASSERT_TRUE(pfx->AddPrivateKey(key, *chain));
    XString pw("pw");
    DataBuffer out;
    ASSERT_TRUE(pfx->ToBinary(pw, out));

    Pkcs12 back;
    bool revert = false;
    ASSERT_TRUE(back.pkcs12FromDb(out, "pw", revert, quiet));
    ASSERT_EQ(back.numCerts(), 3);
    XString cn;
    back.certAt(2, quiet)->getSubjectPart("CN", cn, quiet);
    EXPECT_STREQ(cn.getUtf8(), "Test Leaf") << "written last to first: the root comes first";
    EXPECT_EQ(back.privateKeyAt(0)->attributes.localKeyId.getSize(), 16u);
    EXPECT_TRUE(back.certAt(2, quiet)->hasPrivateKey(false, quiet));

    // Added again: the key is stored once; without a load the subjects are not known, so the chain goes twice.
    ASSERT_TRUE(pfx->AddPrivateKey(key, *chain));
    EXPECT_EQ(pfx->get_NumPrivateKeys(), 1);
    EXPECT_EQ(pfx->get_NumCerts(), 6);
}

TEST(Pkcs12Write, Refusals)
{
    LogNull quiet;
    std::unique_ptr<ClsPfx, Released> empty(ClsPfx::createNewCls());
    XString pw("pw");
    DataBuffer out;
    EXPECT_FALSE(empty->ToBinary(pw, out));
    XString log;
    empty->get_LastLogText(log);
    EXPECT_NE(std::string(log.getUtf8()).find("No certificates are contained within this PKCS12."), std::string::npos);

    ClsPrivateKey key;
    DataBuffer p8 = fixture("rsa.p8.der");
    ASSERT_TRUE(key.LoadPkcs8(p8));
    std::unique_ptr<ClsCertChain, Released> none(ClsCertChain::create());
    EXPECT_FALSE(empty->AddPrivateKey(key, *none));
    empty->get_LastLogText(log);
    EXPECT_NE(std::string(log.getUtf8()).find("Certificate chain is empty."), std::string::npos);
}

TEST(Pkcs12Write, PemOfThePfx)
{
    LogNull quiet;
    std::unique_ptr<ClsPfx, Released> pfx(ClsPfx::createNewCls());
    DataBuffer in = fixture("chain_3des.pfx");
    XString pw("secret"), alg("aes256"), none, out, plain;
    ASSERT_TRUE(pfx->LoadPfxBytes(in, pw));
    StringBuffer attrs;
    ASSERT_TRUE(pfx->getPkcs12().exportItemBagAttributes(true, 0, attrs, quiet));
    EXPECT_NE(std::string(attrs.getString()).find("    friendlyName: my key\r\n"), std::string::npos);
    EXPECT_FALSE(pfx->getPkcs12().exportItemBagAttributes(false, 3, attrs, quiet));

    ASSERT_TRUE(pfx->ToPemEx(true, false, false, false, alg, pw, out));
    const std::string s = out.getUtf8();
    EXPECT_NE(s.find("Bag Attributes\r\n"), std::string::npos);
    EXPECT_NE(s.find("-----BEGIN ENCRYPTED PRIVATE KEY-----\r\n"), std::string::npos);
    EXPECT_NE(s.find("subject=/CN=Test Leaf/O=Zandrel Tests/OU=A, OU=B\r\n"), std::string::npos) << s;
    const std::string f = pkitest::tempPath(".pem");
    std::ofstream(f) << s;
    EXPECT_EQ(pkitest::shell("openssl pkey -in " + f + " -passin pass:secret -noout 2>&1"), 0);
    std::remove(f.c_str());

    ASSERT_TRUE(pfx->ToPem(plain));
    const std::string p = plain.getUtf8();
    EXPECT_EQ(p.find("Bag Attributes"), std::string::npos);
    EXPECT_NE(p.find("-----BEGIN PRIVATE KEY-----\r\n"), std::string::npos);
    size_t certs = 0;
    for (size_t at = 0; (at = p.find("-----BEGIN CERTIFICATE-----", at)) != std::string::npos; ++at)
        ++certs;
    EXPECT_EQ(certs, 3u);
}

TEST(Pkcs12Write, FromPem)
{
    std::unique_ptr<ClsPfx, Released> pfx(ClsPfx::createNewCls());
    XString pem(containertest::text("nodes.pem").c_str()), none, certsOnly(containertest::text("chain.pem").c_str());
    ASSERT_TRUE(pfx->LoadPem(pem, none));
    EXPECT_EQ(pfx->get_NumPrivateKeys(), 1);
    EXPECT_EQ(pfx->get_NumCerts(), 3);
    EXPECT_STREQ(pfx->getPkcs12().privateKeyAt(0)->attributes.friendlyName.getString(), "my key");
    EXPECT_FALSE(pfx->LoadPem(certsOnly, none));
    EXPECT_EQ(pfx->get_NumCerts(), 0);
    XString log;
    pfx->get_LastLogText(log);
    EXPECT_NE(std::string(log.getUtf8()).find("At least one private key must be present"), std::string::npos);
}

} // namespace

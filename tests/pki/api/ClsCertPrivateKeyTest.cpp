// The private key kept with a certificate: from a PFX or PEM, handed out,
// replaced, and exported with the certificate (and its chain) as a PFX.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/buffers/DataBuffer.h"
#include "core/strings/XString.h"
#include "pki/api/ClsCert.h"
#include "pki/keys/ClsPrivateKey.h"
#include "tests/pki/containers/ContainersTestSupport.h"

namespace {

using containertest::text;

struct Released {
    void operator()(ClsBase *o) const { ClsBase::releaseIfValid(o); }
};

std::string pkcs1Of(ClsPrivateKey &key)
{
    LogNull quiet;
    DataBuffer der;
    key.getPkcs1Der(der, quiet);
    return pkitest::hexOf(der);
}

TEST(ClsCertPrivateKey, KeyInAndOut)
{
    ClsCert cert;
    XString leafPath(containertest::path("leaf.pem").c_str());
    ASSERT_TRUE(cert.LoadFromFile(leafPath));
    EXPECT_FALSE(cert.get_HasPrivateKey());
    std::unique_ptr<ClsPrivateKey, Released> none(cert.ExportPrivateKey());
    EXPECT_FALSE(none);
    XString pw("pw");
    DataBuffer pfx;
    EXPECT_FALSE(cert.ExportToPfxData(pw, false, pfx)) << "no key, no PFX";

    XString pem(text("rsa.key").c_str());
    ASSERT_TRUE(cert.SetPrivateKeyPem(pem));
    EXPECT_TRUE(cert.get_HasPrivateKey());
    XString back;
    ASSERT_TRUE(cert.GetPrivateKeyPem(back));
    EXPECT_NE(std::string(back.getUtf8()).find("-----BEGIN RSA PRIVATE KEY-----"), std::string::npos);
    std::unique_ptr<ClsPrivateKey, Released> key(cert.ExportPrivateKey());
    ASSERT_TRUE(key);
    ClsPrivateKey want;
    DataBuffer p8 = containertest::fixture("rsa.p8.der");
    ASSERT_TRUE(want.LoadPkcs8(p8));
    EXPECT_EQ(pkcs1Of(*key), pkcs1Of(want));

    ClsCert other;
    ASSERT_TRUE(other.LoadFromFile(leafPath));
    ASSERT_TRUE(other.SetPrivateKey(want));
    EXPECT_TRUE(other.get_HasPrivateKey());
}

TEST(ClsCertPrivateKey, ExportToPfxReadByOpenssl)
{
    ClsCert cert;
    XString path(containertest::path("chain_3des.pfx").c_str()), pw("secret"), out("pw2");
    ASSERT_TRUE(cert.LoadPfxFile(path, pw));
    for (bool chain : {false, true}) {
        SCOPED_TRACE(chain);
        DataBuffer pfx;
        ASSERT_TRUE(cert.ExportToPfxData(out, chain, pfx));
        const std::string f = pkitest::tempPath(".pfx");
        containertest::writeFile(f, pfx);
        std::string certs;
        EXPECT_EQ(pkitest::shell("openssl pkcs12 -in " + f + " -nodes -passin pass:pw2 | grep -c 'BEGIN "
                                 "CERTIFICATE'",
                                 &certs),
                  0);
        EXPECT_EQ(certs, chain ? "3\n" : "1\n");
        std::remove(f.c_str());
    }
    XString file(pkitest::tempPath(".pfx").c_str());
    EXPECT_TRUE(cert.ExportToPfxFile(file, out, false));
    ClsCert again;
    EXPECT_TRUE(again.LoadPfxFile(file, out));
    EXPECT_TRUE(again.get_HasPrivateKey());
    std::remove(file.getUtf8());
}

} // namespace

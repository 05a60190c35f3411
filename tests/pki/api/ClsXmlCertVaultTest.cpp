// The vault object: every Add method, its password, XML in and out, and the
// objects that take a vault's certificates into their sources.
#include <gtest/gtest.h>

#include "core/buffers/DataBuffer.h"
#include "pki/api/ClsCert.h"
#include "pki/api/ClsCertChain.h"
#include "pki/api/ClsPfx.h"
#include "pki/api/ClsXmlCertVault.h"
#include "tests/pki/jks/JksTestSupport.h"

using jkstest::lastLog;
using jkstest::xs;

namespace {

// A vault holding the leaf's PFX (leaf with its key, and the CA).
void withLeafPfx(ClsXmlCertVault &vault)
{
    XString path = xs(jkstest::path("leaf.pfx")), pw = xs("pfxpw");
    ASSERT_TRUE(vault.AddPfxFile(path, pw));
}

} // namespace

TEST(ClsXmlCertVault, EveryAddMethodFeedsTheVault)
{
    ClsXmlCertVault vault;
    EXPECT_EQ(vault.getCertMgr(), nullptr) << "made on first use";
    XString none;
    ClsCert ca, leaf;
    XString caPath = xs(jkstest::path("ca.pem")), leafPath = xs(jkstest::path("leaf.pem"));
    ASSERT_TRUE(ca.LoadFromFile(caPath));
    ASSERT_TRUE(leaf.LoadFromFile(leafPath));
    XString pem;
    ASSERT_TRUE(leaf.ExportCertPEM(pem));
    DataBuffer der;
    ASSERT_TRUE(ca.ExportCertDer(der));
    XString b64, enc = xs("base64"), empty;
    ASSERT_TRUE(ca.GetEncoded(b64));
    EXPECT_TRUE(vault.AddCert(ca));
    EXPECT_TRUE(vault.AddCertBinary(der)) << "already present counts as success";
    EXPECT_TRUE(vault.AddCertString(pem));
    EXPECT_TRUE(vault.AddCertEncoded(b64, enc));
    EXPECT_TRUE(vault.AddCertFile(caPath));
    EXPECT_FALSE(vault.AddCertEncoded(empty, enc));
    EXPECT_NE(lastLog(vault).find("0 bytes after decoding.."), std::string::npos);
    ASSERT_NE(vault.getCertMgr(), nullptr);
    EXPECT_EQ(vault.getCertMgr()->getNumCerts(), 2);

    ClsPfx pfx;
    XString pfxPath = xs(jkstest::path("renewed.pfx")), pfxPw = xs("pfxpw");
    ASSERT_TRUE(pfx.LoadPfxFile(pfxPath, pfxPw));
    EXPECT_TRUE(vault.AddPfx(pfx));
    DataBuffer pfxBytes = pkitest::fileBytes(jkstest::path("leaf.pfx"));
    EXPECT_TRUE(vault.AddPfxBinary(pfxBytes, pfxPw));
    XString pfxB64;
    pfxB64.setFromUtf8(
        [&] {
            StringBuffer sb;
            pfxBytes.encodeDb("base64", sb);
            return std::string(sb.getString());
        }()
            .c_str());
    EXPECT_TRUE(vault.AddPfxEncoded(pfxB64, enc, pfxPw));
    EXPECT_FALSE(vault.AddPfxEncoded(empty, enc, pfxPw));
    XString bundle = xs(jkstest::path("leaf_bundle.pem"));
    EXPECT_TRUE(vault.AddPemFile(bundle, none));
    ClsCertChain *chain = leaf.GetCertChain();
    ASSERT_NE(chain, nullptr);
    EXPECT_TRUE(vault.AddCertChain(*chain));
    ClsBase::releaseIfValid(chain);
    // CA, leaf, renewed leaf.
    EXPECT_EQ(vault.getCertMgr()->getNumCerts(), 3);

    // The XML goes out and comes back; the password reads back as set.
    XString xml, back;
    ASSERT_TRUE(vault.GetXml(xml));
    const std::string file = pkitest::tempPath(".xml");
    XString out = xs(file);
    ASSERT_TRUE(vault.SaveXml(out));
    std::string lint;
    EXPECT_EQ(pkitest::shell("xmllint --noout " + file + " 2>&1", &lint), 0) << lint;
    ClsXmlCertVault loaded;
    ASSERT_TRUE(loaded.LoadXmlFile(out));
    std::remove(file.c_str());
    ASSERT_TRUE(loaded.GetXml(back));
    EXPECT_EQ(loaded.getCertMgr()->getNumCerts(), 3);
    XString pw = xs("a vault's own password"), read;
    vault.put_VaultPassword(pw);
    vault.get_VaultPassword(read);
    EXPECT_STREQ(read.getUtf8(), "a vault's own password");
}

TEST(ClsXmlCertVault, ObjectsTakeAVaultsCertificatesIntoTheirSources)
{
    ClsXmlCertVault vault;
    ClsCert lonely;
    XString leafPath = xs(jkstest::path("leaf.pem"));
    ASSERT_TRUE(lonely.LoadFromFile(leafPath));
    // Before the vault is made, there is nothing to take.
    EXPECT_FALSE(lonely.UseCertVault(vault));
    withLeafPfx(vault);

    // The certificate's chain now reaches the CA, which only the vault holds.
    ASSERT_TRUE(lonely.UseCertVault(vault));
    ClsCertChain *chain = lonely.GetCertChain();
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->getNumCerts(), 2);
    EXPECT_TRUE(chain->lastCertIsSelfIssued());
    ClsBase::releaseIfValid(chain);

    ClsPfx pfx;
    EXPECT_TRUE(pfx.UseCertVault(vault));

    // A key store completes a key's chain to the root through the vault.
    ClsJavaKeyStore store;
    ClsCert keyed;
    XString keyPem, pw = xs("storepw"), alias = xs("k");
    ClsCert fromPfx;
    XString pfxPath = xs(jkstest::path("leaf.pfx")), pfxPw = xs("pfxpw");
    ASSERT_TRUE(fromPfx.LoadPfxFile(pfxPath, pfxPw));
    ASSERT_TRUE(fromPfx.GetPrivateKeyPem(keyPem));
    ASSERT_TRUE(keyed.LoadFromFile(leafPath));
    ASSERT_TRUE(keyed.SetPrivateKeyPem(keyPem));
    EXPECT_FALSE(store.AddPrivateKey(keyed, alias, pw)) << "no root without the vault";
    ASSERT_TRUE(store.UseCertVault(vault));
    EXPECT_TRUE(store.AddPrivateKey(keyed, alias, pw)) << lastLog(store);
}

// The key store converted to and from PFX, PEM and JWK sets; JWK sets are
// read by python3-jwcrypto.
#include <gtest/gtest.h>

#include "core/strings/ClsStringBuilder.h"
#include "json/ClsJsonObject.h"
#include "pki/api/ClsCert.h"
#include "pki/api/ClsCertChain.h"
#include "pki/api/ClsPem.h"
#include "pki/api/ClsPfx.h"
#include "pki/api/ClsTrustedRoots.h"
#include "pki/keys/ClsPrivateKey.h"
#include "tests/pki/jks/JksTestSupport.h"

using jkstest::xs;

namespace {

// A store with the PFX's key under the given alias, and a secret key.
void fillFromPfx(ClsJavaKeyStore &store, const char *alias, const char *secretAlias)
{
    ClsPfx *pfx = ClsPfx::createNewCls();
    XString path = xs(jkstest::path("leaf.pfx")), pfxPw = xs("pfxpw"), a = xs(alias), pw = xs("storepw");
    ASSERT_TRUE(pfx->LoadPfxFile(path, pfxPw));
    ASSERT_TRUE(store.AddPfx(*pfx, a, pw));
    ClsBase::releaseIfValid(pfx);
    XString key = xs("000102030405060708090a0b0c0d0e0f"), hex = xs("hex"), alg = xs("AES"), s = xs(secretAlias);
    ASSERT_TRUE(store.AddSecretKey(key, hex, alg, s, pw));
}

std::string jwkSetOf(ClsJavaKeyStore &store, const char *password, bool expectOk = true)
{
    ClsStringBuilder *sb = ClsStringBuilder::createNewCls();
    XString pw = xs(password);
    EXPECT_EQ(store.ToJwkSet(pw, *sb), expectOk);
    std::string text = sb->text().getUtf8();
    ClsBase::releaseIfValid(sb);
    return text;
}

} // namespace

TEST(JksConvert, AddPfxNamesTheKeyAndTrustsItsCertificate)
{
    ClsJavaKeyStore store;
    fillFromPfx(store, "given", "s");
    ASSERT_EQ(store.get_NumPrivateKeys(), 1);
    XString alias;
    store.GetPrivateKeyAlias(0, alias);
    EXPECT_STREQ(alias.getUtf8(), "given");
    ASSERT_EQ(store.get_NumTrustedCerts(), 1);
    store.GetTrustedCertAlias(0, alias);
    EXPECT_STREQ(alias.getUtf8(), "cn=jks leaf, o=zandrel tests");

    // Into a PFX and a PEM and back: the key with its chain, the trusted certificate as a bare one.
    XString pw = xs("storepw");
    ClsPfx *pfx = store.ToPfx(pw);
    ASSERT_NE(pfx, nullptr);
    EXPECT_EQ(pfx->get_NumPrivateKeys(), 1);
    EXPECT_EQ(pfx->get_NumCerts(), 2);
    ClsJavaKeyStore back;
    XString empty;
    ASSERT_TRUE(back.AddPfx(*pfx, empty, pw));
    EXPECT_EQ(back.get_NumPrivateKeys(), 1);
    ClsBase::releaseIfValid(pfx);
    ClsPem *pem = store.ToPem(pw);
    ASSERT_NE(pem, nullptr);
    EXPECT_EQ(pem->get_PrivateKeyCount(), 1);
    EXPECT_EQ(pem->get_CertCount(), 2);
    ClsBase::releaseIfValid(pem);

    // A password that opens no key fails the conversion instead of leaving the key out.
    XString wrong = xs("wrong");
    EXPECT_EQ(store.ToPfx(wrong), nullptr);
    EXPECT_EQ(store.ToPem(wrong), nullptr);
    EXPECT_EQ(jwkSetOf(store, "wrong", false), "{\"keys\":[]}");
}

TEST(JksConvert, PemKeysBecomeEntriesAndPemCertificatesTrustedOnes)
{
    ClsPem pem;
    XString path = xs(jkstest::path("leaf_bundle.pem")), none, alias = xs("first"), pw = xs("storepw");
    ASSERT_TRUE(pem.LoadPemFile(path, none));
    ClsJavaKeyStore *store = ClsJavaKeyStore::createNew();
    store->put_MustReachRoot(false);
    ASSERT_TRUE(store->addClsPem(pem, alias, pw, store->log()));
    EXPECT_EQ(store->get_NumPrivateKeys(), 1);
    ClsCertChain *chain = store->GetCertChain(0);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->getNumCerts(), 2);
    ClsBase::releaseIfValid(chain);
    ClsBase::releaseIfValid(store);

    ClsPem certsOnly;
    XString caPath = xs(jkstest::path("ca.pem"));
    ASSERT_TRUE(certsOnly.LoadPemFile(caPath, none));
    ClsJavaKeyStore trusted;
    ASSERT_TRUE(trusted.addClsPem(certsOnly, alias, pw, trusted.log()));
    EXPECT_EQ(trusted.get_NumTrustedCerts(), 1);
    ClsPem nothing;
    EXPECT_FALSE(trusted.addClsPem(nothing, alias, pw, trusted.log()));
}

TEST(JksConvert, JwkSetsAreReadByJwcryptoAndLoadBack)
{
    ClsJavaKeyStore store;
    // An alias with a quote and a backslash must not break the set.
    fillFromPfx(store, "leaf", "a\"b\\c");
    const std::string set = jwkSetOf(store, "storepw");
    // keytool's JCEKS store too: an EC and an RSA key, each with its chain, and an AES key.
    ClsJavaKeyStore keytool;
    XString pw0 = xs("storepw"), path = xs(jkstest::path("keytool_jceks.jks"));
    ASSERT_TRUE(keytool.LoadFile(pw0, path));
    const std::string set2 = jwkSetOf(keytool, "storepw");
    const std::string file = pkitest::tempPath(".json"), file2 = pkitest::tempPath(".json");
    std::ofstream(file) << set;
    std::ofstream(file2) << set2;
    std::string out;
    const std::string script = "import json,sys,base64\n"
                               "from jwcrypto import jwk\n"
                               "for f in sys.argv[1:]:\n"
                               "  s = jwk.JWKSet.from_json(open(f).read())\n"
                               "  for k in json.loads(open(f).read())['keys']:\n"
                               "    key = jwk.JWK(**k)\n"
                               "    print(k['kty'], k.get('kid'), len(k.get('x5c', [])), key.has_private,\n"
                               "          base64.urlsafe_b64decode(k['k'] + '==').hex() if k['kty'] == 'oct' else '')\n";
    ASSERT_EQ(pkitest::shell("/usr/bin/python3 -c \"$(cat <<'PY'\n" + script + "PY\n)\" " + file + " " + file2 +
                                 " 2>&1",
                             &out),
              0)
        << out << "\n" << set;
    std::remove(file.c_str());
    std::remove(file2.c_str());
    EXPECT_NE(out.find("RSA leaf 2 True"), std::string::npos) << out;
    EXPECT_NE(out.find("EC eckey 1 True"), std::string::npos) << out;
    EXPECT_NE(out.find("RSA rsakey 1 True"), std::string::npos) << out;
    EXPECT_NE(out.find("oct aeskey 0 False"), std::string::npos) << out;
    EXPECT_NE(out.find("oct a\"b\\c 0 False 000102030405060708090a0b0c0d0e0f"), std::string::npos) << out;

    ClsJsonObject *json = ClsJsonObject::createNewCls();
    XString text = xs(set), pw = xs("storepw");
    ASSERT_TRUE(json->Load(text));
    ClsJavaKeyStore loaded;
    ASSERT_TRUE(loaded.LoadJwkSet(pw, *json));
    ClsBase::releaseIfValid(json);
    EXPECT_EQ(loaded.get_NumPrivateKeys(), 1);
    EXPECT_EQ(loaded.get_NumTrustedCerts(), 1);
    ASSERT_EQ(loaded.get_NumSecretKeys(), 1);
    XString alias, hex = xs("hex"), key;
    loaded.GetSecretKeyAlias(0, alias);
    EXPECT_STREQ(alias.getUtf8(), "a\"b\\c");
    ASSERT_TRUE(loaded.GetSecretKey(pw, 0, hex, key));
}

TEST(JksConvert, LoadJwkSetRefusesWhatItCannotStore)
{
    struct Case {
        const char *json, *message;
    } cases[] = {
        {R"({"keys":[{"kty":"oct","alg":"AES","k":"AAEC"}]})", "Failed to load symmetric key."},
        {R"({"keys":[{"kty":"OKP","crv":"Ed25519"}]})", "unsupportedKeyType"},
        {R"({"keys":[{"kty":"EC","crv":"P-256","x":"1","y":"2","d":"3"}]})", "Failed to load"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        ClsJsonObject *json = ClsJsonObject::createNewCls();
        XString text = xs(c.json), pw = xs("pw");
        ASSERT_TRUE(json->Load(text));
        ClsJavaKeyStore store;
        EXPECT_FALSE(store.LoadJwkSet(pw, *json));
        XString log;
        store.get_LastLogText(log);
        EXPECT_NE(std::string(log.getUtf8()).find(c.message), std::string::npos) << log.getUtf8();
        ClsBase::releaseIfValid(json);
    }
    ClsJsonObject *empty = ClsJsonObject::createNewCls();
    XString text = xs("{}"), pw = xs("pw");
    ASSERT_TRUE(empty->Load(text));
    ClsJavaKeyStore store;
    EXPECT_TRUE(store.LoadJwkSet(pw, *empty));
    ClsBase::releaseIfValid(empty);
}

TEST(JksConvert, OtherObjectsMakeAndReadKeyStores)
{
    XString pw = xs("storepw"), alias = xs("mine"), none;
    ClsPfx *pfx = ClsPfx::createNewCls();
    XString path = xs(jkstest::path("leaf.pfx")), pfxPw = xs("pfxpw");
    ASSERT_TRUE(pfx->LoadPfxFile(path, pfxPw));
    ClsJavaKeyStore *fromPfx = pfx->ToJavaKeyStore(alias, pw);
    ClsBase::releaseIfValid(pfx);
    ASSERT_NE(fromPfx, nullptr);
    XString got;
    fromPfx->GetPrivateKeyAlias(0, got);
    EXPECT_STREQ(got.getUtf8(), "mine");

    // PEM certificates alone become trusted entries, all under the one alias.
    ClsPem pem;
    XString bundle = xs(jkstest::path("leaf.pem")), ca = xs(jkstest::path("ca.pem"));
    ASSERT_TRUE(pem.LoadPemFile(bundle, none));
    pem.put_AppendOnLoad(true);
    ASSERT_TRUE(pem.LoadPemFile(ca, none));
    ClsJavaKeyStore *fromPem = pem.ToJks(alias, pw);
    ASSERT_NE(fromPem, nullptr);
    ASSERT_EQ(fromPem->get_NumTrustedCerts(), 2);
    fromPem->GetTrustedCertAlias(1, got);
    EXPECT_STREQ(got.getUtf8(), "mine");

    // The trusted-roots object takes a key store's trusted certificates.
    ClsTrustedRoots roots;
    const int32_t before = roots.get_NumCerts();
    EXPECT_TRUE(roots.AddJavaKeyStore(*fromPem));
    EXPECT_EQ(roots.get_NumCerts(), before + 2);
    ClsJavaKeyStore empty;
    EXPECT_FALSE(roots.AddJavaKeyStore(empty));
    ClsBase::releaseIfValid(fromPfx);
    ClsBase::releaseIfValid(fromPem);
}

TEST(JksConvert, ChainsLoadX5cArrays)
{
    ClsCert leaf;
    XString path = xs(jkstest::path("leaf.pem")), b64;
    ASSERT_TRUE(leaf.LoadFromFile(path));
    ASSERT_TRUE(leaf.GetEncoded(b64));
    struct Case {
        std::string json;
        bool ok;
        int count;
        bool firstParses;
    } cases[] = {
        {"{\"x5c\":[\"" + std::string(b64.getUtf8()) + "\",\"" + std::string(b64.getUtf8()) + "\"]}", true, 2, true},
        {"{\"kty\":\"EC\"}", true, 0, false},
        {"{\"x5c\":[\"bm90IGEgY2VydA==\"]}", true, 1, false},
        {"{\"x5c\":[{\"a\":1}]}", false, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        ClsJsonObject *json = ClsJsonObject::createNewCls();
        XString text = xs(c.json);
        ASSERT_TRUE(json->Load(text));
        ClsCertChain *chain = ClsCertChain::create();
        EXPECT_EQ(chain->LoadX5C(*json), c.ok);
        EXPECT_EQ(chain->getNumCerts(), c.count);
        ClsCert *first = chain->GetCert(0);
        EXPECT_EQ(first != nullptr, c.firstParses);
        ClsBase::releaseIfValid(first);
        ClsBase::releaseIfValid(chain);
        ClsBase::releaseIfValid(json);
    }
}

// The key wrappers against OpenSSL: RSA, EC (P-256, P-384) and DSA keys made
// by `openssl genpkey`, loaded in each of its forms and written back byte for
// byte; public keys as `openssl pkey -pubout` writes them; JWK thumbprints as
// RFC 7638 computes them in Python; and the last-call flag of each member kind.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "api/ZdByteData.h"
#include "api/ZdPrivateKey.h"
#include "api/ZdPublicKey.h"
#include "api/ZdString.h"
#include "tests/support/Command.h"
#include "tests/support/PeerAbilities.h"
#include "tests/support/PeerRows.h"
#include "tests/support/TempDir.h"

namespace {

using zdtest::mustRun;
using zdtest::shellQuote;

// The thumbprint of the key in a PEM file, from its numbers: the required
// members in lexicographic order, no white space, SHA-256, base64url.
const char *kThumbprint = R"(
import sys, json, hashlib, base64
from cryptography.hazmat.primitives.serialization import load_pem_private_key
from cryptography.hazmat.primitives.asymmetric import rsa, ec
def b64(n, size=None):
    raw = n.to_bytes(size or (n.bit_length() + 7) // 8, 'big')
    return base64.urlsafe_b64encode(raw).rstrip(b'=').decode()
pub = load_pem_private_key(open(sys.argv[1], 'rb').read(), None).public_key()
nums = pub.public_numbers()
if isinstance(pub, rsa.RSAPublicKey):
    members = {'e': b64(nums.e), 'kty': 'RSA', 'n': b64(nums.n)}
else:
    size = (pub.curve.key_size + 7) // 8
    members = {'crv': {'secp256r1': 'P-256', 'secp384r1': 'P-384'}[pub.curve.name], 'kty': 'EC',
               'x': b64(nums.x, size), 'y': b64(nums.y, size)}
text = json.dumps(members, sort_keys=True, separators=(',', ':'))
print(base64.urlsafe_b64encode(hashlib.sha256(text.encode()).digest()).rstrip(b'=').decode(), end='')
)";

std::string hexOfFile(const std::string &path)
{
    ZdByteData d;
    return d.loadFile(path.c_str()) ? d.getEncoded("hex") : "";
}

std::string hexOf(ZdByteData &d) { return d.getEncoded("hex"); }

struct KeyKind {
    const char *name;
    const char *genpkey;
    int bits;
    bool jwk;
    const char *keyManager = nullptr;  // the key type openssl is asked for, where a build may lack it
};

const KeyKind kKinds[] = {
    {"rsa", "-algorithm RSA -pkeyopt rsa_keygen_bits:2048", 2048, true},
    {"ec256", "-algorithm EC -pkeyopt ec_paramgen_curve:P-256", 256, true},
    {"ec384", "-algorithm EC -pkeyopt ec_paramgen_curve:P-384", 384, true},
    {"dsa", "-paramfile dsa.params", 2048, false, "DSA"},
};

// Every form OpenSSL writes of one fresh key, in the folder.
struct OpensslKey {
    OpensslKey(const zdtest::TempDir &dir, const KeyKind &kind)
    {
        const std::string d = shellQuote(dir.path().string());
        if (std::string(kind.name) == "dsa")
            mustRun("cd " + d + " && openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:2048"
                                " -pkeyopt dsa_paramgen_q_bits:256 -out dsa.params");
        pem = dir.file(std::string(kind.name) + ".pem");
        const std::string k = shellQuote(pem), base = dir.file(kind.name);
        mustRun("cd " + d + " && openssl genpkey " + kind.genpkey + " -out " + k);
        mustRun("openssl pkcs8 -topk8 -nocrypt -in " + k + " -outform DER -out " + shellQuote(base + ".p8.der"));
        mustRun("openssl pkey -in " + k + " -traditional -outform DER -out " + shellQuote(base + ".trad.der"));
        mustRun("openssl pkey -in " + k + " -pubout -outform DER -out " + shellQuote(base + ".pub.der"));
        mustRun("openssl pkcs8 -topk8 -in " + k + " -v2 des3 -v2prf hmacWithSHA1 -passout pass:pw -outform DER -out " +
                shellQuote(base + ".enc.der"));
        mustRun("openssl pkcs8 -topk8 -in " + k + " -v2 des3 -v2prf hmacWithSHA1 -passout pass:pw -out " + shellQuote(base + ".enc.pem"));
        p8 = hexOfFile(base + ".p8.der");
        traditional = hexOfFile(base + ".trad.der");
        pub = hexOfFile(base + ".pub.der");
        encDer = base + ".enc.der";
        encPem = base + ".enc.pem";
        tradDer = base + ".trad.der";
    }
    std::string pem, p8, traditional, pub, encDer, encPem, tradDer;
};

TEST(ZdKeys, EveryOpensslFormRoundTrips)
{
    zdtest::TempDir dir;
    zdtest::PeerRows rows;
    for (const KeyKind &kind : kKinds) {
        SCOPED_TRACE(kind.name);
        if (!rows.runs(kind.name, kind.keyManager ? zdtest::opensslAlgorithm("-key-managers", kind.keyManager)
                                                  : zdtest::PeerAbility{true, {}}))
            continue;
        const OpensslKey want(dir, kind);
        ASSERT_FALSE(want.p8.empty());

        // Each form OpenSSL wrote loads to the same key, whose PKCS#8 and traditional DER are OpenSSL's.
        struct Load {
            const char *form;
            std::function<bool(ZdPrivateKey &)> load;
        };
        ZdByteData enc, trad;
        ASSERT_TRUE(enc.loadFile(want.encDer.c_str()) && trad.loadFile(want.tradDer.c_str()));
        const Load loads[] = {
            {"pem file", [&](ZdPrivateKey &k) { return k.LoadPemFile(want.pem.c_str()); }},
            {"encrypted pkcs8", [&](ZdPrivateKey &k) { return k.LoadPkcs8Encrypted(enc, "pw"); }},
            {"encrypted pem file", [&](ZdPrivateKey &k) { return k.LoadEncryptedPemFile(want.encPem.c_str(), "pw"); }},
            {"traditional der", [&](ZdPrivateKey &k) { return k.LoadPkcs1(trad); }},
        };
        for (const Load &l : loads) {
            SCOPED_TRACE(l.form);
            ZdPrivateKey key;
            ASSERT_TRUE(l.load(key)) << key.lastLogText();
            EXPECT_TRUE(key.get_LastCallSucceeded());
            ZdByteData p8, pkcs1;
            ASSERT_TRUE(key.GetPkcs8(p8));
            EXPECT_EQ(hexOf(p8), want.p8);
            ASSERT_TRUE(key.GetPkcs1(pkcs1));
            EXPECT_EQ(hexOf(pkcs1), want.traditional);
            EXPECT_EQ(key.get_BitLength(), kind.bits);
        }
        ZdPrivateKey wrong;
        EXPECT_FALSE(wrong.LoadPkcs8Encrypted(enc, "nope"));
        EXPECT_FALSE(wrong.get_LastCallSucceeded());

        // The public key is OpenSSL's; what we encrypt OpenSSL opens.
        ZdPrivateKey key;
        ASSERT_TRUE(key.LoadPemFile(want.pem.c_str()));
        std::unique_ptr<ZdPublicKey> pub(key.GetPublicKey());
        ASSERT_TRUE(pub);
        ZdByteData spki;
        ASSERT_TRUE(pub->GetDer(false, spki));
        EXPECT_EQ(hexOf(spki), want.pub);
        EXPECT_EQ(pub->get_BitLength(), kind.bits);
        const std::string ours = dir.file(std::string(kind.name) + ".ours.pem");
        ASSERT_TRUE(key.SavePkcs8EncryptedPemFile("secret pw", ours.c_str()));
        EXPECT_EQ(mustRun("openssl pkey -in " + shellQuote(ours) + " -passin 'pass:secret pw' -outform DER | xxd -p -u | "
                          "tr -d '\\n'"),
                  want.traditional);
        if (kind.jwk) {
            const std::string py = mustRun("/usr/bin/python3 -c " + shellQuote(kThumbprint) + " " + shellQuote(want.pem));
            EXPECT_STREQ(key.jwkThumbprint("SHA256"), py.c_str());
            EXPECT_STREQ(pub->getJwkThumbprint("SHA256"), py.c_str());
        }
    }
}

// An RSA public key gives PKCS#1 or SubjectPublicKeyInfo as asked; an EC key the same bytes either way.
TEST(ZdKeys, PublicKeyDerForms)
{
    zdtest::TempDir dir;
    for (const KeyKind *kind : {&kKinds[0], &kKinds[1]}) {
        SCOPED_TRACE(kind->name);
        const OpensslKey want(dir, *kind);
        const std::string pkcs1File = dir.file("pkcs1.der");
        mustRun("openssl pkey -in " + shellQuote(want.pem) + " -pubout -outform DER -out " + shellQuote(pkcs1File) +
                (std::string(kind->name) == "rsa" ? " && openssl rsa -pubin -inform DER -in " + shellQuote(pkcs1File) +
                                                        " -RSAPublicKey_out -outform DER -out " + shellQuote(pkcs1File)
                                                  : std::string()));
        ZdPublicKey pub;
        ZdByteData spkiIn;
        ASSERT_TRUE(spkiIn.loadFile((dir.file(kind->name) + ".pub.der").c_str()));
        ASSERT_TRUE(pub.LoadFromBinary(spkiIn));
        ZdByteData asPkcs1, asSpki;
        ASSERT_TRUE(pub.GetDer(true, asPkcs1) && pub.GetDer(false, asSpki));
        EXPECT_EQ(hexOf(asSpki), want.pub);
        EXPECT_EQ(hexOf(asPkcs1), hexOfFile(pkcs1File));
        EXPECT_STREQ(pub.keyType(), std::string(kind->name) == "rsa" ? "rsa" : "ecc");
    }
}

// A key wrapper whose implementation is gone, as when it could not be made.
struct BarePrivate : ZdPrivateKey {
    BarePrivate() { m_core.detach(); }
};
struct BarePublic : ZdPublicKey {
    BarePublic() { m_core.detach(); }
};

TEST(ZdKeys, MemberKindsAndEmptyKeys)
{
    ZdPrivateKey fresh;
    fresh.put_Utf8(true);
    EXPECT_STREQ(fresh.keyType(), "empty");
    EXPECT_EQ(fresh.get_BitLength(), 0);
    EXPECT_EQ(fresh.getPkcs8Pem(), nullptr);
    EXPECT_EQ(fresh.pkcs8Pem(), nullptr);
    fresh.put_LastCallSucceeded(true);
    EXPECT_EQ(fresh.GetPublicKey(), nullptr);
    EXPECT_FALSE(fresh.get_LastCallSucceeded());
    EXPECT_STREQ(fresh.pkcs8Cipher(), "3des");
    fresh.put_Pkcs8Cipher("no such cipher");
    EXPECT_STREQ(fresh.pkcs8Cipher(), "no such cipher") << "the setter does not check";

    zdtest::TempDir dir;
    const OpensslKey rsa(dir, kKinds[0]);
    ZdPrivateKey key;
    key.put_Utf8(true);
    ASSERT_TRUE(key.LoadPemFile(rsa.pem.c_str()));
    std::unique_ptr<ZdPublicKey> pub(key.GetPublicKey());
    ASSERT_TRUE(pub);
    EXPECT_TRUE(key.get_LastCallSucceeded());
    EXPECT_TRUE(pub->get_Utf8()) << "the new wrapper takes this one's mode";
    const std::string pkcs1Pem = key.getPkcs1Pem();
    EXPECT_EQ(std::string(key.pkcs1Pem()), pkcs1Pem) << "both char forms give the same text";
    EXPECT_EQ(pkcs1Pem.rfind("-----BEGIN RSA PRIVATE KEY-----", 0), 0u);
    // The public PKCS#1 PEM loads but leaves the flag false.
    const std::string pubPem = pub->getPem(true);
    ZdPublicKey again;
    again.put_LastCallSucceeded(true);
    EXPECT_TRUE(again.LoadPkcs1Pem(pubPem.c_str()));
    EXPECT_FALSE(again.get_LastCallSucceeded());
    EXPECT_EQ(again.get_BitLength(), 2048);

    BarePrivate gonePrivate;
    ZdByteData bytes;
    ZdString text;
    EXPECT_FALSE(gonePrivate.LoadPem(pkcs1Pem.c_str()));
    EXPECT_FALSE(gonePrivate.GetPkcs8(bytes));
    EXPECT_EQ(gonePrivate.GetPublicKey(), nullptr);
    EXPECT_EQ(gonePrivate.get_BitLength(), 0);
    EXPECT_STREQ(gonePrivate.keyType(), "") << "a text property leaves the string untouched";
    gonePrivate.put_Pkcs8Cipher("aes256");
    gonePrivate.resetContent();
    BarePublic gonePublic;
    EXPECT_FALSE(gonePublic.LoadPkcs1Pem(pubPem.c_str()));
    EXPECT_FALSE(gonePublic.GetDer(true, bytes));
    EXPECT_EQ(gonePublic.getJwk(), nullptr);
}

} // namespace

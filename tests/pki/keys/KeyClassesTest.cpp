#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "core/buffers/DataBuffer.h"
#include "core/strings/XString.h"
#include "pki/keys/ClsPrivateKey.h"
#include "pki/keys/ClsPublicKey.h"
#include "pki/keys/ClsRsa.h"
#include "tests/pki/PkiTestSupport.h"

using pkitest::Bytes;
using pkitest::hexOf;
using pkitest::shell;

namespace {

struct Released {
    void operator()(ClsBase *o) const { ClsBase::releaseIfValid(o); }
};

// Text for one call.
struct Xs {
    explicit Xs(const std::string &s) { x.setFromUtf8(s.c_str()); }
    XString x;
};

Bytes run(const std::string &command)
{
    std::string out;
    out = zdtest::mustRun(command + " 2>/dev/null");
    return Bytes(out.begin(), out.end());
}

DataBuffer db(const Bytes &b)
{
    DataBuffer d;
    d.append(b.data(), uint32_t(b.size()));
    return d;
}

// A private key made by openssl, as a PEM file, with its PKCS#8 and SPKI DER.
struct PeerKey {
    explicit PeerKey(const std::string &generate)
    {
        pem = pkitest::tempPath(".pem");
        zdtest::mustRun(generate + " -out " + pem + " 2>/dev/null");
        pkcs8 = run("openssl pkcs8 -topk8 -nocrypt -in " + pem + " -outform DER");
        spki = run("openssl pkey -in " + pem + " -pubout -outform DER");
    }
    ~PeerKey() { std::remove(pem.c_str()); }
    std::string pem;
    Bytes pkcs8, spki;
};

} // namespace

TEST(ClsPrivateKey, LoadsWritesAndHandsOutThePublicKey)
{
    PKI_REQUIRE_PEER("openssl");
    const struct {
        const char *generate, *type;
        int bits;
    } cases[] = {
        {"openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024", "rsa", 1024},
        {"openssl pkey -in " ZD_FIXTURE_DIR "/keys/dsa2048.pem", "dsa", 2048},
        {"openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-521", "ecc", 521},
    };
    for (const auto &c : cases) {
        PeerKey peer(c.generate);
        ASSERT_FALSE(peer.pkcs8.empty()) << c.generate;
        ClsPrivateKey key;
        XString type;
        key.get_KeyType(type);
        EXPECT_STREQ(type.getUtf8(), "empty");
        DataBuffer in = db(peer.pkcs8);
        // PKCS#8 of DSA carries no public value: it is derived.
        ASSERT_TRUE(key.LoadPkcs8(in)) << c.type;
        key.get_KeyType(type);
        EXPECT_STREQ(type.getUtf8(), c.type);
        EXPECT_EQ(key.get_BitLength(), c.bits);
        DataBuffer p8;
        ASSERT_TRUE(key.GetPkcs8(p8));
        EXPECT_EQ(hexOf(p8), pkitest::toHex(peer.pkcs8));
        std::unique_ptr<ClsPublicKey, Released> pub(key.GetPublicKey());
        ASSERT_TRUE(pub);
        DataBuffer spki;
        ASSERT_TRUE(pub->GetOpenSslDer(spki));
        EXPECT_EQ(hexOf(spki), pkitest::toHex(peer.spki)) << c.type;

        // A failed load keeps the key held before.
        DataBuffer junk;
        junk.append("\x30\x03\x02\x01\x01", 5);
        EXPECT_FALSE(key.LoadPkcs1(junk));
        EXPECT_FALSE(key.LoadPkcs1(spki)) << "a public key is no private key";
        EXPECT_EQ(key.get_BitLength(), c.bits);

        XString pem, b64;
        Xs enc("base64");
        ASSERT_TRUE(key.GetPkcs8Pem(pem));
        const std::string path = pkitest::writeTemp(Bytes(pem.getUtf8(), pem.getUtf8() + std::strlen(pem.getUtf8())),
                                                    ".pem");
        EXPECT_EQ(pkitest::toHex(run("openssl pkey -in " + path + " -pubout -outform DER")),
                  pkitest::toHex(peer.spki));
        std::remove(path.c_str());
        ASSERT_TRUE(key.GetPkcs8ENC(enc.x, b64));
        EXPECT_GT(std::strlen(b64.getUtf8()), 100u);
    }
}

TEST(ClsPrivateKey, WaitingFormsFailClearly)
{
    ClsPrivateKey key;
    Xs text("-----BEGIN PRIVATE KEY-----"), pw("pw");
    XString out;
    DataBuffer bytes;
    EXPECT_FALSE(key.LoadPem(text.x));
    EXPECT_FALSE(key.LoadEncryptedPem(text.x, pw.x));
    EXPECT_FALSE(key.LoadPkcs8Encrypted(bytes, pw.x));
    EXPECT_FALSE(key.LoadPvk(bytes, pw.x));
    EXPECT_FALSE(key.GetPkcs8EncryptedPem(pw.x, out));
    EXPECT_FALSE(key.LoadJwk(text.x));
    XString log;
    key.get_LastLogText(log);
    EXPECT_NE(std::string(log.getUtf8()).find("The JWK is not a JSON object."), std::string::npos);
    std::unique_ptr<ClsPublicKey, Released> none(key.GetPublicKey());
    EXPECT_FALSE(none);
    key.get_LastLogText(log);
    EXPECT_NE(std::string(log.getUtf8()).find("No private key is loaded."), std::string::npos);
}

TEST(ClsPublicKey, ReadsEveryTextForm)
{
    PKI_REQUIRE_PEER("ssh-keygen");
    PeerKey peer("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256");
    chmod(peer.pem.c_str(), 0600);
    std::string ssh;
    ASSERT_EQ(shell("ssh-keygen -y -f " + peer.pem + " 2>/dev/null", &ssh), 0);
    ClsPublicKey key;
    DataBuffer der = db(peer.spki);
    ASSERT_TRUE(key.LoadOpenSslDer(der));
    XString xml, b64;
    Xs enc("base64");
    ASSERT_TRUE(key.GetXml(xml));
    ASSERT_TRUE(key.GetEncoded(false, enc.x, b64));
    for (const std::string &text : {ssh, std::string(xml.getUtf8()), std::string(b64.getUtf8())}) {
        ClsPublicKey other;
        Xs t(text);
        ASSERT_TRUE(other.LoadFromString(t.x)) << text;
        DataBuffer again;
        ASSERT_TRUE(other.GetDer(true, again));
        EXPECT_EQ(hexOf(again), pkitest::toHex(peer.spki));
        EXPECT_EQ(other.get_BitLength(), 256);
    }
    const std::string path = pkitest::writeTemp(peer.spki, ".der");
    Xs p(path);
    ClsPublicKey fromFile;
    EXPECT_TRUE(fromFile.LoadFromFile(p.x));
    std::remove(path.c_str());
    Xs jwk("{\"kty\":\"EC\"}"), pem("-----BEGIN PUBLIC KEY-----");
    EXPECT_FALSE(fromFile.LoadFromString(jwk.x));
    EXPECT_FALSE(fromFile.LoadFromString(pem.x));
    EXPECT_EQ(fromFile.get_BitLength(), 256) << "a failed load keeps the key";
}

TEST(ClsRsa, HashAndSignEqualsOpenssl)
{
    PKI_REQUIRE_PEER("openssl");
    PeerKey peer("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048");
    ClsPrivateKey key;
    DataBuffer in = db(peer.pkcs8);
    ASSERT_TRUE(key.LoadPkcs8(in));
    std::unique_ptr<ClsRsa, Released> rsa(ClsRsa::createNew());
    DataBuffer data, sig;
    data.append("the data to sign", 16);
    LogNull log;
    EXPECT_FALSE(rsa->hashAndSign("sha256", data, sig, log));
    ASSERT_TRUE(rsa->ImportPrivateKeyObj(key));
    const std::string dataPath = pkitest::writeTemp(Bytes(data.getData(), data.getData() + 16), ".bin");
    for (const char *hash : {"sha1", "sha256", "sha384", "sha512"}) {
        sig.clearData();
        ASSERT_TRUE(rsa->hashAndSign(hash, data, sig, log));
        EXPECT_EQ(hexOf(sig), pkitest::toHex(run(std::string("openssl dgst -") + hash + " -sign " + peer.pem + " " +
                                                 dataPath)))
            << hash;
    }
    rsa->put_LittleEndian(true);
    DataBuffer little;
    ASSERT_TRUE(rsa->hashAndSign("sha256", data, little, log));
    Bytes reversed(little.getData(), little.getData() + little.getSize());
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(pkitest::toHex(reversed), pkitest::toHex(run("openssl dgst -sha256 -sign " + peer.pem + " " + dataPath)));
    std::remove(dataPath.c_str());

    ClsPrivateKey ec;
    PeerKey ecPeer("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256");
    DataBuffer ecDer = db(ecPeer.pkcs8);
    ASSERT_TRUE(ec.LoadPkcs8(ecDer));
    EXPECT_FALSE(rsa->ImportPrivateKeyObj(ec));
}

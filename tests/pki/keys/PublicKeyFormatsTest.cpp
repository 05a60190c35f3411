#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ostream>
#include <string>

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "crypto/cipher/Crypt.h"
#include "crypto/ec/ZdEccKey.h"
#include "pki/keys/ZdPublicKey.h"
#include "tests/pki/PkiTestSupport.h"
#include "tests/support/PeerAbilities.h"
#include "tests/support/PeerRows.h"

using pkitest::Bytes;
using pkitest::hexOf;
using pkitest::shell;

namespace {

struct KeyCase {
    const char *name;
    // The openssl command that writes a PEM private key to "$K".
    const char *generate;
    // The openssl subcommand for the traditional form.
    const char *traditional;
};

void PrintTo(const KeyCase &c, std::ostream *os) { *os << c.name; }

const KeyCase kKeys[] = {
    {"rsa2048", "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out $K", "rsa -traditional"},
    {"dsa2048", "cp " ZD_FIXTURE_DIR "/keys/dsa2048.pem $K", "dsa"},
    {"p256", "openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out $K", "ec"},
    {"p384", "openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-384 -out $K", "ec"},
    {"p521", "openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-521 -out $K", "ec"},
    {"secp256k1", "openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:secp256k1 -out $K", "ec"},
};

DataBuffer db(const Bytes &b)
{
    DataBuffer d;
    d.append(b.data(), uint32_t(b.size()));
    return d;
}

std::string replaceAll(std::string s, const std::string &from, const std::string &to)
{
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

std::string writeText(const std::string &text, const std::string &suffix)
{
    return pkitest::writeTemp(Bytes(text.begin(), text.end()), suffix);
}

// The output of a command (its errors dropped).
Bytes run(const std::string &command)
{
    std::string out;
    shell(command + " 2>/dev/null", &out); // some probes expect openssl to refuse
    return Bytes(out.begin(), out.end());
}

// One key made by openssl in a PEM file, and its DER forms.
struct OpensslKey {
    OpensslKey() = default;
    OpensslKey(const OpensslKey &) = delete;
    OpensslKey &operator=(const OpensslKey &) = delete;
    ~OpensslKey()
    {
        if (!pem.empty())
            std::remove(pem.c_str());
    }
    bool make(const KeyCase &c)
    {
        pem = pkitest::tempPath(".pem");
        if (shell(replaceAll(c.generate, "$K", pem) + " 2>/dev/null") != 0)
            return false;
        chmod(pem.c_str(), 0600);
        traditional = run(std::string("openssl ") + c.traditional + " -in " + pem + " -outform DER");
        pkcs8 = run("openssl pkcs8 -topk8 -nocrypt -in " + pem + " -outform DER");
        spki = run("openssl pkey -in " + pem + " -pubout -outform DER");
        return !(traditional.empty() || pkcs8.empty() || spki.empty());
    }

    std::string pem;
    Bytes traditional, pkcs8, spki;
};

class KeyForms : public ::testing::TestWithParam<KeyCase>, protected OpensslKey {
protected:
    void SetUp() override
    {
        PKI_REQUIRE_PEER("openssl");
        ASSERT_TRUE(make(GetParam())) << GetParam().name;
    }

    // The SPKI that openssl reads from a file we wrote.
    Bytes publicFromOurFile(const std::string &text, const std::string &passArgs = "")
    {
        const std::string path = writeText(text, ".pem");
        Bytes out = run("openssl pkey -in " + path + " " + passArgs + " -pubout -outform DER");
        std::remove(path.c_str());
        return out;
    }
};

} // namespace

TEST_P(KeyForms, DerFormsMatchOpenssl)
{
    LogNull log;
    for (const Bytes *input : {&traditional, &pkcs8}) {
        _zdPublicKey key;
        ASSERT_TRUE(key.loadAnyDer(db(*input), log));
        EXPECT_TRUE(key.isPrivateKey());
        DataBuffer trad, p8, pub;
        ASSERT_TRUE(key.toPrivKeyDer(true, trad, log));
        ASSERT_TRUE(key.toPrivKeyDer(false, p8, log));
        ASSERT_TRUE(key.toPubKeyDer(false, pub, log));
        EXPECT_EQ(hexOf(trad), pkitest::toHex(traditional));
        EXPECT_EQ(hexOf(p8), pkitest::toHex(pkcs8));
        EXPECT_EQ(hexOf(pub), pkitest::toHex(spki));
    }
    _zdPublicKey pub;
    ASSERT_TRUE(pub.loadAnyDer(db(spki), log));
    EXPECT_FALSE(pub.isPrivateKey());
    DataBuffer again, none;
    ASSERT_TRUE(pub.toPubKeyDer(false, again, log));
    EXPECT_EQ(hexOf(again), pkitest::toHex(spki));
    pkitest::RecordingLog rec;
    EXPECT_FALSE(pub.toPrivKeyDer(true, none, rec));
    EXPECT_TRUE(rec.has("This is a public key, not a private key."));
}

TEST_P(KeyForms, PemWrittenHereReadsInOpenssl)
{
    LogNull log;
    _zdPublicKey key;
    ASSERT_TRUE(key.loadAnyDer(db(traditional), log));
    for (bool trad : {true, false}) {
        StringBuffer text;
        ASSERT_TRUE(key.toPrivateKeyPem(trad, text, log));
        EXPECT_NE(std::string(text.getString()).find(trad ? " PRIVATE KEY-----\r\n" : "-----BEGIN PRIVATE KEY-----\r\n"),
                  std::string::npos);
        EXPECT_EQ(pkitest::toHex(publicFromOurFile(text.getString())), pkitest::toHex(spki)) << trad;
    }
    StringBuffer pubPem;
    ASSERT_TRUE(key.toPublicKeyPem(false, pubPem, log));
    const std::string path = writeText(pubPem.getString(), ".pem");
    EXPECT_EQ(pkitest::toHex(run("openssl pkey -pubin -in " + path + " -pubout -outform DER")), pkitest::toHex(spki));
    std::remove(path.c_str());
}

TEST_P(KeyForms, EncryptedTraditionalPemDecryptsInOpenssl)
{
    LogNull log;
    _zdPublicKey key;
    ASSERT_TRUE(key.loadAnyDer(db(traditional), log));
    XString password;
    password.setFromUtf8("s3cret pass");
    for (const char *cipher : {"aes128", "aes192", "aes256", "3des"}) {
        int id = 0, bits = 0, ivLen = 0;
        ASSERT_TRUE(_zdPublicKey::pkcs8EncryptionParams(cipher, id, bits, ivLen, log));
        StringBuffer text;
        const bool ok = key.toPrivateKeyEncryptedPem(true, password, id, bits, ivLen, text, log);
        ASSERT_TRUE(ok) << cipher;
        const std::string s = text.getString();
        if (key.isEcc()) {
            EXPECT_EQ(s.find("-----BEGIN ENCRYPTED PRIVATE KEY-----\r\n"), 0u) << "EC keys go as encrypted PKCS#8";
        } else {
            EXPECT_NE(s.find("Proc-Type: 4,ENCRYPTED\r\nDEK-Info: "), std::string::npos);
            EXPECT_NE(s.find(id == kCipherAes ? "AES-" : "DES-EDE3-CBC"), std::string::npos) << cipher;
        }
        EXPECT_EQ(pkitest::toHex(publicFromOurFile(s, "-passin 'pass:s3cret pass'")), pkitest::toHex(spki)) << cipher;
        EXPECT_TRUE(publicFromOurFile(s, "-passin pass:wrong").empty());
    }
}

TEST_P(KeyForms, XmlFormsRoundTrip)
{
    PKI_REQUIRE_PEER("xmllint");
    LogNull log;
    _zdPublicKey key;
    ASSERT_TRUE(key.loadAnyDer(db(traditional), log));
    StringBuffer pubXml, privXml;
    ASSERT_TRUE(key.toPubKeyXml(pubXml, log));
    const bool hasPrivateXml = key.toPrivKeyXml(privXml, log);
    EXPECT_EQ(hasPrivateXml, !key.isEcc());
    for (const StringBuffer *xml : {&pubXml, &privXml}) {
        if (xml->getSize() == 0)
            continue;
        const std::string path = writeText(xml->getString(), ".xml");
        EXPECT_EQ(shell("xmllint --noout " + path + " 2>&1"), 0) << xml->getString();
        std::remove(path.c_str());
        _zdPublicKey back;
        ASSERT_TRUE(back.loadAnyXml(*xml, log)) << xml->getString();
        DataBuffer pub;
        ASSERT_TRUE(back.toPubKeyDer(false, pub, log));
        EXPECT_EQ(hexOf(pub), pkitest::toHex(spki));
        EXPECT_EQ(back.isPrivateKey(), xml == &privXml);
        if (back.isPrivateKey()) {
            DataBuffer trad;
            ASSERT_TRUE(back.toPrivKeyDer(true, trad, log));
            EXPECT_EQ(hexOf(trad), pkitest::toHex(traditional));
        }
    }
}

namespace {

// ssh-keygen's public key line and RFC 4716 text of the key read here give
// openssl's SPKI; the SSH fingerprint equals ssh-keygen's MD5 one.
void checkSshForms(const OpensslKey &k)
{
    LogNull log;
    std::string line, rfc4716, md5;
    ASSERT_EQ(shell("ssh-keygen -y -f " + k.pem + " 2>/dev/null", &line), 0);
    const std::string pubPath = writeText(line, ".pub");
    ASSERT_EQ(shell("ssh-keygen -e -m RFC4716 -f " + pubPath + " 2>/dev/null", &rfc4716), 0);
    ASSERT_EQ(shell("ssh-keygen -l -E md5 -f " + pubPath + " 2>/dev/null", &md5), 0);
    std::remove(pubPath.c_str());
    for (const std::string *text : {&line, &rfc4716}) {
        _zdPublicKey key;
        ASSERT_TRUE(key.loadPem(false, text->c_str(), log)) << *text;
        DataBuffer pub;
        ASSERT_TRUE(key.toPubKeyDer(false, pub, log));
        EXPECT_EQ(hexOf(pub), pkitest::toHex(k.spki));
        StringBuffer fp;
        if (key.isEcc()) {
            EXPECT_FALSE(key.getSshFingerprint(fp));
            continue;
        }
        ASSERT_TRUE(key.getSshFingerprint(fp));
        // ssh-keygen: "<bits> MD5:<hex> <comment> (<type>)"; ours: "<type> <bits> <hex>".
        const std::string bits = md5.substr(0, md5.find(' '));
        const size_t at = md5.find("MD5:") + 4;
        const std::string hex = md5.substr(at, md5.find(' ', at) - at);
        EXPECT_EQ(fp.getString(), std::string(key.isRsa() ? "ssh-rsa " : "ssh-dss ") + bits + " " + hex);
    }
}

} // namespace

// The keys OpenSSH and the SSH layer share (the other curves' SSH names are
// refused). A key type this machine's OpenSSH was built without (DSA in newer
// ones) is skipped with its words (PeerRows.h).
TEST(SshKeyForms, SshPublicKeyTextAndFingerprints)
{
    PKI_REQUIRE_PEER("openssl");
    PKI_REQUIRE_PEER("ssh-keygen");
    const struct {
        const KeyCase &key;
        const char *sshType;
    } rows[] = {{kKeys[0], "ssh-rsa"}, {kKeys[1], "ssh-dss"}, {kKeys[2], "ecdsa-sha2-nistp256"}};
    zdtest::PeerRows table;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key.name);
        if (!table.runs(row.key.name, zdtest::opensshAlgorithm("key", row.sshType)))
            continue;
        OpensslKey k;
        ASSERT_TRUE(k.make(row.key));
        checkSshForms(k);
    }
}

// ECDH of a key read here with a second openssl key equals openssl pkeyutl -derive.
class EcKeyForms : public KeyForms {};

TEST_P(EcKeyForms, SharedSecretEqualsPkeyutlDerive)
{
    LogNull log;
    const std::string peerPem = pkitest::tempPath(".pem"), peerPub = pkitest::tempPath(".pem");
    ASSERT_EQ(shell(replaceAll(GetParam().generate, "$K", peerPem) + " 2>/dev/null"), 0);
    ASSERT_EQ(shell("openssl pkey -in " + peerPem + " -pubout -out " + peerPub + " 2>/dev/null"), 0);
    const Bytes expected = run("openssl pkeyutl -derive -inkey " + pem + " -peerkey " + peerPub);
    const Bytes peerSpki = run("openssl pkey -pubin -in " + peerPub + " -outform DER");
    std::remove(peerPem.c_str());
    std::remove(peerPub.c_str());
    _zdPublicKey ours, peer;
    ASSERT_TRUE(ours.loadAnyDer(db(pkcs8), log));
    ASSERT_TRUE(peer.loadAnyDer(db(peerSpki), log));
    DataBuffer shared;
    ASSERT_TRUE(ours.getEccKey()->sharedSecret(*peer.getEccKey(), shared, log));
    EXPECT_EQ(hexOf(shared), pkitest::toHex(expected));
}

TEST_P(EcKeyForms, SignaturesCrossOpensslDgst)
{
    LogNull log;
    _zdPublicKey key;
    ASSERT_TRUE(key.loadAnyDer(db(pkcs8), log));
    const std::string data = "data signed by both sides";
    const std::string dataPath = writeText(data, ".bin"), pubPath = pkitest::tempPath(".pem");
    ASSERT_EQ(shell("openssl pkey -in " + pem + " -pubout -out " + pubPath + " 2>/dev/null"), 0);
    for (const char *hash : {"sha1", "sha256", "sha384", "sha512"}) {
        const Bytes peerSig = run(std::string("openssl dgst -") + hash + " -sign " + pem + " " + dataPath);
        const Bytes digest = run(std::string("openssl dgst -") + hash + " -binary " + dataPath);
        bool ok = false;
        ASSERT_TRUE(key.getEccKey()->eccVerifyHash(peerSig.data(), uint32_t(peerSig.size()), digest.data(),
                                                   uint32_t(digest.size()), ok, log));
        EXPECT_TRUE(ok) << hash;
        DataBuffer ours;
        ASSERT_TRUE(key.getEccKey()->eccSignHash(digest.data(), uint32_t(digest.size()), nullptr, true, ours, log));
        const std::string sigPath = pkitest::writeTemp(Bytes(ours.getData(), ours.getData() + ours.getSize()), ".sig");
        EXPECT_EQ(shell(std::string("openssl dgst -") + hash + " -verify " + pubPath + " -signature " + sigPath + " " +
                        dataPath + " >/dev/null 2>&1"),
                  0)
            << hash;
        std::remove(sigPath.c_str());
    }
    std::remove(dataPath.c_str());
    std::remove(pubPath.c_str());
}

INSTANTIATE_TEST_SUITE_P(Keys, EcKeyForms, ::testing::Values(kKeys[2], kKeys[3], kKeys[4], kKeys[5]),
                         [](const auto &info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Keys, KeyForms, ::testing::ValuesIn(kKeys),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PublicKey, RefusalsAndParameters)
{
    pkitest::RecordingLog log;
    _zdPublicKey key;
    EXPECT_FALSE(key.loadAnyDer(db({0x30, 0x03, 0x02, 0x01, 0x05}), log));
    EXPECT_TRUE(key.isEmpty());
    EXPECT_FALSE(key.loadPem(false, "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UOoqKLsabgH5C9okWi0dh2l9GKJl x",
                             log));
    EXPECT_TRUE(key.isEmpty());
    EXPECT_FALSE(key.createKeyOfType(4));
    StringBuffer out;
    EXPECT_FALSE(key.toPrivateKeyPem(true, out, log));
    EXPECT_TRUE(log.has("E:No public key."));

    int id = 0, bits = 0, iv = 0;
    EXPECT_TRUE(_zdPublicKey::pkcs8EncryptionParams("  AES256 ", id, bits, iv, log));
    EXPECT_EQ(id, kCipherAes);
    EXPECT_EQ(bits, 256);
    EXPECT_EQ(iv, 16);
    EXPECT_TRUE(_zdPublicKey::pkcs8EncryptionParams("", id, bits, iv, log));
    EXPECT_EQ(id, kCipherDes);
    EXPECT_EQ(bits, 192);
    EXPECT_EQ(iv, 8);
    EXPECT_FALSE(_zdPublicKey::pkcs8EncryptionParams("aes-265", id, bits, iv, log));

    // The PEM BytesToKey of OpenSSL: openssl enc -P prints the same key.
    DataBuffer ivBytes, k;
    ivBytes.append("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    XString pw;
    pw.setFromUtf8("password");
    DataBuffer shortIv;
    EXPECT_FALSE(_zdPublicKey::setOpenSshPassword(pw, shortIv, 24, k, log));
    EXPECT_TRUE(log.has("No IV found in DEK-Info header."));
    ASSERT_TRUE(_zdPublicKey::setOpenSshPassword(pw, ivBytes, 24, k, log));
    std::string peer;
    peer = zdtest::mustRun("openssl enc -des-ede3-cbc -md md5 -pass pass:password -S 0102030405060708 -P 2>/dev/null");
    EXPECT_NE(peer.find("key=" + [&] {
        std::string h = hexOf(k);
        for (char &c : h)
            c = char(toupper(c));
        return h;
    }()),
              std::string::npos)
        << peer;
}

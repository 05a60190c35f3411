// RSA against OpenSSL and Python's cryptography, both directions: key DER in
// every form, PKCS#1 v1.5 and PSS signatures, OAEP and v1.5 encryption.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <string>

#include "core/buffers/DataBuffer.h"
#include "crypto/bignum/ZandrelMp.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/rsa/Pkcs1.h"
#include "crypto/rsa/Rsa2.h"
#include "crypto/rsa/RsaKey.h"
#include "tests/pki/PkiTestSupport.h"

using namespace pkitest;

namespace {

// One OpenSSL key and its files in every form.
struct PeerKey {
    // A non-empty dir also marks the entry as already made; peerKey and the cleanup both test it.
    std::string dir, pem, pub;
    Bytes traditional, pkcs8, spki, rsaPublic;
};

DataBuffer db(const Bytes &b)
{
    DataBuffer d;
    d.append(b.data(), uint32_t(b.size()));
    return d;
}

Bytes bytes(const DataBuffer &d) { return Bytes(d.getData(), d.getData() + d.getSize()); }

// Makes the key for one size on first use and returns the cached entry afterwards, since
// generating large keys is slow. The reference stays good while other sizes are added, because
// std::map does not move its elements.
const PeerKey &peerKey(int bits)
{
    // The key folders go when the test program ends.
    static struct Keys : std::map<int, PeerKey> {
        ~Keys()
        {
            for (auto &entry : *this)
                if (!entry.second.dir.empty())
                    shell("rm -rf " + entry.second.dir);
        }
    } keys;
    // Indexing inserts a blank entry for a new size, which the empty dir on the next line tells
    // apart from a finished one.
    PeerKey &k = keys[bits];
    if (!k.dir.empty())
        return k;
    // Set before the commands run, so a failed generation is not tried again by the next test of
    // that size; SetUp then reports the empty DER.
    k.dir = tempPath("-rsa" + std::to_string(bits));
    zdtest::mustRun("mkdir -p " + k.dir);
    k.pem = k.dir + "/key.pem";
    k.pub = k.dir + "/pub.pem";
    const std::string q = " 2>/dev/null";
    // Of the sizes in the suite this is 2049, where 2049 % 8 = 1.
    if (bits % 8) {
        // OpenSSL rounds odd sizes down to a multiple of 8: such a key comes from our generator.
        rsa_key ours;
        LogNull log;
        DataBuffer der;
        Rsa2::generateKey(uint32_t(bits), 65537, ours, log);
        ours.toPkcs1PrivateDer(der, log);
        const std::string path = writeTemp(Bytes(der.getData(), der.getData() + der.getSize()), ".der");
        // Rewriting our DER as PEM puts this key where genpkey would have put it, so the steps
        // after the branch serve both kinds.
        zdtest::mustRun("openssl rsa -inform DER -in " + path + " -out " + k.pem + q);
        std::remove(path.c_str());
    } else {
        shell("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:" + std::to_string(bits) + " -out " + k.pem + q);
    }
    // The public key and the four DER files all come from the one PEM, so the tests may compare
    // them as forms of the same key.
    shell("openssl pkey -in " + k.pem + " -pubout -out " + k.pub + q);
    shell("openssl rsa -in " + k.pem + " -traditional -outform DER -out " + k.dir + "/trad.der" + q);
    shell("openssl pkcs8 -topk8 -nocrypt -in " + k.pem + " -outform DER -out " + k.dir + "/p8.der" + q);
    shell("openssl pkey -in " + k.pem + " -pubout -outform DER -out " + k.dir + "/spki.der" + q);
    shell("openssl rsa -in " + k.pem + " -RSAPublicKey_out -outform DER -out " + k.dir + "/rsapub.der" + q);
    k.traditional = readFile(k.dir + "/trad.der");
    k.pkcs8 = readFile(k.dir + "/p8.der");
    k.spki = readFile(k.dir + "/spki.der");
    k.rsaPublic = readFile(k.dir + "/rsapub.der");
    return k;
}

// Expects success without stopping the caller, so after a failed load the test goes on and reports
// its later mismatches too.
void load(const Bytes &der, rsa_key &key)
{
    LogNull log;
    EXPECT_TRUE(key.loadRsaDer(db(der), log));
}

// Gives the name openssl takes after "digest:". Any id not listed falls through to sha512, so a
// new hash in the tests needs its own case here.
const char *hashName(int id)
{
    switch (id) {
    case kHashMd5: return "md5";
    case kHashSha1: return "sha1";
    case kHashSha256: return "sha256";
    case kHashSha384: return "sha384";
    default: return "sha512";
    }
}

class RsaPeers : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        PKI_REQUIRE_PEER("openssl");
        // The first test of a size pays for making the key here; the later ones find it in the
        // cache.
        const PeerKey &k = peerKey(GetParam());
        ASSERT_FALSE(k.traditional.empty()) << "openssl genpkey failed";
    }
    std::string file(const std::string &name) const { return peerKey(GetParam()).dir + "/" + name; }
};

const int kHashes[] = {kHashMd5, kHashSha1, kHashSha256, kHashSha384, kHashSha512};

} // namespace

TEST_P(RsaPeers, KeyDerEveryFormBothWays)
{
    const PeerKey &k = peerKey(GetParam());
    rsa_key priv, fromP8, pub, rawPub;
    load(k.traditional, priv);
    load(k.pkcs8, fromP8);
    load(k.spki, pub);
    load(k.rsaPublic, rawPub);
    EXPECT_TRUE(priv.isPrivate());
    EXPECT_TRUE(fromP8.isPrivate());
    EXPECT_FALSE(pub.isPrivate());
    EXPECT_FALSE(rawPub.isPrivate());
    EXPECT_EQ(priv.get_ModulusBitLen(), uint32_t(GetParam()));
    // Two of these are public keys, so the modulus is the part that can be compared across the
    // forms. The private numbers are covered below by the exact DER.
    for (const rsa_key *other : {&fromP8, &pub, &rawPub})
        EXPECT_EQ(ZandrelMp::compare(other->N, priv.N), 0);
    LogNull log;
    DataBuffer trad, p8, spki, rsaPub;
    // The private forms are written from the key read as PKCS#1 and the public ones from the key
    // read as SPKI, so each of those two objects also has to write a form it was not read from.
    ASSERT_TRUE(priv.toPkcs1PrivateDer(trad, log));
    ASSERT_TRUE(priv.toPkcs8Der(p8, log));
    ASSERT_TRUE(pub.toSpkiDer(spki, log));
    ASSERT_TRUE(pub.toPkcs1PublicDer(rsaPub, log));
    // Byte for byte what OpenSSL writes.
    EXPECT_EQ(hexOf(trad), toHex(k.traditional));
    EXPECT_EQ(hexOf(p8), toHex(k.pkcs8));
    EXPECT_EQ(hexOf(spki), toHex(k.spki));
    EXPECT_EQ(hexOf(rsaPub), toHex(k.rsaPublic));
    // A key without its private part cannot be written as PKCS#8; the call has to fail and not
    // write a partial key.
    DataBuffer none;
    EXPECT_FALSE(pub.toPkcs8Der(none, log));
}

TEST_P(RsaPeers, Pkcs1SignaturesBothWays)
{
    const PeerKey &k = peerKey(GetParam());
    rsa_key priv;
    load(k.traditional, priv);
    LogNull log;
    for (int hashId : kHashes) {
        DataBuffer h;
        const std::string text = "signed text " + std::to_string(hashId);
        // Both sides sign the finished digest, not the text: pkeyutl reads its input file as the
        // hash itself.
        _zdHash::doHash(text.data(), uint32_t(text.size()), hashId, h);
        const std::string hashFile = writeTemp(bytes(h), ".bin");
        DataBuffer sig;
        ASSERT_TRUE(Rsa2::padAndSignHash(h.getData(), h.getSize(), kRsaPadPkcs15, hashId, priv, 1, false, sig, log));
        const std::string sigFile = writeTemp(bytes(sig), ".sig");
        std::string out;
        // Naming the digest makes OpenSSL check the algorithm identifier inside the padding as
        // well as the hash bytes.
        EXPECT_EQ(shell("openssl pkeyutl -verify -pubin -inkey " + k.pub + " -pkeyopt digest:" + hashName(hashId) +
                            " -in " + hashFile + " -sigfile " + sigFile + " 2>&1",
                        &out),
                  0)
            << hashName(hashId) << ": " << out;
        const std::string peerSig = tempPath(".sig");
        ASSERT_EQ(shell("openssl pkeyutl -sign -inkey " + k.pem + " -pkeyopt digest:" + hashName(hashId) + " -in " +
                        hashFile + " -out " + peerSig),
                  0);
        // The return value and the flag are separate answers, so the test asks for both: the call
        // has to succeed and the signature has to be valid.
        bool valid = false;
        ASSERT_TRUE(Rsa2::verifyHash(db(readFile(peerSig)), h, kRsaPadPkcs15, valid, priv, log));
        EXPECT_TRUE(valid) << hashName(hashId);
        // PKCS#1 v1.5 is deterministic: both signatures are the same bytes.
        EXPECT_EQ(toHex(readFile(peerSig)), hexOf(sig));
        for (const std::string &f : {hashFile, sigFile, peerSig})
            std::remove(f.c_str());
    }
}

TEST_P(RsaPeers, PssEverySaltLengthBothWays)
{
    const PeerKey &k = peerKey(GetParam());
    rsa_key priv;
    load(k.traditional, priv);
    LogNull log;
    for (int hashId : {kHashSha1, kHashSha256, kHashSha512}) {
        DataBuffer h;
        _zdHash::doHash("pss", 3, hashId, h);
        const std::string hashFile = writeTemp(bytes(h), ".bin");
        const std::string opts = std::string(" -pkeyopt rsa_padding_mode:pss -pkeyopt digest:") + hashName(hashId);
        // The encoded block has ceil((bits - 1) / 8) bytes and must hold the hash, the salt and
        // two fixed bytes. For 1024 bits and SHA-512 that leaves 128 - 64 - 2 = 62 bytes of salt.
        // For 2049 bits the block has 256 bytes although the modulus takes 257.
        const uint32_t maxSalt = (priv.get_ModulusBitLen() - 1 + 7) / 8 - h.getSize() - 2;
        for (const char *salt : {"0", "20", "32", "digest", "max"}) {
            // Skips salts that do not fit: a number is compared directly, "digest" stands for the
            // hash length, and "max" fits by definition. With the sizes below this drops one row,
            // "digest" for SHA-512 on 1024 bits, as 64 is more than 62.
            if (std::isdigit(uint8_t(*salt)) ? uint32_t(std::atoi(salt)) > maxSalt
                                             : *salt == 'd' && h.getSize() > maxSalt)
                continue;
            const std::string sigFile = tempPath(".sig");
            ASSERT_EQ(shell("openssl pkeyutl -sign -inkey " + k.pem + opts + " -pkeyopt rsa_pss_saltlen:" + salt +
                            " -in " + hashFile + " -out " + sigFile + " 2>/dev/null"),
                      0)
                << salt;
            const Bytes sig = readFile(sigFile);
            // The verifier is not told the salt length, so this same call has to accept each
            // length OpenSSL signed with.
            EXPECT_TRUE(Rsa2::verifyRsaPss(sig.data(), uint32_t(sig.size()), h.getData(), h.getSize(), hashId, priv,
                                           log))
                << hashName(hashId) << " salt " << salt;
            std::remove(sigFile.c_str());
        }
        DataBuffer ours;
        ASSERT_TRUE(Rsa2::signPss(h.getData(), h.getSize(), priv, hashId, ours, log));
        const std::string ourFile = writeTemp(bytes(ours), ".sig");
        std::string out;
        // With "auto" OpenSSL takes the salt length from the signature, so this step alone would
        // not notice an unexpected length. The Python check below names the exact one.
        EXPECT_EQ(shell("openssl pkeyutl -verify -pubin -inkey " + k.pub + opts +
                            " -pkeyopt rsa_pss_saltlen:auto -in " + hashFile + " -sigfile " + ourFile + " 2>&1",
                        &out),
                  0)
            << hashName(hashId) << ": " << out;
        // The same signature through Python's cryptography, with the salt length we chose.
        const uint32_t salt = Pkcs1::pssSaltLength(hashId, priv.get_ModulusBitLen() - 1);
        // The script takes the public key, signature, digest file, hash class and salt length in
        // that order. Prehashed is needed because the file holds the digest; without it the digest
        // would be hashed again. A bad signature raises an exception, which makes the exit code
        // non-zero.
        const std::string py = std::string(ZD_PYTHON) +
                               " -c \"import sys;from cryptography.hazmat.primitives import serialization,hashes;"
                               "from cryptography.hazmat.primitives.asymmetric import padding,utils;"
                               "k=serialization.load_pem_public_key(open(sys.argv[1],'rb').read());"
                               "h=getattr(hashes,sys.argv[4])();"
                               "k.verify(open(sys.argv[2],'rb').read(),open(sys.argv[3],'rb').read(),"
                               "padding.PSS(padding.MGF1(h),int(sys.argv[5])),utils.Prehashed(h));print('ok')\" ";
        const char *pyHash = hashId == kHashSha1 ? "SHA1" : hashId == kHashSha256 ? "SHA256" : "SHA512";
        EXPECT_EQ(shell(py + k.pub + " " + ourFile + " " + hashFile + " " + pyHash + " " + std::to_string(salt) +
                            " 2>&1",
                        &out),
                  0)
            << out;
        std::remove(ourFile.c_str());
        std::remove(hashFile.c_str());
    }
}

TEST_P(RsaPeers, EncryptionBothWays)
{
    const PeerKey &k = peerKey(GetParam());
    LogNull log;
    // 48 bytes fit each mode even in the smallest key: OAEP with SHA-256 on 1024 bits holds 128 -
    // 2 * 32 - 2 = 62 bytes, and v1.5 holds 128 - 11 = 117.
    const Bytes secret = cryptotest::pseudoRandom(48, uint32_t(GetParam()));
    const std::string plainFile = writeTemp(secret, ".bin");
    // Pairs the openssl options with the arguments our calls need for the same padding. The two
    // must agree in each row, including the MGF1 hash, which the options set to the OAEP hash.
    struct Mode {
        const char *name, *opts;
        bool oaep;
        int hashId;
    } modes[] = {
        {"v1.5", " -pkeyopt rsa_padding_mode:pkcs1", false, 0},
        {"OAEP SHA-1", " -pkeyopt rsa_padding_mode:oaep -pkeyopt rsa_oaep_md:sha1 -pkeyopt rsa_mgf1_md:sha1", true,
         kHashSha1},
        {"OAEP SHA-256",
         " -pkeyopt rsa_padding_mode:oaep -pkeyopt rsa_oaep_md:sha256 -pkeyopt rsa_mgf1_md:sha256", true,
         kHashSha256},
    };
    for (const Mode &m : modes) {
        const std::string cipherFile = tempPath(".enc");
        ASSERT_EQ(shell("openssl pkeyutl -encrypt -pubin -inkey " + k.pub + m.opts + " -in " + plainFile + " -out " +
                        cipherFile + " 2>/dev/null"),
                  0);
        DataBuffer plain;
        ASSERT_TRUE(Rsa2::decryptWithDerKey(db(k.pkcs8), m.oaep, m.hashId, db(readFile(cipherFile)), plain, log))
            << m.name;
        EXPECT_EQ(hexOf(plain), toHex(secret)) << m.name;
        DataBuffer ours;
        // This flag has the opposite sense to the one in decryptWithDerKey: true here selects
        // v1.5, so the OAEP setting is negated.
        ASSERT_TRUE(Rsa2::simpleEncrypt(db(k.spki), m.hashId, !m.oaep, db(secret), ours, log)) << m.name;
        const std::string ourFile = writeTemp(bytes(ours), ".enc");
        std::string out;
        EXPECT_EQ(shell("openssl pkeyutl -decrypt -inkey " + k.pem + m.opts + " -in " + ourFile, &out), 0) << m.name;
        // Both paddings are random, so two ciphertexts of one secret differ and only the recovered
        // plaintext can be compared.
        EXPECT_EQ(toHex(Bytes(out.begin(), out.end())), toHex(secret)) << m.name;
        // A damaged ciphertext fails (its padding no longer checks).
        Bytes damaged = readFile(cipherFile);
        // One flipped bit is enough, because the RSA operation turns it into an unrelated block.
        damaged[damaged.size() / 2] ^= 0x40;
        DataBuffer none;
        EXPECT_FALSE(Rsa2::decryptWithDerKey(db(k.pkcs8), m.oaep, m.hashId, db(damaged), none, log)) << m.name;
        std::remove(cipherFile.c_str());
        std::remove(ourFile.c_str());
    }
    std::remove(plainFile.c_str());
}

// 2049 is there for its odd shape: the modulus needs one more byte than the PSS block, which the
// multiples of 8 do not exercise.
INSTANTIATE_TEST_SUITE_P(Sizes, RsaPeers, ::testing::Values(1024, 2048, 2049, 3072, 4096),
                         [](const ::testing::TestParamInfo<int> &info) { return "Rsa" + std::to_string(info.param); });

TEST(RsaKeyGeneration, OpenSslAcceptsOurKeys)
{
    PKI_REQUIRE_PEER("openssl");
    LogNull log;
    for (uint32_t bits : {1024u, 2048u, 2049u}) {
        rsa_key key;
        ASSERT_TRUE(Rsa2::generateKey(bits, 65537, key, log));
        // The generator must hit the requested length exactly, odd sizes included; peerKey relies
        // on that for its 2049-bit key.
        EXPECT_EQ(key.get_ModulusBitLen(), bits);
        DataBuffer der;
        ASSERT_TRUE(key.toPkcs1PrivateDer(der, log));
        const std::string path = writeTemp(bytes(der), ".der");
        std::string out;
        EXPECT_EQ(shell("openssl rsa -inform DER -in " + path + " -check -noout 2>&1", &out), 0) << out;
        // The check asks for the verdict text as well as the exit code.
        EXPECT_NE(out.find("RSA key ok"), std::string::npos) << out;
        // dumpasn1 ends with a summary line, so tail leaves just the count of encoding complaints.
        // This catches DER that OpenSSL would read without objecting.
        shell("dumpasn1 -z " + path + " 2>&1 | tail -n 1", &out);
        EXPECT_EQ(out, "0 warnings, 0 errors.\n");
        std::remove(path.c_str());
    }
}

TEST(RsaKeyDer, RefusesWhatIsNoRsaKey)
{
    // The rows range from no bytes, through readable ASN.1 with the wrong content, to bytes with
    // no structure. A parser that merely checks the outer encoding would let the middle rows
    // through.
    struct Case {
        const char *name, *hex;
    } cases[] = {
        {"empty", ""},
        {"integer", "020105"},
        {"sequence of one integer", "3003020105"},
        {"even modulus", "3006020104020103"},
        {"ec SPKI", "3013300906072a8648ce3d0201060805000302000f"},
        {"garbage", "ffffffff"},
    };
    for (const Case &c : cases) {
        // A new key for each row keeps one input from affecting the next result.
        rsa_key key;
        LogNull log;
        EXPECT_FALSE(key.loadRsaDer(db(fromHex(c.hex)), log)) << c.name;
    }
}

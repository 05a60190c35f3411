// PKCS#8 both ways with `openssl pkcs8`: every scheme it writes read back here,
// ours read by OpenSSL, wrong passwords, the JKS key protection.
#include <gtest/gtest.h>

#include <string>

#include "core/buffers/DataBuffer.h"
#include "core/strings/XString.h"
#include "crypto/cipher/Crypt.h"
#include "crypto/kdf/Pkcs5.h"
#include "pki/asn1/Asn1.h"
#include "pki/containers/Pkcs8.h"
#include "pki/keys/ClsPrivateKey.h"
#include "pki/keys/KeyAsn.h"
#include "pki/keys/ZdPublicKey.h"
#include "tests/pki/containers/ContainersTestSupport.h"
#include "tests/support/PeerRows.h"

namespace {

using containertest::fixture;
using containertest::path;

DataBuffer bytesOf(const pkitest::Bytes &b)
{
    DataBuffer d;
    d.append(b.data(), uint32_t(b.size()));
    return d;
}

// The traditional DER of the key in a plain PKCS#8 file, read by us.
std::string traditionalOf(const DataBuffer &pkcs8)
{
    LogNull quiet;
    _zdPublicKey key;
    DataBuffer der;
    if (!key.loadAnyDer(pkcs8, quiet) || !key.toPrivKeyDer(true, der, quiet))
        return "";
    return pkitest::hexOf(der);
}

std::string traditionalOf(const _zdPublicKey &key)
{
    LogNull quiet;
    DataBuffer der;
    key.toPrivKeyDer(true, der, quiet);
    return pkitest::hexOf(der);
}

std::string pkcs1Of(ClsPrivateKey &key)
{
    LogNull quiet;
    DataBuffer der;
    key.getPkcs1Der(der, quiet);
    return pkitest::hexOf(der);
}

struct Loaded {
    bool ok;
    std::string key;
    std::string log;
};

Loaded load(const DataBuffer &der, const char *password)
{
    Loaded r;
    XString pw(password);
    _zdPublicKey key;
    pkitest::RecordingLog log;
    r.ok = Pkcs8::pkcs8DerToKey(der, pw, key, log);
    r.key = traditionalOf(key);
    r.log = log.m_text;
    EXPECT_EQ(r.ok, !key.isEmpty()) << "a failed load leaves the key empty";
    return r;
}

TEST(Pkcs8, ReadsEverySchemeOpensslWrites)
{
    const std::string want = traditionalOf(fixture("rsa.p8.der"));
    ASSERT_FALSE(want.empty());
    zdtest::PeerRows rows;
    for (const char *name : {"aes128", "aes256", "des3", "rc2", "sha1_3des", "sha1_2des", "sha1_rc2_40",
                             "sha1_rc2_128", "md5_des", "sha1_des"}) {
        SCOPED_TRACE(name);
        const std::string file = std::string("p8_") + name + ".der";
        if (!rows.runs(file, containertest::made(file)))
            continue;
        const DataBuffer der = fixture(file);
        Loaded right = load(der, "secret");
        EXPECT_TRUE(right.ok) << right.log;
        EXPECT_EQ(right.key, want);
        EXPECT_FALSE(load(der, "Secret").ok) << "a wrong password fails";
    }
    Loaded plain = load(fixture("rsa.p8.der"), "ignored");
    EXPECT_TRUE(plain.ok) << "a PrivateKeyInfo loads without the password";
    EXPECT_EQ(load(fixture("p8_ec.der"), "secret").key, traditionalOf(fixture("ec.p8.der")));
}

TEST(Pkcs8, AnotherPrfFailsAndSaysSo)
{
    Loaded r = load(fixture("p8_sha256prf.der"), "secret");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.log.find("openssl pkcs8 -topk8 -v2prf hmacWithSHA1"), std::string::npos) << r.log;
}

TEST(Pkcs8, StructuralFaultsFail)
{
    struct Case {
        const char *hex;
        const char *message;
    } cases[] = {
        {"3000", "Invalid ASN.1 for PKCS8."},
        {"020101", "Invalid ASN.1 for PKCS8"},
        // An unknown scheme OID (1.2.3.4.5.6) with an 8-byte salt.
        {"301b3013060529020304050409040800000000000000000202080004020000", "Unrecognized OID"},
    };
    for (const Case &c : cases) {
        Loaded r = load(bytesOf(pkitest::fromHex(c.hex)), "pw");
        EXPECT_FALSE(r.ok) << c.hex;
        EXPECT_NE(r.log.find(c.message), std::string::npos) << c.hex << "\n" << r.log;
    }
}

// A count one past the cap fails at once, with a message that names it, under PBES1 and PBES2.
TEST(Pkcs8, IterationCountsPastTheCapFail)
{
    ASSERT_EQ(Pkcs8::kMaxIterations, 0x0f4240);
    const char *cases[] = {
        // pbeWithSHA1AndDES-CBC, count 0x0f4241.
        "3028301c06092a864886f70d01050a300f040800010203040506070203" "0f4241" "04080001020304050607",
        // PBES2: PBKDF2 with count 0x0f4241, DES-EDE3-CBC.
        "304d304106092a864886f70d01050d3034301c06092a864886f70d01050c300f04080001020304050607" "0203" "0f4241"
        "301406082a864886f70d0307040800010203040506070408" "0001020304050607",
    };
    for (const char *hex : cases) {
        Loaded r = load(bytesOf(pkitest::fromHex(hex)), "pw");
        EXPECT_FALSE(r.ok) << hex;
        EXPECT_NE(r.log.find("The PKCS8 iteration count is larger than this library accepts."), std::string::npos)
            << r.log;
    }
}

// A salt of 4 bytes is used as it stands, as OpenSSL does.
TEST(Pkcs8, ShortSaltIsUsedAsGiven)
{
    LogNull quiet;
    const DataBuffer plain = fixture("rsa.p8.der");
    DataBuffer iv = bytesOf(pkitest::fromHex("000102030405060708090a0b0c0d0e0f"));
    DataBuffer salt = bytesOf(pkitest::fromHex("a1b2c3d4"));
    DataBuffer enc;
    ASSERT_TRUE(Pkcs8::encapsulatePbes2(plain, "secret", kCipherAes, 128, 0, iv, salt, 1000, enc, quiet));
    EXPECT_EQ(load(enc, "secret").key, traditionalOf(plain));
    const std::string f = pkitest::tempPath(".der");
    containertest::writeFile(f, enc);
    std::string out;
    EXPECT_EQ(pkitest::shell("openssl pkey -inform DER -in " + f + " -passin pass:secret -outform DER | xxd -p | tr -d '\\n'", &out), 0);
    EXPECT_EQ(out, traditionalOf(plain));
    std::remove(f.c_str());
}

// What the key class writes, under each cipher name, OpenSSL opens.
TEST(Pkcs8, OursReadByOpenssl)
{
    const std::string want = traditionalOf(fixture("rsa.p8.der"));
    ClsPrivateKey key;
    DataBuffer plain = fixture("rsa.p8.der");
    ASSERT_TRUE(key.LoadPkcs8(plain));
    for (const char *cipher : {"3des", "aes128", "aes192", "aes256"}) {
        SCOPED_TRACE(cipher);
        XString name(cipher), pw("secret"), pem, b64, enc("base64");
        key.put_Pkcs8Cipher(name);
        DataBuffer der;
        ASSERT_TRUE(key.GetPkcs8Encrypted(pw, der));
        ASSERT_TRUE(key.GetPkcs8EncryptedPem(pw, pem));
        ASSERT_TRUE(key.GetPkcs8EncryptedENC(enc, pw, b64));
        EXPECT_NE(std::string(pem.getUtf8()).find("-----BEGIN ENCRYPTED PRIVATE KEY-----\r\n"), std::string::npos);
        const std::string f = pkitest::tempPath(".der"), p = pkitest::tempPath(".pem");
        containertest::writeFile(f, der);
        XString pemPath(p.c_str());
        ASSERT_TRUE(key.SavePkcs8EncryptedPemFile(pw, pemPath));
        for (const std::string &args : {"-inform DER -in " + f, "-in " + p}) {
            std::string out;
            EXPECT_EQ(pkitest::shell("openssl pkey " + args + " -passin pass:secret -outform DER | "
                                     "xxd -p | tr -d '\\n'", &out), 0);
            EXPECT_EQ(out, want) << args;
            EXPECT_NE(pkitest::shell("openssl pkey " + args + " -passin pass:wrong -noout 2>/dev/null"), 0);
        }
        ClsPrivateKey back;
        EXPECT_TRUE(back.LoadPkcs8Encrypted(der, pw));
        XString wrong("wrong");
        EXPECT_FALSE(back.LoadPkcs8Encrypted(der, wrong));
        XString fx(f.c_str());
        EXPECT_TRUE(back.LoadPkcs8EncryptedFile(fx, pw));
        std::remove(f.c_str());
        std::remove(p.c_str());
    }
}

TEST(Pkcs8, WritesTheFixedPbes2Layout)
{
    LogNull quiet;
    const DataBuffer plain = fixture("rsa.p8.der");
    struct Case {
        int cipher, bits, ivLen;
        const char *schemeOid;
    } cases[] = {{kCipherDes, 192, 8, "1.2.840.113549.3.7"}, {kCipherAes, 256, 16, "2.16.840.1.101.3.4.1.42"}};
    for (const Case &c : cases) {
        XString pw("pw");
        DataBuffer out;
        ASSERT_TRUE(Pkcs8::getPkcs8Encrypted(plain, pw, c.cipher, c.bits, c.ivLen, out, quiet));
        keyasn::AsnRef top(Asn1::decodeDerToAsn(out.getData(), out.getSize(), quiet));
        ASSERT_TRUE(top.node);
        Asn1 *kdfParams = top.node->getNodeAtPath("1212");
        Asn1 *scheme = top.node->getNodeAtPath("122");
        ASSERT_TRUE(kdfParams && scheme);
        DataBuffer salt, iv;
        int iterations = 0;
        kdfParams->getSubItemContent(0, salt);
        kdfParams->getSubItemInt(1, iterations);
        scheme->getSubItemContent(1, iv);
        StringBuffer oid;
        scheme->getSubItem(0)->getOidString(oid);
        EXPECT_EQ(salt.getSize(), 8u);
        EXPECT_EQ(iterations, 2048);
        EXPECT_EQ(kdfParams->numSubItems(), 2) << "no key length, no PRF";
        EXPECT_EQ(iv.getSize(), uint32_t(c.ivLen));
        EXPECT_STREQ(oid.getString(), c.schemeOid);
    }
}

TEST(Pkcs8, JksProtectionBoundsAndPassword)
{
    LogNull quiet;
    XString pw("changeit");
    DataBuffer p16 = bytesOf(pkitest::Bytes(16, 7)), p17 = bytesOf(pkitest::Bytes(17, 7)), out;
    EXPECT_FALSE(Pkcs8::jksEncrypt(pw, p16, out, quiet));
    ASSERT_TRUE(Pkcs8::jksEncrypt(pw, p17, out, quiet));
    EXPECT_EQ(out.getSize(), 57u);
    DataBuffer plain;
    ASSERT_TRUE(Pkcs8::jksDecrypt(pw, out, plain, quiet));
    EXPECT_EQ(pkitest::hexOf(plain), pkitest::hexOf(p17));
    DataBuffer shortOne, none;
    shortOne.append(out.getData(), 56);
    EXPECT_FALSE(Pkcs8::jksDecrypt(pw, shortOne, none, quiet));
    pkitest::RecordingLog log;
    XString wrong("changeiT");
    DataBuffer lost;
    EXPECT_FALSE(Pkcs8::jksDecrypt(wrong, out, lost, log));
    EXPECT_TRUE(log.has("Password is incorrect."));
    EXPECT_EQ(lost.getSize(), 0u);
}

// A key-store entry's key: the JKS protector written and read through the key
// class, and the JCE triple-DES scheme read.
TEST(Pkcs8, KeyStoreForms)
{
    LogNull quiet;
    const std::string want = traditionalOf(fixture("rsa.p8.der"));
    ClsPrivateKey key;
    DataBuffer plain = fixture("rsa.p8.der");
    ASSERT_TRUE(key.LoadPkcs8(plain));
    XString pw("changeit"), wrong("nope");
    DataBuffer jks;
    ASSERT_TRUE(key.toJksProtectedKey(pw, jks, quiet));
    ClsPrivateKey back;
    EXPECT_TRUE(back.loadPrivateKey(jks, pw, 3, quiet));
    EXPECT_EQ(pkcs1Of(back), want);
    EXPECT_FALSE(back.loadPrivateKey(jks, wrong, 3, quiet));

    DataBuffer salt = bytesOf(pkitest::fromHex("0102030405060708")), in, enc;
    in.appendDb(plain);
    ASSERT_TRUE(Pkcs5::PBEWithMD5AndTripleDES_decrypt(true, "changeit", salt, 20, in, enc, quiet));
    Asn1 *tree = keyasn::newSequenceOf(
        {keyasn::newSequenceOf({Asn1::newOid("1.3.6.1.4.1.42.2.19.1"),
                                keyasn::newSequenceOf({Asn1::newOctetString(salt.getData(), 8),
                                                       Asn1::newIntegerFromInt(20)})}),
         Asn1::newOctetString(enc.getData(), enc.getSize())});
    DataBuffer der;
    ASSERT_TRUE(keyasn::encodeTree(tree, der, quiet));
    ClsPrivateKey jce;
    EXPECT_TRUE(jce.loadPrivateKey(der, pw, 3, quiet));
    EXPECT_EQ(pkcs1Of(jce), want);
}

} // namespace

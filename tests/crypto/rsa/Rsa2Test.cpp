#include <gtest/gtest.h>

#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "crypto/bignum/ZandrelMp.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/rsa/Pkcs1.h"
#include "tests/crypto/CryptoTestUtil.h"
#include "tests/crypto/rsa/RsaTestKeys.h"

using cryptotest::Bytes;

namespace {

DataBuffer digest(int hashId, const char *text)
{
    DataBuffer h;
    _zdHash::doHash(text, uint32_t(std::strlen(text)), hashId, h);
    return h;
}

} // namespace

TEST(Rsa2, GeneratedKeyIsConsistent)
{
    const rsa_key &key = rsatest::generatedKey(1024);
    ASSERT_TRUE(key.isPrivate());
    EXPECT_EQ(key.get_ModulusBitLen(), 1024u);
    EXPECT_EQ(ZandrelMp::getInt(key.e), 65537u);
    mp_int n;
    ZandrelMp::mul(key.p, key.q, n);
    EXPECT_EQ(ZandrelMp::compare(n, key.N), 0);
    rsa_key rebuilt;
    ASSERT_TRUE(Rsa2::completePrivateKey(key.p, key.q, 65537, key.d, key.qInv, rebuilt));
    EXPECT_EQ(ZandrelMp::compare(rebuilt.dP, key.dP), 0);
    EXPECT_EQ(ZandrelMp::compare(rebuilt.dQ, key.dQ), 0);
    EXPECT_TRUE(rebuilt.isPrivate());
}

TEST(Rsa2, SignaturesAndTheirRefusals)
{
    const rsa_key &key = rsatest::generatedKey(1024);
    LogNull log;
    for (int hashId : {kHashMd5, kHashSha1, kHashSha256, kHashSha384, kHashSha512}) {
        const DataBuffer h = digest(hashId, "message");
        DataBuffer sig;
        ASSERT_TRUE(Rsa2::padAndSignHash(h.getData(), h.getSize(), kRsaPadPkcs15, hashId, key, 1, false, sig, log));
        EXPECT_EQ(sig.getSize(), 128u);
        bool valid = false;
        ASSERT_TRUE(Rsa2::verifyHash(sig, h, kRsaPadPkcs15, valid, key, log));
        EXPECT_TRUE(valid) << hashId;
        const DataBuffer other = digest(hashId, "other");
        ASSERT_TRUE(Rsa2::verifyHash(sig, other, kRsaPadPkcs15, valid, key, log));
        EXPECT_FALSE(valid);
    }
    const DataBuffer h = digest(kHashSha256, "message");
    // A DigestInfo naming SHA-1 over 32 bytes, garbage after the DigestInfo, s >= n, and a wrong length.
    DataBuffer info, sigOtherHash, sigGarbage;
    uint32_t plen = 0;
    const unsigned char *prefix = Pkcs1::digestInfoPrefix(kHashSha512, plen);
    info.append(prefix, plen);
    info.append(h.getData(), 32);
    info.append(h.getData(), 32);
    ASSERT_TRUE(Rsa2::signSslSig(info.getData(), info.getSize(), key, sigOtherHash, log));
    DataBuffer good;
    prefix = Pkcs1::digestInfoPrefix(kHashSha256, plen);
    good.append(prefix, plen);
    good.append(h.getData(), 32);
    good.appendChar(0);
    ASSERT_TRUE(Rsa2::signSslSig(good.getData(), good.getSize(), key, sigGarbage, log));
    DataBuffer tooBig, tooShort;
    ZandrelMp::toUnsignedBin(key.N, tooBig);
    tooShort.append(sigGarbage.getData(), 127);
    for (const DataBuffer *sig : {&sigOtherHash, &sigGarbage, &tooBig, &tooShort}) {
        bool valid = true;
        const bool ran = Rsa2::verifyHash(*sig, h, kRsaPadPkcs15, valid, key, log);
        EXPECT_FALSE(valid);
        EXPECT_EQ(ran, sig == &sigOtherHash || sig == &sigGarbage);
    }
    DataBuffer sig, rec;
    ASSERT_TRUE(Rsa2::signSslSig(h.getData(), h.getSize(), key, sig, log));
    ASSERT_TRUE(Rsa2::unsignSslSig(sig, key, rec, log));
    EXPECT_TRUE(rec.equals(h));
    bool valid = false;
    EXPECT_TRUE(Rsa2::verifySslSig(sig, h, valid, key, log));
    EXPECT_TRUE(valid);
    DataBuffer pss;
    ASSERT_TRUE(Rsa2::signPss(h.getData(), 32, key, kHashSha256, pss, log));
    EXPECT_TRUE(Rsa2::verifyRsaPss(pss.getData(), pss.getSize(), h.getData(), 32, kHashSha256, key, log));
    DataBuffer unused;
    EXPECT_TRUE(Rsa2::unsignSslSig(pss.getData(), pss.getSize(), h.getData(), 32, key, kRsaPadPss, kHashSha256,
                                   unused, log));
    const DataBuffer o = digest(kHashSha256, "other");
    EXPECT_FALSE(Rsa2::verifyRsaPss(pss.getData(), pss.getSize(), o.getData(), 32, kHashSha256, key, log));
}

// The key keeps its set-up and blinding between operations; numbers written
// straight into it (as the key loaders do) must be the ones used next.
TEST(Rsa2, NumbersChangedInPlaceAreTheOnesUsed)
{
    const rsa_key &first = rsatest::generatedKey(1024), &second = rsatest::generatedKey(1536);
    const DataBuffer h = digest(kHashSha256, "message");
    LogNull log;
    rsa_key key;
    ASSERT_TRUE(key.copyFrom(first));
    DataBuffer sig, expected;
    ASSERT_TRUE(Rsa2::padAndSignHash(h.getData(), 32, kRsaPadPkcs15, kHashSha256, key, 1, false, sig, log));
    const mp_int *from[8] = {&second.e,  &second.N,  &second.d,  &second.p,
                             &second.q,  &second.dP, &second.dQ, &second.qInv};
    mp_int *to[8] = {&key.e, &key.N, &key.d, &key.p, &key.q, &key.dP, &key.dQ, &key.qInv};
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(ZandrelMp::copy(*from[i], *to[i]), MP_OKAY);
    sig.clearData();
    ASSERT_TRUE(Rsa2::padAndSignHash(h.getData(), 32, kRsaPadPkcs15, kHashSha256, key, 1, false, sig, log));
    ASSERT_TRUE(Rsa2::padAndSignHash(h.getData(), 32, kRsaPadPkcs15, kHashSha256, second, 1, false, expected, log));
    EXPECT_TRUE(sig.equals(expected));
    bool valid = false;
    ASSERT_TRUE(Rsa2::verifyHash(sig, h, kRsaPadPkcs15, valid, key, log));
    EXPECT_TRUE(valid);
    // Without its CRT numbers the key signs with d alone, to the same bytes.
    key.dP.zero();
    sig.clearData();
    ASSERT_TRUE(Rsa2::padAndSignHash(h.getData(), 32, kRsaPadPkcs15, kHashSha256, key, 1, false, sig, log));
    EXPECT_TRUE(sig.equals(expected));
    // An even modulus is refused, not computed.
    ZandrelMp::addDigit(key.N, 1, key.N);
    sig.clearData();
    EXPECT_FALSE(Rsa2::padAndSignHash(h.getData(), 32, kRsaPadPkcs15, kHashSha256, key, 1, false, sig, log));
    EXPECT_FALSE(Rsa2::verifyHash(expected, h, kRsaPadPkcs15, valid, key, log));
}

TEST(Rsa2, EncryptionAndPaddingFailures)
{
    const rsa_key &key = rsatest::generatedKey(1024);
    LogNull log;
    const Bytes msg = cryptotest::pseudoRandom(48, 5);
    for (bool littleEndian : {false, true}) {
        DataBuffer c, m;
        ASSERT_TRUE(Rsa2::encryptPadded(msg.data(), 48, kRsaPadPkcs15, key, littleEndian, c, log));
        EXPECT_EQ(c.getSize(), 128u);
        ASSERT_TRUE(Rsa2::decryptPadded(c, nullptr, kRsaPadPkcs15, key, littleEndian, m, log));
        EXPECT_TRUE(m.equalsBytes(msg.data(), 48));
    }
    for (int hashId : {kHashSha1, kHashSha256}) {
        DataBuffer c, m;
        ASSERT_TRUE(Rsa2::encryptOaep(msg.data(), 48, hashId, key, c, log));
        ASSERT_TRUE(Rsa2::decryptOaep(c, hashId, key, m, log));
        EXPECT_TRUE(m.equalsBytes(msg.data(), 48));
        DataBuffer wrong;
        EXPECT_FALSE(Rsa2::decryptOaep(c, hashId == kHashSha1 ? kHashSha256 : kHashSha1, key, wrong, log));
    }
    // A ciphertext whose block is not type 2 (a signature block) fails like any bad padding.
    DataBuffer sigBlock, m;
    ASSERT_TRUE(Rsa2::signSslSig(msg.data(), 48, key, sigBlock, log));
    rsa_key pub;
    ZandrelMp::copy(key.N, pub.N);
    ZandrelMp::copy(key.e, pub.e);
    DataBuffer em;
    ASSERT_TRUE(Rsa2::publicOp(sigBlock.getData(), 128, pub, em, log));
    EXPECT_FALSE(Rsa2::decryptPadded(em, nullptr, kRsaPadPkcs15, key, false, m, log));
    // Missing leading zero bytes are restored; three are too many.
    mp_int small;
    ZandrelMp::setInt(small, 12345);
    DataBuffer c;
    ZandrelMp::toUnsignedBin(small, c);
    EXPECT_FALSE(Rsa2::decryptPadded(c, nullptr, kRsaPadPkcs15, key, false, m, log));
    EXPECT_FALSE(Rsa2::signSslSig(msg.data(), 48, pub, em, log)); // no private key
}

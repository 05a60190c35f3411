/*
 * Checks DSA signing and verification in DER and SSH form, and the DER coding of r and s by
 * itself. Keys come from fixed test data through loadKey; signatures made here are judged by the
 * peer, and the peer's are judged here. The DER verifier reports twice: its return value says
 * whether the signature could be processed, and the ok flag whether it matches.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "crypto/bignum/ZandrelMp.h"
#include "crypto/dsa/DsaKey.h"
#include "crypto/dsa/SignatureDer.h"
#include "crypto/dsa/ZdDsa.h"
#include "crypto/hash/HashRegistry.h"
#include "tests/crypto/CryptoTestUtil.h"
#include "tests/crypto/dsa/DsaTestKeys.h"
#include "tests/crypto/ec/PkPeer.h"

using cryptotest::Bytes;
using cryptotest::fromHex;
using cryptotest::toHex;

namespace {

void loadKey(const dsatest::DsaTestKey &k, dsa_key &key)
{
    ZandrelMp::readRadix(key.P, k.p, 16);
    ZandrelMp::readRadix(key.Q, k.q, 16);
    ZandrelMp::readRadix(key.G, k.g, 16);
    ZandrelMp::readRadix(key.Y, k.y, 16);
    ZandrelMp::readRadix(key.X, k.x, 16);
    key.m_isPrivate = true;
    // Derived from Q, so Q must be read first; a 160-bit q gives 20.
    key.m_qBytes = uint32_t(ZandrelMp::unsignedBinSize(key.Q));
}

// The order p, q, g, y is what the peer's commands take; dsasign expects x right after it.
std::string keyArgs(const dsatest::DsaTestKey &k)
{
    return std::string(k.p) + " " + k.q + " " + k.g + " " + k.y;
}

// The fixture holds no state; each key in kDsaKeys arrives through GetParam.
class DsaKeys : public ::testing::TestWithParam<dsatest::DsaTestKey> {};

} // namespace

TEST_P(DsaKeys, SignAndVerifyBothWaysWithThePeer)
{
    const dsatest::DsaTestKey &k = GetParam();
    LogNull log;
    dsa_key key;
    loadKey(k, key);
    std::vector<Bytes> hashes;
    // DSA uses only the leftmost bits of a hash longer than q, so both sides have to shorten the
    // long ones alike.
    for (uint32_t n : {20u, 32u, 48u, 64u})
        hashes.push_back(cryptotest::pseudoRandom(n, n + 7));
    std::vector<std::string> signCmds, verifyCmds;
    for (const Bytes &h : hashes) {
        signCmds.push_back("dsasign " + keyArgs(k) + " " + k.x + " " + toHex(h));
        DataBuffer sig;
        ASSERT_TRUE(_zdDsa::signHashAsn(h.data(), uint32_t(h.size()), key, sig, log));
        // The intact signature is turned into hex before the buffer is altered below. Each hash
        // therefore adds a good command and then a bad one, and even positions expect "1", odd
        // ones "0".
        verifyCmds.push_back("dsaverify " + keyArgs(k) + " " + toHex(h) + " " + toHex(sig.getData(), sig.getSize()));
        // A flipped bit in the last byte of s breaks it.
        sig.getData()[sig.getSize() - 1] ^= 0x01;
        verifyCmds.push_back("dsaverify " + keyArgs(k) + " " + toHex(h) + " " + toHex(sig.getData(), sig.getSize()));
    }
    const std::vector<std::string> verdicts = pktest::runPeerLines(verifyCmds);
    for (size_t i = 0; i < verdicts.size(); ++i)
        EXPECT_EQ(verdicts[i], i % 2 ? "0" : "1") << k.name << " case " << i;
    const std::vector<std::string> sigs = pktest::runPeerLines(signCmds);
    for (size_t i = 0; i < sigs.size(); ++i) {
        const Bytes sig = fromHex(sigs[i]);
        bool ok = false;
        // The return value is asserted because the peer's DER must at least parse; ok then carries
        // the verdict.
        ASSERT_TRUE(_zdDsa::verifyAsnSignature(sig.data(), uint32_t(sig.size()), hashes[i].data(),
                                               uint32_t(hashes[i].size()), key, ok, log));
        EXPECT_TRUE(ok) << k.name << " hash " << hashes[i].size();
        Bytes other = hashes[i];
        // Byte 1 is among the leading bytes that count. A flip near the end of a 64-byte hash
        // could be cut off with a shorter q, and the signature would still match.
        other[1] ^= 0x10;
        ASSERT_TRUE(_zdDsa::verifyAsnSignature(sig.data(), uint32_t(sig.size()), other.data(),
                                               uint32_t(other.size()), key, ok, log));
        EXPECT_FALSE(ok);
    }
}

TEST_P(DsaKeys, RefusesOutOfRangeValues)
{
    LogNull log;
    dsa_key key;
    loadKey(GetParam(), key);
    const Bytes h = cryptotest::pseudoRandom(32, 1);
    // zero stays empty, and encode writes an empty number as the integer 0.
    DataBuffer good, r, s, q, zero;
    ASSERT_TRUE(_zdDsa::signHashAsn(h.data(), 32, key, good, log));
    // A good pair is taken apart so that each case below replaces just one half and leaves the
    // other valid.
    ASSERT_TRUE(SignatureDer::decode(good.getData(), good.getSize(), r, s));
    ZandrelMp::toUnsignedBin(key.Q, q);
    const struct {
        const char *what;
        const DataBuffer &r, &s;
    } cases[] = {{"r = 0", zero, s}, {"s = 0", r, zero}, {"r = q", q, s}, {"s = q", r, q}};
    for (const auto &c : cases) {
        DataBuffer der;
        ASSERT_TRUE(SignatureDer::encode(c.r.getData(), c.r.getSize(), c.s.getData(), c.s.getSize(), der));
        // Starts as true, so the false expected below has to be written by the call. Well-formed
        // DER with values out of range is a negative verdict, not a failed call.
        bool ok = true;
        EXPECT_TRUE(_zdDsa::verifyAsnSignature(der.getData(), der.getSize(), h.data(), 32, key, ok, log)) << c.what;
        EXPECT_FALSE(ok) << c.what;
    }
    bool ok = true;
    EXPECT_FALSE(_zdDsa::verifyAsnSignature(nullptr, 0, h.data(), 32, key, ok, log));
    // The sequence length 6 covers two integers of value 1, three bytes each, and the final 00
    // lies outside it.
    const unsigned char trailing[] = {0x30, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x01, 0x00};
    EXPECT_FALSE(_zdDsa::verifyAsnSignature(trailing, sizeof trailing, h.data(), 32, key, ok, log));
}

// The key's name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Keys, DsaKeys, ::testing::ValuesIn(dsatest::kDsaKeys),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Dsa, SshSignaturesAndBlobs)
{
    LogNull log;
    dsa_key key;
    loadKey(dsatest::kDsaKeys[0], key);
    const std::string text = "data signed for ssh";
    unsigned char hash[20];
    // Signing takes the SHA-1 hash, while dssVerifySig below is given the text itself.
    _zdHash::doHashRaw(text.data(), uint32_t(text.size()), kHashSha1, hash);
    DataBuffer rs;
    ASSERT_TRUE(_zdDsa::sshDssSign(hash, 20, key, rs, log));
    // r and s take 20 bytes each with no DER around them, so a shorter value must be padded for
    // the split to stay fixed.
    ASSERT_EQ(rs.getSize(), 40u);
    const auto *data = reinterpret_cast<const unsigned char *>(text.data());
    bool valid = false;
    EXPECT_TRUE(_zdDsa::dssVerifySig(key, rs.getData(), 40, 0, data, uint32_t(text.size()), valid, log));
    EXPECT_TRUE(valid);
    // The same inside an "ssh-dss" signature blob.
    DataBuffer blob;
    // Each part follows its 32-bit length: 4 + 7 + 4 + 40 = 55 bytes in all.
    blob.appendUint32Be(7);
    blob.appendStr("ssh-dss");
    blob.appendUint32Be(40);
    blob.appendDb(rs);
    EXPECT_TRUE(_zdDsa::dssVerifySig(key, blob.getData(), blob.getSize(), 0, data, uint32_t(text.size()), valid, log));
    // This name is as long as the right one, so the lengths and offsets stay valid and only the
    // name can cause the refusal.
    DataBuffer wrongName;
    wrongName.appendUint32Be(7);
    wrongName.appendStr("ssh-rsa");
    wrongName.appendUint32Be(40);
    wrongName.appendDb(rs);
    EXPECT_FALSE(_zdDsa::dssVerifySig(key, wrongName.getData(), wrongName.getSize(), 0, data,
                                      uint32_t(text.size()), valid, log));
    // The third byte from the end lies in s. Unlike the DER verifier, dssVerifySig returns false
    // for a mismatch as well as for a bad format.
    blob.getData()[blob.getSize() - 3] ^= 0x01;
    EXPECT_FALSE(_zdDsa::dssVerifySig(key, blob.getData(), blob.getSize(), 0, data, uint32_t(text.size()), valid, log));
    EXPECT_FALSE(valid);
    // The cut removes s together with the flipped byte: the length field still says 40, but 20
    // bytes remain.
    EXPECT_FALSE(_zdDsa::dssVerifySig(key, blob.getData(), blob.getSize() - 20, 0, data, uint32_t(text.size()), valid,
                                      log));
}

TEST(SignatureDer, MinimalIntegersBothWays)
{
    // Leading zeros are dropped, a set top bit gets one 00, zero is one 00 byte.
    const struct {
        Bytes r, s;
        const char *der;
    } writes[] = {{{0x00, 0x00, 0x7f}, {0x80}, "3007020 17f0202 0080"},
                  {{}, {0x01}, "3006020100020101"},
                  {Bytes(31, 0x11), {0xff, 0x01}, ""}};
    for (const auto &w : writes) {
        DataBuffer der, r, s;
        ASSERT_TRUE(SignatureDer::encode(w.r.data(), uint32_t(w.r.size()), w.s.data(), uint32_t(w.s.size()), der));
        // A case that gives no expected text is checked by the round trip only. The spaces in the
        // others are skipped; the first reads 30 07, then 02 01 7f and 02 02 00 80, and 3 + 4 = 7.
        if (*w.der) {
            std::string want;
            for (const char *p = w.der; *p; ++p)
                if (*p != ' ')
                    want += *p;
            EXPECT_EQ(toHex(der.getData(), der.getSize()), want);
        }
        ASSERT_TRUE(SignatureDer::decode(der.getData(), der.getSize(), r, s));
        // decode returns a number without leading zeros, so the input is trimmed the same way: 00
        // 00 7f comes back as 7f, and zero as no bytes.
        Bytes rTrim = w.r;
        while (!rTrim.empty() && rTrim[0] == 0)
            rTrim.erase(rTrim.begin());
        EXPECT_EQ(toHex(r.getData(), r.getSize()), toHex(rTrim));
    }
    // Refused: negative, padded, long-form length for a short body, trailing bytes, truncated.
    for (const char *hex : {"3006020180020101", "300702020001020101", "30810602010102010 1", "300602010102010100",
                            "3006020101020201", "30"}) {
        // In "3006020101020201" the outer length is right, but the second integer claims two bytes
        // where one is left, so the inner lengths need their own check.
        const Bytes der = fromHex(hex);
        DataBuffer r, s;
        EXPECT_FALSE(SignatureDer::decode(der.data(), uint32_t(der.size()), r, s)) << hex;
    }
}

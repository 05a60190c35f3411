#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/platform/CpuFeatures.h"
#include "crypto/ec/EcGroup.h"
#include "crypto/ec/ZdEccKey.h"
#include "tests/crypto/CryptoTestUtil.h"
#include "tests/crypto/ec/PkPeer.h"

using cryptotest::Bytes;
using cryptotest::fromHex;
using cryptotest::toHex;

namespace {

struct CurveCase {
    const char *name;
    uint32_t len;
    // Run with the CPU features masked: the portable field code instead of MULX/ADX.
    bool portable = false;
};

void PrintTo(const CurveCase &c, std::ostream *os) { *os << c.name << (c.portable ? " (portable)" : ""); }

const CurveCase kCurves[] = {{"secp256r1", 32}, {"secp384r1", 48}, {"secp521r1", 66}, {"secp256k1", 32}};
const CurveCase kPortableCurves[] = {{"secp256r1", 32, true}, {"secp256k1", 32, true}};

DataBuffer db(const Bytes &b)
{
    DataBuffer d;
    d.append(b.data(), uint32_t(b.size()));
    return d;
}
Bytes bytes(const DataBuffer &d) { return Bytes(d.getData(), d.getData() + d.getSize()); }

// A scalar below the order of every curve here.
Bytes scalar(uint32_t len, uint32_t seed)
{
    Bytes d = cryptotest::pseudoRandom(len, seed);
    d[0] &= len == 66 ? 0x01 : 0x7f;
    return d;
}

class EccCurves : public ::testing::TestWithParam<CurveCase> {
protected:
    void SetUp() override
    {
        if (GetParam().portable)
            m_saved = zandrel::crypto::setCpuFeatureMask(0);
        LogNull log;
        ASSERT_TRUE(m_curve.loadCurveByName(GetParam().name, log));
    }
    void TearDown() override
    {
        if (GetParam().portable)
            zandrel::crypto::setCpuFeatureMask(m_saved);
    }
    // The curve's arithmetic, made after the mask is set.
    const EcGroup &group() const { return *m_curve.group(); }
    uint32_t m_saved = ~0u;
    _zdEccCurve m_curve;
};

} // namespace

TEST_P(EccCurves, KeysSharedSecretsAndSignaturesMatchThePeer)
{
    const CurveCase c = GetParam();
    LogNull log;
    const Bytes d1 = scalar(c.len, 1), d2 = scalar(c.len, 2);
    _zdEccCurve curve;
    ASSERT_TRUE(curve.loadCurveByName(c.name, log));
    _zdEccKey key;
    ASSERT_TRUE(key.loadPrivate(curve, db(d1), DataBuffer(), log));
    DataBuffer pub;
    ASSERT_TRUE(key.exportPublicPoint(pub, log));

    std::vector<Bytes> hashList;
    for (uint32_t n : {20u, 32u, 48u, 64u})
        hashList.push_back(cryptotest::pseudoRandom(n, n));
    std::vector<std::string> cmds = {std::string("ecpub ") + c.name + " " + toHex(d1),
                                     std::string("ecpub ") + c.name + " " + toHex(d2)};
    for (const Bytes &h : hashList)
        cmds.push_back(std::string("ecsign ") + c.name + " " + toHex(d2) + " " + toHex(h));
    const std::vector<std::string> first = pktest::runPeerLines(cmds);
    EXPECT_EQ(toHex(bytes(pub)), first[0]);

    _zdEccKey peer;
    ASSERT_TRUE(peer.loadSshPubKey(c.name, db(fromHex(first[1])), log));
    DataBuffer shared;
    ASSERT_TRUE(key.sharedSecret(peer, shared, log));
    EXPECT_EQ(shared.getSize(), c.len);

    std::vector<std::string> check = {std::string("ecdh ") + c.name + " " + toHex(d2) + " " + toHex(bytes(pub))};
    for (size_t i = 0; i < hashList.size(); ++i) {
        // The peer's signature verifies here, and fails with a flipped hash byte.
        const Bytes sig = fromHex(first[2 + i]);
        bool ok = false;
        ASSERT_TRUE(peer.eccVerifyHash(sig.data(), uint32_t(sig.size()), hashList[i].data(),
                                       uint32_t(hashList[i].size()), ok, log));
        EXPECT_TRUE(ok) << c.name << " hash " << hashList[i].size();
        Bytes bad = hashList[i];
        bad[0] ^= 1;
        ASSERT_TRUE(peer.eccVerifyHash(sig.data(), uint32_t(sig.size()), bad.data(), uint32_t(bad.size()), ok, log));
        EXPECT_FALSE(ok);

        DataBuffer der, raw;
        ASSERT_TRUE(key.eccSignHash(hashList[i].data(), uint32_t(hashList[i].size()), nullptr, true, der, log));
        ASSERT_TRUE(key.eccSignHash(hashList[i].data(), uint32_t(hashList[i].size()), nullptr, false, raw, log));
        EXPECT_EQ(raw.getSize(), 2 * c.len);
        ASSERT_TRUE(key.eccVerifyHash(raw.getData(), raw.getSize(), hashList[i].data(), uint32_t(hashList[i].size()),
                                      ok, log));
        EXPECT_TRUE(ok);
        raw.getData()[raw.getSize() - 1] ^= 0x40;
        ASSERT_TRUE(key.eccVerifyHash(raw.getData(), raw.getSize(), hashList[i].data(), uint32_t(hashList[i].size()),
                                      ok, log));
        EXPECT_FALSE(ok);
        check.push_back(std::string("ecverify ") + c.name + " " + toHex(bytes(pub)) + " " + toHex(hashList[i]) + " " +
                        toHex(bytes(der)));
    }
    const std::vector<std::string> second = pktest::runPeerLines(check);
    EXPECT_EQ(toHex(bytes(shared)), second[0]);
    for (size_t i = 1; i < second.size(); ++i)
        EXPECT_EQ(second[i], "1") << c.name << " signature " << i;
}

TEST_P(EccCurves, GeneratedKeysSignAndAgree)
{
    const CurveCase c = GetParam();
    LogNull log;
    _zdEccKey a, b;
    ASSERT_TRUE(a.generateNewKey_ecc(c.name, nullptr, log));
    ASSERT_TRUE(b.generateNewKey_ecc(c.name, nullptr, log));
    EXPECT_EQ(a.getBitLength(), c.len * 8);
    DataBuffer ab, ba;
    ASSERT_TRUE(a.sharedSecret(b, ab, log));
    ASSERT_TRUE(b.sharedSecret(a, ba, log));
    EXPECT_TRUE(ab.equals(ba));
    // Two signatures of one hash differ: the nonce takes fresh random input.
    const Bytes h = cryptotest::pseudoRandom(32, 9);
    DataBuffer s1, s2;
    ASSERT_TRUE(a.eccSignHash(h.data(), 32, nullptr, false, s1, log));
    ASSERT_TRUE(a.eccSignHash(h.data(), 32, nullptr, false, s2, log));
    EXPECT_FALSE(s1.equals(s2));
}

TEST_P(EccCurves, RefusesBadPointsAndSignatureValues)
{
    const CurveCase c = GetParam();
    LogNull log;
    _zdEccKey key;
    ASSERT_TRUE(key.generateNewKey_ecc(c.name, nullptr, log));
    DataBuffer pub;
    ASSERT_TRUE(key.exportPublicPoint(pub, log));
    Bytes offCurve = bytes(pub);
    offCurve.back() ^= 1;
    Bytes compressed(pub.getData(), pub.getData() + 1 + c.len);
    compressed[0] = (pub.getData()[pub.getSize() - 1] & 1) ? 3 : 2;
    Bytes tooLarge(1 + 2 * c.len, 0xff);
    tooLarge[0] = 4;
    const struct {
        const char *what;
        Bytes point;
        bool loads;
    } points[] = {{"uncompressed", bytes(pub), true},
                  {"compressed", compressed, true},
                  {"off the curve", offCurve, false},
                  {"infinity", Bytes{0}, false},
                  {"coordinates above p", tooLarge, false},
                  {"truncated", Bytes(pub.getData(), pub.getData() + pub.getSize() - 1), false},
                  {"empty", Bytes{}, false}};
    for (const auto &p : points) {
        _zdEccKey peer;
        EXPECT_EQ(peer.loadSshPubKey(c.name, db(p.point), log), p.loads) << p.what;
        if (p.loads) {
            DataBuffer again;
            ASSERT_TRUE(peer.exportPublicPoint(again, log));
            EXPECT_TRUE(again.equals(pub)) << p.what;
        }
    }

    const Bytes h = cryptotest::pseudoRandom(32, 3);
    DataBuffer good;
    ASSERT_TRUE(key.eccSignHash(h.data(), 32, nullptr, false, good, log));
    const Bytes n = [&] {
        DataBuffer o;
        o.append(key.curve().group()->orderBytes(), c.len);
        return bytes(o);
    }();
    const Bytes r(good.getData(), good.getData() + c.len), s(good.getData() + c.len, good.getData() + 2 * c.len);
    const Bytes zero(c.len, 0);
    const struct {
        const char *what;
        Bytes r, s;
    } sigs[] = {{"r = 0", zero, s}, {"s = 0", r, zero}, {"r = n", n, s}, {"s = n", r, n}};
    for (const auto &t : sigs) {
        Bytes sig = t.r;
        sig.insert(sig.end(), t.s.begin(), t.s.end());
        bool ok = true;
        ASSERT_TRUE(key.eccVerifyHash(sig.data(), uint32_t(sig.size()), h.data(), 32, ok, log)) << t.what;
        EXPECT_FALSE(ok) << t.what;
    }
    bool ok = true;
    const unsigned char junk[] = {0x30, 0x03, 0x02, 0x01};
    EXPECT_FALSE(key.eccVerifyHash(junk, sizeof junk, h.data(), 32, ok, log));
    EXPECT_FALSE(ok);
}

// The verification's double multiplication where its additions meet equal,
// opposite and missing points: keys 1 and n - 1 (Q = G and Q = -G), hashes 0
// and r (u1 = 0, u1 = u2), and a sum that is the point at infinity.
TEST_P(EccCurves, VerificationAtEdgeScalars)
{
    const CurveCase c = GetParam();
    const EcGroup &g = group();
    Bytes one(c.len, 0), nMinus1(g.orderBytes(), g.orderBytes() + c.len);
    one.back() = 1;
    nMinus1.back() -= 1; // every order here is odd
    int verified = 0;
    for (const Bytes &d : {one, nMinus1}) {
        unsigned char qx[EcGroup::kMaxBytes], qy[EcGroup::kMaxBytes];
        ASSERT_TRUE(g.baseMult(d.data(), qx, qy));
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            // k = 2 with key 1 and z = r makes s = r: u1 = u2 = 1, so G + G meets in the addition.
            Bytes k = scalar(c.len, 100 + seed);
            if (seed == 1) {
                k.assign(c.len, 0);
                k.back() = 2;
            }
            unsigned char r[EcGroup::kMaxBytes], s[EcGroup::kMaxBytes];
            unsigned char rx[EcGroup::kMaxBytes], ry[EcGroup::kMaxBytes];
            ASSERT_TRUE(g.baseMult(k.data(), rx, ry));
            // r is x(kG) mod n, which for these values is x itself almost always.
            const Bytes zero(c.len, 0), zr(rx, rx + c.len);
            for (const Bytes &z : {zero, zr}) {
                if (!g.ecdsaSign(d.data(), k.data(), z.data(), r, s))
                    continue; // s = 0 (key n - 1 with z = r)
                EXPECT_TRUE(g.ecdsaVerify(qx, qy, z.data(), r, s)) << "seed " << seed;
                Bytes other = z;
                other.back() ^= 1;
                EXPECT_FALSE(g.ecdsaVerify(qx, qy, other.data(), r, s));
                ++verified;
            }
        }
    }
    EXPECT_GE(verified, 12);
    // u1 = u2 = 1 with Q = -G sums to the point at infinity: no x to match.
    unsigned char qx[EcGroup::kMaxBytes], qy[EcGroup::kMaxBytes];
    ASSERT_TRUE(g.baseMult(nMinus1.data(), qx, qy));
    const Bytes five = [&] {
        Bytes b(c.len, 0);
        b.back() = 5;
        return b;
    }();
    EXPECT_FALSE(g.ecdsaVerify(qx, qy, five.data(), five.data(), five.data()));
}

// The variable-base ladder and the generator's comb are two separate roads to
// k G: they agree at the scalars where signed windows carry and where the
// ladder's last addition meets equal or opposite points (n - 2j), and k = 0,
// n give the point at infinity.
TEST_P(EccCurves, LadderAndCombAgreeAtEdgeScalars)
{
    const CurveCase c = GetParam();
    const EcGroup &g = group();
    const Bytes n(g.orderBytes(), g.orderBytes() + c.len);
    // base + delta (delta may be negative), as big-endian bytes of the curve's size.
    auto plus = [&](const Bytes &base, int delta) {
        Bytes out = base;
        int carry = delta;
        for (size_t i = out.size(); i-- > 0 && carry != 0;) {
            const int v = out[i] + carry;
            out[i] = (unsigned char)(v & 0xff);
            carry = (v - (v & 0xff)) / 256;
        }
        return out;
    };
    const Bytes zero(c.len, 0);
    unsigned char gx[EcGroup::kMaxBytes], gy[EcGroup::kMaxBytes];
    ASSERT_TRUE(g.baseMult(plus(zero, 1).data(), gx, gy));
    std::vector<Bytes> ks;
    for (int d : {1, 2, 3, 15, 16, 17, 31, 32, 33, 63, 64, 65, 1000})
        ks.push_back(plus(zero, d));
    for (int d : {-1, -2, -3, -4, -16, -17, -30, -31, -32, -33, -34, -64})
        ks.push_back(plus(n, d));
    for (unsigned char fill : {0x0f, 0xf0, 0x55, 0xaa, 0x84, 0x42}) {
        Bytes k(c.len, fill);
        k[0] = 0; // below the order
        ks.push_back(k);
    }
    for (uint32_t seed = 1; seed <= 8; ++seed)
        ks.push_back(scalar(c.len, 300 + seed));
    for (const Bytes &k : ks) {
        unsigned char ax[EcGroup::kMaxBytes], ay[EcGroup::kMaxBytes];
        unsigned char bx[EcGroup::kMaxBytes], by[EcGroup::kMaxBytes];
        ASSERT_TRUE(g.baseMult(k.data(), ax, ay)) << toHex(k);
        ASSERT_TRUE(g.scalarMult(k.data(), gx, gy, bx, by)) << toHex(k);
        EXPECT_EQ(Bytes(ax, ax + c.len), Bytes(bx, bx + c.len)) << toHex(k);
        EXPECT_EQ(Bytes(ay, ay + c.len), Bytes(by, by + c.len)) << toHex(k);
        EXPECT_TRUE(g.isOnCurve(bx, by)) << toHex(k);
    }
    // (n - 1) G = -G: the same x.
    unsigned char x[EcGroup::kMaxBytes], y[EcGroup::kMaxBytes];
    ASSERT_TRUE(g.scalarMult(plus(n, -1).data(), gx, gy, x, y));
    EXPECT_EQ(Bytes(x, x + c.len), Bytes(gx, gx + c.len));
    EXPECT_NE(Bytes(y, y + c.len), Bytes(gy, gy + c.len));
    for (const Bytes &k : {zero, n}) {
        EXPECT_FALSE(g.baseMult(k.data(), x, y));
        EXPECT_FALSE(g.scalarMult(k.data(), gx, gy, x, y));
    }
}

INSTANTIATE_TEST_SUITE_P(Curves, EccCurves, ::testing::ValuesIn(kCurves),
                         [](const auto &info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Portable, EccCurves, ::testing::ValuesIn(kPortableCurves),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(EccCurve, NamesAndOids)
{
    LogNull log;
    _zdEccCurve c;
    EXPECT_TRUE(c.loadCurveByName("ecdsa-sha2-nistp256", log));
    EXPECT_STREQ(c.name(), "secp256r1");
    EXPECT_FALSE(c.loadCurveByName("ecdsa-sha2-nistp384", log));
    EXPECT_FALSE(c.loadCurveByName("brainpoolP256r1", log));
    EXPECT_TRUE(c.loadCurveByName("P-521", log));
    EXPECT_EQ(c.fieldBits(), 521u);
    EXPECT_TRUE(c.loadCurveByOid("1.3.132.0.10", log));
    EXPECT_STREQ(c.jwkName(), "secp256k1");
}

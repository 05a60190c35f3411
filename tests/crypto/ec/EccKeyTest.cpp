/*
 * Tests elliptic-curve keys and the group arithmetic beneath them, curve by curve, against an
 * outside peer, fixed answers and the code's own second routes. The fixture masks the CPU features
 * when asked and then loads a curve, so the group it hands out already uses the chosen field code.
 * The key tests work through _zdEccKey and DataBuffer, while the edge-scalar tests call EcGroup
 * directly with big-endian arrays of exactly the curve's length. Peer work goes out in batches,
 * and each answer is found by the position of its command, so the two lists must stay in step.
 */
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
    // Bytes in one coordinate and in one scalar. 521 bits do not fit in 65 bytes, so secp521r1
    // uses 66 with only the lowest bit of the first byte in play.
    uint32_t len;
    // Run with the CPU features masked: the portable field code instead of MULX/ADX.
    bool portable = false;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CurveCase. Without it a failure would show the parameter as raw bytes.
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
    // The mask depends on where the order starts. The 32 and 48 byte orders begin with 0xff, so
    // clearing the top bit is enough. The 66 byte order begins with 01 ff, so only the lowest bit
    // of the first byte may stay, and a pseudo-random value would then need a long run of ff bytes
    // to reach the order.
    Bytes d = cryptotest::pseudoRandom(len, seed);
    d[0] &= len == 66 ? 0x01 : 0x7f;
    return d;
}

class EccCurves : public ::testing::TestWithParam<CurveCase> {
protected:
    void SetUp() override
    {
        // The mask has to be in place before the curve is loaded below, since the group picks its
        // field code then. A mask set later would leave a portable case running the fast code.
        if (GetParam().portable)
            m_saved = zandrel::crypto::setCpuFeatureMask(0);
        LogNull log;
        // A fatal failure here skips the test body but not TearDown, so the mask is put back even
        // when the curve does not load.
        ASSERT_TRUE(m_curve.loadCurveByName(GetParam().name, log));
    }
    void TearDown() override
    {
        // The mask outlives the fixture, so without this the later tests in the same process would
        // run with the CPU features still hidden.
        if (GetParam().portable)
            zandrel::crypto::setCpuFeatureMask(m_saved);
    }
    // The curve's arithmetic, made after the mask is set.
    const EcGroup &group() const { return *m_curve.group(); }
    // What setCpuFeatureMask returned in SetUp. It is read back only for portable cases, so the
    // initial value is never installed.
    uint32_t m_saved = ~0u;
    _zdEccCurve m_curve;
};

} // namespace

// Key d1 lives here and d2 at the peer, which also signs with d2. The first batch fetches the
// peer's public keys and signatures, and the second asks it to judge what was made here from them.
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
    // The sizes lie on both sides of the order's length. For a 32 byte order the 20 byte hash is
    // shorter and the 48 and 64 byte ones are longer, so both the short and the cut-down hash are
    // covered.
    for (uint32_t n : {20u, 32u, 48u, 64u})
        hashList.push_back(cryptotest::pseudoRandom(n, n));
    std::vector<std::string> cmds = {std::string("ecpub ") + c.name + " " + toHex(d1),
                                     std::string("ecpub ") + c.name + " " + toHex(d2)};
    // The order of the commands fixes the indices used below: answers 0 and 1 are the public keys
    // of d1 and d2, and hash i is answered at 2 + i. The 48 byte hash has i = 2, so its signature
    // is first[4].
    for (const Bytes &h : hashList)
        cmds.push_back(std::string("ecsign ") + c.name + " " + toHex(d2) + " " + toHex(h));
    const std::vector<std::string> first = pktest::runPeerLines(cmds);
    EXPECT_EQ(toHex(bytes(pub)), first[0]);

    _zdEccKey peer;
    // This key holds only the public half of d2, which is all that verification and the shared
    // secret need from the other side.
    ASSERT_TRUE(peer.loadSshPubKey(c.name, db(fromHex(first[1])), log));
    DataBuffer shared;
    ASSERT_TRUE(key.sharedSecret(peer, shared, log));
    // The secret is the x coordinate at full width. Leading zero bytes have to stay, or the two
    // sides would now and then derive different secrets.
    EXPECT_EQ(shared.getSize(), c.len);

    // The peer combines d2 with the public point of d1, the mirror image of the call above, so
    // both sides should reach the x of d1 d2 G.
    std::vector<std::string> check = {std::string("ecdh ") + c.name + " " + toHex(d2) + " " + toHex(bytes(pub))};
    for (size_t i = 0; i < hashList.size(); ++i) {
        // The peer's signature verifies here, and fails with a flipped hash byte.
        const Bytes sig = fromHex(first[2 + i]);
        bool ok = false;
        // The return value says that the check could be carried out, and ok carries the verdict.
        // That is why the call is asserted true even where the signature must be rejected.
        ASSERT_TRUE(peer.eccVerifyHash(sig.data(), uint32_t(sig.size()), hashList[i].data(),
                                       uint32_t(hashList[i].size()), ok, log));
        EXPECT_TRUE(ok) << c.name << " hash " << hashList[i].size();
        Bytes bad = hashList[i];
        // The first byte is the one to change, because ECDSA uses only the leftmost bits of a long
        // hash. With a 64 byte hash on a 32 byte curve, a flip in the last byte would be cut away
        // and the signature would still verify.
        bad[0] ^= 1;
        ASSERT_TRUE(peer.eccVerifyHash(sig.data(), uint32_t(sig.size()), bad.data(), uint32_t(bad.size()), ok, log));
        EXPECT_FALSE(ok);

        DataBuffer der, raw;
        // The flag before the output buffer picks the encoding: true gives DER, which is what the
        // peer is sent, and false gives r and s side by side, which is checked here.
        ASSERT_TRUE(key.eccSignHash(hashList[i].data(), uint32_t(hashList[i].size()), nullptr, true, der, log));
        ASSERT_TRUE(key.eccSignHash(hashList[i].data(), uint32_t(hashList[i].size()), nullptr, false, raw, log));
        // Both halves are padded to the full length, so the raw form has one size per curve, such
        // as 132 bytes for secp521r1.
        EXPECT_EQ(raw.getSize(), 2 * c.len);
        ASSERT_TRUE(key.eccVerifyHash(raw.getData(), raw.getSize(), hashList[i].data(), uint32_t(hashList[i].size()),
                                      ok, log));
        EXPECT_TRUE(ok);
        // The last raw byte is the low byte of s, so this alters s and leaves r as it was.
        raw.getData()[raw.getSize() - 1] ^= 0x40;
        ASSERT_TRUE(key.eccVerifyHash(raw.getData(), raw.getSize(), hashList[i].data(), uint32_t(hashList[i].size()),
                                      ok, log));
        EXPECT_FALSE(ok);
        check.push_back(std::string("ecverify ") + c.name + " " + toHex(bytes(pub)) + " " + toHex(hashList[i]) + " " +
                        toHex(bytes(der)));
    }
    const std::vector<std::string> second = pktest::runPeerLines(check);
    EXPECT_EQ(toHex(bytes(shared)), second[0]);
    // Answer 0 was the shared secret, so the signature for hash i is answered at i + 1.
    for (size_t i = 1; i < second.size(); ++i)
        EXPECT_EQ(second[i], "1") << c.name << " signature " << i;
}

// Shared secrets made with python3-cryptography for fixed keys: the edge
// scalars 1, 2, 16, n - 1 and n - 2 (for secp256k1 its ladder's last window
// meets equal points there), a scalar whose signed windows all carry, one
// near n, and pseudo-random ones.
struct EcdhVector {
    // All values are hex. The point is x followed by y without the leading format byte, and shared
    // is the x coordinate of d times the point.
    const char *curve, *d, *point, *shared;
};
// Some rows can be checked by eye. For d = 1 the product is the point itself, so shared repeats
// the first half of point. For d = n - 1 it is the negated point, which has the same x, so shared
// repeats that half again.
const EcdhVector kEcdhVectors[] = {
    {"secp256r1", "0000000000000000000000000000000000000000000000000000000000000001",
     "b6a2b2cf3c8b3782b7beddd0b5637911290e0550e6adf652a3cfa4030280bea6c8b7e4c2d61eb8e90e7c67882e300c9ab620fe169f7ebbb9"
     "d0b8b27f590416d9",
     "b6a2b2cf3c8b3782b7beddd0b5637911290e0550e6adf652a3cfa4030280bea6"},
    {"secp256r1", "0000000000000000000000000000000000000000000000000000000000000002",
     "b0c0b8dffddd735bdcaed5e11251e6d14dc81a6f7fce206dc0039204671c5555f321443bc81d12443fc3745cf7ed5b26ba6b7a912560e0fa"
     "3914fdd3f7b5a1db",
     "7e3156196caf1f2619a197b320b3da97a59a7eb21705f6677391b0f88cbd48e5"},
    {"secp256r1", "0000000000000000000000000000000000000000000000000000000000000010",
     "050b245b253abaf63913ffbf689f3b113b199fd80bc15a3089830f2a3d41d540bab6e3a5f8a8df2035c921c4cfc2b4280dfc7d64506c5013"
     "06450288c0ed4003",
     "a7912656fa9eb3abb8acfb3659f986e9c082c7b2be7947c5679e09a231fa75d0"},
    {"secp256r1", "ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632550",
     "63f97503bf2012fe467e2714744d9311908b9e1eab536ebfe29bb408c12baad0295e08fdc28e712c4d0225a1bec4312fce639b8f99597161"
     "f22cb00bee11a7f7",
     "63f97503bf2012fe467e2714744d9311908b9e1eab536ebfe29bb408c12baad0"},
    {"secp256r1", "ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc63254f",
     "6528a1e7b2934dd40583bea7c33df381e29dc3de48bbba2577309a5889d01cfe446a435fd98ee533022051d7c18e3efb574e8ff6db78c4c0"
     "96979c5f79870335",
     "f6c4a28873c5d98daf8dfc62d76f217f688f4f3ee754d28490c3ac64fa41cd44"},
    {"secp256r1", "8421084210842108421084210842108421084210842108421084210842108421",
     "c51392731cf77ab034aeb1b9f652b9ddc1373ddca9ebb27e306dcd9abd985403f7bf788253a533b114d5da5e7c002ce935d34c20950923c7"
     "cb0b3ec4622e1c9f",
     "daf9ad91edee800aa20a4b007119f47d0758d84dd43640088c96df7b191088aa"},
    {"secp256r1", "ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac27c632551",
     "518859b219f8eb220f5f8f652abc4bc511d6c8a17cc929d2a6f6a93c5f2c983eb42ba4e71022adbcaeb6d9e9b02cd44c9641625079913ded"
     "f0d62285cb491141",
     "1231beee3d6f88b00772cb78c27fbdc9bdd5a6aa05756a53ba03ae64adaa7285"},
    {"secp256r1", "0ad52e338662c923b15fd45a73c6e97336efccf28a7aef9449443cc6dd7415fb",
     "0a8ac3025de08d74660b59f2cb23e8c688a9e8a156d2524476bb9655fbc480cf9fd8a18a3c6ef60cefed5d101de4cf928a0389233e6ee51f"
     "22f9b358e48b342b",
     "c1d46fab19d58522532ae4f6488ef61cbbf9bc6d79e88cc81b48fbb63b680268"},
    {"secp256r1", "8b53639f152c8fc6ef30802fde462ba0be9cf085f7580dc69efd72e002abbb35",
     "2ed3ff2a492209668473fd740379b6b373c41862fea6c70433663ee0da5cbe4465ce704b47e0d5d0e8ca24929ce526bd3688238054e5d27c"
     "ad955c3c0efe1692",
     "47d7be7dfd900f1260bc1f652268f901f493d54dde92352656d7ce018bed5f95"},
    {"secp256r1", "e788103ee15318fcd2af9b73b4ebbb33a903b020de7b307d71f5fed0f433e548",
     "b13404d7b23d2c8b3d78dd7c524ff894176bfcf35d5981766d4c42a57ea83bc6d36ed32337c964621007d632bd2969264311091fec7421cc"
     "3eedb19137126745",
     "020b57a2db15c5700c084813e1775bf145a5d2df83478d442d38e2c7f9dd7fd2"},
    {"secp256k1", "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd036413f",
     "a5144de95ec5195403c6cf809d370568f2e04701a59e5913fe6d3bee7ccd2571d415fd018ef03a3bbde6f5f771add43de35f4199c20c3a14"
     "dda4007ec93c41ed",
     "c6786f17e016a9ab204fbbf4dce5295cc6a95e6adff7a03d5abe547da8299ff2"},
    {"secp256k1", "d66a926f4c7271d6afb84c43d09b33cbc66863b6ccc8b43ec4a386c1926dc26c",
     "7cb921b1b06a9b33a2081f8605a1ee23a9fee24903d3b08d297e0b5936bf6f3928540921f97711112de8752be578f52b995c9ccf2517b276"
     "bc7061295ecabe8f",
     "61a96203967a569afabc20d4f11c97e361d84313b78fba08f8f6c4a3b7ca0cea"},
    {"secp384r1",
     "ffffffffffffffffffffffffffffffffffffffffffffffffc7634d81f4372ddf581a0db248b0a77aecec196accc52971",
     "c5e0e94d2f336d8bc57f38f4060b1ec83759f06a1bb152c715bda9a546a3d4fd7f28704fb9776b8524406071370a6768edabf2df9a0f1687"
     "65de7718b6db9c8750553ee00beadc909b6b322941149290d87e8dd655a67a7136f4e16e97174837",
     "81d049eeb1e9de7be38b00595bed6a811879df303c7a91f86bdae1270844c7a2b6c0a0478f65a6ef6ab462e630cfedd5"},
    {"secp384r1",
     "8c1d102c68a7fea3e994c67a008cb0683b6c9d6b9f093f2bed3e1d04d48a746b454cc2ede897e6d2678402f2d2d0188c",
     "f7bc8ee024e6ae35b4ed7a6577657165a670d0cc905c8830ac72636e997fa7e9d7ed2bf38f97fecf854f622689bbce4b0e57e75ce0ef16c8"
     "edbab5464578daaf303c406b11630b4ce8d38f0389baff98e852a0fd3b462e1957d2ab44950e2f7e",
     "e4d8944551a7a349d8598dc83265f0c3df4af6561b022486c40149a41401726233c3dc419e667b2d39bb034ba4c1f0f8"},
    {"secp521r1",
     "01fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffa51868783bf2f966b7fcc0148f709a5d03bb5c9b8899c"
     "47aebb6fb71e91386407",
     "01674bf09537de1b456fcf2c9a8ae92b76d579cd91091361a1ca9da50647e73e160807b92a7ff4a79f29f3ddeec335f534e9be93fa995664"
     "d6170f9bd50a6bb2fcb001a224d0dd78cdda37eb363ae619ca1ba3068a4b245e9ddd09245b4eda89b49c6b69f51e34046346e0a31c78b347"
     "ddb11a9275bd5fddd267c76c6d8ae46a275fc7e9",
     "00643bc1a839aeeea9e02af2a08589220cc317ac068f7822aac63007d0c79b5990a4d35afb91ae272d9179daf4a56ecc29d4591569a7c7ce"
     "ce4a54201d09b34957bc"},
    {"secp521r1",
     "0101e850a72a0ce1d1c56545b1b1862f140cfb56261292ef332f7f680ca9e1e7e93b49e99ad261a87f0012fc030bcae077612f95dc86485b"
     "a6080b8be8a2b4357512",
     "019d5864e4ea82db24176df23622730507ca6bbe4a1cb8423933dc59f1188a6e110cc3721514fb5d19fdca9d053e739cb01fb95c183af3c1"
     "2ff30b68a7620204dbd201d98ae273d80d195267e7ffb01e33202324763937550f37a31df2a72b385259e641e014c97f4b47589c7e516462"
     "eec181e0a9f3a50e8105685a6bc8b06c11d4ebd8",
     "00620fc79b3b5b32eae5ca1c8ac8f572168ccb86d4f944e2e0bbd318f20c739cc1232a0ea80194353387fa421d4eda61a7d8b9b0df1c1efb"
     "d867521bb90b6158cded"},
};

TEST_P(EccCurves, SharedSecretsMatchKnownAnswers)
{
    const CurveCase c = GetParam();
    LogNull log;
    int checked = 0;
    for (const EcdhVector &v : kEcdhVectors) {
        if (std::string(v.curve) != c.name)
            continue;
        _zdEccKey key, peer;
        ASSERT_TRUE(key.loadPrivate(m_curve, db(fromHex(v.d)), DataBuffer(), log)) << v.d;
        // The format byte 04, for an uncompressed point, is put in front here because the table
        // leaves it out.
        ASSERT_TRUE(peer.loadSshPubKey(c.name, db(fromHex(std::string("04") + v.point)), log)) << v.d;
        DataBuffer shared;
        ASSERT_TRUE(key.sharedSecret(peer, shared, log)) << v.d;
        EXPECT_EQ(toHex(bytes(shared)), v.shared) << v.d;
        ++checked;
    }
    // A curve with no rows in the table would otherwise pass without a single comparison. Each
    // curve has at least two.
    EXPECT_GE(checked, 2);
}

TEST_P(EccCurves, GeneratedKeysSignAndAgree)
{
    const CurveCase c = GetParam();
    LogNull log;
    _zdEccKey a, b;
    ASSERT_TRUE(a.generateNewKey_ecc(c.name, nullptr, log));
    ASSERT_TRUE(b.generateNewKey_ecc(c.name, nullptr, log));
    // This length counts whole bytes, so secp521r1 gives 66 * 8 = 528 here, while fieldBits in the
    // name test gives 521.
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
    // The last byte belongs to y, and an x on the curve has at most two fitting y values, y and p
    // - y. Moving y by one while keeping x therefore leaves the curve.
    offCurve.back() ^= 1;
    Bytes compressed(pub.getData(), pub.getData() + 1 + c.len);
    // A compressed point is a format byte and x, and the format byte tells which of the two y
    // values is meant: 3 for an odd y and 2 for an even one. The parity is read from the last byte
    // of the uncompressed form.
    compressed[0] = (pub.getData()[pub.getSize() - 1] & 1) ? 3 : 2;
    // With every coordinate byte at 0xff both values exceed the prime of each curve used here,
    // including the 521 bit one, where the 66 bytes hold 528 set bits.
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
            // Export gives the uncompressed form whichever form was loaded. For the compressed
            // case equality shows that y was recovered with the right parity and not as p - y.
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
    // The raw form splits at c.len without any parsing, so one half can be replaced while the
    // other stays genuine.
    const Bytes r(good.getData(), good.getData() + c.len), s(good.getData() + c.len, good.getData() + 2 * c.len);
    const Bytes zero(c.len, 0);
    // Valid values run from 1 to n - 1, so 0 and n are the nearest ones outside. As n is 0 modulo
    // n, a check made only after reduction would see the same value twice.
    const struct {
        const char *what;
        Bytes r, s;
    } sigs[] = {{"r = 0", zero, s}, {"s = 0", r, zero}, {"r = n", n, s}, {"s = n", r, n}};
    for (const auto &t : sigs) {
        Bytes sig = t.r;
        sig.insert(sig.end(), t.s.begin(), t.s.end());
        // Starting from true makes a call that leaves ok untouched fail the expectation below.
        bool ok = true;
        ASSERT_TRUE(key.eccVerifyHash(sig.data(), uint32_t(sig.size()), h.data(), 32, ok, log)) << t.what;
        EXPECT_FALSE(ok) << t.what;
    }
    bool ok = true;
    // A DER sequence that announces three content bytes and has two. Unlike an out-of-range r or
    // s, which gives true with ok false, an encoding that cannot be read makes the call itself
    // return false.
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
        // The public key for d: G itself when d is 1, and -G when d is n - 1.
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
                // Signing computes s = (z + r d) / k. With d = n - 1 and z = r this is (r - r) / k
                // = 0, which is no valid signature, so the call reports false and the pair is
                // passed over.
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
    // Key 1 signs both hashes for each of four seeds, which makes 8, and key n - 1 signs only the
    // zero hash, which makes 4. A lower count means that signing refused a case it should handle.
    EXPECT_GE(verified, 12);
    // u1 = u2 = 1 with Q = -G sums to the point at infinity: no x to match.
    unsigned char qx[EcGroup::kMaxBytes], qy[EcGroup::kMaxBytes];
    ASSERT_TRUE(g.baseMult(nMinus1.data(), qx, qy));
    // Using one value for z, r and s gives u1 = z / s = 1 and u2 = r / s = 1. The 5 has no other
    // role than being nonzero and below the order.
    const Bytes five = [&] {
        Bytes b(c.len, 0);
        b.back() = 5;
        return b;
    }();
    EXPECT_FALSE(g.ecdsaVerify(qx, qy, five.data(), five.data(), five.data()));
}

// The variable-base ladder and the generator's comb are two separate roads to
// k G: they agree at the scalars where signed windows carry and where the
// ladder's last addition meets equal or opposite points (n - 2j), at scalars
// above n, and k = 0, n give the point at infinity.
TEST_P(EccCurves, LadderAndCombAgreeAtEdgeScalars)
{
    const CurveCase c = GetParam();
    const EcGroup &g = group();
    const Bytes n(g.orderBytes(), g.orderBytes() + c.len);
    // base + delta (delta may be negative), as big-endian bytes of the curve's size.
    auto plus = [&](const Bytes &base, int delta) {
        Bytes out = base;
        // The carry is signed, so one loop adds and borrows. Adding 1000 to zero leaves 232 in the
        // last byte and carries 3. Subtracting 1 from a zero byte gives v = -1, stores 0xff and
        // carries (-1 - 255) / 256 = -1. The low byte is taken off first so that the division is
        // exact, since C++ rounds a negative quotient towards zero. A carry out of the first byte
        // is dropped.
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
    // G in affine form, taken from the comb with k = 1. The ladder gets it as an ordinary point,
    // which makes the two results comparable.
    ASSERT_TRUE(g.baseMult(plus(zero, 1).data(), gx, gy));
    std::vector<Bytes> ks;
    for (int d : {1, 2, 3, 15, 16, 17, 31, 32, 33, 63, 64, 65, 1000})
        ks.push_back(plus(zero, d));
    for (int d : {-1, -2, -3, -4, -16, -17, -30, -31, -32, -33, -34, -64})
        ks.push_back(plus(n, d));
    // Above the order (the ladder reduces first; the comb takes them as they are).
    for (int d : {1, 2, 3, 16, 30, 32, 34})
        ks.push_back(plus(n, d));
    // The largest value that the curve's length can hold, and for the 66 byte curve far above the
    // order.
    ks.push_back(Bytes(c.len, 0xff));
    // 32 (n + 2d) + 1 for the digit d = -n mod 32: its second window meets
    // equal points unless k is reduced first. Only P-521's length holds it.
    if (n[0] < 8) {
        Bytes n32(c.len, 0);
        // Shifts n left by five bits, which is 32 n. Each byte keeps its low three bits and takes
        // the top five of the next. P-521's order starts 01 ff, so the first byte becomes 0x20 |
        // 0x1f = 0x3f. The guard n[0] < 8 ensures that no set bit is lost at the top.
        for (size_t i = 0; i < c.len; ++i)
            n32[i] = (unsigned char)((n[i] << 5) | (i + 1 < c.len ? n[i + 1] >> 3 : 0));
        // Brings -n mod 32 into the signed range -16 to 15. P-521's order ends in 0x09, so low is
        // 9 and d is -9. As 32 (n + 2d) + 1 equals 32 n + 64 d + 1, the offset added below is
        // -575.
        const int low = n.back() % 32, d = low <= 16 ? -low : 32 - low;
        ks.push_back(plus(n32, 64 * d + 1));
    }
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
        // Agreement alone would also hold if both routes went wrong in the same way, so the point
        // is put into the curve equation as well.
        EXPECT_TRUE(g.isOnCurve(bx, by)) << toHex(k);
    }
    // (n - 1) G = -G: the same x.
    unsigned char x[EcGroup::kMaxBytes], y[EcGroup::kMaxBytes];
    // Negation keeps x and replaces y by p - y, so x has to match G and y has to differ.
    ASSERT_TRUE(g.scalarMult(plus(n, -1).data(), gx, gy, x, y));
    EXPECT_EQ(Bytes(x, x + c.len), Bytes(gx, gx + c.len));
    EXPECT_NE(Bytes(y, y + c.len), Bytes(gy, gy + c.len));
    for (const Bytes &k : {zero, n}) {
        // The point at infinity has no affine coordinates to write, so both routes report it by
        // returning false.
        EXPECT_FALSE(g.baseMult(k.data(), x, y));
        EXPECT_FALSE(g.scalarMult(k.data(), gx, gy, x, y));
    }
}

INSTANTIATE_TEST_SUITE_P(Curves, EccCurves, ::testing::ValuesIn(kCurves),
                         [](const auto &info) { return std::string(info.param.name); });
// The test names repeat those of the suite above, and the Portable prefix keeps them apart. Names
// may hold only letters, digits and underscores, which the curve names satisfy.
INSTANTIATE_TEST_SUITE_P(Portable, EccCurves, ::testing::ValuesIn(kPortableCurves),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(EccCurve, NamesAndOids)
{
    LogNull log;
    _zdEccCurve c;
    EXPECT_TRUE(c.loadCurveByName("ecdsa-sha2-nistp256", log));
    // The name reported is the curve's own and not the alias it was loaded by.
    EXPECT_STREQ(c.name(), "secp256r1");
    // The same object is loaded again after each refusal, so a failed load must not stop a later
    // one from succeeding.
    EXPECT_FALSE(c.loadCurveByName("ecdsa-sha2-nistp384", log));
    EXPECT_FALSE(c.loadCurveByName("brainpoolP256r1", log));
    EXPECT_TRUE(c.loadCurveByName("P-521", log));
    EXPECT_EQ(c.fieldBits(), 521u);
    EXPECT_TRUE(c.loadCurveByOid("1.3.132.0.10", log));
    EXPECT_STREQ(c.jwkName(), "secp256k1");
}

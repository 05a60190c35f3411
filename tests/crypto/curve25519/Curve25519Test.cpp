/*
 * Checks the arithmetic modulo 2^255 - 19 and the X25519 and Ed25519 code built on that prime. The
 * field tests turn limbs into big numbers, work out the expected result with ZandrelMp and compare
 * it with the field's encoded bytes, so they depend on ZandrelMp being right. The key agreement
 * and signature tests use published vectors first, then pseudo-random keys whose results come from
 * a peer. Peer commands are gathered and run as one batch, and answers are matched to them by
 * position, so the order in which commands are added matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/log/LogBase.h"
#include "crypto/bignum/ZandrelMp.h"
#include "core/platform/CpuFeatures.h"
#include "crypto/curve25519/Fe25519.h"
#include "crypto/curve25519/Fe25519Adx.h"
#include "crypto/curve25519/ZdCurve25519b.h"
#include "crypto/ed25519/ZdEd25519.h"
#include "tests/crypto/CryptoTestUtil.h"
#include "tests/crypto/ec/PkPeer.h"

using cryptotest::Bytes;
using cryptotest::fromHex;
using cryptotest::toHex;

namespace {

// The value of five limbs at 51-bit steps (each any size below 2^64) as a number.
void limbValue(const fe25519::Fe &a, mp_int &out)
{
    // 2^51 in big-endian bytes: 0x08 is 2^3 and six bytes follow it, 3 + 48 = 51.
    const unsigned char two51[7] = {0x08, 0, 0, 0, 0, 0, 0};
    mp_int base, limb;
    ZandrelMp::readUnsignedBin(base, two51, sizeof two51);
    ZandrelMp::setInt(out, 0);
    // Horner's rule from the top limb down: limbs {3, 1, 0, 0, 0} give 1 * 2^51 + 3. A limb above
    // 51 bits just overlaps the next one and is added in, so loose limbs need no carrying first.
    for (int i = 4; i >= 0; --i) {
        unsigned char be[8];
        for (int j = 0; j < 8; ++j)
            be[j] = (unsigned char)(a.v[i] >> (56 - 8 * j));
        ZandrelMp::readUnsignedBin(limb, be, 8);
        // out is operand and destination at once, so mul and add must allow that.
        ZandrelMp::mul(out, base, out);
        ZandrelMp::add(out, limb, out);
    }
}

} // namespace

// Products and squares of limbs up to the loose bound the ladder's sums reach
// (2^53 - 1), against the same product of the numbers modulo 2^255 - 19.
TEST(Fe25519, ProductsAndSquaresOfLooseLimbs)
{
    mp_int p;
    ASSERT_EQ(ZandrelMp::readRadix(p, "7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffed", 16), MP_OKAY);
    const uint64_t top = (uint64_t(1) << 53) - 1;
    // All limbs at the bound give the largest column sums. A lone top limb has a square that
    // passes 2^255 and folds back times 19, while a lone bottom limb has nothing to fold.
    std::vector<fe25519::Fe> values = {{{top, top, top, top, top}}, {{0, 0, 0, 0, top}}, {{top, 0, 0, 0, 0}}};
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        const Bytes b = cryptotest::pseudoRandom(40, seed);
        fe25519::Fe f;
        for (int i = 0; i < 5; ++i) {
            uint64_t v = 0;
            for (int j = 0; j < 8; ++j)
                v = (v << 8) | b[size_t(8 * i + j)];
            f.v[i] = v & top;
        }
        values.push_back(f);
    }
    for (size_t i = 0; i < values.size(); ++i) {
        // The 43 values are paired by a step coprime to 43, so each is the right operand once: 0
        // goes with 1, 1 with 4, 42 with 127 % 43 = 41.
        const fe25519::Fe &a = values[i], &b = values[(i * 3 + 1) % values.size()];
        mp_int va, vb, want, got;
        limbValue(a, va);
        limbValue(b, vb);
        fe25519::Fe r;
        unsigned char out[32];
        for (bool square : {false, true}) {
            ZandrelMp::mulmod(va, square ? va : vb, p, want);
            if (square)
                fe25519::sqr(r, a);
            else
                fe25519::mul(r, a, b);
            // mulmod gives a number in [0, p), so the comparison holds only if toBytes reduces
            // fully: a result left as p instead of 0 would fail.
            fe25519::toBytes(out, r);
            std::reverse(out, out + 32); // little-endian
            ZandrelMp::readUnsignedBin(got, out, 32);
            EXPECT_EQ(ZandrelMp::compare(got, want), 0) << (square ? "square " : "product ") << i;
        }
    }
}

#if defined(__x86_64__)
namespace {

// A little-endian byte string as a number.
void leValue(const unsigned char *le, size_t len, mp_int &out)
{
    std::vector<unsigned char> be(le, le + len);
    std::reverse(be.begin(), be.end());
    ZandrelMp::readUnsignedBin(out, be.data(), uint32_t(be.size()));
}

} // namespace

// The four-limb field takes any value below 2^256: each operation's canonical
// encoding against the numbers modulo p, at the edges where the top limb's
// carry or borrow folds back (p, 2^255, 2^256 - 38, 2^256 - 1) and at random.
TEST(Fe25519Adx, OperationsMatchTheNumbersModuloP)
{
    // Checked before the first fe25519adx call, because MULX and ADX instructions fault on a
    // processor that lacks them.
    if (!zandrel::crypto::cpuHas(zandrel::crypto::kCpuBmi2 | zandrel::crypto::kCpuAdx))
        GTEST_SKIP() << "this processor has no MULX/ADX";
    using fe25519adx::Fe;
    mp_int p;
    ASSERT_EQ(ZandrelMp::readRadix(p, "7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffed", 16), MP_OKAY);
    // all is 2^64 - 1, so p in 64-bit limbs is {all - 18, all, all, low63}: the low limb is 2^64 -
    // 19 and the top one 2^63 - 1.
    const uint64_t all = ~uint64_t(0), low63 = all >> 1;
    // 0, p and 2^256 - 38 = 2p are one residue in three forms, and 2^256 - 1 is another form of
    // 37.
    std::vector<Fe> values = {{{0, 0, 0, 0}},
                              {{1, 0, 0, 0}},
                              {{all - 19, all, all, low63}},  // p - 1
                              {{all - 18, all, all, low63}},  // p
                              {{all - 17, all, all, low63}},  // p + 1
                              {{0, 0, 0, uint64_t(1) << 63}}, // 2^255
                              {{all - 37, all, all, all}},    // 2^256 - 38
                              {{all, all, all, all}},
                              {{38, 0, 0, 0}}};
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        const Bytes b = cryptotest::pseudoRandom(32, 500 + seed);
        Fe f;
        std::memcpy(f.v, b.data(), 32); // the whole 256 bits, top bit included
        values.push_back(f);
    }
    enum Op { kMul, kSqr, kAdd, kSub, kSmall };
    mp_int k, t, p3;
    // p3 has to be built while k is still 3; k then becomes the big-number twin of the 121665
    // given to mulSmall.
    ZandrelMp::setInt(k, 3);
    ZandrelMp::mul(p, k, p3);
    ZandrelMp::setInt(k, 121665);
    for (size_t i = 0; i < values.size(); ++i) {
        // With 49 values a step of 5 uses each once as b. Index 1 takes 1 and 2^256 - 1, whose
        // difference borrows out of the top limb and must come out as p - 36.
        const Fe &a = values[i], &b = values[(i * 5 + 2) % values.size()];
        mp_int va, vb, want, got;
        // Reading the limbs' memory as one 32-byte little-endian number works because x86-64 is
        // little-endian.
        leValue(reinterpret_cast<const unsigned char *>(a.v), 32, va);
        leValue(reinterpret_cast<const unsigned char *>(b.v), 32, vb);
        for (Op op : {kMul, kSqr, kAdd, kSub, kSmall}) {
            Fe r{};
            switch (op) {
            case kMul:
                fe25519adx::mul(r, a, b);
                ZandrelMp::mulmod(va, vb, p, want);
                break;
            case kSqr:
                fe25519adx::sqr(r, a);
                ZandrelMp::mulmod(va, va, p, want);
                break;
            case kAdd:
                fe25519adx::add(r, a, b);
                // The sum can need 257 bits, which the big number holds, so it is reduced only
                // afterwards.
                ZandrelMp::add(va, vb, t);
                ZandrelMp::mod(t, p, want);
                break;
            case kSub: // a + 3p - b stays positive (3p > 2^256)
                fe25519adx::sub(r, a, b);
                // 2p would not be enough: with a = 0 and b = 2^256 - 1 the difference would be
                // -37.
                ZandrelMp::add(va, p3, t);
                ZandrelMp::sub(t, vb, t);
                ZandrelMp::mod(t, p, want);
                break;
            case kSmall:
                fe25519adx::mulSmall(r, a, 121665);
                ZandrelMp::mulmod(va, k, p, want);
                break;
            }
            unsigned char out[32];
            fe25519adx::toBytes(out, r);
            leValue(out, 32, got);
            // op prints as its number, from 0 for kMul to 4 for kSmall.
            EXPECT_EQ(ZandrelMp::compare(got, want), 0) << "operation " << op << ", value " << i;
        }
    }
}
#endif

// Under every processor variant: the portable field and the MULX/ADX one.
TEST(X25519, Rfc7748Vectors)
{
    cryptotest::forEachCpuVariant([](const char *variant) {
        unsigned char out[32];
        // This scalar is not clamped, so the expected result needs scalarMult to do it as the RFC
        // says: the first byte a5 becomes a0 and the last byte c4 becomes 44.
        const Bytes k = fromHex("a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4");
        const Bytes u = fromHex("e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c");
        _zdCurve25519b::scalarMult(k.data(), u.data(), out);
        EXPECT_EQ(toHex(out, 32), "c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552") << variant;

        // Section 5.2's iteration: k = u = 9, then u = k, k = the result.
        Bytes kk(32, 0), uu(32, 0);
        kk[0] = uu[0] = 9;
        for (int i = 1; i <= 1000; ++i) {
            _zdCurve25519b::scalarMult(kk.data(), uu.data(), out);
            // uu must take the old kk before kk is overwritten with the result; swapped, both
            // would hold the new value.
            uu = kk;
            kk.assign(out, out + 32);
            // Checking the first round as well tells a wrong single multiplication from an error
            // that shows only after many rounds.
            if (i == 1) {
                EXPECT_EQ(toHex(kk), "422c8e7a6227d7bca1350b3e2bb7279f7897b87bb6854b783c60e80311ae3079") << variant;
            }
        }
        EXPECT_EQ(toHex(kk), "684cf59ba83309552800ef566f2f4d3c1c3887c49360e3875f2eb94d99532c51") << variant;
    });
}

TEST(X25519, Rfc7748DiffieHellman)
{
    LogNull log;
    const Bytes a = fromHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    const Bytes b = fromHex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
    unsigned char pa[32], sa[32], pb[32], sb[32], k1[32], k2[32];
    ASSERT_TRUE(_zdCurve25519b::genKeyPair(a.data(), pa, sa));
    ASSERT_TRUE(_zdCurve25519b::genKeyPair(b.data(), pb, sb));
    EXPECT_EQ(toHex(pa, 32), "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    EXPECT_EQ(toHex(pb, 32), "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
    // Each side combines its own private key with the other's public key, using the private bytes
    // genKeyPair returned rather than the input a or b.
    ASSERT_TRUE(_zdCurve25519b::sharedSecret(sa, pb, k1, log));
    ASSERT_TRUE(_zdCurve25519b::sharedSecret(sb, pa, k2, log));
    EXPECT_EQ(toHex(k1, 32), "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
    EXPECT_EQ(toHex(k2, 32), toHex(k1, 32));
}

TEST(X25519, AllZeroResultsAreRefused)
{
    LogNull log;
    // Any private key will do: a clamped scalar is a multiple of 8, which sends each of these
    // points to the identity, encoded as zero.
    const Bytes priv = cryptotest::pseudoRandom(32, 4);
    // Points of small order: u = 0, u = 1, p and p + 1 (non-canonical 0 and 1),
    // under every processor variant.
    cryptotest::forEachCpuVariant([&](const char *variant) {
        for (const char *u : {"0000000000000000000000000000000000000000000000000000000000000000",
                              "0100000000000000000000000000000000000000000000000000000000000000",
                              "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
                              "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"}) {
            unsigned char out[32];
            // The temporary from fromHex lives until the end of the full expression, so its data
            // pointer stays valid during the call.
            EXPECT_FALSE(_zdCurve25519b::sharedSecret(priv.data(), fromHex(u).data(), out, log)) << u << variant;
        }
    });
}

TEST(X25519, RandomKeysAgreeWithThePeer)
{
    LogNull log;
    std::vector<std::string> cmds;
    std::vector<Bytes> privs, peers;
    // Two commands per round, so pubs[2 * i] answers for our key and pubs[2 * i + 1] for the
    // peer's.
    for (uint32_t i = 0; i < 8; ++i) {
        privs.push_back(cryptotest::pseudoRandom(32, 100 + i));
        peers.push_back(cryptotest::pseudoRandom(32, 200 + i));
        cmds.push_back("x25519pub " + toHex(privs[i]));
        cmds.push_back("x25519pub " + toHex(peers[i]));
    }
    const std::vector<std::string> pubs = pktest::runPeerLines(cmds);
    std::vector<std::string> shared;
    for (uint32_t i = 0; i < 8; ++i) {
        unsigned char pub[32], priv[32], k[32];
        ASSERT_TRUE(_zdCurve25519b::genKeyPair(privs[i].data(), pub, priv));
        EXPECT_EQ(toHex(pub, 32), pubs[2 * i]);
        ASSERT_TRUE(_zdCurve25519b::sharedSecret(priv, fromHex(pubs[2 * i + 1]).data(), k, log));
        shared.push_back(toHex(k, 32));
        // Slots 0 to 7 are reused for the second batch, which is possible because the first batch
        // has already run. Here the peer combines its private key with our public key, the mirror
        // of the call above.
        cmds[i] = "x25519 " + toHex(peers[i]) + " " + pubs[2 * i];
    }
    // Drops the eight old public key commands left in the upper half, so the answers line up one
    // to one with shared.
    cmds.resize(8);
    EXPECT_EQ(pktest::runPeerLines(cmds), shared);
}

namespace {

struct EdVector {
    const char *pub, *msg, *sig;
};

// RFC 8032 7.1, tests 1 to 3.
const EdVector kEdVectors[] = {
    {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24"
     "655141438e7a100b"},
    {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302a"
     "eeb00d291612bb0c00"},
    {"fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed2"
     "8dc027beceea1ec40a"},
};

// An empty vector may give a null data(), so verifySignature must accept a null message pointer
// with length 0.
bool edVerify(const Bytes &pub, const Bytes &msg, const Bytes &sig)
{
    return _zdEd25519::verifySignature(pub.data(), msg.data(), uint32_t(msg.size()), sig.data());
}

} // namespace

TEST(Ed25519, Rfc8032VectorsAndTheirAlterations)
{
    for (const EdVector &v : kEdVectors) {
        const Bytes pub = fromHex(v.pub), msg = fromHex(v.msg), sig = fromHex(v.sig);
        EXPECT_TRUE(edVerify(pub, msg, sig)) << v.pub;
        // A flipped bit anywhere in the signature or key fails.
        for (size_t i : {size_t(0), size_t(31), size_t(32), size_t(63)}) {
            // Bytes 0 and 31 are the ends of R, 32 and 63 those of S. A fresh copy each round
            // keeps it to one flipped bit.
            Bytes bad = sig;
            bad[i] ^= 0x01;
            EXPECT_FALSE(edVerify(pub, msg, bad)) << "signature byte " << i;
        }
        Bytes badPub = pub;
        badPub[5] ^= 0x20;
        EXPECT_FALSE(edVerify(badPub, msg, sig));
        // S + L is the same residue but not canonical: refused.
        Bytes big = sig;
        const Bytes order = fromHex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
        // Adds byte by byte from the low end: in the first vector 5f + ed = 14c stores 4c and
        // carries 1. S and L are both below 2^253, so the sum fits in 32 bytes and no carry is
        // left over.
        unsigned carry = 0;
        for (size_t i = 0; i < 32; ++i) {
            carry += big[32 + i] + order[i];
            big[32 + i] = uint8_t(carry);
            carry >>= 8;
        }
        EXPECT_FALSE(edVerify(pub, msg, big));
    }
    // A y coordinate not below p is no point.
    const Bytes sig = fromHex(kEdVectors[0].sig);
    // This is p itself in little-endian bytes. Reduced, it would become y = 0, which is on the
    // curve, so only a range check on the encoded value can refuse it as a point.
    EXPECT_FALSE(edVerify(fromHex("edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"), {}, sig));
}

TEST(Ed25519, PeerSignaturesVerify)
{
    std::vector<std::string> cmds;
    std::vector<Bytes> msgs;
    for (uint32_t i = 0; i < 8; ++i) {
        // Lengths run from 1 to 260 bytes. None is empty, which other.back() below relies on.
        msgs.push_back(cryptotest::pseudoRandom(i * 37 + 1, 300 + i));
        cmds.push_back("ed25519 " + toHex(cryptotest::pseudoRandom(32, 400 + i)) + " " + toHex(msgs[i]));
    }
    const std::vector<std::string> out = pktest::runPeerLines(cmds);
    for (uint32_t i = 0; i < 8; ++i) {
        const Bytes both = fromHex(out[i]);
        // The answer is the 32-byte public key followed by the 64-byte signature. The size is
        // asserted first, since slicing a shorter buffer would run past its end.
        ASSERT_EQ(both.size(), 96u);
        const Bytes pub(both.begin(), both.begin() + 32), sig(both.begin() + 32, both.end());
        EXPECT_TRUE(edVerify(pub, msgs[i], sig)) << i;
        Bytes other = msgs[i];
        other.back() ^= 0x80;
        EXPECT_FALSE(edVerify(pub, other, sig)) << i;
    }
}

/*
 * Checks Diffie-Hellman agreement against a peer and the refusal of unusable groups, exponent
 * sizes and public values. The order of calls is fixed: a group is set, create_E makes our public
 * value, getParams hands it out, and computeSharedSecret takes the peer's value and leaves the
 * secret for getK.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "crypto/bignum/ZandrelBignum.h"
#include "crypto/bignum/ZandrelMp.h"
#include "crypto/dh/ZandrelDh.h"
#include "tests/crypto/CryptoTestUtil.h"
#include "tests/crypto/ec/PkPeer.h"

using cryptotest::Bytes;
using cryptotest::fromHex;
using cryptotest::toHex;

namespace {

// A number from bytes, for use in one expression.
struct Bn {
    // The number dies with the temporary at the end of the full expression, so callers pass .n
    // straight on and keep no reference to it.
    explicit Bn(const Bytes &b) { n.setFromBytes(b.data(), uint32_t(b.size())); }
    ZandrelBignum n;
};
std::string hexOf(const DataBuffer &d) { return toHex(d.getData(), d.getSize()); }
std::string hexOf(const ZandrelBignum &n)
{
    DataBuffer d;
    n.toBytes(d);
    return hexOf(d);
}
// Bytes need digit pairs, and a number's hex may have an odd count: "abc" becomes "0abc".
Bytes evenHex(std::string h) { return fromHex(h.size() % 2 ? "0" + h : h); }

// Agrees on a secret with the peer over the group dh holds.
void agreeWithPeer(ZandrelDh &dh, uint32_t bits)
{
    LogNull log;
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(dh.create_E(bits, log));
    DataBuffer p, g, e;
    ASSERT_TRUE(dh.getParams(p, g, e));
    // The peer answers with its public value and the secret it computed, separated by a space.
    const std::vector<std::string> out = pktest::runPeerLines({"dh " + hexOf(p) + " " + hexOf(g) + " " + hexOf(e)});
    const size_t space = out[0].find(' ');
    ASSERT_NE(space, std::string::npos);
    ASSERT_TRUE(dh.computeSharedSecret(Bn(evenHex(out[0].substr(0, space))).n));
    std::string expected = out[0].substr(space + 1);
    EXPECT_EQ(hexOf(dh.getK()), expected);
}

} // namespace

TEST(ZandrelDh, StandardGroupsAgreeWithThePeer)
{
    LogNull log;
    for (int group : {2, 14}) {
        ZandrelDh dh;
        ASSERT_TRUE(dh.setStandardGroup(group, log));
        agreeWithPeer(dh, 256);
    }
    // A fresh object, so no group from the loop can be behind a successful create_E after the
    // refusal.
    ZandrelDh dh;
    EXPECT_FALSE(dh.setStandardGroup(5, log));
    EXPECT_FALSE(dh.create_E(256, log));
}

TEST(ZandrelDh, PeerGroupFromOpensslDhparam)
{
    const std::vector<std::string> out = pktest::runPeerLines({"dhparam 1024"});
    const size_t space = out[0].find(' ');
    ASSERT_NE(space, std::string::npos) << "openssl dhparam is needed";
    ZandrelDh dh;
    ASSERT_TRUE(dh.setPG(Bn(evenHex(out[0].substr(0, space))).n, Bn(evenHex(out[0].substr(space + 1))).n));
    // An exponent longer than p: drawn below p - 1 instead.
    agreeWithPeer(dh, 2048);
}

TEST(ZandrelDh, RefusesBadGroupsAndPeerValues)
{
    LogNull log;
    ZandrelDh dh;
    ASSERT_TRUE(dh.setStandardGroup(2, log));
    // Neither refusal spoils the group, as the 160-bit call after them shows.
    EXPECT_FALSE(dh.create_E(0, log));
    EXPECT_FALSE(dh.create_E(60001, log));
    ASSERT_TRUE(dh.create_E(160, log));
    DataBuffer p, g, e;
    ASSERT_TRUE(dh.getParams(p, g, e));
    mp_int P, v;
    ZandrelMp::readUnsignedBin(P, p.getData(), p.getSize());
    const auto bytesOf = [](const mp_int &m) {
        DataBuffer d;
        ZandrelMp::toUnsignedBin(m, d);
        return Bytes(d.getData(), d.getData() + d.getSize());
    };
    ZandrelMp::subDigit(P, 1, v);
    const Bytes pm1 = bytesOf(v);
    const Bytes pBytes(p.getData(), p.getData() + p.getSize());
    // These values would make the secret predictable: 0 and p give 0, 1 gives 1, and p - 1 gives 1
    // or p - 1 depending on whether the exponent is even.
    for (const Bytes &f : {Bytes{}, Bytes{1}, pm1, pBytes})
        EXPECT_FALSE(dh.computeSharedSecret(Bn(f).n)) << toHex(f).substr(0, 8);
    EXPECT_TRUE(dh.computeSharedSecret(Bn(Bytes{2}).n));

    // Groups: even p, tiny p, g of 1 and of p - 1.
    EXPECT_FALSE(dh.setPG(Bn(pm1).n, Bn(Bytes{2}).n));
    // 0xfb is 251, an odd prime, so only its size speaks against it.
    EXPECT_FALSE(dh.setPG(Bn(Bytes{0xfb}).n, Bn(Bytes{2}).n));
    // Powers of 1 are all 1, and powers of p - 1 are just 1 and p - 1.
    EXPECT_FALSE(dh.setPG(Bn(pBytes).n, Bn(Bytes{1}).n));
    EXPECT_FALSE(dh.setPG(Bn(pBytes).n, Bn(pm1).n));
    // The same p with g = 2 passes, so the two refusals above come from g alone.
    EXPECT_TRUE(dh.setPG(Bn(pBytes).n, Bn(Bytes{2}).n));
}

/*
 * Runs byte strings through ZandrelBignum and back out as plain bytes, as an SSH mpint and as an
 * mp_int, then rebuilds the number from the mp_int and expects the same bytes.
 */
#include <gtest/gtest.h>

#include "core/buffers/DataBuffer.h"
#include "crypto/bignum/ZandrelBignum.h"
#include "tests/crypto/bignum/MpTestSupport.h"

using cryptotest::Bytes;
using cryptotest::fromHex;
using cryptotest::toHex;

TEST(ZandrelBignum, BytesSshMpintsAndMpInts)
{
    // An SSH mpint is signed, so a value whose top bit is set gets a leading zero byte: 80 becomes
    // 0080, while 7f stays as it is.
    struct Case {
        const char *in, *bytes, *ssh;
        uint32_t bits;
    } cases[] = {
        {"", "", "", 0},
        {"000000", "", "", 0},
        {"7f", "7f", "7f", 7},
        {"80", "80", "0080", 8},
        {"0001ff", "01ff", "01ff", 9},
        {"ff00000000", "ff00000000", "00ff00000000", 40},
        {"0102030405060708090a", "0102030405060708090a", "0102030405060708090a", 73},
    };
    for (const Case &c : cases) {
        const Bytes in = fromHex(c.in);
        ZandrelBignum bn;
        ASSERT_TRUE(bn.setFromBytes(in.data(), uint32_t(in.size())));
        DataBuffer bytes, ssh;
        ASSERT_TRUE(bn.toBytes(bytes));
        ASSERT_TRUE(bn.toSshMpintBytes(ssh));
        EXPECT_EQ(toHex(bytes.getData(), bytes.getSize()), c.bytes) << c.in;
        EXPECT_EQ(toHex(ssh.getData(), ssh.getSize()), c.ssh) << c.in;
        EXPECT_EQ(bn.bitCount(), c.bits) << c.in;
        // Rounds up to whole bytes: 9 bits take 2 bytes, 73 take 10.
        EXPECT_EQ(bn.byteLength(), (c.bits + 7) / 8) << c.in;
        mp_int mp;
        ASSERT_TRUE(bn.toMpInt(mp));
        // Zero has no bytes, but hexOf writes it as "0".
        EXPECT_EQ(mptest::hexOf(mp), *c.bytes ? c.bytes : "0");
        ZandrelBignum back;
        ASSERT_TRUE(back.fromMpInt(mp));
        DataBuffer again;
        back.toBytes(again);
        EXPECT_TRUE(again.equals(bytes)) << c.in;
    }
}

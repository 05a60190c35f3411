/*
 * Checks SSH wire encoding in both directions against byte vectors written out by hand, then
 * against keys sent through their blob forms. Parsing tests hand a message and a running index to
 * each read and check both the value and where the index ends up, since later reads start from it.
 * The key test uses one holder for several reads in a row, so its checks also cover what happens
 * to a key that was there before.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "crypto/bignum/ZandrelBignum.h"
#include "crypto/bignum/ZandrelMp.h"
#include "crypto/dsa/DsaKey.h"
#include "crypto/rsa/Rsa2.h"
#include "crypto/rsa/RsaKey.h"
#include "net/ssh/SshMessage.h"
#include "pki/keys/ZdPublicKey.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes bytesOf(const DataBuffer &d) { return Bytes(d.getData(), d.getData() + d.getSize()); }
DataBuffer db(const Bytes &b)
{
    DataBuffer d;
    d.append(b.data(), uint32_t(b.size()));
    return d;
}

// Captures the log's errors.
class LogCapture : public LogNull {
public:
    // Ends each error with a newline, so a comparison with the whole text also fixes how many
    // errors came and in which order.
    bool logError(const char *text) override
    {
        errors += text;
        errors += "\n";
        return true;
    }
    std::string errors;
};

} // namespace

TEST(SshMessage, MpintPacking)
{
    // An mpint drops leading zeros, then gets one zero byte in front if its top bit is set, or it
    // would read as negative: 00 00 80 becomes length 2 and 00 80. Zero, however many bytes it
    // came in, has length 0 and no bytes.
    const struct {
        Bytes in, out;
    } cases[] = {{{0x00, 0x00, 0x80}, {0, 0, 0, 2, 0x00, 0x80}},
                 {{0x7f}, {0, 0, 0, 1, 0x7f}},
                 {{0x00, 0x00}, {0, 0, 0, 0}},
                 {{}, {0, 0, 0, 0}},
                 {{0x01, 0x00}, {0, 0, 0, 2, 0x01, 0x00}}};
    for (const auto &c : cases) {
        DataBuffer out, viaBignum;
        SshMessage::packMpintBytes(c.in.data(), uint32_t(c.in.size()), out);
        EXPECT_EQ(bytesOf(out), c.out);
        // The same number by way of a bignum must give the same bytes, so callers may use either
        // route.
        ZandrelBignum n;
        n.setFromBytes(c.in.data(), uint32_t(c.in.size()));
        ASSERT_TRUE(SshMessage::packBignum(n, viaBignum));
        EXPECT_EQ(bytesOf(viaBignum), c.out);
    }
    DataBuffer out;
    // A null text packs as an empty string: the length field is still written.
    SshMessage::packString(nullptr, out);
    EXPECT_EQ(bytesOf(out), (Bytes{0, 0, 0, 0}));
}

TEST(SshMessage, ScalarReads)
{
    // Eight bytes for the 64-bit read, high word first, then a boolean. The 5 checks that a
    // nonzero byte other than 1 counts as true.
    const DataBuffer msg = db({0, 0, 0, 1, 0, 0, 0, 2, 0x05});
    uint32_t idx = 0, low = 9, high = 9;
    ASSERT_TRUE(SshMessage::parseUint64(msg, idx, low, high));
    EXPECT_EQ(high, 1u);
    EXPECT_EQ(low, 2u);
    bool flag = false;
    ASSERT_TRUE(SshMessage::parseBool(msg, idx, flag));
    EXPECT_TRUE(flag);
    EXPECT_EQ(idx, 9u);
    unsigned char b;
    EXPECT_FALSE(SshMessage::parseByte(msg, idx, b));
    uint32_t v = 7;
    // From index 6 only three of the nine bytes are left. The failed read sets its result to 0 but
    // leaves the index alone.
    idx = 6;
    EXPECT_FALSE(SshMessage::parseUint32(msg, idx, v));
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(idx, 6u);
    DataBuffer raw;
    // Two bytes from index 7 end exactly at the message's end, which is allowed. The next read
    // fails because the first moved the index to 9.
    idx = 7;
    EXPECT_TRUE(SshMessage::parseBytes(msg, idx, 2, raw));
    EXPECT_FALSE(SshMessage::parseBytes(msg, idx, 1, raw));
}

TEST(SshMessage, StringLimitsAndFailures)
{
    // Text strings: 65,000 accepted, 65,001 refused without moving the index.
    for (uint32_t len : {65000u, 65001u}) {
        DataBuffer msg;
        msg.appendUint32Be(len);
        msg.appendCharN('a', len);
        uint32_t idx = 0;
        StringBuffer s;
        EXPECT_EQ(SshMessage::parseString(msg, idx, s), len == 65000) << len;
        // An accepted string moves the index past the four length bytes and the text.
        EXPECT_EQ(idx, len == 65000 ? len + 4 : 0u);
    }
    // Binary strings: 99,000,000 accepted, 99,000,001 refused with "Error 3".
    for (uint32_t len : {99000000u, 99000001u}) {
        DataBuffer msg;
        msg.appendUint32Be(len);
        msg.appendCharN(0, len);
        uint32_t idx = 0;
        LogCapture log;
        EXPECT_EQ(SshMessage::skipBinaryString(msg, idx, log), len == 99000000u);
        EXPECT_EQ(log.errors, len == 99000000u ? "" : "Error 3 parsing binary string\n");
    }
    // The index after a failure depends on how far the read got. With a length field cut short it
    // stays at 0; when ten bytes are claimed and six are there, it has already passed the length
    // and stays at 4.
    const struct {
        Bytes msg;
        uint32_t start;
        bool ok;
        uint32_t idxAfter;
        const char *error;
    } cases[] = {
        {{0, 0, 0, 0}, 0, true, 4, ""},
        {{0, 0, 0, 0}, 4, false, 4, "Error 1 parsing binary string\n"},
        {{0, 0, 0}, 0, false, 0, "Error 2 parsing binary string\n"},
        {{0, 0, 0, 10, 1, 2, 3, 4, 5, 6}, 0, false, 4, "Error 4 parsing binary string\n"},
        {{0, 0, 0, 2, 1, 2}, 0, true, 6, ""},
    };
    for (const auto &c : cases) {
        uint32_t idx = c.start;
        DataBuffer out;
        LogCapture log;
        EXPECT_EQ(SshMessage::parseBinaryString(db(c.msg), idx, out, log), c.ok);
        EXPECT_EQ(idx, c.idxAfter);
        EXPECT_EQ(log.errors, c.error);
    }
}

TEST(SshMessage, NameLists)
{
    DataBuffer msg;
    SshMessage::packString("aes128-ctr,aes256-gcm@openssh.com,none", msg);
    uint32_t idx = 0;
    ExtPtrArray names;
    // Nothing else in this test frees the parsed names, so the array has to own them.
    names.setOwnsItems(true);
    StringBuffer text;
    ASSERT_TRUE(SshMessage::parseNameListSb(msg, idx, names, text));
    ASSERT_EQ(names.getSize(), 3);
    EXPECT_STREQ(names.sbAt(1)->getString(), "aes256-gcm@openssh.com");
    EXPECT_STREQ(text.getString(), "aes128-ctr,aes256-gcm@openssh.com,none");
}

TEST(SshMessage, KeyBlobRoundTrips)
{
    LogNull log;
    _zdPublicKey rsa;
    rsa.createKeyOfType(1);
    rsa_key &r = *rsa.getRsaKey();
    ASSERT_TRUE(Rsa2::generateKey(1024, 65537, r, log));
    DataBuffer pub, priv;
    ASSERT_TRUE(SshMessage::keyToPublicKeyBlob(rsa, pub, log));
    ASSERT_TRUE(SshMessage::keyToPrivateKeyBlob(rsa, priv, log));
    _zdPublicKey back;
    // With true as third argument the result holds just the public half, even though the private
    // blob is given too.
    ASSERT_TRUE(SshMessage::publicKeyBlobsToKey(pub, priv, true, back, log));
    ASSERT_TRUE(back.isRsa());
    EXPECT_FALSE(back.isPrivateKey());
    EXPECT_EQ(ZandrelMp::compare(back.getRsaKey()->N, r.N), 0);
    ASSERT_TRUE(SshMessage::publicKeyBlobsToKey(pub, priv, false, back, log));
    EXPECT_TRUE(back.isPrivateKey());
    EXPECT_EQ(ZandrelMp::compare(back.getRsaKey()->dP, r.dP), 0);

    _zdPublicKey dsa;
    dsa.createKeyOfType(2);
    dsa_key &d = *dsa.getDsaKey();
    // These are not valid DSA parameters. They serve because only the encoding is tested here,
    // which spares a slow parameter generation.
    for (mp_int *v : {&d.P, &d.Q, &d.G, &d.Y, &d.X})
        ZandrelMp::setInt(*v, 12345);
    DataBuffer dpub, dpriv;
    ASSERT_TRUE(SshMessage::keyToPublicKeyBlob(dsa, dpub, log));
    ASSERT_TRUE(SshMessage::keyToPrivateKeyBlob(dsa, dpriv, log));
    ASSERT_TRUE(SshMessage::publicKeyBlobsToKey(dpub, dpriv, false, back, log));
    ASSERT_TRUE(back.isDsa());
    // Q is 12345 and fits in two bytes, so the 20 does not come from the length of the number
    // read.
    EXPECT_EQ(back.getDsaKey()->m_qBytes, 20u);
    EXPECT_TRUE(back.isPrivateKey());

    // Other algorithms are no DSA keys, and a failed read leaves the holder empty.
    DataBuffer ecdsa;
    SshMessage::packString("ecdsa-sha2-nistp256", ecdsa);
    SshMessage::packString("nistp256", ecdsa);
    EXPECT_FALSE(SshMessage::publicKeyBlobsToKey(ecdsa, priv, true, back, log));
    // The holder had the DSA key until this call, so being empty shows that the old key was
    // dropped.
    EXPECT_TRUE(back.isEmpty());
    DataBuffer truncated;
    // The last mpint is four length bytes and 30 39. Cutting three bytes takes its value and the
    // end of its length field.
    truncated.append(dpub.getData(), dpub.getSize() - 3);
    EXPECT_FALSE(SshMessage::publicKeyBlobsToKey(truncated, dpriv, true, back, log));
    EXPECT_TRUE(back.isEmpty());
    _zdPublicKey empty;
    LogCapture capture;
    EXPECT_FALSE(SshMessage::keyToPublicKeyBlob(empty, pub, capture));
    EXPECT_NE(capture.errors.find("Must be a DSA or RSA key."), std::string::npos);
}

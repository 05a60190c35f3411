// The blob cursor and the host-key decoders on whole, cut and hostile blobs.
#include <gtest/gtest.h>

#include <string>

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"
#include "crypto/bignum/ZandrelBignum.h"
#include "crypto/dsa/DsaKey.h"
#include "crypto/ec/ZdEccKey.h"
#include "crypto/rsa/RsaKey.h"
#include "net/ssh/SshHostKeySignature.h"
#include "net/ssh/SshMessage.h"
#include "tests/os/RecordingLog.h"

namespace {

// Feeds hand-built key blobs to the blob cursor and to the DSS, RSA and ECDSA host-key decoders,
// all in memory. strings() packs each item behind a uint32 length, the form sshBlobGetString takes
// apart again; that reader moves the cursor and the remaining count together, so both must
// describe the same blob. The decoders report failure by returning false, and for some inputs the
// logged text is checked as well.
DataBuffer strings(std::initializer_list<std::string> items)
{
    DataBuffer b;
    // Items are std::string so that size() counts zero bytes too. A plain literal stops at its
    // first zero byte, so such values must be built with an explicit length.
    for (const std::string &s : items) {
        SshMessage::packUint32(static_cast<uint32_t>(s.size()), b);
        b.append(s.data(), static_cast<uint32_t>(s.size()));
    }
    return b;
}

// A blob too short to hold a name.
DataBuffer oneByte()
{
    DataBuffer b;
    b.appendChar(1);
    return b;
}

} // namespace

TEST(SshHostKeyBlobs, CursorReadsStringsAndStopsAtTheEnd)
{
    DataBuffer b = strings({"abc", ""});
    b.appendChar(0); // three bytes: no room for a length
    b.appendChar(0);
    b.appendChar(0);
    const unsigned char *cursor = b.getData(), *str = nullptr;
    // The blob has 14 bytes: 4 + 3 for "abc", 4 for the empty string and 3 spare ones. remaining
    // therefore goes from 14 to 7 to 3, where a length no longer fits.
    uint32_t remaining = b.getSize(), len = 99;
    ASSERT_TRUE(SshHostKeySignature::sshBlobGetString(cursor, remaining, str, len));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(str), len), "abc");
    ASSERT_TRUE(SshHostKeySignature::sshBlobGetString(cursor, remaining, str, len)) << "an empty string exists";
    EXPECT_EQ(len, 0u);
    EXPECT_NE(str, nullptr);
    EXPECT_FALSE(SshHostKeySignature::sshBlobGetString(cursor, remaining, str, len));
    EXPECT_EQ(str, nullptr);
    EXPECT_EQ(remaining, 3u) << "a failed read leaves the cursor";

    // A length past the end yields nothing.
    DataBuffer over;
    // Claims 10 bytes where only 5 follow.
    SshMessage::packUint32(10, over);
    over.appendStr("short");
    cursor = over.getData();
    remaining = over.getSize();
    EXPECT_FALSE(SshHostKeySignature::sshBlobGetString(cursor, remaining, str, len));
    EXPECT_EQ(len, 0u);

    // Components: a negative mpint is no DSS value, but a plain number reads its magnitude.
    const DataBuffer negative = strings({std::string("\x80\x01", 2)});
    ZandrelBignum num;
    cursor = negative.getData();
    remaining = negative.getSize();
    EXPECT_FALSE(SshHostKeySignature::sshBlobGetDssComponent(cursor, remaining, num, len));
    // Rewound so that this read starts at the same bytes, whatever the refused read did to the
    // cursor. Taken as unsigned, 0x8001 has 16 bits.
    cursor = negative.getData();
    remaining = negative.getSize();
    ASSERT_TRUE(SshHostKeySignature::sshBlobGetComponent(cursor, remaining, num, len));
    EXPECT_EQ(num.bitCount(), 16u);
}

TEST(SshHostKeyBlobs, DecodersNameWhatFailed)
{
    // After the name come four numbers, so the third row lacks the last one. In the fourth row
    // 0x84 has its top bit set, which makes it a negative mpint.
    const struct {
        const char *what;
        DataBuffer blob;
        const char *error; // "" when the decoder only fails
    } dss[] = {
        {"empty", DataBuffer(), "DSS key is 0-length"},
        {"no name", oneByte(), "Failed to decode DSS key from binary string."},
        {"three values", strings({"ssh-dss", "\x01", "\x02", "\x03"}), "Failed to get DSS key component values."},
        {"negative y", strings({"ssh-dss", "\x01", "\x02", "\x03", "\x84"}), "Failed to get DSS key component values."},
    };
    for (const auto &row : dss) {
        // A fresh log per row, so an error from an earlier row cannot satisfy the check.
        RecordingLog log;
        dsa_key key;
        EXPECT_FALSE(SshHostKeySignature::parseDssHostKey(row.blob, key, log)) << row.what;
        EXPECT_TRUE(log.hasError(row.error)) << row.what;
    }
    RecordingLog log;
    dsa_key key;
    // One-byte values are enough to decode, and each has its top bit clear, so it counts as
    // positive.
    ASSERT_TRUE(SshHostKeySignature::parseDssHostKey(strings({"ssh-dss", "\x17", "\x05", "\x02", "\x03"}), key, log));

    rsa_key rsa;
    EXPECT_FALSE(SshHostKeySignature::parseRsaHostKey(DataBuffer(), rsa, log));
    // On the wire the exponent comes before the modulus. The leading zero of n keeps 0xC3, whose
    // top bit is set, from reading as negative; without it 8 bits remain.
    const std::string e("\x01\x00\x01", 3), n("\x00\xC3", 2);
    EXPECT_FALSE(SshHostKeySignature::parseRsaHostKey(strings({"ssh-rsa", e}), rsa, log)) << "no n";
    ASSERT_TRUE(SshHostKeySignature::parseRsaHostKey(strings({"ssh-rsa", e, n}), rsa, log));
    EXPECT_FALSE(rsa.isPrivate());
    EXPECT_EQ(rsa.get_ModulusBitLen(), 8u) << "counted from the modulus, sign byte dropped";

    // A null error means that only the failure is checked. The last point has the right form for
    // P-256, a 0x04 prefix and two 32-byte coordinates, 65 bytes in all, so its length and prefix
    // give no reason to refuse it.
    const struct {
        const char *what;
        DataBuffer blob;
        const char *error;
    } ecc[] = {
        {"empty", DataBuffer(), "ECC key is 0-length"},
        {"no name", oneByte(), "Failed to decode ECC key from binary string."},
        {"another curve", strings({"ecdsa-sha2-nistp384", "nistp384", "\x04"}), nullptr},
        {"no point", strings({"ecdsa-sha2-nistp256", "nistp256"}), nullptr},
        {"point off the curve", strings({"ecdsa-sha2-nistp256", "nistp256", std::string(65, '\x04')}), nullptr},
    };
    for (const auto &row : ecc) {
        RecordingLog l;
        _zdEccKey k;
        EXPECT_FALSE(SshHostKeySignature::parseEcdsaHostKey(row.blob, k, l)) << row.what;
        if (row.error) {
            EXPECT_TRUE(l.hasError(row.error)) << row.what;
        }
    }
}

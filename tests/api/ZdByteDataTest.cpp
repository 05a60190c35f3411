/*
 * Checks the public byte container from small reads and appends up to encodings, hashes, charsets,
 * padding and files. Small inputs have their expected bytes written out by hand, while encoders
 * and hashes are compared with what Python computes from the same data. Out-of-range requests get
 * particular attention, since they are answered with zero, null, empty text or a shortened range.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "api/ZdByteData.h"
#include "api/ZdString.h"
#include "tests/api/ApiPeer.h"

namespace {

const unsigned char kFive[] = {0x01, 0x02, 0x03, 0x04, 0xFF};

// Takes the length from getSize, so zero bytes inside the data do not cut the string short.
std::string contentOf(ZdByteData &d) { return std::string(reinterpret_cast<const char *>(d.getData()), d.getSize()); }

// Bytes 0..255 then a short text: every byte value for the encoders.
ZdByteData sample()
{
    // 256 bytes and 8 of text make 264. That is a multiple of three, so base64 ends without
    // padding, while base32 works in groups of five and ends with one "=".
    ZdByteData d;
    for (int i = 0; i < 256; ++i)
        d.appendByte(static_cast<unsigned char>(i));
    d.appendStr("golf GPS");
    return d;
}

// Has to describe the same bytes as sample(); a change to one needs the same change in the other.
const char *const kSamplePython = "bytes(range(256)) + b'golf GPS'";

} // namespace

TEST(ZdByteData, ReadersNeedEnoughBytes)
{
    ZdByteData d;
    d.append(kFive, sizeof kFive);
    // The lowest address holds the lowest byte: 01 02 03 04 reads as 0x04030201. A read that would
    // pass the end gives 0, so offset 1 is the last that works for four bytes.
    EXPECT_EQ(d.getUInt(0), 0x04030201u);
    EXPECT_EQ(d.getUInt(1), 0xFF040302u);
    EXPECT_EQ(d.getUInt(2), 0u); // the last three bytes
    EXPECT_EQ(d.getInt(1), static_cast<int32_t>(0xFF040302u));
    EXPECT_EQ(d.getUShort(3), 0xFF04u);
    EXPECT_EQ(d.getShort(3), static_cast<int16_t>(0xFF04));
    EXPECT_EQ(d.getUShort(4), 0u);
    EXPECT_EQ(d.getByte(4), 0xFF);
    EXPECT_EQ(d.getChar(4), '\xFF');
    EXPECT_EQ(d.getByte(5), 0);
    // A value of 0 from getByte may be data or the end; the null pointer tells the two apart.
    EXPECT_EQ(d.getBytePtrAt(5), nullptr);
    ASSERT_NE(d.getBytePtrAt(4), nullptr);
    EXPECT_EQ(*d.getBytePtrAt(4), 0xFF);
}

TEST(ZdByteData, AppendingInBothByteOrders)
{
    ZdByteData d;
    // The second argument selects the byte order: false writes the high byte first, true the low
    // byte first.
    d.appendInt(0x01020304, false);
    d.appendInt(0x01020304, true);
    d.appendShort(0x0A0B, false);
    d.appendShort(0x0A0B, true);
    d.appendCharN('z', 3);
    d.appendStr(nullptr);
    // The length is 4 + 4 + 2 + 2 + 3 = 15, so the null text before it added nothing.
    EXPECT_EQ(contentOf(d), std::string("\x01\x02\x03\x04\x04\x03\x02\x01\x0A\x0B\x0B\x0Azzz", 15));
    ZdByteData other;
    other.appendStr("abcdef");
    d.clear();
    // Only "ef" is left from offset 4, so the count of 10 is cut to 2. The next call starts beyond
    // the end and adds nothing.
    d.appendRange(other, 4, 10);
    d.appendRange(other, 9, 1);
    d.appendByteData(other);
    EXPECT_EQ(contentOf(d), "efabcdef");
    // Offset and count: "f", "a" and "b" go. shorten(2) then drops two bytes from the end; it does
    // not cut down to a length of two.
    d.removeChunk(1, 3);
    EXPECT_EQ(contentOf(d), "ecdef");
    d.shorten(2);
    EXPECT_EQ(contentOf(d), "ecd");
    ASSERT_TRUE(d.appendRandom(0));
    ASSERT_TRUE(d.appendRandom(32));
    // The three bytes "ecd", none from the request for 0, and 32 random ones.
    EXPECT_EQ(d.getSize(), 35u);
}

TEST(ZdByteData, RangesAndTheScratchText)
{
    ZdByteData d;
    d.appendStr("abcdef");
    EXPECT_STREQ(d.getString(), "abcdef");
    EXPECT_STREQ(d.getRange(2, 3), "cde");
    EXPECT_STREQ(d.getRange(4, 100), "ef");
    // Starting exactly at the end gives an empty text, not null, so the result can be used as a
    // string without a check.
    const char *empty = d.getRange(6, 1);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    EXPECT_STREQ(d.getEncodedRange("hex", 1, 2), "6263");
    EXPECT_STREQ(d.getEncodedRange("hex", 6, 2), "");
}

TEST(ZdByteData, ComparingAndSearching)
{
    ZdByteData empty, d;
    EXPECT_TRUE(empty.equals(kFive, 0));
    EXPECT_FALSE(empty.equals(kFive, 1));
    EXPECT_FALSE(d.equals(nullptr, 3));
    d.append(kFive, sizeof kFive);
    EXPECT_TRUE(d.equals(kFive, sizeof kFive));
    EXPECT_FALSE(d.equals(kFive, 4));
    EXPECT_EQ(d.findBytes(kFive + 2, 2), 2);
    // The length passed is one more than kFive has, so the answer must come from comparing sizes,
    // without reading the pattern.
    EXPECT_EQ(d.findBytes(kFive, sizeof kFive + 1), -1);
    // Both bytes occur in the data but in the other order, so a match needs the full sequence.
    const unsigned char absent[] = {0x04, 0x03};
    EXPECT_EQ(d.findBytes(absent, 2), -1);
    EXPECT_TRUE(d.beginsWith(kFive, 3));
    EXPECT_FALSE(d.is7bit());
    EXPECT_TRUE(empty.is7bit());
    ZdByteData copy(d);
    EXPECT_TRUE(copy.equalsByteData(d));
    EXPECT_EQ(copy.findByteData(d), 0);
    copy = empty;
    EXPECT_EQ(copy.getSize(), 0u);
}

TEST(ZdByteData, XmlCharset)
{
    struct Case {
        const char *bytes, *expected;
    };
    // The name is returned in lower case, with either kind of quote and with spaces around the
    // equals sign. No declaration, an empty one or one without its closing quote all give "ansi".
    const Case cases[] = {
        {"<?xml version='1.0' encoding='ISO-8859-1'?><a/>", "iso-8859-1"},
        {"<?xml version=\"1.0\" encoding = \"UTF-8\"?>", "utf-8"},
        {"plain bytes", "ansi"},
        {"encoding=\"\"", "ansi"},
        {"encoding=\"utf-8", "ansi"},
    };
    for (const Case &c : cases) {
        ZdByteData d;
        d.appendStr(c.bytes);
        EXPECT_STREQ(d.getXmlCharset(), c.expected) << c.bytes;
        // Looking for the charset must not alter the data.
        EXPECT_EQ(contentOf(d), c.bytes);
    }
}

TEST(ZdByteData, EncodingsAgreeWithPython)
{
    struct Case {
        const char *name;
        std::string python;
    };
    const std::string data = kSamplePython;
    // Python is adjusted to the form expected here: hex in upper case, and base64url without
    // trailing padding.
    const Case cases[] = {
        {"base64", "base64.b64encode(" + data + ")"},
        {"hex", "binascii.hexlify(" + data + ").upper()"},
        {"base32", "base64.b32encode(" + data + ")"},
        {"base64url", "base64.urlsafe_b64encode(" + data + ").rstrip(b'=')"},
    };
    for (const Case &c : cases) {
        ZdByteData d = sample();
        const std::string expected = pyBytes(c.python);
        EXPECT_EQ(std::string(d.getEncoded(c.name)), expected) << c.name;
        ZdString s;
        ASSERT_TRUE(d.encode(c.name, s)) << c.name;
        EXPECT_EQ(std::string(s.getUtf8()), expected) << c.name;
        ZdByteData back;
        // Decodes Python's text and not our own, so an error shared by encoder and decoder cannot
        // cancel out.
        ASSERT_TRUE(back.appendEncoded(expected.c_str(), c.name)) << c.name;
        EXPECT_TRUE(back.equalsByteData(d)) << c.name;
    }
    ZdByteData d = sample();
    const std::wstring wide(d.getEncodedW(L"base64"));
    // Narrowing one character at a time loses nothing, since base64 is plain ASCII.
    EXPECT_EQ(std::string(wide.begin(), wide.end()), pyBytes(cases[0].python));
    ZdByteData w;
    ASSERT_TRUE(w.appendEncodedW(L"Z29sZg==", L"base64"));
    EXPECT_EQ(contentOf(w), "golf");
}

TEST(ZdByteData, ComputeHashAgreesWithHashlib)
{
    struct Case {
        const char *ours, *python;
    };
    const Case cases[] = {
        {"md5", "md5"}, {"sha1", "sha1"}, {"sha256", "sha256"}, {"sha384", "sha384"}, {"sha512", "sha512"},
    };
    ZdByteData d = sample();
    for (const Case &c : cases) {
        const std::string digest = "hashlib." + std::string(c.python) + "(" + kSamplePython + ").digest()";
        EXPECT_EQ(std::string(d.computeHash(c.ours, "hex")), pyBytes("binascii.hexlify(" + digest + ").upper()"))
            << c.ours;
        EXPECT_EQ(std::string(d.computeHash(c.ours, "base64")), pyBytes("base64.b64encode(" + digest + ")")) << c.ours;
    }
    // An unknown algorithm gives null, so callers have to check before using the text.
    EXPECT_EQ(d.computeHash("no-such-hash", "hex"), nullptr);
}

TEST(ZdByteData, TextInCharsets)
{
    // Fixes the meaning of "ansi" for this test; the single byte E9 at the end depends on it.
    AnsiCodePage page(1252);
    ZdByteData d;
    ASSERT_TRUE(d.appendStrW(L"caf\u00E9 \u20AC", L"windows-1252"));
    EXPECT_EQ(contentOf(d), pyBytes("'caf\\u00e9 \\u20ac'.encode('cp1252')"));
    const char16_t *units = d.getUnicode("windows-1252");
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(std::u16string(units), u"caf\u00E9 \u20AC");
    d.clear();
    ASSERT_TRUE(d.appendStrW(L"\u00E9", L"utf-8"));
    ASSERT_TRUE(d.appendStrW(L"\u00E9", L"ansi"));
    // The same letter twice: C3 A9 from UTF-8, then E9 from the code page.
    EXPECT_EQ(contentOf(d), "\xC3\xA9\xE9");
}

TEST(ZdByteData, TransformsAndPadding)
{
    ZdByteData d;
    d.appendStr("abcdefgh");
    // Reverses each group of four: "abcd" becomes "dcba" and "efgh" becomes "hgfe".
    d.byteSwap4321();
    EXPECT_EQ(contentOf(d), "dcbahgfe");
    d.replaceByte('a', 'A');
    EXPECT_EQ(contentOf(d), "dcbAhgfe");
    ASSERT_TRUE(d.pad(16, 0));
    EXPECT_EQ(d.getSize(), 16u);
    // Eight bytes were missing to reach 16, and the last byte added holds that number.
    EXPECT_EQ(d.getByte(15), 8);
    ASSERT_TRUE(d.unpad(16, 0));
    EXPECT_EQ(contentOf(d), "dcbAhgfe");
    d.appendByte(7);
    // Nine bytes are not a multiple of 16, so unpad refuses and leaves all nine in place.
    EXPECT_FALSE(d.unpad(16, 0));
    EXPECT_EQ(d.getSize(), 9u);
}

TEST(ZdByteData, Files)
{
    const std::string path = ::testing::TempDir() + "zdbytedata_file.bin";
    std::remove(path.c_str());
    ZdByteData d;
    d.append(kFive, sizeof kFive);
    ASSERT_TRUE(d.saveFile(path.c_str()));
    ASSERT_TRUE(d.appendToFile(path.c_str()));
    ZdByteData back;
    ASSERT_TRUE(back.loadFileW(std::wstring(path.begin(), path.end()).c_str()));
    EXPECT_EQ(contentOf(back), contentOf(d) + contentOf(d));
    // Hands the block over to the caller, who must release it with free. Index 5 is the first byte
    // of the second copy, written by appendToFile.
    unsigned char *block = back.releaseData();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[5], 0x01);
    EXPECT_EQ(back.getSize(), 0u);
    std::free(block);
    EXPECT_FALSE(back.loadFile((path + ".missing").c_str()));
    std::remove(path.c_str());
}

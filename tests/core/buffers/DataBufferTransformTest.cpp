/*
 * Checks the DataBuffer operations that rewrite content: byte swaps and filters, XOR, replacement,
 * UTF-16 edits, and adding, removing and checking padding. Inputs and results are mostly hex text,
 * turned into buffers by fromHexText and back by hexOf, so zero bytes and odd lengths are easy to
 * see. UTF-16 literals are appended as raw memory and compared with little-endian hex, so the
 * expected values assume a little-endian machine.
 */
#include "core/buffers/DataBuffer.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/core/PeerOutput.h"
#include "core/strings/XString.h"
#include "core/log/ZdLogger.h"

namespace {

DataBuffer fromHexText(const std::string &hex)
{
    const std::string bytes = fromHex(hex);
    DataBuffer db;
    db.append(bytes.data(), uint32_t(bytes.size()));
    return db;
}

std::string hexOf(const DataBuffer &db) { return toHex(db.getData(), db.getSize()); }

} // namespace

TEST(DataBufferTransform, InPlaceEdits)
{
    // Short tails matter for the swaps: byteSwap21 leaves an odd last byte alone, and byteSwap4321
    // reverses what is left after the groups of four, so 05 06 07 becomes 07 06 05. Composing
    // shortens the data: 61 followed by cc 88 becomes c3 a4.
    struct Case {
        void (DataBuffer::*op)();
        const char *in;
        const char *out;
    } cases[] = {
        {&DataBuffer::reverseBytes, "010203", "030201"},
        {&DataBuffer::byteSwap21, "0102030405", "0201040305"},
        {&DataBuffer::byteSwap4321, "01020304050607", "04030201070605"},
        {&DataBuffer::byteSwap4321, "0102030405", "0403020105"},
        {&DataBuffer::byteSwap4321, "010203040506", "040302010605"},
        {&DataBuffer::keep7bitNonNul, "41008042ff43", "414243"},
        {&DataBuffer::keepEvenBytes, "410042004300", "414243"},
        {&DataBuffer::removeAnsiColorCodes, "1b5b33316d41", "41"},
        {&DataBuffer::removeAnsiColorCodes, "1b5b" "3030303030303030303030303030" "6d41",
         "1b5b" "3030303030303030303030303030" "6d41"}, // the m is 16 bytes after the ESC
        {&DataBuffer::composeLatinDiacritics, "61cc8862", "c3a462"},
        {&DataBuffer::composeLatinDiacritics, "41cc8a78", "c38578"},
        {&DataBuffer::composeLatinDiacritics, "59cc8821", "c5b821"},
        {&DataBuffer::composeLatinDiacritics, "78cc8079", "78cc8079"}, // no precomposed x with grave
    };
    for (const Case &c : cases) {
        DataBuffer db = fromHexText(c.in);
        (db.*c.op)();
        EXPECT_EQ(hexOf(db), c.out) << c.in;
    }
    DataBuffer r = fromHexText("616161");
    r.replaceByte('a', 'b');
    EXPECT_EQ(hexOf(r), "626262");
}

TEST(DataBufferTransform, XorAndReplace)
{
    DataBuffer a = fromHexText("0f0f"), b = fromHexText("f0ff"), out;
    EXPECT_TRUE(out.setXor(a, b));
    EXPECT_EQ(hexOf(out), "fff0");
    // Different lengths are refused, while two empty inputs below succeed and clear the earlier
    // result.
    EXPECT_FALSE(out.setXor(a, fromHexText("00")));
    DataBuffer e1, e2;
    EXPECT_TRUE(out.setXor(e1, e2));
    EXPECT_TRUE(out.isEmpty());

    DataBuffer text = fromHexText("6162636162");
    // The return value counts replacements. Each match shrinks from two bytes to one, so 5 bytes
    // become 3.
    EXPECT_EQ(text.replaceAll("ab", 2, "x", 1), 2u);
    EXPECT_EQ(hexOf(text), "786378");
    EXPECT_EQ(text.replaceAll("zz", 2, "y", 1), 0u);
    // An empty pattern counts as no match, though it could be found at any position.
    EXPECT_EQ(text.replaceAll("", 0, "y", 1), 0u);

    XString from("b"), to("XY");
    DataBuffer units;
    units.append(u"abcb", 8);
    // Both b units grow to two, so 4 units become 6, or 12 bytes.
    EXPECT_EQ(units.replaceUtf16Text(from, to), 2u);
    EXPECT_EQ(hexOf(units), "610058005900630058005900");
}

TEST(DataBufferTransform, Utf16Units)
{
    DataBuffer db;
    db.append(u"xay", 6);
    // The match and what follows are cut, and a zero unit is put in as terminator: x, then 0000.
    EXPECT_TRUE(db.chopAtFirstUtf16Char(u'a'));
    EXPECT_EQ(hexOf(db), "78000000");

    DataBuffer last;
    last.append(u"a.b.c", 10);
    EXPECT_TRUE(last.chopAtLastUtf16Char(u'.'));
    EXPECT_EQ(hexOf(last), "61002e0062000000");

    DataBuffer odd = fromHexText("610062");
    // The stray third byte is dropped even though the character is not found and the call returns
    // false.
    EXPECT_FALSE(odd.chopAtFirstUtf16Char(u'z'));
    EXPECT_EQ(odd.getSize(), 2u);

    DataBuffer rm;
    rm.append(u"a-b-", 8);
    rm.removeUtf16Char(u'-');
    EXPECT_EQ(hexOf(rm), "61006200");
    rm.replaceUtf16Char(u'a', u'q');
    rm.replaceUtf16Char(u'b', 0); // a zero replacement does nothing
    EXPECT_EQ(hexOf(rm), "71006200");
    rm.toUpperUtf16();
    EXPECT_EQ(hexOf(rm), "51004200");
    DataBuffer e;
    e.append(u"\u00c9\u0100", 4);
    e.toLowerUtf16();
    EXPECT_EQ(hexOf(e), "e9000101");
    // The lowered U+0101 is above 0xFF, so one such unit is enough for false.
    EXPECT_FALSE(e.isLatin1Utf16());
    EXPECT_TRUE(rm.isLatin1Utf16());
}

TEST(DataBufferTransform, PaddingSchemes)
{
    // The 32 characters are hex digits, so the block holds 16 bytes of 0xaa. It is already full,
    // and scheme 0 still adds a whole block of 16 so that the count can be read back.
    DataBuffer block = fromHexText(std::string(32, 'a'));
    EXPECT_EQ(block.appendPadding(0, 16), 16u);
    EXPECT_EQ(block.getSize(), 32u);
    EXPECT_EQ(block.lastByte(), 16);
    EXPECT_TRUE(block.removePadding(0, 16));
    EXPECT_EQ(block.getSize(), 16u);
    EXPECT_EQ(block.appendPadding(3, 16), 0u);
    DataBuffer twelve = fromHexText("0102");
    EXPECT_EQ(twelve.appendPadding(0, 12), 14u); // 12 counts as 16
    // The buffer now holds 2 + 14 = 16 bytes, a multiple of 8, so scheme 4 adds nothing.
    EXPECT_EQ(twelve.appendPadding(4, 8), 0u);
    DataBuffer eight = fromHexText("01");
    EXPECT_EQ(eight.appendPadding(1, 8), 7u);
    EXPECT_EQ(eight.lastByte(), 7);
    EXPECT_TRUE(eight.removePadding(1, 8));
    EXPECT_EQ(hexOf(eight), "01");
    DataBuffer random = fromHexText("01");
    EXPECT_EQ(random.appendPadding(2, 16), 15u);
    EXPECT_EQ(random.appendPadding(9, 16), 0u);

    // Padding that does not check out is refused and nothing is removed.
    const char *bad[] = {"0102c8",           // count larger than the data
                         "0000",              // count 0
                         "41414141020303",    // bytes differ from the count
                         "11111111111111111111111111111111111111"}; // 17 > block size
    // In the third input the count 3 covers 02 03 03, and the one wrong byte is enough to refuse
    // it.
    for (const char *hex : bad) {
        DataBuffer db = fromHexText(hex);
        EXPECT_FALSE(db.removePadding(0, 16)) << hex;
        EXPECT_EQ(hexOf(db), hex);
    }
    DataBuffer other = fromHexText("0102");
    // Scheme 3 adds no count of its own, so the final 02 is data and must stay.
    EXPECT_TRUE(other.removePadding(3));
    EXPECT_EQ(other.getSize(), 2u);

    DataBuffer src = fromHexText("aabb"), padded;
    // Two bytes need six more to reach 8, and scheme 0 writes the count, 06, into the six.
    EXPECT_TRUE(padded.setPadded(src, 0, 8));
    EXPECT_EQ(hexOf(padded), "aabb060606060606");
}

TEST(DataBufferTransform, TlsPadding)
{
    _zdLogger log;
    // The last byte gives the number of padding bytes before it, not counting itself: 03 needs
    // three more bytes of 03, and 00 stands alone.
    EXPECT_TRUE(fromHexText("aa03030303").checkTlsPadding(log));
    EXPECT_TRUE(fromHexText("aa00").checkTlsPadding(log));
    struct Case {
        const char *hex;
        const char *message;
    } cases[] = {{"aa02030303", "incorrect padding byte value."},
                 {"0303", "data buffer not large enough for indicated padding."},
                 {"", "size is 0"}};
    // With a count of 3 the first input has 02 among the three bytes before it, and the second
    // holds 2 bytes where 3 + 1 are needed.
    for (const Case &c : cases) {
        _zdLogger l;
        EXPECT_FALSE(fromHexText(c.hex).checkTlsPadding(l));
        StringBuffer text;
        l.getText(text);
        EXPECT_TRUE(text.containsSubstring(c.message)) << c.hex;
    }
}

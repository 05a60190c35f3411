/*
 * Pins down the low-level UTF-8, UTF-16 and UTF-32 routines and the case tables, mostly with
 * literal bytes and at the end against Python on random input. Two rules recur: ill-formed input
 * loses only its bad bytes while the call reports failure, and a character above U+FFFF may take a
 * six-byte form made of two encoded surrogates. The global fourByteUtf8Allowed selects between
 * that form and ordinary four-byte UTF-8 in the encoders, so a test that turns it off must turn it
 * on again for those that follow.
 */
#include <gtest/gtest.h>

#include <random>

#include "TextTestSupport.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/CaseMapping.h"
#include "text/UnicodeTransform.h"

using namespace texttest;

namespace {

// Switches four-byte output off for one scope. The destructor sets true and does not restore an
// earlier value, so nesting two of these would end the effect early.
struct FourByteOff {
    FourByteOff() { fourByteUtf8Allowed = false; }
    ~FourByteOff() { fourByteUtf8Allowed = true; }
};

Bytes toUtf32(bool bigEndian, const Bytes &in, bool &ok)
{
    DataBuffer out;
    // The output is returned even when ok is false, because callers also check what survived from
    // bad input.
    ok = utf8ToUtf32(bigEndian, in.data(), static_cast<uint32_t>(in.size()), out);
    return bytesOf(out);
}

} // namespace

TEST(Utf8ToUtf32, WellFormedInBothByteOrders)
{
    bool ok = false;
    EXPECT_EQ(hex(toUtf32(false, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", ok)),
              "41 00 00 00 E9 00 00 00 AC 20 00 00 00 F6 01 00");
    EXPECT_TRUE(ok);
    EXPECT_EQ(hex(toUtf32(true, "A\xC3\xA9", ok)), "00 00 00 41 00 00 00 E9");
    EXPECT_TRUE(ok);
    // A byte-order mark is a character like any other.
    EXPECT_EQ(hex(toUtf32(false, "\xEF\xBB\xBF" "A", ok)), "FF FE 00 00 41 00 00 00");
    EXPECT_TRUE(ok);
}

// Ill-formed input loses only its bad bytes; what follows is read again.
TEST(Utf8ToUtf32, IllFormedDropsOnlyTheBadBytes)
{
    const struct {
        Bytes in;
        Bytes expect;
    } cases[] = {
        {"\xC0\xAF", ""},                 // overlong
        {"\xE0\x80\xAF", ""},             // overlong
        {"\xF4\x90\x80\x80", ""},         // above U+10FFFF
        {"\xED\xA0\x80", ""},             // lone surrogate
        {"\x80", ""},                     // stray continuation
        {"a\xC3(", "a("},                 // lead without continuation
        {"a\xE2(\xAC", "a("},
        {"x\xE2\x82", "x"},               // cut off
        {"\xE2\x82" "A", "A"},            // the byte after a cut sequence survives
        {"\xF0\x9F\x98" "B", "B"},
    };
    for (const auto &c : cases) {
        // Starts as true, so the false expected below must come from the call.
        bool ok = true;
        Bytes expect;
        // Widens each expected byte to a little-endian 32-bit unit, which is right only while the
        // expected texts are ASCII.
        for (unsigned char ch : c.expect)
            expect += Bytes(1, static_cast<char>(ch)) + Bytes(3, '\0');
        EXPECT_EQ(hex(toUtf32(false, c.in, ok)), hex(expect)) << hex(c.in);
        EXPECT_FALSE(ok) << hex(c.in);
    }
}

// The library's own six-byte form of a surrogate pair reads as one character.
TEST(Utf8ToUtf32, SixByteSurrogateFormIsOneCharacter)
{
    bool ok = false;
    // ED A0 BD is D83D and ED B8 80 is DE00; together they give 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600. In the reverse order below, both halves are dropped.
    EXPECT_EQ(hex(toUtf32(false, "\xED\xA0\xBD\xED\xB8\x80", ok)), "00 F6 01 00");
    EXPECT_TRUE(ok);
    EXPECT_EQ(hex(toUtf32(false, "\xED\xB8\x80\xED\xA0\xBD", ok)), ""); // low before high
    EXPECT_FALSE(ok);
}

TEST(EncodeUtf8Char, FormsBySettingAndValue)
{
    const struct {
        uint32_t cp;
        bool fourByte;
        Bytes expect;
    } cases[] = {
        {0x41, true, "A"},
        {0xE9, true, "\xC3\xA9"},
        {0xD800, true, "\xED\xA0\x80"},
        {0x10000, true, "\xF0\x90\x80\x80"},
        {0x10000, false, "\xED\xA0\x80\xED\xB0\x80"},
        {0x10FFFF, false, "\xED\xAF\xBF\xED\xBF\xBF"},
        {0x110000, true, "\xEF\xBF\xBD"},
        {0x200000, true, "\xEF\xBF\xBD"},
    };
    for (const auto &c : cases) {
        // Set directly for each row, hence the reset after the loop.
        fourByteUtf8Allowed = c.fourByte;
        unsigned char out[6];
        uint32_t len = 99;
        // Every row succeeds: a lone surrogate gets its three bytes, and values above 0x10FFFF are
        // written as the replacement character EF BF BD.
        EXPECT_TRUE(encodeUtf8Char(c.cp, out, len));
        EXPECT_EQ(hex(Bytes(reinterpret_cast<char *>(out), len)), hex(c.expect)) << std::hex << c.cp;
    }
    fourByteUtf8Allowed = true;
    uint32_t len = 7;
    // With no output buffer the call fails and sets the length to 0, overwriting the 7.
    EXPECT_FALSE(encodeUtf8Char(0x41, nullptr, len));
    EXPECT_EQ(len, 0u);
}

TEST(Utf32ToUtf8, SurrogateFormWhenFourByteIsOff)
{
    const unsigned char grin[] = {0x00, 0xF6, 0x01, 0x00};
    DataBuffer out;
    {
        FourByteOff off;
        // The count is in 32-bit units, not bytes: 1 for the four bytes of grin.
        EXPECT_TRUE(utf32ToUtf8(grin, 1, out));
    }
    EXPECT_EQ(hex(bytesOf(out)), "ED A0 BD ED B8 80");

    StringBuffer sb;
    sb.append("a\xF0\x9F\x98\x80z");
    bool converted = false;
    // The switch is on again here, so this call yields the six-byte form regardless of the
    // setting.
    EXPECT_TRUE(utf8ToSurrogateForm(sb, converted));
    EXPECT_TRUE(converted);
    EXPECT_EQ(hex(Bytes(sb.getString(), sb.getSize())), "61 ED A0 BD ED B8 80 7A");
    StringBuffer plain;
    plain.append("caf\xC3\xA9");
    EXPECT_TRUE(utf8ToSurrogateForm(plain, converted));
    // The flag was true from the call before, so it is cleared when nothing needs converting; the
    // return value still means success.
    EXPECT_FALSE(converted);
}

TEST(Utf32ToUtf8Db, PartialUnits)
{
    DataBuffer in, out;
    // Two bytes hold no whole unit, which is an error. Six bytes hold one unit and a remainder,
    // and there the remainder is ignored; empty input succeeds.
    in.append("\x41\x00", 2);
    EXPECT_FALSE(utf32ToUtf8Db(in, out));
    in.clearData();
    in.append("\x41\x00\x00\x00\x42\x00", 6);
    EXPECT_TRUE(utf32ToUtf8Db(in, out));
    EXPECT_EQ(bytesOf(out), "A");
    DataBuffer empty;
    EXPECT_TRUE(utf32ToUtf8Db(empty, out));
}

TEST(DecodeUtf8Char, PackingAndBadInput)
{
    uint32_t pos = 0;
    // The pair is packed with the high surrogate D83D in the low word and the low surrogate DE00
    // in the high word, so lowWord16 gives the unit that comes first in UTF-16.
    EXPECT_EQ(decodeUtf8Char("\xF0\x9F\x98\x80", pos), 0xDE00D83Du);
    EXPECT_EQ(pos, 4u);
    EXPECT_EQ(highWord16(0xDE00D83Du), 0xDE00);
    EXPECT_EQ(lowWord16(0xDE00D83Du), 0xD83D);
    pos = 0;
    EXPECT_EQ(decodeUtf8Char("\xC3\xA9", pos), 0xE9u);
    EXPECT_EQ(pos, 2u);
    // Overlong: a replacement character, and only the lead byte is passed.
    pos = 0;
    EXPECT_EQ(decodeUtf8Char("\xC0\xAF", pos), 0xFFFDu);
    EXPECT_EQ(pos, 1u);
    // A NUL inside a sequence ends the text; the position stays on the NUL.
    pos = 0;
    EXPECT_EQ(decodeUtf8Char("\xC3", pos), 0u);
    EXPECT_EQ(pos, 1u);
    pos = 0;
    EXPECT_EQ(decodeUtf8Char(nullptr, pos), 0u);
}

TEST(Utf8SequenceLength, Cases)
{
    EXPECT_EQ(utf8SequenceLength(reinterpret_cast<const unsigned char *>("\xE2\x82\xAC"), 3), 3);
    // For a cut or ill-formed sequence the result is the number of bytes to treat as one bad part:
    // 1 for a lone lead or an overlong form, 2 for F0 9F with nothing after it.
    EXPECT_EQ(utf8SequenceLength(reinterpret_cast<const unsigned char *>("\xE2"), 1), 1);
    EXPECT_EQ(utf8SequenceLength(reinterpret_cast<const unsigned char *>("\xE0\x80\x80"), 3), 1);
    EXPECT_EQ(utf8SequenceLength(reinterpret_cast<const unsigned char *>("\xF0\x9F\x98\x80"), 2), 2);
    EXPECT_EQ(utf8SequenceLength(nullptr, 3), 0);
    EXPECT_TRUE(isLegalUtf8Sequence(reinterpret_cast<const unsigned char *>("\xF4\x8F\xBF\xBF"), 4));
    EXPECT_FALSE(isLegalUtf8Sequence(reinterpret_cast<const unsigned char *>("\xED\xA0\x80"), 3));
}

TEST(CopyWellFormedUtf8, KeepsOnlyWholeSequences)
{
    const Bytes src = "a\x80" "b\xC3\xA9\xE2\x82";
    char dst[16];
    // The result points at the terminating NUL, so dst needs one byte beyond the kept text; here 4
    // of 7 bytes are kept.
    char *end = copyWellFormedUtf8(u8(src), static_cast<uint32_t>(src.size()), dst);
    EXPECT_EQ(Bytes(dst, end), "ab\xC3\xA9");
    EXPECT_EQ(*end, '\0');
}

TEST(CaseMapping, TableCases)
{
    const struct {
        // Mappings need not be reversible: 0x130 lowers to 0x69, and 0xFF has its capital outside
        // Latin-1 at 0x178. Values without a single-unit partner in the table, such as 0xDF, come
        // back unchanged.
        uint16_t in, lower, upper;
    } cases[] = {
        {0x41, 0x61, 0x41},     {0x61, 0x61, 0x41},     {0xC9, 0xE9, 0xC9},     {0xE9, 0xE9, 0xC9},
        {0x391, 0x3B1, 0x391},  {0x130, 0x69, 0x130},   {0xD7, 0xD7, 0xD7},     {0xF7, 0xF7, 0xF7},
        {0xA3, 0xA3, 0xA3},     {0xDF, 0xDF, 0xDF},     {0x1C5, 0x1C5, 0x1C5},  {0xFF, 0xFF, 0x178},
        {0xB5, 0xB5, 0x39C},    {0x1F80, 0x1F80, 0x1F88}, {0x250, 0x250, 0x250}, {0, 0, 0},
        {0x410, 0x430, 0x410},  {0xFF21, 0xFF41, 0xFF21},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CaseMapping::toLower(c.in), c.lower) << std::hex << c.in;
        EXPECT_EQ(CaseMapping::toUpper(c.in), c.upper) << std::hex << c.in;
    }
}

// Random byte strings decode exactly as Python's decoder with "ignore" does:
// each maximal ill-formed part is left out and nothing else is.
TEST(Utf8ToUtf32, MatchesPythonOnRandomBytes)
{
    // The fixed seed gives the same samples on every run.
    std::mt19937 rng(7);
    // Mostly bytes at the edges of the lead and continuation ranges, such as 8F/90 and 9F/A0. Line
    // feed is absent, because it separates the samples sent to Python.
    const unsigned char pool[] = {0x41, 0x7F, 0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0,
                                  0xE1, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0x00, 0x8F, 0x90};
    Bytes all;
    std::vector<Bytes> samples;
    for (int i = 0; i < 300; ++i) {
        Bytes s;
        const int len = 1 + static_cast<int>(rng() % 12);
        for (int k = 0; k < len; ++k)
            s += static_cast<char>(pool[rng() % sizeof(pool)]);
        // ED A0 or ED AF could begin the six-byte form, which Python would reject, so such samples
        // are skipped and fewer than 300 may remain.
        if (s.find("\xED\xA0") != Bytes::npos || s.find("\xED\xAF") != Bytes::npos)
            continue; // the six-byte pair form is ours alone
        samples.push_back(s);
        all += s + '\n';
    }
    const Bytes expected = runPython(
        "import sys\n"
        "for line in sys.stdin.buffer.read().split(b'\\n')[:-1]:\n"
        "    sys.stdout.buffer.write(line.decode('utf-8','ignore').encode('utf-32-le') + b'\\n\\0\\0\\0')\n",
        all);
    Bytes ours;
    for (const auto &s : samples) {
        bool ok;
        // The same 32-bit line feed that the script writes after each sample; the explicit length
        // keeps its NUL bytes.
        ours += toUtf32(false, s, ok) + Bytes("\n\0\0\0", 4);
    }
    EXPECT_EQ(hex(ours), hex(expected));
}

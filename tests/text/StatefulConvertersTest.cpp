/*
 * Tests converters whose output depends on a current mode: ISO-2022-JP and ISO-2022-KR with their
 * shift sequences, both forms of UTF-7, and HZ. Helpers call the converter classes directly, so
 * that tables can check broken and cut-off input byte by byte. Other tests go through the general
 * convert call with code page numbers and compare with Python's codecs. Results are often compared
 * as hex because escape bytes do not print.
 */
#include <gtest/gtest.h>

#include "TextTestSupport.h"
#include "text/Japanese.h"
#include "text/Korean.h"
#include "text/Utf7.h"

using namespace texttest;
using namespace std::string_literals;

namespace {

Bytes sjisToJis(const Bytes &in)
{
    DataBuffer out;
    LogNull log;
    Japanese().shiftJisToIso2022Jp(u8(in), static_cast<uint32_t>(in.size()), out, log);
    return bytesOf(out);
}

Bytes jisToSjis(const Bytes &in)
{
    DataBuffer out;
    LogNull log;
    Japanese().iso2022JpToShiftJis(u8(in), static_cast<uint32_t>(in.size()), out, log);
    return bytesOf(out);
}

Bytes eucToJis(const Bytes &in)
{
    DataBuffer out;
    Korean().eucKrToIso2022Kr(u8(in), static_cast<uint32_t>(in.size()), out);
    return bytesOf(out);
}

Bytes jisToEuc(const Bytes &in)
{
    DataBuffer out;
    Korean().iso2022KrToEucKr(u8(in), static_cast<uint32_t>(in.size()), out);
    return bytesOf(out);
}

Bytes utf7(bool modified, const Bytes &utf16)
{
    DataBuffer in, out;
    in.append(utf16.data(), static_cast<uint32_t>(utf16.size()));
    modified ? utf16ToModifiedUtf7(in, out) : utf16ToUtf7(in, out);
    return bytesOf(out);
}

// Hands back the converted part even when ok is false, so the table can state how far decoding
// got.
Bytes fromUtf7(bool modified, const Bytes &text, bool &ok)
{
    DataBuffer in, out;
    in.append(text.data(), static_cast<uint32_t>(text.size()));
    ok = modified ? modifiedUtf7ToUtf16(in, out) : utf7ToUtf16(in, out);
    return bytesOf(out);
}

} // namespace

TEST(Japanese, ShiftJisToIso2022Jp)
{
    // 93 FA becomes 46 7C, the characters "F|". Half-width kana turn full-width, and a following
    // voice mark merges with them: B6 DE gives one character, 25 2C. After a kana that was already
    // full-width the mark stays separate. ASCII mode is restored before a line break and at the
    // end. Pairs without a mapping are copied as they are, and a lone lead byte at the end is
    // dropped.
    const struct {
        Bytes in, out;
    } cases[] = {
        {"\x93\xFA\x96\x7B"s, "\x1B$BF|K\\\x1B(B"s},
        {"a\x93\xFA\r\nb"s, "a\x1B$BF|\x1B(B\r\nb"s},
        {"\xB6\xDE"s, "\x1B$B%,\x1B(B"s},
        {"\xCA\xDF"s, "\x1B$B%Q\x1B(B"s},
        {"\xB3\xDE"s, "\x1B$B%t\x1B(B"s},
        {"\xB1"s, "\x1B$B%\"\x1B(B"s},
        {"\x83\x45\xDE"s, "\x1B$B%&!+\x1B(B"s},
        {"\xFA\x40"s, "\x1B$B|q\x1B(B"s},
        {"\xFA\x80"s, "\x1B$ByD\x1B(B"s},
        {"\xFC\x40"s, "\x1B$B|c\x1B(B"s},
        {"\xFA\x4A"s, "\xFA\x4A"s},
        {"\x81\x30"s, "\x81\x30"s},
        {"x\x93"s, "x"s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hex(sjisToJis(c.in)), hex(c.out)) << hex(c.in);
}

TEST(Japanese, Iso2022JpToShiftJis)
{
    // Half-width kana can arrive by escape or by shift-out, and 31 becomes B1 either way. In the
    // last case a character is cut in half: 46 takes the escape byte as its partner and gives 93
    // 99, and then 28 42 is read as a pair too, giving 84 C0.
    const struct {
        Bytes in, out;
    } cases[] = {
        {"\x1B$BF|\x1B(Bx"s, "\x93\xFAx"s},
        {"\x1B(I12"s, "\xB1\xB2"s},
        {"\x0E" "12\x0Fx"s, "\xB1\xB2x"s},
        {"\x1B$By!"s, "\xFA\x5C"s},
        {"\x1B$BF\x1B(B"s, "\x93\x99\x84\xC0"s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hex(jisToSjis(c.in)), hex(c.out)) << hex(c.in);
}

TEST(Japanese, EucJp)
{
    // The full flag turns half-width kana into full-width ones, merging voice marks; without it B1
    // stays one byte. A three-byte code keeps its 8F prefix and only the pair after it is
    // converted.
    auto euc2sjis = [](const Bytes &in, bool full) {
        DataBuffer out;
        Japanese().eucJpToShiftJis(u8(in), static_cast<uint32_t>(in.size()), out, full);
        return hex(bytesOf(out));
    };
    auto sjis2euc = [](const Bytes &in, bool full) {
        DataBuffer out;
        Japanese().shiftJisToEucJp(u8(in), static_cast<uint32_t>(in.size()), out, full);
        return hex(bytesOf(out));
    };
    EXPECT_EQ(euc2sjis("\x8E\xB1"s, true), "83 41");
    EXPECT_EQ(euc2sjis("\x8E\xB1"s, false), "B1");
    EXPECT_EQ(euc2sjis("\x8E\xB6\x8E\xDE"s, true), "83 4B");
    EXPECT_EQ(euc2sjis("\x8F\xA1\xA1"s, true), "8F 81 40");
    EXPECT_EQ(sjis2euc("\xB1"s, true), "A5 A2");
    EXPECT_EQ(sjis2euc("\xB1"s, false), "8E B1");
}

// ISO-2022-JP through the converter agrees with Python's codec.
TEST(Japanese, Iso2022JpMatchesPython)
{
    const Bytes utf8 = "abc \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\r\n\xE3\x81\x8B\xE3\x81\xAA x";
    const Bytes jis = pythonEncode("iso2022_jp", utf8);
    bool ok = false;
    EXPECT_EQ(hex(convert(65001, 50220, utf8, &ok)), hex(jis));
    EXPECT_TRUE(ok);
    EXPECT_EQ(hex(convert(50222, 65001, jis, &ok)), hex(utf8));
    // Going through code page 50221 to 932 must give the same bytes as calling the Japanese class
    // directly.
    EXPECT_EQ(hex(convert(50221, 932, jis)), hex(jisToSjis(jis)));
}

TEST(Korean, EucKrToIso2022Kr)
{
    // The header is written once at the start, even for plain text. Between 0E and 0F each byte
    // has its top bit flipped, so B0 A1 becomes 30 21, "0!". A line break is preceded by a shift
    // back. A lone lead byte is dropped, and 41 as a second byte becomes C1.
    const struct {
        Bytes in, out;
    } cases[] = {
        {"\xB0\xA1" "a"s, "\x1B$)C\x0E" "0!\x0F" "a"s},
        {"\xB0\xA1\xB0\xA2\r\n"s, "\x1B$)C\x0E" "0!0\"\x0F\r\n"s},
        // Text ending in a shifted run is shifted back in (RFC 1557).
        {"\xB0\xA1"s, "\x1B$)C\x0E" "0!\x0F"s},
        {"abc"s, "\x1B$)Cabc"s},
        {"\xB0"s, "\x1B$)C"s},
        {"a\xB0\x41"s, "\x1B$)Ca\x0E" "0\xC1\x0F"s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hex(eucToJis(c.in)), hex(c.out)) << hex(c.in);
}

TEST(Korean, Iso2022KrToEucKr)
{
    EXPECT_EQ(hex(jisToEuc("\x1B$)C\x0E" "0!\x0F" "abc"s)), hex("\xB0\xA1" "abc"s));
    EXPECT_EQ(jisToEuc("\x1Bxy"s), "xy");
    // A shifted byte without its partner gives nothing.
    EXPECT_EQ(jisToEuc("\x0E" "0"s), "");
    // Only the escape byte of an incomplete header is removed; the rest passes through as text.
    EXPECT_EQ(jisToEuc("\x1B$)"s), "$)");
}

TEST(Korean, MatchesPython)
{
    const Bytes utf8 = "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 text \xEA\xB0\x80";
    const Bytes kr = pythonEncode("iso2022_kr", utf8);
    bool ok = false;
    EXPECT_EQ(convert(50225, 65001, kr, &ok), utf8);
    EXPECT_TRUE(ok);
    const Bytes ours = convert(65001, 50225, utf8, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(hex(ours), hex(kr));
}

TEST(Utf7, Encoding)
{
    // U+263A has the 16 bits 001001 100011 1010(00), which give "Jjo". A run is closed with '-'
    // even when the text goes on with a hyphen of its own. Plain UTF-7 also encodes '!' and '&',
    // while the modified form writes '!' directly, doubles as "&-" for '&' and uses ',' in place
    // of '/'. A byte order mark disappears only at the start.
    const struct {
        bool modified;
        std::vector<uint32_t> in;
        const char *out;
    } cases[] = {
        {false, {'H', 'i', ' ', 'M', 'o', 'm', ' ', '-', 0x263A, '-', '!'}, "Hi Mom -+Jjo--+ACE-"},
        {false, {0x65E5, 0x672C, 0x8A9E}, "+ZeVnLIqe-"},
        {false, {'A', '+', 'B'}, "A+-B"},
        {false, {'A', '&', 'B'}, "A+ACY-B"},
        {false, {0xE9, '.'}, "+AOk-."},
        {false, {0x1F600}, "+2D3eAA-"},
        {false, {0xFEFF, 'a'}, "a"},
        {false, {'a', 0xFEFF}, "a+/v8-"},
        {false, {0}, "+AAA-"},
        {true, {'H', 'i', ' ', 'M', 'o', 'm', ' ', '-', 0x263A, '-', '!'}, "Hi Mom -&Jjo--!"},
        {true, {'A', '&', 'B'}, "A&-B"},
        // "~" and "/" are printable and stand for themselves (RFC 3501).
        {true, {'~', '/', '\\', '&'}, "~/\\&-"},
        {true, {'a', 0xFEFF}, "a&,v8-"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(utf7(c.modified, utf16le(c.in)), c.out) << c.out;
}

TEST(Utf7, Decoding)
{
    // The end of the text may close a run. Leftover bits must be zero and fewer than a full digit:
    // "AOk" leaves 00, "AOl" leaves 01 and fails, and the x in "AOkx" adds six bits too many. In
    // the modified form a second '&' may end a run, while '+' in the plain form may not. NUL bytes
    // are skipped.
    const struct {
        bool modified;
        Bytes in;
        std::vector<uint32_t> out;
        bool ok;
    } cases[] = {
        {false, "Hi Mom -+Jjo--!", {'H', 'i', ' ', 'M', 'o', 'm', ' ', '-', 0x263A, '-', '!'}, true},
        {false, "+AOk", {0xE9}, true},
        {false, "+AOk--", {0xE9, '-'}, true},
        {false, "+-+-", {'+', '+'}, true},
        {false, "A+-B", {'A', '+', 'B'}, true},
        {false, "+AOkx", {0xE9}, false},
        {false, "+AOl-", {0xE9}, false},
        {false, "+A-", {}, false},
        {false, "++", {}, false},
        {false, "a+", {'a'}, false},
        {false, "\xE9", {0xFFE9}, false},
        {false, "&AOk-", {'&', 'A', 'O', 'k', '-'}, true},
        {true, "&AOk-", {0xE9}, true},
        {true, "+AOk-", {'+', 'A', 'O', 'k', '-'}, true},
        {true, "&AOk&x", {0xE9, 'x'}, true},
        {false, "+AOk+x", {0xE9}, false},
        {false, "a\0b"s, {'a', 'b'}, true},
    };
    for (const auto &c : cases) {
        // Starts as the wrong answer, so the check can pass only if the call sets it.
        bool ok = !c.ok;
        EXPECT_EQ(hex(fromUtf7(c.modified, c.in, ok)), hex(utf16le(c.out))) << c.in;
        EXPECT_EQ(ok, c.ok) << c.in;
    }
}

TEST(Utf7, MatchesPython)
{
    const Bytes utf8 = "Hi Mom -\xE2\x98\xBA-! A+B \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 ~";
    const Bytes expect = pythonEncode("utf-7", utf8);
    bool ok = false;
    EXPECT_EQ(convert(65000, 65001, expect, &ok), utf8);
    EXPECT_TRUE(ok);
    // Read back through Python instead of compared as bytes, because UTF-7 lets an encoder choose
    // whether characters such as '!' are written directly.
    const Bytes ours = convert(65001, 65000, utf8, &ok);
    EXPECT_EQ(runPython("import sys\nsys.stdout.buffer.write(sys.stdin.buffer.read().decode('utf-7').encode('utf-8'))\n",
                        ours), utf8);
}

TEST(HzGb2312, ShiftLayerOverGb2312)
{
    // The tilde introduces HZ shifts and must be doubled when it is text, and the line break falls
    // between two Chinese runs.
    const Bytes utf8 = "ab~ \xE4\xB8\xAD\xE6\x96\x87 x\r\n\xE4\xB8\xAD";
    const Bytes hz = pythonEncode("hz", utf8);
    bool ok = false;
    EXPECT_EQ(convert(52936, 65001, hz, &ok), utf8);
    EXPECT_TRUE(ok);
    EXPECT_EQ(convert(65001, 52936, utf8, &ok), hz);
    EXPECT_TRUE(ok);
    // A GBK character outside GB2312 has no HZ form.
    EXPECT_EQ(convert(65001, 52936, "\xE4\xB9\x82"s, &ok), "");
    // The conversion must report the failure and leave the output empty, not drop the character
    // silently.
    EXPECT_FALSE(ok);
}

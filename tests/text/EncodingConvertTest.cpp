#include <gtest/gtest.h>

#include "TextTestSupport.h"
#include "core/platform/Psdk.h"
#include "core/strings/StringBuffer.h"
#include "text/EncodingConvert.h"
#include "text/UnicodeTransform.h"

using namespace texttest;
using namespace std::string_literals;

namespace {

const Bytes kMixedUtf8 = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";

} // namespace

TEST(EncConvert, UnicodeRoutesMatchPython)
{
    // One text through every Unicode form, each compared with Python's codec.
    const struct {
        int32_t cp;
        const char *python;
    } forms[] = {
        {1200, "utf-16-le"}, {1201, "utf-16-be"}, {12000, "utf-32-le"}, {12001, "utf-32-be"},
        {65005, "utf-32-le"}, {65006, "utf-32-be"}, {65001, "utf-8"},
    };
    const Bytes text = "Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\xF0\x90\x8D\x88 \xEF\xBF\xBF!";
    for (const auto &f : forms) {
        const Bytes expect = pythonEncode(f.python, text);
        bool ok = false;
        const Bytes there = convert(65001, f.cp, text, &ok);
        EXPECT_TRUE(ok) << f.cp;
        EXPECT_EQ(hex(there), hex(expect)) << f.cp;
        EXPECT_EQ(hex(convert(f.cp, 65001, there, &ok)), hex(text)) << f.cp;
        EXPECT_TRUE(ok) << f.cp;
        for (const auto &g : forms)
            EXPECT_EQ(hex(convert(g.cp, f.cp, convert(65001, g.cp, text))), hex(expect)) << g.cp << "->" << f.cp;
    }
}

TEST(EncConvert, ByteOrderMarksSelectOrderAndAreNotCopied)
{
    const struct {
        int32_t from;
        int32_t to;
        Bytes in;
        Bytes expect;
    } cases[] = {
        {65001, 1200, "\xEF\xBB\xBFHi"s, "H\0i\0"s},
        {1200, 65001, "\xFE\xFF\0H\0i"s, "Hi"s},   // marked big-endian though declared little
        {1201, 65001, "\xFF\xFEH\0i\0"s, "Hi"s},   // and the other way round
        {1200, 65001, "H\0i\0"s, "Hi"s},
        {1201, 65001, "\0H\0i"s, "Hi"s},
        {12000, 65001, "\0\0\xFE\xFF\0\0\0H"s, "H"s},
        {12001, 65001, "\xFF\xFE\0\0H\0\0\0"s, "H"s},
        {1200, 65001, "\xFF\xFE"s, ""s},
    };
    for (const auto &c : cases) {
        bool ok = false;
        EXPECT_EQ(hex(convert(c.from, c.to, c.in, &ok)), hex(c.expect)) << hex(c.in);
        EXPECT_TRUE(ok);
    }
    // The same page keeps everything, mark included.
    EXPECT_EQ(hex(convert(1200, 1200, "\xFF\xFEH\0"s)), "FF FE 48 00");
    EXPECT_EQ(hex(convert(65001, 65001, "\xEF\xBB\xBFH"s)), "EF BB BF 48");
    EXPECT_EQ(hex(convert(1201, 1200, "\xFE\xFF\0H"s)), "48 00");
}

TEST(EncConvert, GeneralRules)
{
    bool ok = false;
    EXPECT_EQ(convert(65001, 1200, "", &ok), "");
    EXPECT_TRUE(ok);
    // A page of 0 takes the other side's.
    EXPECT_EQ(convert(0, 1252, "\xE9\x81", &ok), "\xE9\x81");
    EXPECT_TRUE(ok);
    // The binary-to-text numbers are not code pages.
    EXPECT_EQ(convert(65001, 1, "abc", &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(convert(20, 1200, "abc", &ok), "");
    EXPECT_FALSE(ok);
    // PDF data passes unchanged; six bytes are still text.
    EXPECT_EQ(convert(932, 65001, "%PDF-1.4\x82\xA0", &ok), "%PDF-1.4\x82\xA0");
    EXPECT_EQ(hex(convert(65001, 1200, "%PDF-1")), "25 00 50 00 44 00 46 00 2D 00 31 00");
    EXPECT_EQ(hex(convert(1252, 1201, "Hello")), "00 48 00 65 00 6C 00 6C 00 6F");
}

TEST(EncConvert, Utf16ToUtf8Surrogates)
{
    EXPECT_EQ(hex(convert(1200, 65001, utf16le({0x41, 0xE9, 0x20AC, 0x1F600}))), "41 C3 A9 E2 82 AC F0 9F 98 80");
    // A high surrogate before an ordinary unit is written on its own.
    EXPECT_EQ(hex(convert(1200, 65001, utf16le({0xD83D, 0x41}))), "ED A0 BD 41");
    EXPECT_EQ(hex(convert(1200, 65001, utf16le({0x41, 0, 0x42}))), "41 42");

    EncodingConvert conv;
    LogNull log;
    DataBuffer out;
    conv.setCombineSurrogates(false);
    const Bytes pair = utf16le({0x1F600});
    EXPECT_TRUE(conv.EncConvert(1200, 65001, u8(pair), 4, out, log));
    EXPECT_EQ(hex(bytesOf(out)), "ED A0 BD ED B8 80");

    fourByteUtf8Allowed = false;
    EXPECT_EQ(hex(convert(1200, 65001, pair)), "ED A0 BD ED B8 80");
    fourByteUtf8Allowed = true;

    // An odd length converts the whole units and reports failure.
    bool ok = true;
    EXPECT_EQ(convert(1200, 65001, "A\0B\0C"s, &ok), "AB");
    EXPECT_FALSE(ok);
}

TEST(EncConvert, Utf8ToUtf16DropsOnlyBadBytes)
{
    const struct {
        Bytes in;
        std::vector<uint32_t> expect;
        bool lossy;
    } cases[] = {
        {"\xC3\xA9", {0xE9}, false},
        {"\xC3" "A", {0x41}, true},            // the byte after a bad lead is kept
        {"a\xE2(\xAC", {'a', '('}, true},
        {"\xC0\xAF" "x", {'x'}, true},         // overlong
        {"\xED\xA0\x80y", {'y'}, true},        // lone surrogate
        {"\xF4\x90\x80\x80z", {'z'}, true},    // above U+10FFFF
        {"\xED\xA0\xBD\xED\xB8\x80", {0x1F600}, false},
        {"q\xF0\x9F\x98", {'q'}, true},
    };
    for (const auto &c : cases) {
        EncodingConvert conv;
        LogNull log;
        DataBuffer out;
        EXPECT_TRUE(conv.EncConvert(65001, 1200, u8(c.in), static_cast<uint32_t>(c.in.size()), out, log));
        EXPECT_EQ(hex(bytesOf(out)), hex(utf16le(c.expect))) << hex(c.in);
        EXPECT_EQ(conv.wasLossy(), c.lossy) << hex(c.in);
    }
}

TEST(EncConvert, LossyFlag)
{
    EncodingConvert conv;
    LogNull log;
    DataBuffer out;
    EXPECT_FALSE(conv.wasLossy());
    EXPECT_TRUE(conv.EncConvert(65001, 1200, u8("ok"), 2, out, log));
    EXPECT_FALSE(conv.wasLossy());
    EXPECT_TRUE(conv.EncConvert(65001, 1200, u8("b\xFF"), 2, out, log));
    EXPECT_TRUE(conv.wasLossy());
    conv.clearLossy();
    EXPECT_FALSE(conv.wasLossy());
}

TEST(EncConvert, WithBomAndNames)
{
    EncodingConvert conv;
    LogNull log;
    const struct {
        int32_t to;
        const char *expect;
    } cases[] = {{65001, "EF BB BF 41"}, {1200, "FF FE 41 00"}, {1201, "FE FF 00 41"}, {1252, "41"}};
    for (const auto &c : cases) {
        DataBuffer out;
        EXPECT_TRUE(conv.convertWithBom(65001, c.to, u8("A"), 1, out, log));
        EXPECT_EQ(hex(bytesOf(out)), c.expect);
    }
    DataBuffer out;
    EXPECT_TRUE(conv.convertFromCharsetName("UTF_16BE", 65001, u8("\0A"s), 2, out, log));
    EXPECT_EQ(bytesOf(out), "A");
    EXPECT_FALSE(conv.convertFromCharsetName("no-such-charset", 65001, u8("A"), 1, out, log));
    EXPECT_FALSE(conv.convertToCharsetName(65001, "no-such-charset", u8("A"), 1, out, log));
    out.clearData();
    EXPECT_TRUE(conv.convertCharsetNames("utf-8", "utf-32be", u8("A"), 1, out, log));
    EXPECT_EQ(hex(bytesOf(out)), "00 00 00 41");
}

// EUC-JP's three-byte JIS X 0212 codes (8F xx xx): the stored page does not
// carry that set, so each code is dropped whole and flagged, never read as
// the JIS X 0208 character of its last two bytes. Python's euc_jp shows what
// each code is and what its tail would wrongly give.
TEST(EncConvert, EucJpJisX0212CodesAreDroppedWhole)
{
    const Bytes codes = runPython("import sys\n"
                                  "out = bytearray()\n"
                                  "for row in range(0xB0, 0xF0, 7):\n"
                                  "    for cell in range(0xA1, 0xFF, 13):\n"
                                  "        c = bytes([0x8F, row, cell])\n"
                                  "        try:\n"
                                  "            u, t = c.decode('euc_jp'), c[1:].decode('euc_jp')\n"
                                  "        except UnicodeDecodeError:\n"
                                  "            continue\n"
                                  "        if len(u) == 1 and u != t:\n"
                                  "            out += c\n"
                                  "sys.stdout.buffer.write(out)\n");
    ASSERT_GE(codes.size(), 3u * 20) << "Python's euc_jp gave too few JIS X 0212 codes";
    ASSERT_EQ(convert(51932, 65001, "\xB0\xA1"s), "\xE4\xBA\x9C"); // U+4E9C, the tail's reading
    for (size_t i = 0; i < codes.size(); i += 3) {
        const Bytes code = codes.substr(i, 3);
        EncodingConvert conv;
        LogNull log;
        DataBuffer out;
        const Bytes in = "a" + code + "b";
        conv.EncConvert(51932, 65001, u8(in), static_cast<uint32_t>(in.size()), out, log);
        EXPECT_EQ(bytesOf(out), "ab") << hex(code);
        EXPECT_TRUE(conv.wasLossy()) << hex(code);
    }

    // With a substitution, the reference names all three bytes; a cut code
    // at the end is dropped as far as it goes.
    EncodingConvert conv;
    conv.setErrorAction(2);
    LogNull log;
    DataBuffer out;
    EXPECT_TRUE(conv.EncConvert(51932, 65001, u8("\x8F\xB0\xA1z\x8F\xB0"s), 6, out, log));
    const Bytes text = bytesOf(out);
    EXPECT_EQ(text.find("\xE4\xBA\x9C"), Bytes::npos) << text;
    EXPECT_NE(text.find("8F"), Bytes::npos) << text;
    EXPECT_NE(text.find("A1"), Bytes::npos) << text;
    EXPECT_NE(text.find('z'), Bytes::npos) << text;
    EXPECT_EQ(convert(51932, 65001, "x\x8F\xB0"s), "x");
}

// ISO 6937 and T.61: a non-spacing accent byte and the letter after it are
// one precomposed character both ways, as the iconv program reads and
// writes them; an accent with nothing to carry it is dropped and flagged.
TEST(EncConvert, AccentAndLetterArePrecomposed)
{
    const Bytes pairs = "Z\xC1" "A\xC2" "e\xC8" "u\xCB" "c\xC3" "o\xC1" "a\xCA" "a\xC5" "a\xC6" "g\xCF" "C!";
    const struct {
        int32_t codePage;
        const char *iconvName;
    } pages[] = {{20269, "ISO_6937"}, {20261, "T.61"}};
    for (const auto &page : pages) {
        const std::string iconv = std::string("import subprocess, sys\n"
                                              "r = subprocess.run(['iconv', '-f', sys.argv[1], '-t', sys.argv[2]], "
                                              "input=sys.stdin.buffer.read(), stdout=subprocess.PIPE)\n"
                                              "assert r.returncode == 0, 'iconv failed'\n"
                                              "sys.stdout.buffer.write(r.stdout)\n");
        const auto run = [&](const char *from, const char *to, const Bytes &in) {
            return runPython("import sys\nsys.argv = ['', '" + std::string(from) + "', '" + to + "']\n" + iconv, in);
        };
        const Bytes utf8 = run(page.iconvName, "UTF-8", pairs);
        ASSERT_FALSE(utf8.empty()) << page.iconvName;
        bool ok = false;
        EXPECT_EQ(convert(page.codePage, 65001, pairs, &ok), utf8) << page.codePage;
        EXPECT_TRUE(ok) << page.codePage;
        EXPECT_EQ(hex(convert(65001, page.codePage, utf8, &ok)), hex(run("UTF-8", page.iconvName, utf8)))
            << page.codePage;
        EXPECT_TRUE(ok) << page.codePage;

        for (const auto &[in, expect] : {std::pair<Bytes, Bytes>{"x\xC1", "x"}, {"\xC1 y", " y"}}) {
            EncodingConvert conv;
            LogNull log;
            DataBuffer out;
            conv.EncConvert(page.codePage, 65001, u8(in), static_cast<uint32_t>(in.size()), out, log);
            EXPECT_EQ(bytesOf(out), expect) << page.codePage << " " << hex(in);
            EXPECT_TRUE(conv.wasLossy()) << page.codePage << " " << hex(in);
        }
    }
}

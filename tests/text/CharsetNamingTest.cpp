/*
 * Pins how charset names map to code page numbers and back, how a charset object keeps its state
 * between calls, and what conversions between pages give for good and bad input. Expected values
 * are written out by hand or fetched from iconv, which a small Python script runs on a UTF-8
 * sample. Names and conversions that mean "the ANSI page" depend on a setting shared beyond the
 * single test, so those tests hold an AnsiPage for as long as they need it.
 */
#include <gtest/gtest.h>

#include "TextTestSupport.h"
#include "core/platform/Psdk.h"
#include "text/CharsetNaming.h"
#include "text/EncodingConvert.h"
#include "text/ZdCharset.h"

using namespace texttest;
using namespace std::string_literals;

namespace {

// The destructor sets 0, not the page that was set before, so two of these must not be nested: the
// end of the inner one would also undo the outer one.
struct AnsiPage {
    explicit AnsiPage(uint32_t cp) { PsdkWin32::setAnsiCodePage(cp); }
    ~AnsiPage() { PsdkWin32::setAnsiCodePage(0); }
};

} // namespace

TEST(CharsetNaming, NamesToCodePages)
{
    // The empty name and " ANSI " in the table give 1252 only because of this page.
    AnsiPage ansi(1252);
    const struct {
        const char *name;
        int32_t cp;
    } cases[] = {
        {" UTF_8 ", 65001}, {"ISO-8859-1", 28591}, {"Shift_JIS", 932}, {"KS_C_5601-1987", 949},
        {"bom-utf-8", 65001}, {"no-bom-utf-8", 65001}, {"utf-8bom-", 65001}, {"hexadecimal", 3},
        {"quoted-printable", 2}, {"hebrew", 28598}, {"iso-8859-8 visual", 28598}, {"cp936", 0}, {"oem", 0},
        {"default", 0}, {"x-mac-roman", 0}, {"iso-8859-16", 0}, {"", 1252}, {" ANSI ", 1252}, {"gb18030", 936},
        {"euc-tw", 51950}, {"base64_mime", 24}, {"URL-OAuth", 14}, {"euc-jp", 51932}, {"iso-2022-jp", 50220},
        {"csiso2022jp", 50220}, {"utf-32", 12000}, {"utf-32be", 12001}, {"x-user-defined", 50000},
        {"unicodefffe", 1201}, {"utf-16", 1200}, {"big5-hkscs", 950}, {"koi8-ru", 21866}, {"thumbprint", 18},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CharsetNaming::codePageOfName(c.name), c.cp) << c.name;
    // This form also rewrites the caller's buffer with the cleaned name: blanks trimmed, lower
    // case, and the underscore turned into a hyphen.
    StringBuffer sb;
    sb.append(" UTF_8 ");
    EXPECT_EQ(CharsetNaming::getCodePage(sb), 65001);
    EXPECT_STREQ(sb.getString(), "utf-8");
}

TEST(CharsetNaming, CodePagesToNames)
{
    const struct {
        int32_t cp;
        const char *name; // null: no name
    } cases[] = {
        {54936, "gb18030"}, {51950, nullptr}, {0, nullptr}, {-1, nullptr}, {5, "base64"}, {24, "base64_mime"},
        {50222, "iso-2022-jp"}, {932, "shift_jis"}, {1200, "unicode"}, {1201, "unicodefffe"}, {65001, "utf-8"},
        {20127, "us-ascii"}, {1252, "windows-1252"}, {12000, "utf-32"}, {52936, "hz-gb-2312"},
    };
    for (const auto &c : cases) {
        StringBuffer out;
        // The old content shows that the name replaces what the buffer held, and that a page
        // without a name empties it.
        out.append("old");
        EXPECT_EQ(CharsetNaming::getCharsetName(c.cp, out), c.name != nullptr) << c.cp;
        EXPECT_STREQ(out.getString(), c.name ? c.name : "") << c.cp;
    }
    // Every canonical name leads back to a page.
    for (int32_t cp : {437, 850, 866, 874, 936, 949, 950, 1250, 1258, 10000, 20866, 28591, 28605, 51949, 65000})
    {
        StringBuffer name;
        ASSERT_TRUE(CharsetNaming::getCharsetName(cp, name)) << cp;
        EXPECT_EQ(CharsetNaming::codePageOfName(name.getString()), cp) << name.getString();
    }
}

TEST(ZdCharset, SetByName)
{
    AnsiPage ansi(1252);
    // One object goes through all the steps, so each one starts from the state the last one left;
    // their order matters.
    _zdCharset cs;
    // A null name takes the ANSI page, set to 1252 above.
    EXPECT_TRUE(cs.setByName(nullptr));
    EXPECT_EQ(cs.getCodePage(), 1252);
    EXPECT_STREQ(cs.getName(), "windows-1252");
    EXPECT_TRUE(cs.setByName("bom-utf-8"));
    EXPECT_EQ(cs.getCodePage(), 65001);
    EXPECT_STREQ(cs.getName(), "utf-8");
    EXPECT_EQ(cs.getBomChoice(), 1);
    EXPECT_TRUE(cs.setByName("shift-jis"));
    EXPECT_EQ(cs.getBomChoice(), 1); // kept without a prefix
    EXPECT_STREQ(cs.getName(), "shift_jis");
    EXPECT_TRUE(cs.setByName("no-bom:unicode"));
    EXPECT_EQ(cs.getCodePage(), 1200);
    EXPECT_EQ(cs.getBomChoice(), 2);
    EXPECT_TRUE(cs.setByName("OeM"));
    EXPECT_EQ(cs.getCodePage(), 437);
    // "default" succeeds and yet leaves page 0 and no name, the same state as after an unknown
    // name; only the return value tells the two apart.
    EXPECT_TRUE(cs.setByName("default"));
    EXPECT_EQ(cs.getCodePage(), 0);
    EXPECT_STREQ(cs.getName(), "");
    // Sets a page first, so that the unknown name next is seen to clear it.
    EXPECT_TRUE(cs.setByName("utf-8"));
    EXPECT_FALSE(cs.setByName("nonsense-charset"));
    EXPECT_EQ(cs.getCodePage(), 0);
    EXPECT_STREQ(cs.getName(), "");
    cs.setByCodePage(51950);
    EXPECT_EQ(cs.getCodePage(), 0);
}

// The ANSI page drives the ANSI conversions; checked with 1252, 949 and 932.
TEST(EncConvert, AnsiCodePagesMatchIconv)
{
    const struct {
        uint32_t ansi;
        const char *iconvName;
        Bytes utf8;
    } cases[] = {
        {1252, "CP1252", "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D"},
        {949, "CP949", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 abc \xEB\x98\xA0"},
        {932, "CP932", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xEF\xBD\xB1 x \xE2\x91\xA0"},
    };
    for (const auto &c : cases) {
        AnsiPage ansi(c.ansi);
        // With check=True a failing iconv raises before anything is written, so the comparison
        // below fails instead of accepting partial output.
        const Bytes expect = runPython(std::string("import sys,subprocess\nsys.stdout.buffer.write(subprocess.run("
                                                   "['iconv','-f','UTF-8','-t','") + c.iconvName +
                                           "'],input=sys.stdin.buffer.read(),capture_output=True,check=True).stdout)\n",
                                       c.utf8);
        EncodingConvert conv;
        LogNull log;
        DataBuffer ansiBytes, back;
        EXPECT_TRUE(conv.codePageToAnsi(65001, u8(c.utf8), static_cast<uint32_t>(c.utf8.size()), ansiBytes, log));
        EXPECT_EQ(hex(bytesOf(ansiBytes)), hex(expect)) << c.ansi;
        EXPECT_TRUE(conv.ansiToCodePage(65001, ansiBytes.getData(), ansiBytes.getSize(), back, log));
        EXPECT_EQ(bytesOf(back), c.utf8) << c.ansi;
    }
}

// A sample of each kind of page against iconv, both ways.
TEST(EncConvert, SamplesMatchIconv)
{
    const struct {
        int32_t cp;
        const char *iconvName;
        Bytes utf8;
    } cases[] = {
        {437, "CP437", "\xC3\xA7\xC3\xBC \xE2\x95\x94\xE2\x95\x90 \xCE\xB1\xC3\x9F"},
        {866, "CP866", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        {20866, "KOI8-R", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        {1251, "CP1251", "\xD0\x9F\xD1\x80\xD0\xB8 \xE2\x84\x96"},
        {28597, "ISO-8859-7", "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1"},
        {936, "CP936", "\xE4\xB8\xAD\xE6\x96\x87 \xE2\x82\xAC x"},
        {950, "CP950", "\xE4\xB8\xAD\xE6\x96\x87 \xE7\xB9\x81\xE9\xAB\x94"},
        {51949, "EUC-KR", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4"},
        {1361, "JOHAB", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 x"},
        {874, "CP874", "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA"},
    };
    for (const auto &c : cases) {
        const Bytes expect = runPython(std::string("import sys,subprocess\nsys.stdout.buffer.write(subprocess.run("
                                                   "['iconv','-f','UTF-8','-t','") + c.iconvName +
                                           "'],input=sys.stdin.buffer.read(),capture_output=True,check=True).stdout)\n",
                                       c.utf8);
        bool ok = false;
        EXPECT_EQ(hex(convert(65001, c.cp, c.utf8, &ok)), hex(expect)) << c.cp;
        EXPECT_TRUE(ok) << c.cp;
        // Decodes iconv's bytes, not our own, so the two directions are checked independently.
        EXPECT_EQ(convert(c.cp, 65001, expect, &ok), c.utf8) << c.cp;
    }
}

TEST(EncConvert, Transcoding)
{
    bool ok = false;
    // The zero byte is data like any other: three bytes in, three UTF-16 units out, low byte
    // first.
    EXPECT_EQ(hex(convert(1252, 1200, "A\0B"s)), "41 00 00 00 42 00");
    EXPECT_EQ(hex(convert(932, 1200, "\x82\xA0"s, &ok)), "42 30");
    // A lead byte with nothing after it is dropped without counting as an error.
    EXPECT_EQ(convert(932, 1200, "\x82"s, &ok), "");
    EXPECT_TRUE(ok);
    // 81 has no mapping alone, so only it is dropped; FF is read on its own.
    EXPECT_EQ(hex(convert(932, 1200, "\x81\xFF"s, &ok)), "F3 F8");
    // U+0663, the Arabic-Indic digit three, becomes the plain digit 3 (33) in 1256; 1252 has
    // nothing for it, so there the output is empty and the result false.
    EXPECT_EQ(hex(convert(1200, 1256, "\x63\x06"s)), "33");
    EXPECT_EQ(convert(1200, 1252, "\x63\x06"s, &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(convert(65001, 437, "\xE2\x82\xAC"s, &ok), "");
    EXPECT_FALSE(ok);
    // A source byte that stands for no character is dropped and the call still succeeds, unlike
    // the euro sign above, a real character that the target page lacks.
    EXPECT_EQ(convert(1252, 65001, "\x81"s, &ok), "");
    EXPECT_TRUE(ok);
    // E9 is outside ASCII: it is lost on the way to UTF-8, but copied as it is to 1252.
    EXPECT_EQ(convert(20127, 65001, "a\xE9"s), "a");
    EXPECT_EQ(convert(20127, 1252, "a\xE9"s), "a\xE9");
    // Pivot between two code pages.
    EXPECT_EQ(hex(convert(1252, 28592, "\xE9"s)), "E9");
    // CF is U+041F in 1251, which KOI8-R holds at F0.
    EXPECT_EQ(hex(convert(1251, 20866, "\xCF"s)), "F0");
    // Mac Arabic digits between letters are put back into logical order.
    EXPECT_EQ(convert(10004, 65001, "a\xB1\xB2\xB3z"s), "a321z");
    // 52936 and 936 share the GB2312 mapping.
    EXPECT_EQ(convert(52936, 936, "~{VP~}"s), "\xD6\xD0");
}

TEST(EncConvert, ErrorActions)
{
    LogNull log;
    // 437 has no euro sign, so the middle character triggers the error action. Each block uses a
    // new converter, so no action carries over to the next.
    const Bytes euro = utf16le({'a', 0x20AC, 'b'});
    {
        EncodingConvert conv;
        // Action 1 puts the error bytes in place of the character, but the call still returns
        // false.
        conv.setErrorAction(1);
        conv.setErrorBytes(reinterpret_cast<const unsigned char *>("?"), 1);
        DataBuffer out;
        EXPECT_FALSE(conv.EncConvert(1200, 437, u8(euro), static_cast<uint32_t>(euro.size()), out, log));
        EXPECT_EQ(bytesOf(out), "a?b");
    }
    {
        EncodingConvert conv;
        // Action 2 writes a character reference whose digits follow the stored UTF-16LE bytes, AC
        // then 20.
        conv.setErrorAction(2);
        DataBuffer out;
        conv.EncConvert(1200, 437, u8(euro), static_cast<uint32_t>(euro.size()), out, log);
        EXPECT_EQ(bytesOf(out), "a&#xAC20;b");
    }
    {
        // Kept source bytes cross the pivot untouched.
        EncodingConvert conv;
        conv.setErrorAction(7);
        DataBuffer out;
        conv.EncConvert(1252, 65001, u8("a\x81z"s), 3, out, log);
        EXPECT_EQ(hex(bytesOf(out)), "61 81 7A");
        // The same from UTF-8, a bad byte deep in a long text, and from 932.
        const Bytes longText = std::string(40000, 'q') + "\xFF" "z\xC3\xA9";
        DataBuffer kept;
        // Only FF stays raw; the é after it is still converted, from C3 A9 to E9.
        conv.EncConvert(65001, 1252, u8(longText), static_cast<uint32_t>(longText.size()), kept, log);
        EXPECT_EQ(bytesOf(kept), std::string(40000, 'q') + "\xFF" "z\xE9");
        DataBuffer pair;
        // The literal is split because b is a hex digit and would join the \xFF escape. Both bytes
        // of the bad pair are kept here, whereas in Transcoding only 81 is dropped and FF is read
        // alone.
        conv.EncConvert(932, 65001, u8("a\x81\xFF" "b"s), 4, pair, log);
        EXPECT_EQ(hex(bytesOf(pair)), "61 81 FF 62");
    }
    {
        EncodingConvert conv;
        // Action 8 widens the bad byte to a UTF-16 unit of the same value: 81 becomes 81 00.
        conv.setErrorAction(8);
        DataBuffer out;
        conv.EncConvert(1252, 1200, u8("a\x81"s), 2, out, log);
        EXPECT_EQ(hex(bytesOf(out)), "61 00 81 00");
    }
    {
        EncodingConvert conv;
        conv.setErrorAction(6);
        conv.setErrorCodePage(1252);
        DataBuffer out;
        const Bytes in = utf16le({'x', 0xE9});
        conv.EncConvert(1200, 437, u8(in), 4, out, log);
        EXPECT_EQ(hex(bytesOf(out)), "78 82"); // U+00E9 exists in 437 itself
    }
}

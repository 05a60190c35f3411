/*
 * Drives XString through text that arrives or leaves as bytes in some charset: appends, DataBuffer
 * conversions, files, and in-place encodings such as URL, base64 and entities. Within a test one
 * string often goes through a chain of calls, so an expectation may rest on the text the earlier
 * calls left. Results are mostly read back through getUtf8, whatever form the input had. Tests
 * that use ANSI bytes create an AnsiCodePage first, because those bytes mean nothing without a
 * code page.
 */
#include "core/strings/XString.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/core/PeerOutput.h"
#include "tests/core/StringTestSupport.h"
#include "core/platform/Psdk.h"
#include "core/containers/ZdHashMap.h"

namespace {

// Takes the length from getSize, so zero bytes inside the buffer are kept in the result.
std::string dbBytes(const DataBuffer &db)
{
    return std::string(reinterpret_cast<const char *>(db.getData()), db.getSize());
}

} // namespace

TEST(XStringAppend, FormsReceivingTheText)
{
    AnsiCodePage cp1252(1252);
    XString x("ab");
    // A byte order mark in front of appended text is dropped, so only x is added. The mark alone,
    // in the next append, adds nothing and still succeeds.
    EXPECT_TRUE(x.appendUtf8("\xEF\xBB\xBFx"));
    EXPECT_STREQ(x.getUtf8(), "abx");
    EXPECT_TRUE(x.appendUtf8N("\xEF\xBB\xBF", 3));
    EXPECT_STREQ(x.getUtf8(), "abx");

    XString utf8Only("caf");
    // The string holds only UTF-8 here, so byte E9 is converted from code page 1252 and stored as
    // C3 A9.
    EXPECT_TRUE(utf8Only.appendAnsi("\xE9"));
    EXPECT_STREQ(utf8Only.getUtf8(), "caf\xC3\xA9");
    XString ansi;
    ansi.setFromAnsi("caf");
    // With only the ANSI form held, the byte is appended there as it is, and no UTF-8 form is
    // made.
    EXPECT_TRUE(ansi.appendAnsi("\xE9"));
    EXPECT_TRUE(ansi.isAnsiValid());
    EXPECT_FALSE(ansi.isUtf8Valid());
    EXPECT_STREQ(ansi.getAnsi(), "caf\xE9");

    XString all("abc");
    // These reads make all three forms valid. The append then writes UTF-8 alone, so the other two
    // must turn invalid or they would still say abc.
    all.getUtf16();
    all.getAnsi();
    EXPECT_TRUE(all.appendUsAscii("x"));
    EXPECT_TRUE(all.isUtf8Valid());
    EXPECT_FALSE(all.isAnsiValid());
    EXPECT_FALSE(all.isWideValid());

    XString wide;
    const char16_t bom[] = {0xFEFF};
    EXPECT_TRUE(wide.appendUtf16N(bom, 1));
    // A leading zero unit makes the counted append add nothing, although the count is 5.
    const char16_t zero[] = {0, u'a', u'b', u'c', u'd'};
    EXPECT_TRUE(wide.appendUtf16N(zero, 5));
    EXPECT_TRUE(wide.isEmpty());
    EXPECT_TRUE(wide.appendUtf16LeStr(u"h\u00e9"));
    EXPECT_STREQ(wide.getUtf8(), "h\xC3\xA9");

    XString utf32;
    utf32.setFromUtf32Str(L"\U0001F600!");
    XString target("<");
    EXPECT_TRUE(target.appendX(utf32));
    EXPECT_STREQ(target.getUtf8(), "<\xF0\x9F\x98\x80!");

    XString nums;
    nums.appendInt(-7);
    // The pieces run together as -7, 1099511627776 (2 to the 40th), 01AB and 01020304; the last is
    // 0x04030201 written lowest byte first.
    nums.appendInt64(1LL << 40);
    nums.appendHexData("\x01\xAB", 2);
    nums.appendHexInt32(0x04030201);
    EXPECT_STREQ(nums.getUtf8(), "-7109951162777601AB01020304");

    XString pre("abc");
    // Three characters are odd, so a zero goes in front. At four characters the second call
    // changes nothing, yet also returns true.
    EXPECT_TRUE(pre.prependZeroIfOdd());
    EXPECT_STREQ(pre.getUtf8(), "0abc");
    EXPECT_TRUE(pre.prependZeroIfOdd());
    EXPECT_STREQ(pre.getUtf8(), "0abc");
    pre.prependAnsi("\xE9-");
    EXPECT_STREQ(pre.getUtf8(), "\xC3\xA9-0abc");
}

TEST(XStringCharset, BytesInNamedCharsets)
{
    XString x("keep");
    DataBuffer empty;
    // An empty buffer counts as success and leaves the old text in place instead of clearing it.
    EXPECT_TRUE(x.setFromDb(empty, "utf-8"));
    EXPECT_STREQ(x.getUtf8(), "keep");

    DataBuffer utf8;
    utf8.appendStr("h\xC3\xA9");
    EXPECT_TRUE(x.setFromDb(utf8, " utf-8 "));
    EXPECT_STREQ(x.getUtf8(), "h\xC3\xA9");
    EXPECT_TRUE(utf8.isEmpty()); // the bytes moved in

    DataBuffer latin;
    latin.appendStr("h\xE9");
    // Converting from another charset leaves the source buffer alone, unlike the UTF-8 case above;
    // the append below reads the same two bytes again.
    EXPECT_TRUE(x.setFromDb(latin, "iso-8859-1"));
    EXPECT_STREQ(x.getUtf8(), "h\xC3\xA9");
    EXPECT_EQ(latin.getSize(), 2u);
    EXPECT_TRUE(x.appendFromDb(latin, "windows-1252"));
    EXPECT_STREQ(x.getUtf8(), "h\xC3\xA9h\xC3\xA9");
    EXPECT_TRUE(x.appendFromCharset("!", "UTF-8"));
    // 82 A0 is one Shift_JIS character, U+3042, which is E3 81 82 in UTF-8.
    EXPECT_TRUE(x.appendFromBytes("\x82\xA0", 2, "shift_jis"));
    EXPECT_STREQ(x.getUtf8(), "h\xC3\xA9h\xC3\xA9!\xE3\x81\x82");

    DataBuffer sjis;
    // Only the first five bytes are compared below, since U+3042 has no Latin-1 byte and the test
    // leaves open what comes out for it.
    EXPECT_TRUE(x.moveConvertedToDb("iso-8859-1", sjis));
    EXPECT_TRUE(x.isEmpty());
    EXPECT_EQ(dbBytes(sjis).substr(0, 5), "h\xE9h\xE9!");

    XString y("text");
    DataBuffer moved;
    EXPECT_TRUE(y.moveConvertedToDb("utf-8", moved));
    EXPECT_EQ(dbBytes(moved), "text");

    EXPECT_EQ(XString::codePageOfCharset("utf-8"), 65001);
    // An unknown name yields the ANSI code page, not an error value, so callers cannot detect a
    // bad name from the result.
    EXPECT_EQ(XString::codePageOfCharset("no-such-charset"), int32_t(PsdkWin32::ansiCodePage()));
    DataBuffer bytes;
    bytes.appendStr("\xC3\xA9");
    XString z;
    EXPECT_TRUE(z.setFromDbCharset("utf-8", bytes));
    EXPECT_STREQ(z.getUtf8(), "\xC3\xA9");
}

TEST(XStringCharset, OutputInCharsets)
{
    XString x("\xC3\xA9");
    DataBuffer out;
    EXPECT_TRUE(x.getConverted("utf-16le", false, out));
    EXPECT_EQ(toHex(out.getData(), out.getSize()), "e900");
    // Conversions append to the buffer, so it is emptied before each one.
    out.clearData();
    EXPECT_TRUE(x.getConvertedByNameWithBom("utf-8", out));
    EXPECT_EQ(toHex(out.getData(), out.getSize()), "efbbbfc3a9");
    out.clearData();
    EXPECT_TRUE(x.getConvertedByName("no-such-charset", out));
    EXPECT_EQ(toHex(out.getData(), out.getSize()), "c3a9");
}

TEST(XStringCharset, Files)
{
    // The literal is split because a, b and c are hex digits and would be read as part of the BF
    // escape.
    TempFile bom("bom", "\xEF\xBB\xBF" "abc");
    XString path(bom.path.c_str()), utf8Cs("utf-8"), latinCs("iso-8859-1");
    XString x("old");
    EXPECT_TRUE(x.loadFileX(path, utf8Cs, nullptr));
    EXPECT_STREQ(x.getUtf8(), "abc");

    TempFile latin("latin", "caf\xE9");
    EXPECT_TRUE(x.loadFile(latin.path.c_str(), "iso-8859-1", nullptr));
    EXPECT_STREQ(x.getUtf8(), "caf\xC3\xA9");

    // A file the converter cannot convert is reported, not "loaded".
    EXPECT_FALSE(x.loadFile(latin.path.c_str(), "cp037", nullptr));

    EXPECT_FALSE(x.loadFile("/nonexistent/file", "utf-8", nullptr));
    EXPECT_TRUE(x.isEmpty());

    TempFile out("out");
    XString text("caf\xC3\xA9");
    XString outPath(out.path.c_str());
    // Each save replaces the whole file, so each read shows the last save alone.
    EXPECT_TRUE(text.saveToFileX(outPath, latinCs, nullptr));
    EXPECT_EQ(out.read(), "caf\xE9");
    EXPECT_TRUE(text.saveToFileCharset(out.path.c_str(), "utf-8", true));
    EXPECT_EQ(out.read(), "\xEF\xBB\xBF" "caf\xC3\xA9");
    EXPECT_TRUE(text.saveToFileWithBom(out.path.c_str(), "utf-16le"));
    EXPECT_EQ(toHex(out.read().data(), out.read().size()), "fffe630061006600e900");
    AnsiCodePage cp1252(1252);
    // ANSI names the current code page, 1252 here. It has no byte order mark, so the true flag
    // adds nothing.
    EXPECT_TRUE(text.saveToFileCharset(out.path.c_str(), "ANSI", true));
    EXPECT_EQ(out.read(), "caf\xE9");
}

TEST(XStringEncode, EncodeAndDecodeInCharsets)
{
    XString x("caf\xC3\xA9 ok");
    // The charset decides which bytes are escaped: in Latin-1 the accented letter is the single
    // byte E9, in UTF-8 it would give %C3%A9. Decoding needs the same charset.
    EXPECT_TRUE(x.urlEncode("iso-8859-1"));
    EXPECT_STREQ(x.getUtf8(), "caf%E9%20ok");
    EXPECT_TRUE(x.isUtf8Valid());
    EXPECT_FALSE(x.isAnsiValid());
    EXPECT_TRUE(x.urlDecode("iso-8859-1"));
    EXPECT_STREQ(x.getUtf8(), "caf\xC3\xA9 ok");

    EXPECT_TRUE(x.base64Encode("utf-8"));
    EXPECT_STREQ(x.getUtf8(), "Y2Fmw6kgb2s=");
    EXPECT_TRUE(x.base64Decode("utf-8"));
    EXPECT_STREQ(x.getUtf8(), "caf\xC3\xA9 ok");
    EXPECT_TRUE(x.hexEncode("utf-8"));
    EXPECT_STREQ(x.getUtf8(), "636166C3A9206F6B");
    // The decoded text is not compared here; the quoted-printable result below depends on it.
    EXPECT_TRUE(x.hexDecode("utf-8"));
    EXPECT_TRUE(x.qpEncode("iso-8859-1"));
    EXPECT_STREQ(x.getUtf8(), "caf=E9 ok");
    EXPECT_TRUE(x.qpDecode("iso-8859-1"));
    EXPECT_STREQ(x.getUtf8(), "caf\xC3\xA9 ok");

    XString words("=?utf-8?B?w6k=?= x");
    EXPECT_TRUE(words.decodeMimeWords());
    EXPECT_STREQ(words.getUtf8(), "\xC3\xA9 x");
}

TEST(XStringEncode, MarkupVariablesAndScrambling)
{
    AnsiCodePage cp1252(1252);
    XString ansi;
    ansi.setFromAnsi("<\xE9>");
    ansi.entityEncodeAnsi();
    EXPECT_STREQ(ansi.getUtf8(), "&lt;&eacute;&gt;");

    XString html("caf&eacute; &#8364; &#x263A;");
    html.decodeHtmlEntities();
    EXPECT_STREQ(html.getUtf8(), "caf\xC3\xA9 \xE2\x82\xAC \xE2\x98\xBA");

    XString links("go http://x.y now");
    links.linkifyUrls();
    EXPECT_STREQ(links.getUtf8(), "go <a href=\"http://x.y\">http://x.y</a> now");

    _zdHashMap map;
    map.insertStr("q", "a b");
    XString url("?q={$q}");
    // Only the inserted value is URL-encoded, its space becoming %20; the question mark and equals
    // sign of the template stay as they are.
    EXPECT_TRUE(url.substituteVars(map, 4));
    EXPECT_STREQ(url.getUtf8(), "?q=a%20b");

    for (const char *text : {"", "x", "caf\xC3\xA9 \xF0\x9F\x98\x80 longer text"}) {
        XString s(text);
        EXPECT_TRUE(s.obfuscate());
        EXPECT_TRUE(s.unobfuscate());
        EXPECT_STREQ(s.getUtf8(), text);
    }
    // The scrambled text is a permutation of the base64 form.
    XString s("hello");
    s.obfuscate();
    std::string scrambled = s.getUtf8(), b64 = "aGVsbG8=";
    // Sorting both sides compares which characters occur and how often, so the test does not
    // depend on the scrambled order.
    std::sort(scrambled.begin(), scrambled.end());
    std::sort(b64.begin(), b64.end());
    EXPECT_EQ(scrambled, b64);
}

/*
 * Checks comparing, searching, editing and number or date parsing on XString. Many cases first
 * give the string a particular form (UTF-8, ANSI or wide), because the same text must compare and
 * edit alike whichever form holds it, and an edit must not leave an outdated form marked valid.
 * The edit tests chain calls on one string, so each result is the input of the next. The meaning
 * of null arguments and boolean flags differs between methods, and the expectations fix it for
 * each.
 */
#include "core/strings/XString.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/core/PeerOutput.h"
#include "tests/core/StringTestSupport.h"
#include "core/platform/Psdk.h"
#include "os/time/ZandrelSysTime.h"

TEST(XStringCompare, Equality)
{
    XString x("\xC3\xA4" "bc");
    // C3 A4 and C3 84 are the small and capital a with diaeresis, so case folding has to reach
    // beyond ASCII.
    EXPECT_TRUE(x.equalsIgnoreCaseUtf8("\xC3\x84" "BC"));
    EXPECT_FALSE(x.equalsIgnoreCaseUtf8("\xC3\x84" "BCD"));
    EXPECT_FALSE(x.equalsIgnoreCaseUtf8("\xC3\x84" "B"));
    EXPECT_TRUE(x.equalsIgnoreCaseUtf8("\xEF\xBB\xBF\xC3\x84" "bc"));
    EXPECT_TRUE(x.equalsIgnoreCaseUtf16(u"\u00c4BC"));
    // The argument is byte for byte the string's own text, yet the result is false: this
    // comparison refuses text that is not 7-bit.
    EXPECT_FALSE(x.equalsIgnoreCase7bit("\xC3\xA4" "bc"));
    EXPECT_TRUE(XString("abc").equalsIgnoreCase7bit("ABC"));
    EXPECT_TRUE(XString("\xF0\x9F\x98\x80").equalsIgnoreCaseUtf8("\xF0\x9F\x98\x80"));
    // The two characters differ only in the last byte, or in the low surrogate in UTF-16, so
    // comparing high surrogates alone would not tell them apart.
    EXPECT_FALSE(XString("\xF0\x9F\x98\x80").equalsIgnoreCaseUtf8("\xF0\x9F\x98\x81"));

    // An argument that begins with EF but is no mark is compared whole.
    XString fw("\xEF\xBC\x81" "ab");
    EXPECT_TRUE(fw.equalsUtf8("\xEF\xBC\x81" "ab"));
    EXPECT_TRUE(fw.beginsWithUtf8("\xEF\xBC\x81", true));
    EXPECT_TRUE(XString("ab").equalsUtf8("\xEF\xBB\xBF" "ab"));
    // Null counts as empty text for equality, whereas beginsWithUtf8 answers false for a null
    // prefix.
    EXPECT_TRUE(XString("").equalsUtf8(nullptr));

    XString wide;
    wide.setFromUtf16Str(u"h\u00e9");
    XString narrow("h\xC3\xA9");
    // The two sides hold different forms, and the order is swapped in the next check so that each
    // one takes both roles.
    EXPECT_TRUE(narrow.equalsX(wide));
    EXPECT_TRUE(wide.equalsX(narrow));
    EXPECT_TRUE(wide.equalsIgnoreCaseX(narrow));
    XString upper;
    upper.setFromUtf16Str(u"H\u00c9");
    EXPECT_TRUE(upper.equalsIgnoreCaseX(wide));
    EXPECT_GT(narrow.compareUtf16(upper), 0); // 'h' after 'H'
    XString a("a");
    EXPECT_LT(a.compareUtf16(narrow), 0);
    EXPECT_EQ(narrow.compareUtf16(wide), 0);

    AnsiCodePage cp1252(1252);
    // U+263A has no character in code page 1252, so the ANSI form loses it. Comparing with that
    // lossy form must fail, or different texts would pass as equal.
    XString lossy("\xE2\x98\xBA");
    EXPECT_FALSE(lossy.equalsAnsi(lossy.getAnsi()));
    EXPECT_FALSE(lossy.equalsIgnoreCaseAnsi(""));
    XString latin("Caf\xC3\xA9");
    EXPECT_TRUE(latin.equalsAnsi("Caf\xE9"));
    EXPECT_TRUE(latin.equalsIgnoreCaseAnsi("CAF\xE9"));
}

TEST(XStringCompare, Searching)
{
    XString x("Hello W\xC3\xB6rld");
    EXPECT_TRUE(x.beginsWithUtf8("hello", true));
    EXPECT_FALSE(x.beginsWithUtf8("hello", false));
    EXPECT_FALSE(x.beginsWithUtf8(nullptr, false));
    EXPECT_TRUE(x.beginsWithUtf8("", false));
    EXPECT_TRUE(x.endsWithUtf8("W\xC3\x96RLD", true));
    EXPECT_TRUE(x.endsWithUtf8("\xEF\xBB\xBFrld", false));
    // Null matches here, unlike in beginsWithUtf8 and containsSubstringUtf8.
    EXPECT_TRUE(x.endsWith(nullptr));
    EXPECT_TRUE(x.containsSubstringUtf8("o W"));
    EXPECT_FALSE(x.containsSubstringUtf8(nullptr));
    // For matchesUtf8 true means case matters, the reverse of the flag of beginsWithUtf8 and
    // endsWithUtf8.
    EXPECT_TRUE(x.matchesUtf8("Hello*ld", true));
    EXPECT_FALSE(x.matchesUtf8("hello*", true));

    XString abc("abc");
    EXPECT_EQ(abc.indexOfUtf8("c"), 2);
    EXPECT_EQ(abc.indexOfUtf8(""), 0);
    EXPECT_EQ(abc.indexOfUtf8("x"), -1);
    EXPECT_EQ(abc.indexOfUtf8(nullptr), -1);
    XString astral("\xF0\x9F\x98\x80" "c");
    // Positions are UTF-16 units: the character in front takes two, so c is at 2, not at character
    // 1 or byte 4.
    EXPECT_EQ(astral.indexOfUtf8("c"), 2);

    XString set("xyz"), none("");
    XString zc("zc");
    EXPECT_TRUE(abc.containsAnyCharOf(zc));
    EXPECT_FALSE(abc.containsAnyCharOf(set));
    EXPECT_FALSE(abc.containsAnyCharOf(none));

    // False ignores case. The word must stand alone, so cat inside concat is not found below.
    EXPECT_TRUE(XString("the cat sat").containsWordInCodePage("CAT", false, 1252));
    EXPECT_FALSE(XString("concat").containsWordInCodePage("cat", true, 1252));

    AnsiCodePage cp1252(1252);
    XString ansi("Caf\xC3\xA9 Au Lait");
    EXPECT_TRUE(ansi.containsSubstringNoCaseUtf8("AU"));
    EXPECT_TRUE(ansi.beginsWithAnsi("caf", true));
    EXPECT_TRUE(ansi.matchesAnsi("*\xE9*", true));
    EXPECT_FALSE(ansi.is7bit());
    EXPECT_TRUE(XString("0aF").isHexDigits());
}

TEST(XStringEdit, ReplacingAndTrimming)
{
    XString x("a-b-c");
    x.getUtf16();
    EXPECT_EQ(x.replaceAllUtf8("-", "+"), 2u);
    EXPECT_STREQ(x.getUtf8(), "a+b+c");
    EXPECT_TRUE(x.replaceFirstUtf8("+", "="));
    EXPECT_TRUE(x.replaceLastUtf8("+", "~"));
    EXPECT_STREQ(x.getUtf8(), "a=b~c");
    XString between("x[1]y");
    // True removes the markers with the text between them; replaceAllBetween below keeps its
    // parentheses.
    EXPECT_TRUE(between.replaceFirstBetween("[", "]", "2", true));
    EXPECT_STREQ(between.getUtf8(), "x2y");
    XString regions("(a)(a)");
    EXPECT_EQ(regions.replaceAllBetween("(", ")", "a", "b"), 2u);
    EXPECT_STREQ(regions.getUtf8(), "(b)(b)");
    XString words("caf\xC3\xA9 cafe caf\xC3\xA9s");
    // Only the first word matches: cafe lacks the accent, and the last word goes on with an s.
    EXPECT_EQ(words.replaceAllWordsInCodePage("caf\xC3\xA9", "tea", 1252), 1u);
    EXPECT_STREQ(words.getUtf8(), "tea cafe caf\xC3\xA9s");

    XString clean("abc");
    clean.getUtf16();
    // Nothing is trimmed, so the wide form stays valid. When blanks are removed, as below, it
    // would hold the old text and must be dropped.
    EXPECT_EQ(clean.trim(), 0u);
    EXPECT_TRUE(clean.isWideValid());
    XString spaced("  a  ");
    spaced.getUtf16();
    EXPECT_NE(spaced.trim(), 0u);
    EXPECT_FALSE(spaced.isWideValid());
    EXPECT_STREQ(spaced.getUtf8(), "a");

    XString lines("a\r\nb\n");
    // Only the CR LF pair counts as a change, giving 1; afterwards both lines end in LF, so toCRLF
    // changes 2.
    EXPECT_EQ(lines.toLF(), 1u);
    EXPECT_EQ(lines.toCRLF(), 2u);
    EXPECT_STREQ(lines.getUtf8(), "a\r\nb\r\n");
    XString markup("1 < 2 &amp;");
    // The existing entity is kept and only the bare less-than sign is escaped; decoding then finds
    // two entities.
    EXPECT_EQ(markup.escapeMarkupKeepEntities(), 1u);
    EXPECT_EQ(markup.decodeBasicEntities(), 2u);
    EXPECT_STREQ(markup.getUtf8(), "1 < 2 &");
}

TEST(XStringEdit, CaseMapping)
{
    {
        AnsiCodePage cp1252(1252);
        XString x;
        // The text is held in ANSI alone and is mapped there, C0 to E0, without making a UTF-8
        // form.
        x.setFromAnsi("\xC0" "B");
        x.toLowerCase();
        EXPECT_TRUE(x.isAnsiValid());
        EXPECT_FALSE(x.isUtf8Valid());
        EXPECT_STREQ(x.getAnsi(), "\xE0" "b");
    }
    AnsiCodePage cp932(932);
    // Code page 932 has the Cyrillic letter but not the accented A, so mapping through ANSI would
    // lose text. The mapping goes through the wide form instead.
    XString y("\xC3\x80" "B\xD0\x94");
    y.getAnsi();
    y.toLowerCase();
    EXPECT_TRUE(y.isWideValid());
    EXPECT_STREQ(y.getUtf8(), "\xC3\xA0" "b\xD0\xB4");
    y.toUpperCase();
    EXPECT_STREQ(y.getUtf8(), "\xC3\x80" "B\xD0\x94");
}

TEST(XStringEdit, CharactersAndSubstrings)
{
    XString x("a\"b\"c");
    x.removeDoubleQuotes();
    EXPECT_STREQ(x.getUtf8(), "abc");
    x.replaceChar('b', 'B');
    EXPECT_STREQ(x.getUtf8(), "aBc");
    x.replaceWideChar(u'c', 0x263A);
    EXPECT_STREQ(x.getUtf8(), "aB\xE2\x98\xBA");
    x.removeWideChar(u'B');
    EXPECT_STREQ(x.getUtf8(), "a\xE2\x98\xBA");
    EXPECT_EQ(x.charAtUtf16(1), char16_t(0x263A));
    // An index at the end or below zero gives 0, so callers need no length check first.
    EXPECT_EQ(x.charAtUtf16(2), 0);
    EXPECT_EQ(x.charAtUtf16(-1), 0);
    EXPECT_EQ(x.lastCharUtf16(), char16_t(0x263A));
    EXPECT_EQ(x.charAtUtf32(0), uint32_t('a'));

    XString path("a/b/c");
    EXPECT_TRUE(path.chopAtLastChar('/'));
    EXPECT_STREQ(path.getUtf8(), "a/b");
    EXPECT_TRUE(path.chopAtFirstChar('/'));
    EXPECT_STREQ(path.getUtf8(), "a");
    EXPECT_FALSE(path.chopAtFirstWideChar(u'/'));
    XString url("ab://cd");
    EXPECT_TRUE(url.chopAtSubstrUtf8("://", false));
    EXPECT_STREQ(url.getUtf8(), "ab");
    // The result points into the string's own UTF-8 buffer, so it is compared as an address.
    EXPECT_EQ(url.findLastCharUtf8('b'), url.getUtf8() + 1);
    EXPECT_EQ(url.ansiCharAt(1), 'b');
    EXPECT_EQ(url.ansiCharAt(-1), 0);

    XString abc("abc"), out;
    // A length of -1 takes the rest. A start past the end empties the output, and each call
    // replaces what the output held.
    abc.substring(1, -1, out);
    EXPECT_STREQ(out.getUtf8(), "bc");
    abc.substring(5, 1, out);
    EXPECT_TRUE(out.isEmpty());
    abc.substring(0, 2, out);
    EXPECT_STREQ(out.getUtf8(), "ab");

    XString chunk("abc");
    chunk.removeChunkCopy(1, 1);
    EXPECT_STREQ(chunk.getUtf8(), "ac");
    // Two remaining units and the closing zero unit, two bytes each, make 6.
    EXPECT_EQ(chunk.getUtf16Buffer().getSize(), 6u);
    XString chunk2("abcdef");
    chunk2.removeChunk(2, 100);
    EXPECT_STREQ(chunk2.getUtf8(), "ab");

    XString s("abc");
    s.shorten(1);
    EXPECT_STREQ(s.getUtf8(), "ab");
    // Asking to drop more characters than the two left empties the string.
    s.shorten(3);
    EXPECT_TRUE(s.isEmpty());
    XString bytes("ab\xC3\xA9");
    bytes.shortenUtf8Bytes(2);
    EXPECT_STREQ(bytes.getUtf8(), "ab");

    XString m("x<a>y</a>"), got;
    // A null second marker is skipped, and a null end marker, as in the last call, takes the rest
    // of the text. An end marker that is not found fails.
    EXPECT_TRUE(m.extractAfterMarkers("<a>", nullptr, "</a>", got));
    EXPECT_STREQ(got.getUtf8(), "y");
    EXPECT_FALSE(m.extractAfterMarkers("<a>", nullptr, "</b>", got));
    EXPECT_TRUE(m.extractAfterMarkers("x", "<a>", nullptr, got));
    EXPECT_STREQ(got.getUtf8(), "y</a>");
}

TEST(XStringEdit, NumbersAndDates)
{
    EXPECT_EQ(XString(" -12x").intValue(), -12);
    EXPECT_DOUBLE_EQ(XString("1.5").doubleValue(), 1.5);
    // Digit pairs are read lowest byte first, so 01 02 03 04 gives 0x04030201. Seven digits, or
    // one that is not hex, give 0.
    EXPECT_EQ(XString("01020304").hexToUint32(), 0x04030201u);
    EXPECT_EQ(XString("ABCDEF0").hexToUint32(), 0u);
    EXPECT_EQ(XString("0102030G").hexToUint32(), 0u);

    XString iso("2024-02-29T13:45:10Z");
    ZandrelSysTime t;
    iso.toSysTime(t);
    XString back;
    back.setFromSysTime(t);
    // Only the part up to the seconds is compared, so the zone suffix may be written in another
    // way.
    EXPECT_TRUE(back.beginsWithUtf8("2024-02-29T13:45:10", false)) << back.getUtf8();
}

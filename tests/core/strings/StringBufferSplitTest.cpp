/*
 * Checks how text is cut into parts and fields and how it is edited in place, against results
 * written out as literals. The splitting tests fill an owning array and flatten it through
 * partsOf, so order, count and empty parts are compared in one step. In the split and field calls
 * the first flag lets quotes protect a separator and the second lets a backslash do so. Table
 * cases start from a fresh buffer, so one result cannot leak into the next.
 */
#include "core/strings/StringBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/containers/ExtPtrArray.h"

namespace {

std::vector<std::string> partsOf(const ExtPtrArray &a)
{
    std::vector<std::string> v;
    for (int32_t i = 0; i < a.getSize(); ++i)
        v.emplace_back(a.sbAt(i)->getString());
    return v;
}

using Parts = std::vector<std::string>;

// An owning array, as the splitting operations expect.
struct Array : ExtPtrArray {
    Array() { setOwnsItems(true); }
};

} // namespace

TEST(StringBufferSplit, SeparatorsQuotesAndLines)
{
    Array a;
    // Three separators give four parts, because the trailing comma adds an empty one at the end.
    EXPECT_TRUE(StringBuffer("a,,b,").split(a, ',', false, false));
    EXPECT_EQ(partsOf(a), (Parts{"a", "", "b", ""}));

    Array one, none;
    StringBuffer("x").split(one, ',', false, false);
    EXPECT_EQ(partsOf(one), (Parts{"x"}));
    // Empty text gives no parts at all, yet the call succeeds. Text without a separator gives one
    // part.
    EXPECT_TRUE(StringBuffer("").split(none, ',', false, false));
    EXPECT_EQ(none.getSize(), 0);

    // A protected separator does not split, but the quotes and the backslash stay in the parts.
    // getField, tested below, removes them.
    Array quoted;
    StringBuffer("a,\"b,c\",d").split(quoted, ',', true, false);
    EXPECT_EQ(partsOf(quoted), (Parts{"a", "\"b,c\"", "d"}));
    Array escaped;
    StringBuffer("a\\,b,c").split(escaped, ',', false, true);
    EXPECT_EQ(partsOf(escaped), (Parts{"a\\,b", "c"}));

    Array trimmed;
    StringBuffer(" a , b ").splitAndTrim(trimmed, ',', false, false);
    EXPECT_EQ(partsOf(trimmed), (Parts{"a", "b"}));

    Array lines;
    // A CRLF pair counts as one break, a lone CR or LF counts too, and the final break leaves an
    // empty last line.
    StringBuffer("a\r\nb\rc\n").splitLines(lines, false, false);
    EXPECT_EQ(partsOf(lines), (Parts{"a", "b", "c", ""}));
    Array crlf;
    StringBuffer("a\r\n\r\nb\rc").splitCrlfLines(crlf);
    EXPECT_EQ(partsOf(crlf), (Parts{"a", "", "b", "c"}));

    Array chars;
    StringBuffer("a;b|c").splitOnChars(chars, ";|", false, false);
    EXPECT_EQ(partsOf(chars), (Parts{"a", "b", "c"}));

    Array bySep, limited;
    // Empty pieces are dropped here, unlike in split. Zero means no limit, while a limit of 1
    // leaves out the rest instead of joining it to the last part.
    StringBuffer(",,a,,b,,").splitOnString(StringBuffer(",,"), bySep, 0);
    EXPECT_EQ(partsOf(bySep), (Parts{"a", "b"}));
    StringBuffer(",,a,,b,,").splitOnString(StringBuffer(",,"), limited, 1);
    EXPECT_EQ(partsOf(limited), (Parts{"a"}));
}

TEST(StringBufferSplit, TokensAndCounts)
{
    Array tokens;
    StringBuffer text("f(x, y) ");
    text.tokenize(tokens, "(),");
    EXPECT_EQ(partsOf(tokens), (Parts{"f", "(", "x", ",", "y", ")", ""}));
    // tokenize gave seven parts because punctuation and the empty end are parts too; countTokens
    // finds just f, x and y.
    EXPECT_EQ(text.countTokens("(),"), 3u);
    Array punct;
    StringBuffer("a=\"b c\";").tokenizePunct(punct);
    EXPECT_EQ(partsOf(punct), (Parts{"a", "=", "\"b c\"", ";", ""}));

    EXPECT_EQ(StringBuffer("a,\"b,c\",d").countFields(',', true, false), 3u);
    EXPECT_EQ(StringBuffer("a,\"b,c\",d").countFields(',', false, false), 4u);
    EXPECT_EQ(StringBuffer("").countFields(',', false, false), 0u);
    uint32_t high = 0, symbols = 0;
    EXPECT_EQ(StringBuffer("a\x81\xC3\xA9\xB0").countHighBytes(high, symbols), 5u);
    EXPECT_EQ(high, 4u);
    EXPECT_EQ(symbols, 2u);
}

TEST(StringBufferSplit, Fields)
{
    StringBuffer csv("a,\"b \"\"q\"\" c\",d");
    StringBuffer out;
    EXPECT_TRUE(csv.getField(1, ',', true, true, out));
    EXPECT_STREQ(out.getString(), "b \"q\" c");
    // The text has fields 0 to 2, so index 3 fails and must also empty out, which still held the
    // previous field.
    EXPECT_FALSE(csv.getField(3, ',', true, true, out));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(StringBuffer("a,b\\,c").getField(1, ',', false, true, out));
    EXPECT_STREQ(out.getString(), "b,c");

    // Missing fields are padded: index 4 in "a,b" needs empty fields 2 and 3, giving "a,b,,,x".
    // Empty text has no fields, and an empty value at index 0 turns it into one bare separator.
    struct SetCase {
        const char *text;
        uint32_t index;
        const char *value;
        const char *expected;
    } sets[] = {
        {"a,b", 4, "x", "a,b,,,x"}, {"", 0, "", ","}, {"", 0, "v", "v"}, {"", 2, "v", ",,v"},
        {"a,b,c", 1, "XY", "a,XY,c"}, {"a,b,c", 0, "", ",b,c"},   {"a,b,c", 2, "z", "a,b,z"},
    };
    for (const SetCase &c : sets) {
        StringBuffer sb(c.text);
        EXPECT_TRUE(sb.setField(c.index, ',', false, false, c.value));
        EXPECT_STREQ(sb.getString(), c.expected) << c.text << " " << c.index;
    }
    EXPECT_FALSE(StringBuffer("a").setField(1000001, ',', false, false, "x"));
    // Offset 4 points at "def" inside the buffer being edited, so the value must survive the text
    // moving around it.
    StringBuffer own("abc,def");
    EXPECT_TRUE(own.setField(0, ',', false, false, own.getString() + 4)); // the value lies in the text
    EXPECT_STREQ(own.getString(), "def,def");

    // Removing the last field also takes the comma before it, so no trailing separator is left.
    const char *removals[] = {"b,c", "a,c", "a,b"};
    for (uint32_t i = 0; i < 3; ++i) {
        StringBuffer sb("a,b,c");
        EXPECT_TRUE(sb.removeField(i, ',', false, false));
        EXPECT_STREQ(sb.getString(), removals[i]);
    }
    StringBuffer single("only");
    EXPECT_TRUE(single.removeField(0, ',', false, false));
    EXPECT_TRUE(single.isEmpty());
    EXPECT_FALSE(StringBuffer("a,b").removeField(2, ',', false, false));
}

TEST(StringBufferSplit, ByteEdits)
{
    StringBuffer ws(" a\t\tb  ");
    // The result is the number of characters removed: seven become five. Runs at the ends shrink
    // to one space rather than vanish.
    EXPECT_EQ(ws.collapseWhitespace(), 2u);
    EXPECT_STREQ(ws.getString(), " a b ");

    StringBuffer after("a/b/c");
    StringBuffer tail;
    EXPECT_TRUE(after.takeAfterLastChar('/', tail));
    EXPECT_STREQ(after.getString(), "a/b");
    EXPECT_STREQ(tail.getString(), "c");

    StringBuffer range("abcdef");
    range.removeRange(1, 2);
    EXPECT_STREQ(range.getString(), "adef");
    range.removeRange(3, 2); // passes the end: nothing
    EXPECT_STREQ(range.getString(), "adef");

    StringBuffer chars("a-b-c");
    EXPECT_EQ(chars.removeChar('-'), 2u);
    EXPECT_STREQ(chars.getString(), "abc");

    // A backslash goes and the character after it stays as it is, so \n becomes the letter n, not
    // a line feed. A lone backslash at the end is dropped.
    StringBuffer escapes("a\\\\b\\n\\");
    escapes.unescapeBackslashes();
    EXPECT_STREQ(escapes.getString(), "a\\bn");

    StringBuffer token("a b!c<d>\xC3\xA9");
    token.keepTokenChars();
    EXPECT_STREQ(token.getString(), "ab!cd\xC3\xA9");

    StringBuffer path("a\\b*c?.txt");
    // The result is the new length, not the number of changes.
    EXPECT_EQ(path.cleanPathChars(), 8u);
    EXPECT_STREQ(path.getString(), "a/bc.txt");

    StringBuffer alnum("a-\xC1\xB5z");
    alnum.toAlphanumeric();
    EXPECT_STREQ(alnum.getString(), "a0A5z");

    StringBuffer crlf("a\r\nb\nc");
    EXPECT_EQ(crlf.toCRLF(), 3u);
    EXPECT_STREQ(crlf.getString(), "a\r\nb\r\nc");
    EXPECT_EQ(crlf.toLF(), 2u);
    EXPECT_STREQ(crlf.getString(), "a\nb\nc");

    StringBuffer indent("a\nb\n");
    EXPECT_TRUE(indent.indentLines(' ', 2));
    EXPECT_STREQ(indent.getString(), "  a\n  b\n  ");

    StringBuffer dir("C:/dir\\file.txt");
    dir.stripDirectory();
    EXPECT_STREQ(dir.getString(), "file.txt");
}

TEST(StringBufferSplit, CaseMapping)
{
    // Bytes above ASCII shift by 0x20 as letters do, so even 0xD7 becomes 0xF7, although Latin-1
    // has the multiplication and division signs there.
    StringBuffer lower("AbC\xC9\xD7");
    lower.toLowerCase();
    EXPECT_STREQ(lower.getString(), "abc\xE9\xF7");
    StringBuffer upper("abc\xFF");
    upper.toUpperCase();
    EXPECT_STREQ(upper.getString(), "ABC\xDF");
    StringBuffer words("hello big-world\tx");
    words.capitalizeWords();
    EXPECT_STREQ(words.getString(), "Hello Big-World\tX");
    StringBuffer first("ABC");
    first.lowerFirstChar();
    EXPECT_STREQ(first.getString(), "aBC");
}

TEST(StringBufferSplit, EnglishWordEndings)
{
    const char *plurals[][2] = {{"box", "boxes"},     {"city", "cities"}, {"day", "days"},
                                {"leaf", "leaves"},   {"knife", "knives"}, {"church", "churches"},
                                {"bus", "bus"},       {"cat", "cats"},     {"path", "paths"}};
    for (auto &p : plurals) {
        StringBuffer sb(p[0]);
        sb.pluralize();
        EXPECT_STREQ(sb.getString(), p[1]) << p[0];
    }
    // Similar endings part ways here: wolves becomes wolf but olives becomes olive, and buzzes
    // loses two letters where sizes loses one.
    const char *singulars[][2] = {{"wolves", "wolf"}, {"olives", "olive"}, {"cities", "city"},
                                  {"boxes", "box"},   {"sizes", "size"},   {"heroes", "heroes"},
                                  {"always", "always"}, {"bus", "bus"},    {"cats", "cat"},
                                  {"buzzes", "buzz"}, {"class", "class"}};
    for (auto &s : singulars) {
        StringBuffer sb(s[0]);
        sb.singularize();
        EXPECT_STREQ(sb.getString(), s[1]) << s[0];
    }
}

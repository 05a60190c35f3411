#include "core/strings/StringBuffer.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/core/PeerOutput.h"
#include "core/strings/CStrings.h"

namespace {

std::string bytesOf(const StringBuffer &sb) { return std::string(sb.getString(), sb.getSize()); }

StringBuffer fromBytes(const std::string &s)
{
    StringBuffer sb;
    for (char c : s)
        sb.appendChar(c);
    return sb;
}

} // namespace

TEST(StringBufferEscape, UrlEncoding)
{
    struct Case {
        const char *text;
        bool query;
        const char *expected;
    } cases[] = {
        {"a b/c~d", false, "a%20b/c~d"},     {"\xC3\xA9", false, "%C3%A9"},
        {"x?y=1&z", false, "x%3Fy%3D1%26z"}, {"x?y=1&z", true, "x?y=1&z"},
        {"100%", false, "100%"},             {"\xC3", false, "%C3"}, // a sequence cut short
    };
    for (const Case &c : cases) {
        StringBuffer sb(c.text);
        EXPECT_TRUE(c.query ? sb.urlEncodeKeepQuery() : sb.urlEncodeKeepPath());
        EXPECT_STREQ(sb.getString(), c.expected) << c.text;
    }
}

TEST(StringBufferEscape, JsonEscapeKnownCases)
{
    StringBuffer sb = fromBytes(std::string("A\"\\\n\x01/", 6));
    EXPECT_TRUE(sb.jsonEscape());
    EXPECT_STREQ(sb.getString(), "A\\\"\\\\\\n\\u0001/");
    StringBuffer e("\xC3\xA9");
    EXPECT_TRUE(e.jsonEscape());
    EXPECT_STREQ(e.getString(), "\xC3\xA9");
    // A lead byte takes only genuine continuation bytes: the quote after it is escaped.
    StringBuffer breakout("\xC3\"}");
    EXPECT_TRUE(breakout.jsonEscape());
    EXPECT_STREQ(breakout.getString(), "\xC3\\\"}");
    StringBuffer lead4("\xF0\x9F\\x");
    EXPECT_TRUE(lead4.jsonEscape());
    EXPECT_STREQ(lead4.getString(), "\xF0\x9F\\\\x");
}

// Every byte value, alone and after each kind of lead byte, must leave a JSON
// string that Python parses back to the same bytes.
TEST(StringBufferEscape, JsonEscapeParsesBackInPython)
{
    std::string args;
    for (int lead : {0, 0xC3, 0xE2, 0xF0, 0xFC}) {
        for (int b = 0; b < 256; ++b) {
            std::string raw;
            if (lead)
                raw += char(lead);
            raw += char(b);
            raw += "q";
            StringBuffer sb = fromBytes(raw);
            ASSERT_TRUE(sb.jsonEscape());
            args += " " + toHex(raw.data(), raw.size()) + ":" + toHex(sb.getString(), sb.getSize());
        }
    }
    // Bytes that are not UTF-8 reach json.loads as surrogate escapes.
    const std::string cmd = std::string(ZD_PYTHON) +
                            " -c 'import sys,json\nbad=0\nfor a in sys.argv[1:]:\n"
                            "    raw,esc=[bytes.fromhex(x) for x in a.split(\":\")]\n"
                            "    v=json.loads(\"\\\"\"+esc.decode(\"utf-8\",\"surrogateescape\")+\"\\\"\")\n"
                            "    bad+=v.encode(\"utf-8\",\"surrogateescape\")!=raw\n"
                            "print(\"bad\",bad)'" +
                            args;
    const zdtest::CommandResult r = zdtest::runCommand(cmd);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("bad 0"), std::string::npos) << r.out.substr(0, 2000);
}

TEST(StringBufferEscape, JsonUnescape)
{
    struct Case {
        const char *text;
        std::string expected;
    } cases[] = {
        {"a\\u00e9b", "a\xC3\xA9" "b"},
        {"x\\qy", "xy"},
        {"\\u12", "12"},
        {"\\n\\t\\/\\\"", "\n\t/\""},
        {"\\ud83d\\ude00!", "\xF0\x9F\x98\x80!"}, // a surrogate pair is one character
        {"\\ud83dx", "\xEF\xBF\xBDx"},            // a lone surrogate
        {"\\ude00", "\xEF\xBF\xBD"},
        {"end\\", "end"},
    };
    for (const Case &c : cases) {
        StringBuffer out;
        EXPECT_TRUE(StringBuffer::decodeJsonEscapes(c.text, uint32_t(strlen(c.text)), out));
        EXPECT_EQ(bytesOf(out), c.expected) << c.text;
    }
}

// An escaped NUL is kept wherever it falls: first, last, and on either side
// of the decoder's 200-byte staging blocks.
TEST(StringBufferEscape, JsonUnescapeKeepsNulEverywhere)
{
    for (size_t before : {size_t(0), size_t(1), size_t(198), size_t(199), size_t(200), size_t(201), size_t(399)}) {
        for (size_t after : {size_t(0), size_t(1), size_t(250)}) {
            const std::string text = std::string(before, 'a') + "\\u0000" + std::string(after, 'b');
            StringBuffer out;
            EXPECT_TRUE(StringBuffer::decodeJsonEscapes(text.data(), uint32_t(text.size()), out));
            EXPECT_EQ(bytesOf(out), std::string(before, 'a') + std::string(1, '\0') + std::string(after, 'b'))
                << before << " before, " << after << " after";
        }
    }
    StringBuffer two;
    EXPECT_TRUE(StringBuffer::decodeJsonEscapes("\\u0000\\u0000", 12, two));
    EXPECT_EQ(bytesOf(two), std::string(2, '\0'));
}

TEST(StringBufferEscape, AppendNDropsTrailingNulsAppendWithNulsKeepsThem)
{
    StringBuffer n, all;
    EXPECT_TRUE(n.appendN("ab\0\0", 4));
    EXPECT_TRUE(all.appendWithNuls("ab\0\0", 4));
    EXPECT_EQ(n.getSize(), 2u);
    EXPECT_EQ(bytesOf(all), std::string("ab\0\0", 4));
}

TEST(StringBufferEscape, Trimming)
{
    StringBuffer ws(" \t ab \r\n");
    EXPECT_EQ(ws.trimWhitespace(), 6u);
    EXPECT_STREQ(ws.getString(), "ab");
    StringBuffer blanks("   ");
    EXPECT_EQ(blanks.trimWhitespace(), 3u);
    EXPECT_TRUE(blanks.isEmpty());
    StringBuffer marks("--'x'/");
    marks.trimMarks();
    EXPECT_STREQ(marks.getString(), "x");
    StringBuffer at("@x@");
    at.trimMarks();
    EXPECT_STREQ(at.getString(), "x");
    StringBuffer tabs("\t a \n");
    EXPECT_EQ(tabs.trimSpacesTabs(), 2u);
    EXPECT_STREQ(tabs.getString(), "a \n");
    StringBuffer trailing(" a \r\n");
    EXPECT_EQ(trailing.trimTrailingCrlf(), 2u);
    EXPECT_EQ(trailing.trimTrailingWhitespace(), 1u);
    EXPECT_STREQ(trailing.getString(), " a");
}

TEST(StringBufferEscape, ByteEditsAndCutting)
{
    StringBuffer sb("a,b,c");
    EXPECT_EQ(sb.removeCharFrom(',', 2), 4u);
    EXPECT_STREQ(sb.getString(), "a,bc");
    StringBuffer high("a\xE9" "b");
    EXPECT_EQ(high.removeCharFrom('\xE9', 0), 2u); // high bytes are found too
    StringBuffer mixed("1a 2\xC3\xA9");
    mixed.keepDigitsAndSpaces();
    EXPECT_STREQ(mixed.getString(), "1 2");
    StringBuffer ascii("a\xC3\xA9z");
    EXPECT_EQ(ascii.dropNonAscii(), 2u);
    StringBuffer any("abcde");
    const char set5[5] = {'a', 'c', 'e', 'x', 'y'};
    any.replaceAnyOf5(set5, '-');
    EXPECT_STREQ(any.getString(), "-b-d-");

    StringBuffer scheme("ab://cd");
    EXPECT_TRUE(scheme.chopAtStr("://", true));
    EXPECT_STREQ(scheme.getString(), "ab://");
    EXPECT_TRUE(scheme.chopAtStr("://", false));
    EXPECT_STREQ(scheme.getString(), "ab");
    StringBuffer path("a/b/c");
    path.chopAfterLastChar('/', false);
    EXPECT_STREQ(path.getString(), "a/b/");
    path.chopAfterLastChar('/', true);
    EXPECT_STREQ(path.getString(), "a/b");
    StringBuffer kv("key=value");
    kv.removeBeforeChar('=', false);
    EXPECT_STREQ(kv.getString(), "=value");
    kv.removeBeforeChar('=', true);
    EXPECT_STREQ(kv.getString(), "value");
    StringBuffer chop("a.b.c");
    EXPECT_TRUE(chop.chopAtLastChar('.'));
    EXPECT_TRUE(chop.chopAtFirstChar('.'));
    EXPECT_STREQ(chop.getString(), "a");
    EXPECT_FALSE(chop.chopAtFirstChar('.'));

    StringBuffer between("x<b>bold</b>y");
    StringBuffer out;
    between.appendBetweenMarkers("<b>", "</b>", false, out);
    EXPECT_STREQ(out.getString(), "bold");
    out.clear();
    between.appendBetweenMarkers("<b>", "</b>", true, out);
    EXPECT_STREQ(out.getString(), "<b>bold</b>");
}

TEST(StringBufferEscape, Questions)
{
    StringBuffer sb("Hello.txt");
    EXPECT_TRUE(sb.endsWith(""));
    EXPECT_FALSE(sb.endsWith(nullptr));
    EXPECT_TRUE(sb.endsWithIgnoreCase(".TXT"));
    EXPECT_FALSE(sb.beginsWith(nullptr));
    EXPECT_TRUE(sb.beginsWithIgnoreCase("hello"));
    EXPECT_TRUE(sb.beginsWithN("abc", 0));
    EXPECT_TRUE(sb.beginsWithN("Help", 3));
    EXPECT_FALSE(sb.endsWith("a Hello.txt"));
    EXPECT_LT(sb.compare("Hellp"), 0);
    EXPECT_EQ(sb.compareIgnoreCase("HELLO.TXT"), 0);
    EXPECT_GT(sb.compare(nullptr), 0);
    EXPECT_TRUE(sb.containsAnyOf("xyz."));
    EXPECT_FALSE(sb.containsChar(0));
    EXPECT_TRUE(sb.containsByteInRange('.', '.'));
    EXPECT_TRUE(StringBuffer(" \r\n").isAllWhitespace());
    char *dup = sb.dupString();
    EXPECT_STREQ(dup, "Hello.txt");
    freeNullSafe(dup);
}

TEST(StringBufferEscape, Linkify)
{
    struct Case {
        const char *text;
        const char *expected;
    } cases[] = {
        {"see http://a.com/x.", "see <a href=\"http://a.com/x.\">http://a.com/x.</a>"},
        {"(HTTPS://b.org)", "(<a href=\"HTTPS://b.org\">HTTPS://b.org</a>)"},
        // Quotes end a URL, and what is written into the attribute is escaped.
        {"x http://e.com/\"onclick=\"y", "x <a href=\"http://e.com/\">http://e.com/</a>\"onclick=\"y"},
        {"http://e.com/?a=1&b=<2", "<a href=\"http://e.com/?a=1&amp;b=\">http://e.com/?a=1&amp;b=</a><2"},
        {"no links", "no links"},
    };
    for (const Case &c : cases) {
        StringBuffer sb(c.text);
        StringBuffer::linkifySegment(sb);
        EXPECT_STREQ(sb.getString(), c.expected) << c.text;
    }
    StringBuffer html("<head>http://h</head><body><a href=\"http://a\">http://a</a> http://b</body>");
    html.linkifyUrls();
    EXPECT_STREQ(html.getString(),
                 "<head>http://h</head><body><a href=\"http://a\">http://a</a> <a href=\"http://b\">http://b</a></body>");
}

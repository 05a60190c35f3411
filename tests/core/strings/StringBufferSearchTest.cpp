#include "core/strings/StringBuffer.h"

#include <gtest/gtest.h>

#include "core/containers/ZdHashMap.h"

namespace {

struct ReplaceCase {
    const char *text;
    const char *find;
    const char *replacement;
    const char *expected;
    uint32_t count;
};

} // namespace

TEST(StringBufferSearch, FindingAndTesting)
{
    StringBuffer sb("Hello World, hello");
    EXPECT_TRUE(sb.containsSubstring("World"));
    EXPECT_FALSE(sb.containsSubstring(nullptr));
    EXPECT_TRUE(sb.containsSubstringNoCase("WORLD"));
    EXPECT_EQ(sb.indexOf("hello"), 13);
    EXPECT_EQ(sb.indexOfNoCase("hello"), 0);
    EXPECT_EQ(sb.indexOf("absent"), -1);
    EXPECT_EQ(sb.findLastChar('l'), sb.getString() + 16);
    EXPECT_EQ(sb.countChar('l'), 5u);
    EXPECT_TRUE(sb.matchesWildcard("Hello*hello", true));
    EXPECT_FALSE(sb.matchesWildcard("hello*", true));
    EXPECT_TRUE(sb.matchesWildcard("hello*", false));

    uint32_t offset = 99;
    StringBuffer out;
    EXPECT_TRUE(sb.searchFrom("hello", 6, offset, out));
    EXPECT_EQ(offset, 7u);
    EXPECT_STREQ(out.getString(), "World, ");
    EXPECT_FALSE(sb.searchFrom("o", sb.getSize(), offset, out));
    EXPECT_EQ(offset, 0u);

    out.clear();
    EXPECT_TRUE(StringBuffer("a[b]c").getBetween("[", "]", out));
    EXPECT_STREQ(out.getString(), "b");
    EXPECT_FALSE(StringBuffer("a]b[").getBetween("[", "]", out));

    EXPECT_TRUE(StringBuffer("abc").is7bit(0));
    EXPECT_FALSE(StringBuffer("ab\xC3\xA9").is7bit(0));
    EXPECT_TRUE(StringBuffer("ab\xC3\xA9").is7bit(2));
    EXPECT_TRUE(StringBuffer("").isAllDigits());
    EXPECT_FALSE(StringBuffer("12a").isAllDigits());
    EXPECT_TRUE(StringBuffer("AB1").hasNoLowerCase());
    EXPECT_TRUE(StringBuffer("abC9").isAsciiLetters(3));
}

TEST(StringBufferSearch, Equality)
{
    StringBuffer empty;
    EXPECT_TRUE(empty.equals(nullptr));
    EXPECT_TRUE(empty.equalsIgnoreCase(nullptr));
    EXPECT_FALSE(empty.equalsIgnoreCaseN("", 0));
    EXPECT_TRUE(empty.equalsIgnoreCaseN(nullptr, 0));
    StringBuffer abc("aBc");
    EXPECT_TRUE(abc.equalsIgnoreCase("ABC"));
    EXPECT_TRUE(abc.equalsIgnoreCaseN("abc", 3));
    EXPECT_FALSE(abc.equalsIgnoreCaseN("abc", 2));
    EXPECT_TRUE(abc.equalsIgnoreCaseSb(StringBuffer("ABC")));
    EXPECT_FALSE(abc.equalsSb(StringBuffer("ABC")));
    // Case folding is ASCII only.
    EXPECT_FALSE(StringBuffer("\xC3\x89").equalsIgnoreCase("\xC3\xA9"));
}

TEST(StringBufferSearch, WholeWords)
{
    const char *text = "xaa a";
    EXPECT_EQ(StringBuffer::findWholeWord(text, "a", true, false), text + 4);
    StringBuffer sb("cat concat cat_ cat.");
    EXPECT_EQ(sb.replaceAllWholeWord("cat", "dog", false), 2u);
    EXPECT_STREQ(sb.getString(), "dog concat cat_ dog.");
    StringBuffer url("cat concat cat_ cat.");
    EXPECT_EQ(url.replaceAllWholeWord("cat", "dog", true), 1u);
    EXPECT_STREQ(url.getString(), "dog concat cat_ cat.");
    StringBuffer noCase("Cat cat CAT");
    EXPECT_EQ(noCase.replaceAllWholeWordNoCase("cat", "x"), 3u);
    EXPECT_STREQ(noCase.getString(), "x x x");
    StringBuffer first("catcat cat");
    EXPECT_TRUE(first.replaceFirstWholeWord("cat", "dog", false));
    EXPECT_STREQ(first.getString(), "catcat dog");
    EXPECT_TRUE(StringBuffer::isWordChar(0xE9));
    EXPECT_FALSE(StringBuffer::isWordChar(0xD7));
    EXPECT_TRUE(StringBuffer::isUrlWordChar('@'));
}

TEST(StringBufferSearch, ReplaceAllTable)
{
    const ReplaceCase cases[] = {
        {"aaaa", "aa", "b", "bb", 2},
        {"aaa", "aa", "b", "ba", 1},
        {"abcabc", "b", nullptr, "acac", 2},
        {"abc", "x", "y", "abc", 0},
        {"abc", "", "y", "abc", 0},
        {"aXbxc", "x", "--", "aXb--c", 1},
        {"aa", "a", "aa", "aaaa", 2}, // replaced text is not searched again
    };
    for (const ReplaceCase &c : cases) {
        StringBuffer sb(c.text);
        EXPECT_EQ(sb.replaceAll(c.find, c.replacement), c.count) << c.text;
        EXPECT_STREQ(sb.getString(), c.expected) << c.text;
    }
    StringBuffer noCase("aXbxc");
    EXPECT_EQ(noCase.replaceAllNoCase("x", "-"), 2u);
    EXPECT_STREQ(noCase.getString(), "a-b-c");
}

TEST(StringBufferSearch, ReplaceFirstAndLast)
{
    StringBuffer sb("axb");
    EXPECT_TRUE(sb.replaceFirst("x", nullptr));
    EXPECT_STREQ(sb.getString(), "axb");
    EXPECT_TRUE(sb.replaceFirst("x", ""));
    EXPECT_STREQ(sb.getString(), "ab");
    EXPECT_FALSE(sb.replaceFirst("q", "z"));
    StringBuffer last("ababab");
    EXPECT_TRUE(last.replaceLast("ab", "X"));
    EXPECT_STREQ(last.getString(), "ababX");

    // A secure buffer keeps its flag through the rebuild.
    StringBuffer secret("key=secret");
    secret.setSecure(true);
    EXPECT_TRUE(secret.replaceFirst("secret", "hidden"));
    EXPECT_TRUE(secret.isSecure());
    EXPECT_STREQ(secret.getString(), "key=hidden");
}

TEST(StringBufferSearch, InPlaceCharReplacements)
{
    StringBuffer sb("a&lt;b&lt;");
    EXPECT_EQ(sb.replaceWithChar("&lt;", '<'), 2u);
    EXPECT_STREQ(sb.getString(), "a<b<");
    EXPECT_EQ(sb.getSize(), 4u);

    StringBuffer euro("1&euro;");
    EXPECT_EQ(euro.replaceWithCharCode("&euro;", 128), 1u);
    EXPECT_STREQ(euro.getString(), "1\xE2\x82\xAC");
    EXPECT_EQ(euro.replaceWithCharCode("1", 300), 0u);
    StringBuffer low("x&amp;");
    EXPECT_EQ(low.replaceWithCharCode("&amp;", '&'), 1u);
    EXPECT_STREQ(low.getString(), "x&");

    StringBuffer matches("a-b a-b c-d");
    EXPECT_EQ(matches.replaceCharInMatches("a-b", '-', '+'), 2u);
    EXPECT_STREQ(matches.getString(), "a+b a+b c-d");
}

TEST(StringBufferSearch, Delimiters)
{
    StringBuffer sb("a[b]c");
    EXPECT_TRUE(sb.replaceBetween("[", "]", "Z", false));
    EXPECT_STREQ(sb.getString(), "a[Z]c");
    StringBuffer drop("a[b]c");
    EXPECT_TRUE(drop.replaceBetween("[", "]", "Z", true));
    EXPECT_STREQ(drop.getString(), "aZc");
    EXPECT_FALSE(drop.replaceBetween("[", "]", "Z", true));

    StringBuffer regions("x(a,a)y(a)z(a");
    EXPECT_EQ(regions.replaceAllBetween("(", ")", "a", "b"), 2u);
    EXPECT_STREQ(regions.getString(), "x(b,b)y(b)z(a");

    StringBuffer comments("a<!--x-->b<!--y");
    EXPECT_TRUE(comments.removeBetween("<!--", "-->", true));
    EXPECT_STREQ(comments.getString(), "ab<!--y");
    StringBuffer noCase("a<X>1</x>b");
    EXPECT_TRUE(noCase.removeBetween("<x>", "</X>", false));
    EXPECT_STREQ(noCase.getString(), "ab");
}

TEST(StringBufferSearch, SubstituteVariables)
{
    _zdHashMap map;
    map.insertStr("n", "5");
    map.insertStr("q", "a \"b\"");
    map.insertStr("u", "a b&c");
    struct Case {
        const char *text;
        int32_t encoding;
        const char *expected;
    } cases[] = {
        {"x={$i.n}&y={$z}", 4, "x=5&y="},
        {"{$n", 4, "{$n"},
        {"a{", 4, "a{"},
        {"{x}{$n}", 0, "{x}5"},
        {"{\"v\":\"{$s.q}\"}", 22, "{\"v\":\"a \\\"b\\\"\"}"},
        {"?p={$u}", 4, "?p=a%20b%26c"},
        {"{$u}", 0, "a b&c"},
    };
    for (const Case &c : cases) {
        StringBuffer sb(c.text);
        sb.substituteVars(map, c.encoding);
        EXPECT_STREQ(sb.getString(), c.expected) << c.text;
    }
}

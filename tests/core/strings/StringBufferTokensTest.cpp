/*
 * Tests the calls that pull tokens, lines and parameters out of text and those that build text
 * from names, values and XML parts. Readers write into buffers passed by the caller, and the tests
 * reuse those buffers on purpose, so stale content from an earlier call would show. The builders
 * append to what is there, which is why clear is called between independent checks. The
 * environment test changes process variables, and the XML test runs an external parser on its
 * output.
 */
#include "core/strings/StringBuffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/core/PeerOutput.h"

TEST(StringBufferTokens, LeadingRuns)
{
    struct Case {
        // A member pointer lets one loop drive all the readers. The result is the number of
        // characters taken, and a null source takes none.
        uint32_t (StringBuffer::*op)(const char *);
        const char *text;
        const char *taken;
    } cases[] = {
        {&StringBuffer::appendLeadingDigits, "123abc", "123"},
        {&StringBuffer::appendLeadingHexDigits, "aF09xyz", "aF09"},
        {&StringBuffer::appendLeadingLetters, "abC1", "abC"},
        {&StringBuffer::appendLeadingAlnum, "a1b-", "a1b"},
        {&StringBuffer::appendLeadingIdentifier, "a_1-b", "a_1"},
        {&StringBuffer::appendLeadingNonWhitespace, "ab cd", "ab"},
        {&StringBuffer::appendLeadingWhitespace, "x", ""},
        {&StringBuffer::appendLeadingWhitespace, " \t\r\nx", " \t\r\n"},
    };
    for (const Case &c : cases) {
        StringBuffer sb;
        EXPECT_EQ((sb.*c.op)(c.text), strlen(c.taken)) << c.text;
        EXPECT_STREQ(sb.getString(), c.taken);
        EXPECT_EQ((sb.*c.op)(nullptr), 0u);
    }
}

TEST(StringBufferTokens, LinesAndNameValues)
{
    StringBuffer line("old");
    // The result, 14, counts the raw line up to its break: one space, 12 letters and hyphen, one
    // space. The stored text is shorter because it was trimmed, and the old content is replaced.
    EXPECT_EQ(line.captureLine(" Content-Type \r\nrest", true, true), 14u);
    EXPECT_STREQ(line.getString(), "content-type");

    StringBuffer name, value;
    StringBuffer("  charset = \"utf-8\" ").splitNameValue(name, value, true);
    EXPECT_STREQ(name.getString(), "charset");
    EXPECT_STREQ(value.getString(), "utf-8");
    StringBuffer("  charset = \"utf-8\" ").splitNameValue(name, value, false);
    EXPECT_STREQ(value.getString(), "\"utf-8\"");
    // Without an equals sign the whole text is the name, and value must lose what the previous
    // call left in it. With several signs the first one splits.
    StringBuffer("flag").splitNameValue(name, value, true);
    EXPECT_STREQ(name.getString(), "flag");
    EXPECT_TRUE(value.isEmpty());
    StringBuffer("a=b=c").splitNameValue(name, value, false);
    EXPECT_STREQ(name.getString(), "a");
    EXPECT_STREQ(value.getString(), "b=c");

    StringBuffer params("a=1;b=2;c=3");
    StringBuffer out("junk");
    EXPECT_TRUE(params.getParamValue("b", out));
    EXPECT_STREQ(out.getString(), "2");
    EXPECT_TRUE(params.getParamValue(" c ", out));
    EXPECT_STREQ(out.getString(), "3");
    // A missing parameter returns false and also empties out. The lookup before it shows that
    // spaces around the requested name are ignored.
    EXPECT_FALSE(params.getParamValue("d", out));
    EXPECT_TRUE(out.isEmpty());

    StringBuffer before, after;
    EXPECT_TRUE(StringBuffer("host:443").splitAtFirstChar(':', before, after));
    EXPECT_STREQ(before.getString(), "host");
    EXPECT_STREQ(after.getString(), "443");
    StringBuffer b2, a2;
    // A separator at position 0 counts as found, so the call succeeds with an empty first half.
    // The separator itself goes to neither side.
    EXPECT_TRUE(StringBuffer(":443").splitAtFirstChar(':', b2, a2));
    EXPECT_TRUE(b2.isEmpty());
    EXPECT_FALSE(StringBuffer("x").splitAtFirstChar(':', b2, a2));
}

TEST(StringBufferTokens, EnvironmentReferences)
{
    // Sets one variable and removes the other, so the results do not depend on the environment the
    // tests start in.
    setenv("ZD_SB_TEST_VAR", "value", 1);
    unsetenv("ZD_NOSUCHVAR");
    struct Case {
        const char *text;
        // An unset name expands to nothing, and so does the empty name in "%%z". A percent sign
        // without a partner stays in the text.
        const char *expected;
    } cases[] = {{"%ZD_NOSUCHVAR%x", "x"}, {"50%", "50%"}, {"a%ZD_SB_TEST_VAR%b", "avalueb"}, {"%%z", "z"}};
    for (const Case &c : cases) {
        StringBuffer sb(c.text);
        sb.expandEnvVars();
        EXPECT_STREQ(sb.getString(), c.expected) << c.text;
    }
}

TEST(StringBufferTokens, Builders)
{
    StringBuffer sb;
    EXPECT_TRUE(sb.appendNameIntValue("n", -3));
    EXPECT_STREQ(sb.getString(), "n=-3");
    sb.clear();
    EXPECT_TRUE(sb.appendNameQuotedValue("a", "x\"y\""));
    EXPECT_STREQ(sb.getString(), "a=\"x\\\"y\\\"\"");
    sb.clear();
    sb.appendTemplateInt("Count: %d items", 5);
    sb.appendTemplateStr(" [%s]", "ok");
    // A template without a placeholder is appended as it is and the argument is ignored.
    sb.appendTemplateStr(" plain", "unused");
    EXPECT_STREQ(sb.getString(), "Count: 5 items [ok] plain");

    StringBuffer insert("abc");
    EXPECT_TRUE(insert.insertAt(StringBuffer("XY"), 1));
    EXPECT_STREQ(insert.getString(), "aXYbc");
    EXPECT_TRUE(insert.insertAt(StringBuffer("0"), 0));
    // An index past the end appends.
    EXPECT_TRUE(insert.insertAt(StringBuffer("!"), 99));
    EXPECT_STREQ(insert.getString(), "0aXYbc!");

    StringBuffer self("ab");
    // Inserting "ab" into itself at 1 gives a, then ab, then b. The source must be read as it was
    // before the tail moved.
    EXPECT_TRUE(self.insertAt(self, 1));
    EXPECT_STREQ(self.getString(), "aabb");

    StringBuffer exact;
    const std::string longText(100, 'q');
    EXPECT_TRUE(exact.appendExact(longText.c_str()));
    EXPECT_EQ(exact.getHeapSize(), 101u);
    EXPECT_EQ(exact.getGrowBy(), StringBuffer::kDefaultGrowBy);
    exact.appendChained("1").appendChained("2");
    EXPECT_TRUE(exact.endsWith("12"));

    StringBuffer utf8;
    // The last two units before the zero are a surrogate pair for U+1F600, which must become one
    // four-byte sequence, not two of three bytes.
    const char16_t units[] = {u'a', 0xE9, 0xD83D, 0xDE00, 0};
    EXPECT_TRUE(utf8.appendUtf16AsUtf8(units));
    EXPECT_STREQ(utf8.getString(), "a\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(StringBufferTokens, XmlElementsAreWellFormed)
{
    StringBuffer empty;
    empty.appendXmlElement("x", "", 0, nullptr, nullptr);
    EXPECT_STREQ(empty.getString(), "<x />");
    StringBuffer content;
    content.appendXmlElement("x", "1<2", 0, nullptr, nullptr);
    EXPECT_STREQ(content.getString(), "<x>1&lt;2</x>");
    // Attribute values are escaped, so a quote cannot end the attribute early.
    const char *names[] = {"a", nullptr, "c"};
    // The entry with a null name is skipped along with its value, while a null value still writes
    // an empty attribute.
    const char *values[] = {"say \"hi\" & <go>", "skipped", nullptr};
    StringBuffer attrs;
    // The content already holds an entity, and it is not escaped a second time.
    attrs.appendXmlElement("e", "t &amp; u", 3, names, values);
    EXPECT_STREQ(attrs.getString(), "<e a=\"say &quot;hi&quot; &amp; &lt;go&gt;\" c=\"\">t &amp; u</e>");
    // Single quotes around the text work because it contains none itself. The redirection puts
    // parser errors into the output shown on failure.
    const zdtest::CommandResult r = zdtest::runCommand("printf '%s' '" + std::string(attrs.getString()) + "' | xmllint --noout - 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
}

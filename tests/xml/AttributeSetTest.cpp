/*
 * Checks a list of XML attributes: lookup by name and by index, duplicate names, name and value
 * matching, and the escaped text it writes out. Every test builds its own set through add, which
 * takes a name and a value with explicit lengths, then reads it back. The matching rules sit in a
 * table that runs one test per row.
 */
#include "tests/xml/XmlTestSupport.h"

namespace {

TEST(AttributeSet, DuplicatesAndRemoveAll)
{
    AttributeSet set;
    // The first of 150 equal names holds 1 and the rest hold 2, so the lookup below shows that the
    // first duplicate wins.
    for (int i = 0; i < 150; ++i)
        set.add("a", 1, i == 0 ? "1" : "2", 1);
    // A null value of length 0 is kept as an empty value, which matches both an empty string and
    // null.
    set.add("b", 1, nullptr, 0);
    StringBuffer v;
    EXPECT_TRUE(set.getValueByName("a", v));
    EXPECT_STREQ(v.getString(), "1");
    set.removeAll("a");
    EXPECT_EQ(set.getCount(), 1);
    EXPECT_FALSE(set.hasAttribute("a"));
    EXPECT_TRUE(set.hasAttrWithValue("b", ""));
    EXPECT_TRUE(set.hasAttrWithValue("b", nullptr));
}

TEST(AttributeSet, IndexReadsClearOnMiss)
{
    AttributeSet set;
    set.add("x", 1, "1", 1);
    StringBuffer out("stale");
    EXPECT_FALSE(set.getName(1, out));
    EXPECT_TRUE(out.isEmpty());
    // Name and value share one output buffer, which must not make the call fail.
    EXPECT_TRUE(set.getNameValue(0, out, out));
}

struct MatchCase {
    const char *name_;
    const char *stored;
    const char *value;
    const char *name;
    bool caseSensitive;
    const char *pattern;
    bool matches;
};

class AttrMatches : public testing::TestWithParam<MatchCase> {};

TEST_P(AttrMatches, Rule)
{
    const MatchCase &c = GetParam();
    AttributeSet set;
    set.add(c.stored, uint32_t(strlen(c.stored)), c.value, uint32_t(strlen(c.value)));
    EXPECT_EQ(set.attrMatches(c.name, c.caseSensitive, c.pattern), c.matches);
}

// The pattern *:id accepts wsu:id as well as a bare id, while a plain id does not accept wsu:id.
INSTANTIATE_TEST_SUITE_P(Rules, AttrMatches,
                         testing::Values(MatchCase{"AnyPrefixPrefixed", "wsu:id", "7", "*:id", true, "*", true},
                                         MatchCase{"AnyPrefixBare", "id", "7", "*:id", true, "*", true},
                                         MatchCase{"PlainNameNotPrefixed", "wsu:id", "7", "id", true, "*", false},
                                         MatchCase{"CaseFolded", "id", "7", "Id", false, "*", true},
                                         MatchCase{"CaseKept", "id", "7", "Id", true, "*", false},
                                         MatchCase{"EmptyMatchesEmpty", "id", "", "id", true, "", true},
                                         MatchCase{"EmptyPatternNeedsEmpty", "id", "7", "id", true, "", false},
                                         MatchCase{"StoredLengthCounts", "idx", "7", "id", true, "*", false},
                                         MatchCase{"Wildcard", "id", "abc", "id", true, "a*c", true}),
                         [](const auto &info) { return std::string(info.param.name_); });

TEST(AttributeSet, EmitEscapes)
{
    AttributeSet set;
    // The length 10 covers the whole value, in which five different characters need an entity.
    set.add("v", 1, "a<\"b\">&'c'", 10);
    StringBuffer out;
    set.emit(out);
    EXPECT_STREQ(out.getString(), " v=\"a&lt;&quot;b&quot;&gt;&amp;&apos;c&apos;\"");
}

} // namespace

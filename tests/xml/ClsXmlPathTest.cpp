/*
 * Checks the path language that walks an XML tree and ends in a command. Steps are separated by
 * bars and choose a child by tag, index or content, go up to the parent, or search among the
 * descendants; the last part returns content, an attribute, or moves the handle. A table covers
 * single rules on one small document. The tests after it cover nested paths, moving the handle,
 * error logging and the creation of missing steps.
 */
#include "tests/xml/XmlTestSupport.h"

namespace {

const char *const kDoc = "<r>"
                         "<a n='1'><b>b0</b><b>b1</b></a>"
                         "<x>x0</x><x>x1</x>"
                         "<p:item id='7a'>pi</p:item>"
                         "<sequence><oid>1.2.3</oid><octets>data</octets></sequence>"
                         "<deep><deeper><leaf k='v'>found</leaf></deeper></deep>"
                         "</r>";

struct PathCase {
    const char *name;
    const char *path;
    bool ok;
    const char *out;
};

// Indexes start at 0, so x[1] is the second x. In [1]|b[1] the first step takes the child at index
// 1, which is an x without a b, and the path fails; [0] leads to a and its second b. A content
// step looks at content and not at the tag: zz{data} finds octets. A bare x fails, because the
// last part is read as a command, while an empty last part succeeds with no output.
const PathCase kPaths[] = {
    {"Content", "*", true, ""},
    {"ChildContent", "x|*", true, "x0"},
    {"IndexZeroIsFirst", "x[0]|*", true, "x0"},
    {"IndexOne", "x[1]|*", true, "x1"},
    {"IndexAnyTag", "[1]|b[1]|*", false, ""},
    {"IndexAnyTagSecond", "[0]|b[1]|*", true, "b1"},
    {"NegativeIndex", "x[-1]|*", false, ""},
    {"IndexBeyond", "x[5]|*", false, ""},
    {"BlankBeforeDigit", "x[ 1]|*", true, "x1"},
    {"BlankBeforeLetter", "x[ i]|*", false, ""},
    {"VariableI", "x[i]|*", true, "x1"},
    {"AnyPrefix", "*:item|*", true, "pi"},
    {"ContentStep", "sequence|oid{1.2.3}|*", true, "1.2.3"},
    {"ContentStepAnyTag", "sequence|zz{data}|*", true, "data"},
    {"UnclosedBraceFails", "sequence|oid{1.2.3|*", false, ""},
    {"ParentStep", "sequence|oid|..|octets|*", true, "data"},
    {"LeadingBar", "a|b|..|..|x|*", true, "x0"},
    {"DescendantTag", "/T/leaf|*", true, "found"},
    {"DescendantContent", "/C/b,b*|*", true, "b0"},
    {"DescendantContentWithComma", "/C/leaf,fo*|*", true, "found"},
    {"DescendantAttr", "/A/leaf,k,v|*", true, "found"},
    {"DescendantAttrPrefixed", "/A/*:item,id,7*|*", true, "pi"},
    {"AttrStepOneComma", "/A/leaf,k|*", false, ""},
    {"Attribute", "a|(n)", true, "1"},
    {"AttributeNoParen", "a|(n", true, "1"},
    {"MissingAttribute", "a|(zz)", false, ""},
    {"TagAsCommandFails", "x", false, ""},
    {"EmptyCommand", "a|b|", true, ""},
    {"UnknownCommand", "a|?", false, ""},
    {"MissingChild", "nope|*", false, ""},
};

class ZandrelPaths : public testing::TestWithParam<PathCase> {};

TEST_P(ZandrelPaths, Result)
{
    XmlHandle x;
    // The output starts out filled, so the failing rows prove that it is cleared.
    XString doc(kDoc), path(GetParam().path), out("stale");
    ASSERT_TRUE(x->LoadXml(doc));
    // The variable i in x[i] takes this value, which selects x1.
    x->put_I(1);
    EXPECT_EQ(x->ZandrelPath(path, out), GetParam().ok);
    EXPECT_STREQ(out.getUtf8(), GetParam().out);
    XString tag;
    x->getTag(tag);
    // None of the table's paths ends in a dollar sign, so the handle must still stand on the root.
    EXPECT_STREQ(tag.getUtf8(), "r");
}

INSTANTIATE_TEST_SUITE_P(Table, ZandrelPaths, testing::ValuesIn(kPaths),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ZandrelPath, CertificateStylePaths)
{
    XmlHandle x;
    XString doc("<sequence><sequence><int>1</int><int>2</int><sequence><utctime>a</utctime><utctime>b</utctime>"
                "</sequence></sequence><sequence><oid>1.2.840.113549.1.7.1</oid><contextSpecific tag=\"0\">"
                "<octets>AQID</octets></contextSpecific></sequence><contextSpecific tag=\"3\"><sequence>"
                "<int>9</int></sequence></contextSpecific></sequence>");
    ASSERT_TRUE(x->LoadXml(doc));
    // The second path finds the oid by its content, climbs back to its parent and goes down a
    // sibling. The third searches the descendants for tag 3 and so passes over the contextSpecific
    // with tag 0.
    const std::pair<const char *, const char *> cases[] = {
        {"sequence|sequence|utctime[1]|*", "b"},
        {"sequence[1]|oid{1.2.840.113549.1.7.1}|..|contextSpecific|octets|*", "AQID"},
        {"|/A/contextSpecific,tag,3|sequence|int|*", "9"},
    };
    for (const auto &[path, want] : cases) {
        XString p(path), out;
        EXPECT_TRUE(x->ZandrelPath(p, out)) << path;
        EXPECT_STREQ(out.getUtf8(), want) << path;
    }
    // This comes after the loop because it moves the handle, and the paths above start from the
    // root. The next read is relative to the new position.
    XString nav("/A/contextSpecific,tag,3|sequence|$"), out;
    EXPECT_TRUE(x->ZandrelPath(nav, out));
    EXPECT_STREQ(x->peekChildContent("int"), "9");
}

TEST(ZandrelPath, DollarMovesHandle)
{
    XmlHandle x;
    XString doc(kDoc), path("deep|deeper|$"), out;
    ASSERT_TRUE(x->LoadXml(doc));
    // The dollar command moves the handle to the element reached instead of returning text.
    EXPECT_TRUE(x->ZandrelPath(path, out));
    EXPECT_TRUE(x->tagEquals("deeper"));
    EXPECT_TRUE(x->handleCountsConsistent());
}

TEST(ZandrelPath, InvalidAttrStepLoggedWithoutVerbose)
{
    XmlHandle x;
    XString doc(kDoc), path("/A/leaf,k|*"), out, text;
    ASSERT_TRUE(x->LoadXml(doc));
    EXPECT_FALSE(x->ZandrelPath(path, out));
    // The malformed step, with one comma where two are needed, must leave InvalidCmd in the log
    // without verbose logging being switched on.
    x->get_LastLogText(text);
    EXPECT_NE(std::string(text.getUtf8()).find("InvalidCmd"), std::string::npos);
}

TEST(NavigatePath, CreatesMissingSteps)
{
    XmlHandle x;
    XString doc("<r><a><b/><b/></a><c><c/><b/><b/></c></r>"), ok("a|b[2]"), no("c|b[2]");
    ASSERT_TRUE(x->LoadXml(doc));
    StringBuffer cmd;
    LogNull quiet;
    // The element a holds two b, so index 2 is the next free place and a third one is created. In
    // c another child stands before the two b, and the same step is refused.
    EXPECT_TRUE(x->navigatePath("a|b[2]", false, true, cmd, quiet));
    EXPECT_EQ(x->numChildrenHavingTag("a|b"), 3);
    EXPECT_FALSE(x->navigatePath("c|b[2]", false, true, cmd, quiet));
    // None of the three steps exists yet; the call creates the whole chain before setting the
    // content.
    EXPECT_TRUE(x->updateChildContent("n|m|k", "v"));
    XString out, p("n|m|k|*");
    EXPECT_TRUE(x->ZandrelPath(p, out));
    EXPECT_STREQ(out.getUtf8(), "v");
}

} // namespace

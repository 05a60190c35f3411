/*
 * Feeds the parser small, often malformed texts and compares the trees it builds with expected
 * dumps. A table drives the lenient cases: each row goes through parse, dumpTree and freeDoc, so a
 * new case needs just a new row. Separate tests look at what a dump can't show: the prolog parts
 * kept in TreeInfo, the null result for empty text, the opened flag and very deep nesting.
 */
#include "tests/xml/XmlTestSupport.h"

#include "core/strings/ParseEngine.h"

namespace {

// The dump has dumpTree's form, tag[attributes]{content}(children). A lone "empty" is the tag of a
// root that no element of the text has filled.
struct ParseCase {
    const char *name;
    const char *input;
    bool autoTrim;
    const char *dump;
};

// In UnquotedValueRunsToQuote the value of x runs on to the next quote and becomes "1 y="; the 2
// after it then starts a new name, which gets the prefix A because it begins with a digit, and an
// empty value.
const ParseCase kCases[] = {
    {"QuotesOfBothKinds", "<a x='1' y=\"2\">t</a>", true, "a[x=1,y=2]{t}"},
    {"UnquotedValueRunsToQuote", "<a x=1 y=\"2\"/>", true, "a[x=1 y=,A2=]"},
    {"MixedContentJoined", "<a>x<b/>y</a>", true, "a{x y}(b)"},
    {"WhitespaceAroundChildDropped", "<a> <b/> </a>", false, "a(b)"},
    {"WhitespaceOnlyKept", "<a>  </a>", false, "a{  }"},
    {"AutoTrim", "<a>  t  </a>", true, "a{t}"},
    {"NamedAndNumericReferences", "<a>&lt;&amp;lt;&#65;&#x42;&#x1F600;</a>", true, "a{<&lt;AB\xF0\x9F\x98\x80}"},
    {"ReferencesToNonCharactersStay", "<a>&#0;&#xD800;&#x110000;&#65</a>", true, "a{&#0;&#xD800;&#x110000;&#65}"},
    {"ReferencesInAttributes", "<a v='&quot;&#65;&apos;'/>", true, "a[v=\"A']"},
    {"CdataJoinedWithTheTextAround", "<a>v<![CDATA[x]y]]>z<![CDATA[w]]>u</a>", true, "a{vx]yzwu}"},
    {"TextAfterCdataTrimmed", "<a><![CDATA[ x ]]> y <b/></a>", true, "a{ x y}(b)"},
    {"EndTagNameIgnored", "<a></b><c/>", true, "a"},
    {"CommentSkipped", "<!-- c --><r/>", true, "r"},
    {"UnclosedCommentEnds", "<!-- unclosed <r/>", true, "empty"},
    {"TagCleaned", "<my tag/>", true, "my[tag=]"},
    {"NumericAttributeNamePrefixed", "<a 1st='x' -y='z'/>", true, "a[A1st=x,A-y=z]"},
    {"DuplicateAttributesKept", "<a x='1' x='2'/>", true, "a[x=1,x=2]"},
    {"EndsInsideStartTag", "<a><b x='1", true, "a(b[x=1])"},
    {"EndsInsideEndTag", "<a><b></b", true, "a(b)"},
    {"EndsInsideCdata", "<a><![CDATA[abc", true, "a{abc}"},
    {"NestedDeep", "<a><b><c>1</c></b><d/></a>", true, "a(b(c{1}) d)"},
    {"TextBeforeRootSkipped", "junk <r>x</r> trailing", true, "r{x}"},
};

class ParserCases : public testing::TestWithParam<ParseCase> {};

TEST_P(ParserCases, GivesTree)
{
    TreeNode *root = parse(GetParam().input, GetParam().autoTrim);
    ASSERT_TRUE(root);
    EXPECT_EQ(dumpTree(root), GetParam().dump);
    freeDoc(root);
}

INSTANTIATE_TEST_SUITE_P(Lenient, ParserCases, testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(XmlParser, PrologPartsStored)
{
    TreeNode *root = parse("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                           "<?xml-stylesheet type='text/xsl' href='s.xsl'?><!DOCTYPE r [<!ENTITY e 'x'>]>"
                           "<?pi data?><r/>");
    ASSERT_TRUE(root);
    TreeInfo *doc = root->getDocument();
    StringBuffer v;
    EXPECT_EQ(doc->m_declaration.getCount(), 2);
    EXPECT_TRUE(doc->m_declaration.getValueByName("encoding", v));
    EXPECT_STREQ(v.getString(), "ISO-8859-1");
    ASSERT_EQ(doc->m_stylesheets.getSize(), 1);
    // The stylesheet instruction is kept in its own list, so only the other instruction is here,
    // with a line feed added.
    EXPECT_STREQ(doc->m_processingInstructions.getString(), "<?pi data?>\n");
    EXPECT_STREQ(doc->m_doctype.getString(), "<!DOCTYPE r [<!ENTITY e 'x'>]>\n");
    freeDoc(root);
}

TEST(XmlParser, NoTextGivesNull)
{
    StringBuffer empty;
    EXPECT_EQ(TreeNode::parseXmlSb(empty, nullptr, true, false, false), nullptr);
}

TEST(XmlParser, TextWithoutElementReportsNone)
{
    StringBuffer sb("just text, no markup");
    // Starts as true so that the false checked below can only have come from the parser.
    bool opened = true;
    TreeNode *root = TreeNode::parseXmlSb(sb, nullptr, true, false, false, &opened);
    ASSERT_TRUE(root);
    EXPECT_FALSE(opened);
    EXPECT_EQ(dumpTree(root), "empty");
    freeDoc(root);
}

TEST(XmlParser, StylesheetTextAdded)
{
    TreeNode *root = parse("<r/>");
    // Blanks before the instruction are accepted, and its name matches in upper case too.
    EXPECT_TRUE(root->addStylesheetText("  <?XML-STYLESHEET type=\"text/xsl\" href=\"s.xsl\"?>"));
    EXPECT_FALSE(root->addStylesheetText("no markup"));
    EXPECT_FALSE(root->addStylesheetText("<?other a='b'?>"));
    EXPECT_EQ(root->getDocument()->m_stylesheets.getSize(), 1);
    freeDoc(root);
}

// Code that called itself once per level could run out of stack at this depth. dumpTree does so,
// which is why the result is checked through emitXml instead.
TEST(XmlParser, MillionDeepLoadsAndFrees)
{
    constexpr int kDepth = 1000000;
    std::string text;
    text.reserve(kDepth * 7 + 8);
    for (int i = 0; i < kDepth; ++i)
        text += "<a>";
    text += "x";
    for (int i = 0; i < kDepth; ++i)
        text += "</a>";
    TreeNode *root = parse(text);
    ASSERT_TRUE(root);
    StringBuffer out;
    root->emitXml(true, out, 0, 0, true);
    // Each level takes 7 bytes, 3 for the start tag and 4 for the end tag, and the x adds one.
    EXPECT_EQ(out.getSize(), uint32_t(kDepth * 7 + 1));
    EXPECT_TRUE(std::string(out.getString()).find("<a>x</a>") != std::string::npos);
    freeDoc(root);
}

} // namespace

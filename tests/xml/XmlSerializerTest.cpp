/*
 * Writes small trees with emitXml and compares the exact bytes, line ends and blanks included. The
 * trees are parsed from text or built with the TreeNode functions, and go through the helper emit.
 * Where escaping could change the content, the output is parsed again and compared with what went
 * in. Each tree is released through its document with freeDoc.
 */
#include "tests/xml/XmlTestSupport.h"

namespace {

// omitDeclaration leaves out the xml declaration only; stylesheets, doctype and other instructions
// are still written.
std::string emit(TreeNode *node, bool compact, bool omitDeclaration = false)
{
    StringBuffer out;
    node->emitXml(compact, out, 0, 0, omitDeclaration);
    return out.getString();
}

TEST(XmlSerializer, IndentedAndCompactLayouts)
{
    TreeNode *root = parse("<?xml version=\"1.0\" encoding=\"utf-8\"?><a x='1'><b>1&lt;2</b><c/></a>");
    ASSERT_TRUE(root);
    EXPECT_EQ(emit(root, false), "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<a x=\"1\">\r\n    <b>1&lt;2</b>\r\n"
                                 "    <c />\r\n</a>\r\n");
    EXPECT_EQ(emit(root, true), "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<a x=\"1\"><b>1&lt;2</b><c /></a>");
    // A child written by itself gets no declaration. It starts on a new line and is not indented,
    // whatever its depth in the tree.
    EXPECT_EQ(emit(root->getChild(0), false), "\r\n<b>1&lt;2</b>\r\n");
    freeDoc(root);
}

TEST(XmlSerializer, IndentCappedAtFiftyLevels)
{
    std::string text;
    for (int i = 0; i < 62; ++i)
        text += "<e>";
    for (int i = 0; i < 62; ++i)
        text += "</e>";
    TreeNode *root = parse(text);
    const std::string out = emit(root, false, true);
    // The innermost of the 62 elements lies 61 levels below the root and would need 244 blanks at
    // 4 a level. The indent stops at 50 levels, which is 200 blanks.
    EXPECT_NE(out.find("\r\n" + std::string(200, ' ') + "<e />"), std::string::npos);
    EXPECT_EQ(out.find(std::string(201, ' ')), std::string::npos);
    freeDoc(root);
}

TEST(XmlSerializer, EscapingRules)
{
    TreeNode *root = TreeNode::createRoot("r");
    TreeNode *quotes = TreeNode::appendNewChildWithContent(root, "q", "a\"b'c&<>");
    // Name and value are passed with their lengths in bytes, here 1 and 10, so a changed literal
    // needs a changed number.
    quotes->addAttributeBytes("v", 1, "a<\"b\">&'c'", 10, false, false);
    // An element with an empty tag is written as "nothing", as the expected text below shows.
    TreeNode::appendNewChild(root, "");
    // TAB, LF and CR: references in a value, CR alone in text.
    TreeNode::appendNewChildWithContent(root, "w", "t\tl\nc\r")->addAttributeBytes("v", 1, "t\tl\nc\r", 6, false,
                                                                                     false);
    // Quotes of both kinds become references in the value but stay as they are in text, while &, <
    // and > are escaped in both.
    EXPECT_EQ(emit(root, true, true),
              "<r><q v=\"a&lt;&quot;b&quot;&gt;&amp;&apos;c&apos;\">a\"b'c&amp;&lt;&gt;</q><nothing />"
              "<w v=\"t&#9;l&#10;c&#13;\">t\tl\nc&#13;</w></r>");
    freeDoc(root);
}

TEST(XmlSerializer, CdataWithTerminatorReadsBack)
{
    TreeNode *root = TreeNode::createRootWithContent("r", "x]]>y]]>");
    root->setCdata(true);
    const std::string out = emit(root, true, true);
    // Each terminator is cut between "]]" and ">", so neither section contains it whole. The
    // second one ends the content, which leaves a last section holding just ">".
    EXPECT_EQ(out, "<r><![CDATA[x]]]]><![CDATA[>y]]]]><![CDATA[>]]></r>");
    TreeNode *back = parse(out);
    EXPECT_STREQ(back->getContent(), "x]]>y]]>");
    freeDoc(back);
    freeDoc(root);
}

// A CR anywhere goes out as a reference: in text and values alone, in CDATA
// between two sections; each reads back as it was.
TEST(XmlSerializer, CarriageReturnsWrittenAsReferences)
{
    // A null value stands for an element without the attribute, which is not the same as an empty
    // value.
    const struct {
        const char *content;
        bool cdata;
        const char *value;
        const char *xml;
    } cases[] = {
        {"a\rb", false, nullptr, "<r>a&#13;b</r>"},
        {"\r\n", false, nullptr, "<r>&#13;\n</r>"},
        {"", false, "a\rb\n\tc", "<r v=\"a&#13;b&#10;&#9;c\" />"},
        {"a\rb", false, "\r", "<r v=\"&#13;\">a&#13;b</r>"},
        {"a\rb", true, nullptr, "<r><![CDATA[a]]>&#13;<![CDATA[b]]></r>"},
        {"\rxy", true, nullptr, "<r><![CDATA[]]>&#13;<![CDATA[xy]]></r>"},
        {"x\r", true, nullptr, "<r><![CDATA[x]]>&#13;<![CDATA[]]></r>"},
        {"a\r\r\nb<&", true, nullptr, "<r><![CDATA[a]]>&#13;&#13;<![CDATA[\nb<&]]></r>"},
        {"]]>\r]]>", true, nullptr, "<r><![CDATA[]]]]><![CDATA[>]]>&#13;<![CDATA[]]]]><![CDATA[>]]></r>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.xml)));
        TreeNode *root = TreeNode::createRootWithContent("r", c.content);
        root->setCdata(c.cdata);
        if (c.value)
            root->addAttributeBytes("v", 1, c.value, uint32_t(std::strlen(c.value)), false, false);
        const std::string out = emit(root, true, true);
        EXPECT_EQ(out, c.xml);
        // Parsed without trimming, or white space at the ends, as in the content "\r\n", would be
        // lost before the comparison.
        TreeNode *back = parse(out, false);
        ASSERT_TRUE(back);
        EXPECT_EQ(std::string(back->getContent()), c.content);
        EXPECT_EQ(back->getCdata(), c.cdata && *c.content);
        StringBuffer v;
        EXPECT_EQ(back->getAttributeValueByName("v", v), c.value != nullptr);
        EXPECT_STREQ(v.getString(), c.value ? c.value : "");
        freeDoc(back);
        freeDoc(root);
    }
    // The element of the report: a referenced CR before a CDATA section.
    TreeNode *read = parse("<a>&#13;x<![CDATA[y]]></a>", false);
    // The CDATA flag covers the whole content of an element, so the x, plain text in the source,
    // is written inside a section too. The CR can't be, so it stands between two sections.
    EXPECT_EQ(emit(read, true, true), "<a><![CDATA[]]>&#13;<![CDATA[xy]]></a>");
    freeDoc(read);
}

TEST(XmlSerializer, StandaloneMovedLastAndStays)
{
    TreeNode *root = parse("<?xml standalone='yes' version='1.0' encoding='utf-8'?><r/>");
    EXPECT_EQ(emit(root, true), "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\r\n<r />");
    StringBuffer name;
    root->getDocument()->m_declaration.getName(2, name);
    // The new order is found in the stored declaration as well as in the output: of its three
    // attributes, standalone is now at index 2, the last.
    EXPECT_STREQ(name.getString(), "standalone");
    freeDoc(root);
}

TEST(XmlSerializer, PrologWrittenWithoutDeclaration)
{
    TreeNode *root = parse("<?xml version='1.0'?><?xml-stylesheet href='s.xsl'?><!DOCTYPE r><?pi x?><r/>");
    // The doctype and the instruction are stored with a line feed of their own, and the serializer
    // adds CR LF after it, hence "\n\r\n".
    EXPECT_EQ(emit(root, false, true), "<?xml-stylesheet href=\"s.xsl\" ?>\r\n<!DOCTYPE r>\n\r\n<?pi x?>\n\r\n<r />\r\n");
    freeDoc(root);
}

} // namespace

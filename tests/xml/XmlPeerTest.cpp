// The parser and serializer against xmllint, Python's ElementTree and iconv.
#include "tests/xml/XmlTestSupport.h"

namespace {

// Content that needs escaping, a CDATA terminator and UTF-8 of several planes.
const char *const kHostile = "a&b<c>d]]>e\"f'g \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF0\xA0\x80\x80 "
                             "\xF3\xA0\x81\x81 \xF3\xB0\x80\x80 \xF4\x8F\xBF\xBD";

// The layout is set on the node and stays set there, so later writes of the same handle use it
// too.
std::string serialize(ClsXml &x, bool compact)
{
    x.treeNode()->setEmitCompact(compact);
    return xmlOf(x);
}

// Puts the same difficult text where different escaping rules apply: an attribute value, plain
// text and a CDATA section. The handles from newChild are released when the function returns,
// while the nodes they refer to stay in the tree of x.
void buildHostile(ClsXml &x)
{
    x.setTag("root");
    x.addAttribute("q", kHostile);
    // Holds both kinds of quotes, so whichever kind delimits the value, a quote inside it has to
    // be escaped.
    x.addAttribute("dq", "\"'\"");
    XmlHandle text(x.newChild("text", kHostile, nullptr));
    XmlHandle cdata(x.newChild("cdata", kHostile, nullptr));
    // The text contains "]]>", which would end a section early, so the serializer has to split it
    // over two sections.
    cdata->setCdata(true);
    XmlHandle nested(x.newChild("a|b|c", "deep", nullptr));
    XmlHandle empty(x.newChild("empty", "", nullptr));
}

TEST(XmlPeers, XmllintAcceptsBothLayouts)
{
    if (!havePeer("xmllint"))
        return;
    XmlHandle x;
    buildHostile(*x);
    for (const bool compact : {false, true}) {
        TempFile file(".xml");
        file.write(serialize(*x, compact));
        // Error messages are joined to the output, so a failed check shows what xmllint objected
        // to.
        const zdtest::CommandResult r = zdtest::runCommand("xmllint --noout " + file.path + " 2>&1");
        EXPECT_EQ(r.status, 0) << r.out;
        // And the same bytes come back through our own parser.
        XmlHandle back;
        XString path(file.path.c_str());
        ASSERT_TRUE(back->LoadXmlFile(path));
        EXPECT_STREQ(back->peekChildContent("text"), kHostile);
        EXPECT_STREQ(back->peekChildContent("cdata"), kHostile);
        StringBuffer q;
        back->getAttrValue("q", q);
        EXPECT_STREQ(q.getString(), kHostile);
    }
}

// Both RoundTrip tests run on each of these. The Python dump leaves out text that follows a child
// element, so a document with mixed content would not compare equal there.
const char *const kRoundTrips[] = {
    "<r a=\"1\" b='two'><c>text &amp; more</c><d x=\"&lt;&gt;&quot;\"/><e>&#233;&#x20AC;</e></r>",
    "<doc><list><item id=\"1\">one</item><item id=\"2\">two</item></list><empty></empty></doc>",
    "<a><b><c><d><e>deep</e></d></c></b></a>",
    "<r><x><![CDATA[<not markup> & ]]></x><y>\xE6\x97\xA5\xE6\x9C\xAC</y></r>",
    "<r z=\"last\" a=\"first\" m=\"mid\"><t>tab\tand spaces</t></r>",
    "<r a=\"x&#9;y&#10;z&#13;w\" b=\"&#13;&#10;\"><t>p&#13;q&#13;&#10;r</t></r>",
    "<r><t>&#13;x<![CDATA[y]]></t><u a=\"&#13;\"><![CDATA[p]]>&#13;<![CDATA[q\r\nr]]>&#13;</u></r>",
};

class RoundTrip : public testing::TestWithParam<const char *> {};

TEST_P(RoundTrip, CanonicalFormsAgree)
{
    if (!havePeer("xmllint"))
        return;
    TempFile in(".xml"), out(".xml");
    in.write(GetParam());
    XmlHandle x;
    XString text(GetParam());
    ASSERT_TRUE(x->LoadXml(text));
    x->put_IncludeDeclaration(false);
    // Compact, because canonical form keeps white space between elements: the line breaks and
    // blanks of the indented layout would count as a difference.
    out.write(serialize(*x, true));
    const zdtest::CommandResult a = zdtest::runCommand("xmllint --c14n " + in.path + " 2>&1");
    const zdtest::CommandResult b = zdtest::runCommand("xmllint --c14n " + out.path + " 2>&1");
    // Checking the first run is enough: if xmllint rejected our output, its messages would make
    // b.out differ from the canonical form in a.out.
    EXPECT_EQ(a.status, 0) << a.out;
    EXPECT_EQ(a.out, b.out);
}

// Prints a tree in the notation of dumpTree, so the two must change together. Attributes come in
// document order on both sides, which is what the AttributeOrder document tests.
const char *const kPythonDump = R"PY(
import sys, xml.etree.ElementTree as ET
def dump(e):
    s = e.tag
    if e.attrib:
        s += "[" + ",".join(k + "=" + v for k, v in e.attrib.items()) + "]"
    if e.text is not None:
        s += "{" + e.text + "}"
    kids = list(e)
    if kids:
        s += "(" + " ".join(dump(k) for k in kids) + ")"
    return s
sys.stdout.buffer.write(dump(ET.parse(sys.argv[1]).getroot()).encode("utf-8"))
)PY";

TEST_P(RoundTrip, SameTreeAsElementTree)
{
    if (!havePeer("python3"))
        return;
    TempFile in(".xml"), script(".py");
    in.write(GetParam());
    script.write(kPythonDump);
    const zdtest::CommandResult py = zdtest::runCommand("python3 " + script.path + " " + in.path);
    ASSERT_EQ(py.status, 0) << py.out;
    // No trimming, since ElementTree hands over text with its white space as it stands.
    TreeNode *root = parse(GetParam(), false);
    EXPECT_EQ(dumpTree(root), py.out);
    freeDoc(root);
}

// Names go by position: the entry at an index names the document at the same index of kRoundTrips,
// so both arrays need the same length and order.
const char *const kRoundTripNames[] = {"EntitiesAndQuotes", "Records", "Nested", "CdataAndCjk", "AttributeOrder",
                                            "WhitespaceReferences", "CarriageReturnsAroundCdata"};

std::string roundTripName(const testing::TestParamInfo<const char *> &info) { return kRoundTripNames[info.index]; }

INSTANTIATE_TEST_SUITE_P(Documents, RoundTrip, testing::ValuesIn(kRoundTrips), roundTripName);

// Compares three ways of walking a tree with XPath counts on the same document. It has six b
// elements at several depths, one of them inside another, so a search that stopped below a hit
// would come out short.
TEST(XmlPeers, SearchAndGatherCountsMatchXpath)
{
    if (!havePeer("xmllint"))
        return;
    const char *doc = "<r><b>1</b><a><b>2<b>3</b></b><c><b>4</b></c></a><b>5<d><b>6</b></d></b><e k='v'/></r>";
    TempFile file(".xml");
    file.write(doc);
    XmlHandle x;
    XString text(doc), b("b"), none(""), gathered;
    ASSERT_TRUE(x->LoadXml(text));
    int found = 0;
    ClsXml *after = nullptr;
    // Each hit is where the next search starts, so it is released only after that search has
    // returned. A null result ends the loop with the last hit still held in after, and that one is
    // released below.
    while (ClsXml *next = x->SearchForTag(after, b)) {
        ++found;
        ClsBase::releaseIfValid(after);
        after = next;
    }
    ClsBase::releaseIfValid(after);
    EXPECT_EQ(std::to_string(found) + "\n", zdtest::runCommand("xmllint --xpath 'count(//b)' " + file.path).out);
    // Breadth-first: one level after the other.
    ASSERT_TRUE(x->AccumulateTagContent(b, none, gathered));
    // Level by level: 1 and 5 are children of the root, 2 lies one level down, and 3, 4 and 6 one
    // level below that.
    EXPECT_STREQ(gathered.getUtf8(), "1 5 2 3 4 6");
    // Starts at 1 because there is one blank fewer than there are words: five blanks for six
    // words. This works only while no content holds a blank itself.
    int words = 1;
    for (const char *p = gathered.getUtf8(); *p; ++p)
        words += *p == ' ';
    EXPECT_EQ(std::to_string(words) + "\n", zdtest::runCommand("xmllint --xpath 'count(//b[text()])' " + file.path).out);
    StringBuffer all;
    x->GetAllContent(all, '|');
    // Elements without text of their own count as well: the document has 11 elements, so the
    // gathered text must have 10 bars.
    int elements = 1;
    for (const char *p = all.getString(); *p; ++p)
        elements += *p == '|';
    EXPECT_EQ(std::to_string(elements) + "\n", zdtest::runCommand("xmllint --xpath 'count(//*)' " + file.path).out);
}

// The text is UTF-8 and is both the source and the expected result. iconvTarget sets the real
// encoding of the file, declared is what its XML declaration says, and bom holds the raw bytes put
// in front.
struct EncodingCase {
    const char *name;
    const char *iconvTarget;
    const char *declared;
    const char *bom;
    const char *text;
};

// In Utf16LeWithoutMark neither a mark nor the declared name tells the byte order, so the loader
// has to find it from the bytes themselves.
const EncodingCase kEncodings[] = {
    {"Utf8", "UTF-8", "utf-8", "", "caf\xC3\xA9 \xE2\x82\xAC"},
    {"Utf8WithMark", "UTF-8", "utf-8", "\xEF\xBB\xBF", "caf\xC3\xA9 \xE2\x82\xAC"},
    {"Utf16Le", "UTF-16LE", "UTF-16", "\xFF\xFE", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
    {"Utf16Be", "UTF-16BE", "UTF-16", "\xFE\xFF", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
    {"Utf16LeWithoutMark", "UTF-16LE", "UTF-16", "", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
    {"Utf16BeWithoutMark", "UTF-16BE", "UTF-16BE", "", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
    {"Latin1", "ISO-8859-1", "ISO-8859-1", "", "caf\xC3\xA9 na\xC3\xAFve"},
    {"ShiftJis", "SHIFT_JIS", "Shift_JIS", "", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
};

class Encodings : public testing::TestWithParam<EncodingCase> {};

TEST_P(Encodings, FileLoadsAsUtf8)
{
    if (!havePeer("iconv"))
        return;
    const EncodingCase &c = GetParam();
    TempFile utf8(".xml"), file(".xml");
    utf8.write(std::string("<?xml version=\"1.0\" encoding=\"") + c.declared + "\"?><r><t>" + c.text + "</t></r>");
    // od turns the converted bytes into plain hex digits: -An leaves out the offsets, and -v
    // writes repeated lines in full instead of shortening them to a star.
    const zdtest::CommandResult conv = zdtest::runCommand("iconv -f UTF-8 -t " + std::string(c.iconvTarget) + " " + utf8.path + " | od -An -v -tx1");
    ASSERT_EQ(conv.status, 0);
    std::string hex;
    for (char ch : conv.out)
        if (ch != ' ' && ch != '\n')
            hex += ch;
    // The mark goes in after the conversion, as it is already in the target encoding.
    file.write(std::string(c.bom) + fromHex(hex));
    XmlHandle x;
    XString path(file.path.c_str());
    ASSERT_TRUE(x->LoadXmlFile(path));
    EXPECT_STREQ(x->peekChildContent("t"), c.text);
}

INSTANTIATE_TEST_SUITE_P(Files, Encodings, testing::ValuesIn(kEncodings),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(XmlPeers, SaveWritesDeclaredCharset)
{
    if (!havePeer("iconv"))
        return;
    for (const auto &[charset, text] : {std::pair{"ISO-8859-1", "caf\xC3\xA9"}, std::pair{"Shift_JIS", "\xE6\x97\xA5\xE6\x9C\xAC"}}) {
        XmlHandle x;
        XString doc((std::string("<?xml version=\"1.0\" encoding=\"") + charset + "\"?><r>" + text + "</r>").c_str());
        // The string is UTF-8 whatever the declaration says. The declared charset matters when the
        // document is saved.
        ASSERT_TRUE(x->LoadXml(doc));
        TempFile out(".xml");
        XString path(out.path.c_str());
        ASSERT_TRUE(x->SaveXml(path));
        // The UTF-8 bytes must be gone: in ISO-8859-1, for example, the two bytes C3 A9 become the
        // single byte E9. Converting the file back with iconv then shows that no character was
        // lost.
        EXPECT_EQ(out.read().find(text), std::string::npos) << charset;
        const zdtest::CommandResult back = zdtest::runCommand("iconv -f " + std::string(charset) + " -t UTF-8 " + out.path);
        EXPECT_EQ(back.status, 0);
        EXPECT_NE(back.out.find(std::string("<r>") + text + "</r>"), std::string::npos) << back.out;
    }
}

// A document declared UTF-16 is saved without a mark unless asked; it loads again all the same.
TEST(XmlPeers, SavedUtf16ReadsBack)
{
    for (const char *charset : {"utf-16", "utf-16be"}) {
        XmlHandle x;
        XString doc((std::string("<?xml version=\"1.0\" encoding=\"") + charset + "\"?><r a=\"\xC3\xA9\">\xE2\x82\xAC</r>").c_str());
        ASSERT_TRUE(x->LoadXml(doc));
        TempFile out(".xml");
        XString path(out.path.c_str());
        ASSERT_TRUE(x->SaveXml(path));
        const std::string saved = out.read();
        ASSERT_GE(saved.size(), 4u);
        // The character at index 6 is the terminator for "utf-16" and 'b' for "utf-16be", so it
        // picks little or big endian. The length 4 is given because the expected bytes contain
        // zeros, at which a plain C string would end.
        EXPECT_EQ(saved.substr(0, 4), std::string(charset[6] ? "\0<\0?" : "<\0?\0", 4)) << charset;
        XmlHandle back;
        ASSERT_TRUE(back->LoadXmlFile(path)) << charset;
        EXPECT_STREQ(back->getContentPtr(), "\xE2\x82\xAC") << charset;
        StringBuffer a;
        back->getAttrValue("a", a);
        EXPECT_STREQ(a.getString(), "\xC3\xA9") << charset;
    }
}

TEST(XmlPeers, UnknownCharsetLeavesFileAlone)
{
    XmlHandle x;
    XString doc("<?xml version=\"1.0\" encoding=\"no-such-charset\"?><r>x</r>");
    ASSERT_TRUE(x->LoadXml(doc));
    TempFile out(".xml");
    out.write("previous contents");
    XString path(out.path.c_str());
    // The save has to fail before the file is opened for writing, or the old contents would
    // already be cut off.
    EXPECT_FALSE(x->SaveXml(path));
    EXPECT_EQ(out.read(), "previous contents");
}

TEST(XmlPeers, SavedUtf8WithMark)
{
    XmlHandle x;
    XString doc("<r>x</r>");
    ASSERT_TRUE(x->LoadXml(doc));
    x->treeNode()->setEmitBom(true);
    x->treeNode()->setEmitCompact(true);
    TempFile out(".xml");
    XString path(out.path.c_str());
    ASSERT_TRUE(x->SaveXml(path));
    // The mark comes first, then a declaration, which is written although the loaded text had
    // none. SaveXml also ends the compact form with CR LF, which a compact emitXml does not write.
    EXPECT_EQ(out.read(), "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<r>x</r>\r\n");
}

} // namespace

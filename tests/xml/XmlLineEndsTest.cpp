// Raw white space on input: CR LF and a lone CR read as LF everywhere, a raw
// TAB, LF or CR in an attribute value as a space, while character references
// keep their characters; and random documents read the same in xmllint and
// lxml before and after our round trip.
#include <random>

#include "tests/support/PythonPeer.h"
#include "tests/support/TempDir.h"
#include "tests/xml/XmlTestSupport.h"

namespace {

struct FormCase {
    const char *doc;
    const char *attr;  // the attribute "a" of the root, or null for the content of the root
    const char *want;
};

const FormCase kForms[] = {
    {"<r a=\"x\ty\"/>", "a", "x y"},
    {"<r a=\"x\ny\"/>", "a", "x y"},
    {"<r a=\"x\r\ny\"/>", "a", "x y"},
    {"<r a=\"x\ry\"/>", "a", "x y"},
    {"<r a=\"x\r\r\ny\"/>", "a", "x  y"},
    {"<r a='\t\n\r'/>", "a", "   "},
    {"<r a=\"x&#9;y\"/>", "a", "x\ty"},
    {"<r a=\"x&#10;y\"/>", "a", "x\ny"},
    {"<r a=\"x&#13;y\"/>", "a", "x\ry"},
    {"<r a=\"&#13;&#10;\"/>", "a", "\r\n"},
    {"<r a=\"x\r&#10;y\"/>", "a", "x \ny"},
    {"<r a=\"&amp;#13;\"/>", "a", "&#13;"},
    {"<r>x\r\ny</r>", nullptr, "x\ny"},
    {"<r>x\ry</r>", nullptr, "x\ny"},
    {"<r>x\r\r\ny</r>", nullptr, "x\n\ny"},
    {"<r>x\n\ry\r</r>", nullptr, "x\n\ny\n"},
    {"<r>x\ty</r>", nullptr, "x\ty"},
    {"<r>x&#13;y</r>", nullptr, "x\ry"},
    {"<r>x&#13;&#10;y</r>", nullptr, "x\r\ny"},
    {"<r>x\r&amp;\ny</r>", nullptr, "x\n&\ny"},
    {"<r>\r\n</r>", nullptr, "\n"},
    {"<r><![CDATA[x\r\ny\rz]]></r>", nullptr, "x\ny\nz"},
    {"<r>&#13;x<![CDATA[y]]></r>", nullptr, "\rxy"},
    {"<r><![CDATA[a]]>&#13;<![CDATA[b]]>&#13;</r>", nullptr, "a\rb\r"},
    {"<r>\r<![CDATA[a]]>\r\n<![CDATA[b]]></r>", nullptr, "\na\nb"},
};

TEST(XmlLineEnds, RawAndReferencedForms)
{
    for (const FormCase &c : kForms) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.doc)));
        TreeNode *root = parse(c.doc, false);
        ASSERT_TRUE(root);
        if (c.attr) {
            StringBuffer v;
            ASSERT_TRUE(root->getAttributeValueByName(c.attr, v));
            EXPECT_EQ(std::string(v.getString()), c.want);
        } else {
            EXPECT_EQ(std::string(root->getContent()), c.want);
        }
        freeDoc(root);
    }
}

// The pieces random documents are made of: raw white space of every kind
// and the references that stand for it.
const char *const kValuePieces[] = {"x", "y", " ", "\t", "\n", "\r", "\r\n", "&amp;", "&lt;", "&#9;",
                                    "&#10;", "&#13;", "&#x20;", "\xC3\xA9", "'", "&quot;", ">"};
const char *const kTextPieces[] = {"x", "y", " ", "\t", "\n", "\r", "\r\n", "\r\r\n", "&amp;", "&lt;",
                                   "&#9;", "&#10;", "&#13;", "\xC3\xA9", "\"", "'", ">"};
const char *const kCdataPieces[] = {"x", " ", "\t", "\n", "\r", "\r\n", "<", "&", "]"};

class RandomDocument {
public:
    explicit RandomDocument(uint32_t seed) : m_rng(seed) {}

    std::string make()
    {
        std::string doc;
        element(doc, 0);
        return doc;
    }

private:
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    template <size_t N> std::string pieces(const char *const (&from)[N], int count)
    {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += from[below(int(N))];
        return s;
    }

    void element(std::string &doc, int depth)
    {
        const std::string tag(1, char('a' + below(4)));
        doc += "<" + tag;
        const int attrs = below(3);
        for (int i = 0; i < attrs; ++i)
            doc += std::string(" ") + char('p' + i) + "=\"" + pieces(kValuePieces, 1 + below(6)) + "\"";
        doc += ">";
        // Leaves hold the text: mixed content is another matter.
        const int kind = depth >= 3 ? below(3) : below(4);
        if (kind == 0)
            doc += pieces(kTextPieces, 1 + below(8));
        else if (kind == 1)
            doc += cdata();
        else if (kind == 2)
            textAndCdata(doc);
        else
            for (int i = 0, n = 1 + below(3); i < n; ++i)
                element(doc, depth + 1);
        doc += "</" + tag + ">";
    }

    std::string cdata() { return "<![CDATA[" + pieces(kCdataPieces, 1 + below(6)) + "]]>"; }

    // Text runs and CDATA sections in turn, each run possibly empty.
    void textAndCdata(std::string &doc)
    {
        for (int i = 0, n = 1 + below(3); i < n; ++i)
            doc += pieces(kTextPieces, below(4)) + cdata();
        doc += pieces(kTextPieces, below(4));
    }

    std::mt19937 m_rng;
};

const char *const kLxmlCompare = R"PY(
import os, sys
from lxml import etree
d = sys.stdin.read().strip()
for name in sorted(os.listdir(d)):
    if name.endswith(".in.xml"):
        out = name[:-len(".in.xml")] + ".out.xml"
        a = etree.tostring(etree.parse(os.path.join(d, name)), method="c14n")
        b = etree.tostring(etree.parse(os.path.join(d, out)), method="c14n")
        if a != b:
            print(name)
)PY";

// xmllint writes the canonical forms of all its files one after the other;
// a document's canonical form is one element, so the two runs agree exactly
// when every pair does. Only when they differ is each pair compared alone,
// to name the documents.
std::string documentsReadDifferentlyByXmllint(const std::string &dir)
{
    const std::string both = "cd " + dir + " && ins=$(ls *.in.xml) && outs=$(echo \"$ins\" | sed 's/\\.in\\.xml$/.out.xml/') && ";
    const zdtest::CommandResult all = zdtest::runCommand(
        both + "xmllint --c14n $ins > all.in.c14n && xmllint --c14n $outs > all.out.c14n && cmp -s all.in.c14n all.out.c14n && echo same",
        {}, zdtest::Stderr::Drop);
    if (all.out == "same\n")
        return "";
    return zdtest::runCommand(both + "for f in $ins; do o=${f%.in.xml}.out.xml; "
                                     "xmllint --c14n $f > $f.c14n 2>&1 && xmllint --c14n $o > $o.c14n 2>&1 && "
                                     "cmp -s $f.c14n $o.c14n || echo $f; done")
        .out;
}

TEST(XmlLineEnds, RandomDocumentsRoundTripAsPeersReadThem)
{
    if (!havePeer("xmllint"))
        return;
    const int kDocuments = 500;
    const zdtest::TempDir tmp;
    const std::string dir = tmp.path().string();
    for (int i = 0; i < kDocuments; ++i) {
        const std::string doc = RandomDocument(uint32_t(i)).make();
        const std::string base = dir + "/" + std::to_string(1000 + i);
        std::ofstream(base + ".in.xml", std::ios::binary) << doc;
        XmlHandle x;
        XString text(doc.c_str());
        ASSERT_TRUE(x->LoadXml2(text, false)) << doc;
        x->put_IncludeDeclaration(false);
        x->treeNode()->setEmitCompact(true);
        const std::string out = xmlOf(*x);
        std::ofstream(base + ".out.xml", std::ios::binary) << out;
        // Our own reader takes our output back as the same tree.
        XmlHandle back;
        XString outText(out.c_str());
        ASSERT_TRUE(back->LoadXml2(outText, false)) << out;
        back->put_IncludeDeclaration(false);
        back->treeNode()->setEmitCompact(true);
        ASSERT_EQ(xmlOf(*back), out) << doc;
    }
    EXPECT_EQ(documentsReadDifferentlyByXmllint(dir), "") << "documents that read differently in xmllint after the round trip";
    const zdtest::CommandResult lxml = zdtest::runPython(kLxmlCompare, dir);
    EXPECT_EQ(lxml.status, 0) << lxml.out << " (python3-lxml is installed by tools/setup-debian.sh)";
    EXPECT_EQ(lxml.out, "") << "documents that read differently in lxml after the round trip";
}

} // namespace

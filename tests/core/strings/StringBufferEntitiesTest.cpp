#include <gtest/gtest.h>

#include <string>

#include "tests/core/PeerOutput.h"
#include "core/containers/ExtPtrArray.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/StringPair.h"

namespace {

std::string text(const StringBuffer &sb) { return std::string(sb.getString(), sb.getSize()); }

TEST(StringBufferEntities, Encoding)
{
    StringBuffer xml("a<b & 'c' \"d\">");
    xml.encodeXmlEntities();
    EXPECT_EQ(text(xml), "a&lt;b &amp; 'c' &quot;d&quot;&gt;");

    StringBuffer html("caf\xE9 \x80 & \xA0\x83<");
    html.encodeHtmlEntitiesAnsi();
    EXPECT_EQ(text(html), "caf&eacute; &euro; &amp; \xA0\x83&lt;");

    // Every byte with an entity name: the five markup bytes and 119 Windows-1252 characters.
    int encoded = 0;
    for (int b = 1; b < 256; ++b) {
        char one[2] = {char(b), 0};
        StringBuffer sb(one);
        sb.encodeHtmlEntitiesAnsi();
        if (sb.getSize() > 1)
            ++encoded;
    }
    EXPECT_EQ(encoded, 124);
}

TEST(StringBufferEntities, EscapeMarkupKeepsKnownEntities)
{
    StringBuffer sb("1 < 2 &amp; 3 &foo; 4 &#169;");
    EXPECT_EQ(sb.escapeMarkupKeepEntities(), 2u);
    EXPECT_EQ(text(sb), "1 &lt; 2 &amp; 3 &amp;foo; 4 &#169;");
    StringBuffer kept("&divide; &laquo; &Ntilde; &amp x");
    EXPECT_EQ(kept.escapeMarkupKeepEntities(), 2u);
    EXPECT_EQ(text(kept), "&divide; &laquo; &amp;Ntilde; &amp;amp x");
    StringBuffer plain("nothing to do &lt;");
    EXPECT_EQ(plain.escapeMarkupKeepEntities(), 0u);
    EXPECT_EQ(text(plain), "nothing to do &lt;");
}

TEST(StringBufferEntities, XmlDecodingIsOnePass)
{
    StringBuffer sb("&lt;&lt;");
    EXPECT_EQ(sb.decodeXmlEntitiesFrom(3), 1u);
    EXPECT_EQ(text(sb), "&lt;<");
    StringBuffer nested("&amp;lt; &quot;&apos;");
    EXPECT_EQ(nested.decodeXmlEntitiesFrom(0), 3u);
    EXPECT_EQ(text(nested), "&lt; \"'");
    EXPECT_EQ(nested.decodeXmlEntitiesFrom(100), 0u);

    StringBuffer basic("&amp;lt; &gt;&quot;");
    EXPECT_EQ(basic.decodeBasicEntities(), 2u);
    EXPECT_EQ(text(basic), "&lt; >&quot;");
}

TEST(StringBufferEntities, HtmlDecoding)
{
    struct Case { const char *in; const char *utf8; const char *ansi; };
    const Case cases[] = {
        {"caf&eacute;", "caf\xC3\xA9", "caf\xE9"},
        {"&euro;", "\xE2\x82\xAC", "\x80"},
        {"&#8364;", "\xE2\x82\xAC", "\x80"},
        {"&#x20AC;", "\xE2\x82\xAC", "\x80"},
        {"a&nbsp;b&thinsp;c", "a b c", "a b c"},
        {"&#xE9;", "\xC3\xA9", "\xE9"},
        {"&#233;", "\xC3\xA9", "\xE9"},
        {"&#150;&#x96;", "\xE2\x80\x93\xE2\x80\x93", "\x96\x96"},
        {"&#255;", "&#255;", "&#255;"}, // decimal references stop at 254
        {"&#xFF;", "\xC3\xBF", "\xFF"},
        {"&#x41Z", "AZ", "AZ"},         // no ';': the next character is kept
        {"&#65Z", "AZ", "AZ"},
        {"&#0065;", "A", "A"},          // all digits count
        {"&amp;lt;", "&lt;", "&lt;"},   // one pass: no double decoding
        {"&amp;amp;", "&amp;", "&amp;"},
        {"&unknown; & &; &#; &#x;", "&unknown; & &; &#; &#x;", "&unknown; & &; &#; &#x;"},
        {"&#1234;", "&#1234;", "&#1234;"},
        {"&rsquo;s", "\xE2\x80\x99s", "\x92s"},
        {"tail &", "tail &", "tail &"},
    };
    for (const Case &c : cases) {
        StringBuffer u(c.in);
        u.decodeHtmlEntitiesUtf8();
        EXPECT_EQ(text(u), c.utf8) << c.in;
        StringBuffer a(c.in);
        a.decodeHtmlEntitiesAnsi();
        EXPECT_EQ(text(a), c.ansi) << c.in;
    }
}

TEST(StringBufferEntities, EncodeDecodeRoundTrip)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        if (b != 0x83 && b != 0xA0)
            all += char(b);
    StringBuffer sb(all.c_str());
    sb.encodeHtmlEntitiesAnsi();
    sb.decodeHtmlEntitiesAnsi();
    EXPECT_EQ(text(sb), all);

    StringBuffer xml("<a href=\"x&y\">'q'</a>");
    xml.encodeXmlEntities();
    xml.decodeXmlEntitiesFrom(0);
    EXPECT_EQ(text(xml), "<a href=\"x&y\">'q'</a>");
}

TEST(StringBufferXml, ElementsAndAttributes)
{
    StringBuffer sb;
    sb.appendElement("v", nullptr, "a\nb");
    EXPECT_EQ(text(sb), "<v><![CDATA[a\nb]]></v>\n");
    sb.clear();
    sb.appendElement("v", nullptr, "x<y");
    EXPECT_EQ(text(sb), "<v>x&lt;y</v>\n");

    ExtPtrArray attrs;
    attrs.setOwnsItems(true);
    attrs.appendObject(StringPair::createNewObject("name", "a\"b\nc"));
    attrs.appendObject(StringPair::createNewObject("n2", "<&>'"));
    sb.clear();
    sb.appendStartTag("item", &attrs);
    EXPECT_EQ(text(sb), "<item name=\"a&quot;b\nc\" n2=\"&lt;&amp;&gt;&apos;\">\n");
    sb.appendEndTag("item");
    EXPECT_EQ(text(sb).substr(text(sb).size() - 8), "</item>\n");

    StringBuffer esc;
    esc.appendXmlEscapedN("a&b<c", 3);
    EXPECT_EQ(text(esc), "a&amp;b");
    esc.appendXmlText(nullptr);
    esc.appendXmlText("\t]]>");
    EXPECT_EQ(text(esc), "a&amp;b<![CDATA[\t]]]]><![CDATA[>]]>");
}

// Content that holds "]]>" stays inside its CDATA sections and the document
// parses to the original text.
TEST(StringBufferXml, CdataSplitKeepsDocumentsWellFormed)
{
    const char *content = "line1\n]]><evil/>]]]>x\n]]>";
    StringBuffer doc("<?xml version=\"1.0\"?>\n<root>");
    doc.appendElement("value", nullptr, content);
    doc.append("</root>\n");
    std::string path = std::string(ZD_BINARY_DIR) + "/cdata_split_test.xml";
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(doc.getString(), 1, doc.getSize(), f);
    fclose(f);
    zdtest::CommandResult lint = zdtest::runCommand("xmllint --noout '" + path + "' 2>&1");
    EXPECT_EQ(lint.status, 0) << lint.out;
    zdtest::CommandResult parsed = zdtest::runCommand(std::string(ZD_PYTHON) +
                                " -c \"import sys,xml.dom.minidom as m;"
                                "d=m.parse(sys.argv[1]);v=d.getElementsByTagName('value')[0];"
                                "sys.stdout.write(''.join(n.data for n in v.childNodes))\" '" +
                                path + "'");
    EXPECT_EQ(parsed.status, 0);
    EXPECT_EQ(parsed.out, content);
    std::remove(path.c_str());
}

} // namespace

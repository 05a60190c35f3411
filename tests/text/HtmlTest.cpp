/*
 * Tests the HTML helpers on small pages: finding, removing and adding charset declarations,
 * converting a page between charsets, reading titles, metas and base links, and decoding numeric
 * entities. Most tests are tables of input and expected text, passed through short wrappers that
 * build the buffers. convertHtml is where the charset steps meet, since it reads the declared
 * charset, converts the bytes and replaces the declaration. The last test compares entity decoding
 * with Python's html module on generated text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "TextTestSupport.h"
#include "text/HtmlHelp.h"

using namespace texttest;

namespace {

// Takes the length from getSize, so text after an embedded NUL still takes part in comparisons.
std::string str(const StringBuffer &sb) { return std::string(sb.getString(), sb.getSize()); }

StringBuffer sbOf(const std::string &s)
{
    StringBuffer sb;
    sb.appendN(s.data(), static_cast<uint32_t>(s.size()));
    return sb;
}

std::string charsetOf(const std::string &html)
{
    StringBuffer out;
    LogNull log;
    _zdHtmlHelp::getCharset(sbOf(html), out, log);
    return str(out);
}

std::string entities(const std::string &text, int32_t codePage = 65001)
{
    DataBuffer out;
    // The output starts with old content, so each comparison also proves that decoding replaces it
    // and does not append.
    out.append("stale", 5);
    LogNull log;
    _zdHtmlHelp::decodeNumericEntities(sbOf(text), out, codePage, log);
    return bytesOf(out);
}

} // namespace

TEST(HtmlCharset, DeclaredCharset)
{
    // The first content-type meta settles the answer: if it names no charset, a later charset meta
    // is not used. An unrelated meta, such as one with a name, is passed over. A declaration of
    // UTF-16 gives an empty result.
    const struct {
        std::string html, expect;
    } cases[] = {
        {"<head><meta charset=\"UTF-8\"></head>", "UTF-8"},
        {"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=iso-8859-1\">", "iso-8859-1"},
        {"<meta http-equiv=content-type content='text/html;charset=windows-1252'>", "windows-1252"},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html\"><meta charset=\"utf-8\">", ""},
        {"<meta name=\"a\" content=\"b\"><meta charset=\"koi8-r\">", "koi8-r"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><a/>", "ISO-8859-2"},
        {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>", ""},
        {"<html><body>plain</body></html>", ""},
        {"<meta charset=\"big5\"", "big5"}, // no closing '>': the tag runs to the end
    };
    for (const auto &c : cases)
        EXPECT_EQ(charsetOf(c.html), c.expect) << c.html;
    StringBuffer out;
    _zdHtmlHelp::getCharsetFromText(nullptr, out);
    EXPECT_EQ(str(out), "");
}

TEST(HtmlCharset, CleanTagAndAttributes)
{
    // Blanks around '=' go and runs between attributes shrink to one. Existing quotes stay; a bare
    // value gets double quotes, or single quotes when it contains a double quote itself. Text
    // without a tag gives nothing.
    const struct {
        std::string tag, expect;
    } cases[] = {
        {"<meta http-equiv = 'refresh'  content = \"5\" >", "<meta http-equiv='refresh' content=\"5\">"},
        {"<input disabled value=a>", "<input disabled value=\"a\">"},
        {"<a title=x\"y>", "<a title='x\"y'>"},
        {"no tag here", ""},
        {"<br>", "<br>"},
    };
    for (const auto &c : cases) {
        StringBuffer out;
        _zdHtmlHelp::cleanTag(c.tag.c_str(), out, nullptr);
        EXPECT_EQ(str(out), c.expect) << c.tag;
    }
    StringBuffer value;
    // The value is trimmed and its backslashes become forward slashes.
    _zdHtmlHelp::getAttrValue("<a href=\" C:\\dir\\file \">", "href", value);
    EXPECT_EQ(str(value), "C:/dir/file");
    // The quote never closes. The result must be empty although value still holds the path from
    // the call before.
    _zdHtmlHelp::getAttrValue("<a href=\"open>", "href", value);
    EXPECT_EQ(str(value), "");
}

TEST(HtmlCharset, RemoveMetaSkeletonAndAddMeta)
{
    LogNull log;
    StringBuffer html = sbOf("<head><meta name=\"k\" content=\"v\"><meta charset=\"x\">"
                             "<meta http-equiv=\"content-type\" content=\"text/html; charset=y\"></head>");
    // Only the http-equiv form is removed; the short charset="x" form and the unrelated meta stay.
    _zdHtmlHelp::removeCharsetMeta(html, log);
    EXPECT_EQ(str(html), "<head><meta name=\"k\" content=\"v\"><meta charset=\"x\"></head>");

    StringBuffer bare = sbOf("hello");
    // The return value tells whether the text was changed: true here, false for the complete page
    // below.
    EXPECT_TRUE(_zdHtmlHelp::ensureHtmlSkeleton(bare));
    EXPECT_EQ(str(bare), "<html><head></head><body>hello</body></html>");
    StringBuffer whole = sbOf("<html><head></head><body>x</body></html>");
    EXPECT_FALSE(_zdHtmlHelp::ensureHtmlSkeleton(whole));
    EXPECT_EQ(str(whole), "<html><head></head><body>x</body></html>");

    StringBuffer slashed = sbOf("<html><head/><body>x</body></html>");
    // A self-closed head has no inside, so it is turned into an opening tag with the META right
    // after it.
    EXPECT_TRUE(_zdHtmlHelp::addCharsetMetaTag(slashed, "utf-8", log));
    EXPECT_EQ(str(slashed),
              "<html><head><META http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\">"
              "<body>x</body></html>");
}

TEST(HtmlCharset, ConvertHtml)
{
    LogNull log;
    DataBuffer html;
    const std::string page = "<html><head>"
                             "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
                             "</head><body>caf\xE9</body></html>";
    html.append(page.data(), static_cast<uint32_t>(page.size()));
    StringBuffer from;
    // With no default given, the declared windows-1252 decides how E9 is read, and it becomes C3
    // A9. The old meta is replaced so that the page names its new charset, while from reports the
    // old one.
    EXPECT_TRUE(_zdHtmlHelp::convertHtml(html, "utf-8", nullptr, from, log));
    EXPECT_EQ(str(from), "windows-1252");
    EXPECT_EQ(bytesOf(html), "<html><head><META http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\">"
                             "</head><body>caf\xC3\xA9</body></html>");

    // Nothing declared and no default: utf-8 is assumed; NUL bytes become spaces.
    DataBuffer plain;
    plain.append("<html><head></head><body>a\0b</body></html>", 40);
    LogNull verbose;
    verbose.m_verboseLogging = true;
    EXPECT_TRUE(_zdHtmlHelp::convertHtml(plain, "utf-8", nullptr, from, verbose));
    EXPECT_EQ(str(from), "utf-8");
    EXPECT_NE(bytesOf(plain).find("<body>a b</body>"), std::string::npos);
}

TEST(HtmlText, TitleMetaBaseAndRefresh)
{
    XString html, out;
    html.setFromUtf8("<TITLE> My page </TITLE>");
    _zdHtmlHelp::getTitle(html, out);
    EXPECT_STREQ(out.getUtf8(), "My page");
    html.setFromUtf8("<title lang=\"en\">Hi</title>");
    _zdHtmlHelp::getTitle(html, out);
    EXPECT_STREQ(out.getUtf8(), "Hi");
    html.setFromUtf8("<title>never closed");
    // An unclosed title gives an empty result and also clears the "Hi" left by the previous call.
    _zdHtmlHelp::getTitle(html, out);
    EXPECT_STREQ(out.getUtf8(), "");

    StringBuffer meta;
    // The name matches in either case and through http-equiv as well as name. The first entry is
    // skipped because its content is empty, and the second wins over the third.
    _zdHtmlHelp::getMetaContent("<meta name=\"Description\" content=\"\"><META HTTP-EQUIV=\"description\" "
                                "CONTENT=\"second\"><meta name=\"description\" content=\"third\">",
                                "description", meta);
    EXPECT_EQ(str(meta), "second");

    StringBuffer href;
    EXPECT_TRUE(_zdHtmlHelp::getBaseHref(sbOf("<base href=\"/root/\">"), href));
    EXPECT_EQ(str(href), "/root/");
    StringBuffer none;
    // The upper-case form with blanks around '=' is not recognised here, unlike the blanks that
    // cleanTag accepts.
    EXPECT_FALSE(_zdHtmlHelp::getBaseHref(sbOf("<BASE HREF = \"/root/\">"), none));

    // The '>' inside the quotes must not end the tag, or y'> would be left in the text.
    StringBuffer based = sbOf("a<base href='x>y'>b");
    _zdHtmlHelp::removeBaseTags(based);
    EXPECT_EQ(str(based), "ab");

    DataBuffer db;
    const std::string refresh = "<meta http-equiv=\"refresh\" content=\"0; URL=/next\">";
    db.append(refresh.data(), static_cast<uint32_t>(refresh.size()));
    StringBuffer url;
    EXPECT_TRUE(_zdHtmlHelp::getMetaRefreshUrlDb(db, url));
    EXPECT_EQ(str(url), "/next");
    DataBuffer noUrl;
    noUrl.append("<meta http-equiv=\"refresh\" content=\"5\">", 39);
    StringBuffer empty;
    // A refresh that only reloads after 5 seconds has no target, so the call reports false.
    EXPECT_FALSE(_zdHtmlHelp::getMetaRefreshUrlDb(noUrl, empty));
    EXPECT_EQ(str(empty), "");
}

TEST(HtmlText, RemoveTagsAndEnsureUtf8)
{
    // A '>' inside a quoted value does not close the tag, and one without a '<' before it is
    // ordinary text.
    const struct {
        std::string in, expect;
    } cases[] = {
        {"a<b title=\"x>y\">c</b>d", "acd"},
        {"a<b t=\"\\\"\">c", "ac"}, // the escaped quote does not end the value
        {"1 > 0", "1 > 0"},
    };
    for (const auto &c : cases) {
        StringBuffer sb = sbOf(c.in);
        _zdHtmlHelp::removeTags(sb);
        EXPECT_EQ(str(sb), c.expect) << c.in;
    }
    // A lone E9 at the end is not valid UTF-8, so it is taken as a single-byte character and
    // converted.
    StringBuffer latin = sbOf("caf\xE9");
    _zdHtmlHelp::ensureUtf8(latin);
    EXPECT_EQ(hex(str(latin)), "63 61 66 C3 A9");
    // Valid UTF-8 must pass unchanged; converting it again would give C3 83 C2 A9.
    StringBuffer utf8 = sbOf("caf\xC3\xA9");
    _zdHtmlHelp::ensureUtf8(utf8);
    EXPECT_EQ(hex(str(utf8)), "63 61 66 C3 A9");
}

TEST(HtmlText, NumericEntities)
{
    // Decimal references are read up to five digits, so 99999 (0x1869F) is decoded and longer ones
    // stay as text. An empty reference vanishes, and one cut off by the end of the text is
    // dropped, but one broken by a wrong character is kept.
    const struct {
        std::string in, expect;
    } cases[] = {
        {"A&#66;C&#x44;", "ABCD"},
        {"&#233;", "\xC3\xA9"},
        {"&#;", ""},
        {"a&b", "a&b"},
        {"&#1234567;", "&#1234567;"},
        {"&#65;&#1234567;", "A&#1234567;"},
        {"x&#12", "x"},
        {"&#x1F600;", "\xF0\x9F\x98\x80"}, // the real character, not its low 16 bits
        {"&#99999;", "\xF0\x98\x9A\x9F"},
        {"&#128512;", "&#128512;"},            // six digits are never a reference
        {"&#xD800;", "\xEF\xBF\xBD"},       // invalid values become U+FFFD
        {"&#65x", "&#65x"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hex(entities(c.in)), hex(c.expect)) << c.in;
    // The target code page decides the bytes: in windows-1252 the euro sign is the single byte 80.
    EXPECT_EQ(hex(entities("&#233;&#x20AC;", 1252)), "E9 80");
}

TEST(HtmlText, NumericEntitiesMatchPython)
{
    // The fixed seed gives the same text on every run, so a failure can be repeated.
    std::mt19937 rng(3);
    std::string text;
    for (int i = 0; i < 300; ++i) {
        uint32_t cp;
        // Draws again until both sides must agree. Even rounds are written in decimal and stay
        // below 100000, because six digits are not decoded. Surrogates and noncharacters are left
        // out because html.unescape replaces or drops them. Starting at A0 avoids the range 80 to
        // 9F, which it maps through windows-1252.
        do
            cp = 0xA0 + rng() % 0x10FF00;
        while ((i % 2 == 0 && cp >= 100000) || cp >= 0x100000 || (cp >= 0xD800 && cp < 0xE000) ||
               (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE);
        text += (i % 2 ? "&#x" + [&] { char b[16]; snprintf(b, sizeof b, "%X", cp); return std::string(b); }()
                       : "&#" + std::to_string(cp)) + ";";
        // The named reference must survive; the pattern in the Python script likewise touches only
        // numeric ones.
        if (i % 7 == 0)
            text += "plain &amp; text ";
    }
    const Bytes expected = runPython("import sys, html, re\n"
                                     "t = sys.stdin.buffer.read().decode()\n"
                                     "out = re.sub(r'&#(x[0-9A-F]+|[0-9]+);', lambda m: html.unescape(m.group(0)), t)\n"
                                     "sys.stdout.buffer.write(out.encode())\n",
                                     text);
    EXPECT_EQ(firstDifference(entities(text), expected), "");
}

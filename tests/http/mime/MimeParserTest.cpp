// Raw header text: field look-ups, the split and unfold rules, the relaxed
// canonical forms against Python's dkim package, and the content-type rules.
#include <gtest/gtest.h>

#include <string>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "text/mime/MimeParser.h"
#include "tests/http/mime/MimeTestSupport.h"

using namespace mimetest;

namespace {

// Holds a status line, a repeated field and, after the blank line, a body line that looks like a
// field. X-Later therefore shows which look-ups stop at the end of the header.
const char *kProxyAnswer = "HTTP/1.1 407 Proxy\r\nContent-Length: 42\r\nProxy-Authenticate: NTLM abc\r\n"
                           "Set-Cookie: a=1\r\nSet-Cookie: b=2\r\n\r\nbody\nX-Later: yes\r\n";

// The value is returned raw, with its line end and any folded lines, so the expected texts carry
// their CRLF.
std::string value(const char *text, const char *name)
{
    StringBuffer out;
    return MimeParser::getHeaderFieldValue(text, name, out) ? out.getString() : "<none>";
}

} // namespace

TEST(MimeParser, FieldValueLookups)
{
    EXPECT_EQ(value(kProxyAnswer, "content-length"), "42\r\n");
    EXPECT_EQ(value(kProxyAnswer, "Proxy-Authenticate"), "NTLM abc\r\n");
    EXPECT_EQ(value("Host: a\r\n continued\r\nX: 1\r\n", "host"), "a\r\n continued\r\n");
    // The whole text is searched by the first look-up, only the header by the others.
    EXPECT_EQ(value(kProxyAnswer, "X-Later"), "yes\r\n");
    // The name must match up to the colon; "Content" does not find Content-Length.
    EXPECT_EQ(value(kProxyAnswer, "Content"), "<none>");
    EXPECT_EQ(value(nullptr, "a"), "<none>");
    StringBuffer out;
    // The index counts from 0 among fields of the same name, so 1 below is the second cookie.
    EXPECT_FALSE(MimeParser::getNthHeaderFieldValue(0, kProxyAnswer, "X-Later", out));
    EXPECT_TRUE(MimeParser::getNthHeaderFieldValue(1, kProxyAnswer, "set-cookie", out));
    // The region copy ends before the blank line, so the last value has no line end.
    EXPECT_STREQ(out.getString(), "b=2");
    EXPECT_EQ(MimeParser::countHeaderFields(kProxyAnswer, "Set-Cookie"), 2);
    // LFLF ends the header too, so the second A is body. Without a blank line, as in the next
    // check, the whole text counts, even a last line without a line end.
    EXPECT_EQ(MimeParser::countHeaderFields("A: 1\n\nA: 2\n", "a"), 1);
    EXPECT_EQ(MimeParser::countHeaderFields("A: 1\nA: 2", "a"), 2);
}

TEST(MimeParser, FieldLinesAndNames)
{
    StringBuffer out;
    // With false the later of the two cookies is returned, with true the first. The buffer is
    // cleared between calls so that each check sees one result only.
    ASSERT_TRUE(MimeParser::getFieldLine(false, kProxyAnswer, "set-cookie", out));
    EXPECT_STREQ(out.getString(), "Set-Cookie: b=2\r\n");
    out.clear();
    ASSERT_TRUE(MimeParser::getFieldLine(true, kProxyAnswer, "SET-COOKIE", out));
    EXPECT_STREQ(out.getString(), "Set-Cookie: a=1\r\n");
    out.clear();
    // With no blank line after it, the field on the last line is not found, while X before it is.
    EXPECT_FALSE(MimeParser::getFieldLine(true, "X: 1\r\nY: 2\r\n", "Y", out));
    EXPECT_TRUE(MimeParser::getFieldLine(true, "X: 1\r\nY: 2\r\n", "X", out));
    out.clear();
    // Names are joined with a colon. The folded line adds none, and the line after the blank one
    // is not read.
    ASSERT_TRUE(MimeParser::getFieldNames("Host: a\r\nX-Two: b\r\n c\r\n\r\nBody: no\r\n", out));
    EXPECT_STREQ(out.getString(), "Host:X-Two");
    out.clear();
    // Without a blank line the call fails. With a status line in front it succeeds but lists
    // nothing, not even A.
    EXPECT_FALSE(MimeParser::getFieldNames("Host: a\r\n", out));
    EXPECT_TRUE(MimeParser::getFieldNames("HTTP/1.1 200 OK\r\nA: b\r\n\r\n", out));
    EXPECT_STREQ(out.getString(), "");
}

TEST(MimeParser, ParamValues)
{
    // A null want means the look-up must fail. A space before the equals sign prevents a match,
    // but one after it is skipped. A semicolon inside quotes does not end a value, text between a
    // closing quote and the next semicolon is ignored, and the name matches in either case.
    struct Case {
        const char *text, *name, *want;
    } cases[] = {
        {"text/html; charset=\"utf-8\"", "charset", "utf-8"},
        {"text/html; charset =utf-8", "charset", nullptr},
        {"multipart/mixed; a=\"x;y\"; boundary=abc;q=1", "BOUNDARY", "abc"},
        {"a=1;b=2", "b", "2"},
        {"a=\"q\" junk; b= 3", "b", "3"},
        {"a=1", "c", nullptr},
    };
    for (const auto &c : cases) {
        StringBuffer out;
        bool ok = MimeParser::getParamValue(c.text, c.name, out);
        EXPECT_EQ(ok, c.want != nullptr) << c.text;
        if (c.want) {
            EXPECT_STREQ(out.getString(), c.want) << c.text;
        }
    }
}

TEST(MimeParser, UnfoldAndSplit)
{
    // A line end is removed only when a space or tab follows, and that character stays. This holds
    // for CRLF and for a bare LF; the other line ends are left as they were, so the result still
    // mixes both kinds.
    StringBuffer sb("A: 1\r\n\tcontinued\nB: 2\n x\r\nC: 3\r\n");
    MimeParser::unfold(sb);
    EXPECT_STREQ(sb.getString(), "A: 1\tcontinued\nB: 2 x\r\nC: 3\r\n");

    ExtPtrArray fields;
    fields.setOwnsItems(true);
    // Each item keeps its folded lines and line ends. The empty line stops the split even though
    // the line before it ends in a bare LF, so C is not a field.
    MimeParser::splitHeaderFields("A: 1\r\n 2\r\nB: 3\n\r\nC: 4\r\n", fields);
    ASSERT_EQ(fields.getSize(), 2);
    EXPECT_STREQ(fields.sbTextAt(0), "A: 1\r\n 2\r\n");
    EXPECT_STREQ(fields.sbTextAt(1), "B: 3\n");
    ExtPtrArray cut;
    cut.setOwnsItems(true);
    // A last line without a line end is not taken as a field, which leaves only A.
    MimeParser::splitHeaderFields("A: 1\r\nB: no line end", cut);
    EXPECT_EQ(cut.getSize(), 1);
}

TEST(MimeParser, BodyAfterHeader)
{
    DataBuffer out;
    std::string text = "A: 1\r\n\r\nbody bytes";
    ASSERT_TRUE(MimeParser::getBody(text.data(), uint32_t(text.size()), out));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(out.getData()), out.getSize()), "body bytes");
    // The length of 10 is passed because the text holds a NUL, where a plain C string would end.
    // With a NUL in the header no body is returned, although the blank line is there.
    std::string withNul("A\0: 1\r\n\r\nx", 10);
    DataBuffer none;
    EXPECT_FALSE(MimeParser::getBody(withNul.data(), uint32_t(withNul.size()), none));
    EXPECT_FALSE(MimeParser::getBody("A: 1", 4, none));
    // A null pointer is refused even with a length that is not 0.
    EXPECT_FALSE(MimeParser::getBody(nullptr, 10, none));
}

TEST(MimeParser, RelaxedFormsAgreeWithDkim)
{
    // The name is lowercased, the blanks around the colon go, inner runs shrink to one space, and
    // trailing blanks are dropped in front of the CRLF.
    StringBuffer line("SUBJECT :  Hello   World \r\n");
    MimeParser::relaxedHeaderLine(line);
    EXPECT_STREQ(line.getString(), "subject:Hello World\r\n");

    // The 7 bytes are "x" and three CRLF pairs. One pair belongs to the line, so the surplus is
    // two pairs, 4 bytes. cut starts at 7 so that a result that was never written would show; null
    // input has to set it to 0.
    uint32_t cut = 7;
    MimeParser::countExtraTrailingCrlf("x\r\n\r\n\r\n", 7, cut);
    EXPECT_EQ(cut, 4u);
    MimeParser::countExtraTrailingCrlf(nullptr, 0, cut);
    EXPECT_EQ(cut, 0u);

    if (!requirePython("dkim"))
        return;
    // Covers names in upper case, no space after the colon, tabs, and folds with blanks on both
    // sides of the line end.
    const char *headers[] = {
        "From: Joe <joe@example.com>\r\nSUBJECT:  Hi\tthere  \r\nX-Folded: a\r\n  b \r\n\tc\r\n",
        "To:x@y\r\nDKIM-Signature: v=1;  a=rsa-sha256;\r\n\t b=abc\r\n",
    };
    for (const char *h : headers) {
        StringBuffer ours;
        MimeParser::relaxedHeader(h, ours);
        EXPECT_EQ(ours.getString(), peerHex({"relaxed-header", hexOf(h)})) << h;
    }
    // Blank lines are dropped only at the end of the body. The one in the middle of the second
    // text stays, and so do the two at the start of the third, which hold nothing but blanks.
    const char *bodies[] = {
        "Hi  there \t\r\n\r\n\r\n\r\n",
        "line one\r\n  two\t words  \r\n\r\nend\r\n",
        " \r\n\t\r\nx\r\n",
    };
    for (const char *b : bodies) {
        StringBuffer ours;
        MimeParser::relaxedBody(b, ours);
        EXPECT_EQ(ours.getString(), peerHex({"relaxed-body", hexOf(b)})) << b;
    }
}

TEST(MimeParser, ContentTypes)
{
    // Extensions match in either case; an unknown or empty one gets application/octet-stream.
    EXPECT_STREQ(MimeParser::getContentTypeForExtension("JPG"), "image/jpeg");
    EXPECT_STREQ(MimeParser::getContentTypeForExtension("Z"), "application/x-compress");
    EXPECT_STREQ(MimeParser::getContentTypeForExtension("nope"), "application/octet-stream");
    EXPECT_STREQ(MimeParser::getContentTypeForExtension(""), "application/octet-stream");
    // The table is one flat run of 264 strings, index 0 to 263, starting with an extension and
    // ending with a type. An index outside that range gives null.
    EXPECT_STREQ(MimeParser::contentTypeTableEntry(0), "jpg");
    EXPECT_STREQ(MimeParser::contentTypeTableEntry(263), "application/x-compress");
    EXPECT_EQ(MimeParser::contentTypeTableEntry(264), nullptr);
    EXPECT_EQ(MimeParser::contentTypeTableEntry(-1), nullptr);

    // A text/ type counts with parameters after it, but application/json only when nothing
    // follows. Case does not matter.
    struct Case {
        const char *type;
        bool text;
    } cases[] = {{"Text/Plain; charset=x", true}, {"application/json", true},
                 {"application/json; charset=utf-8", false}, {"APPLICATION/XML", true},
                 {"application/octet-stream", false}, {"image/png", false}};
    for (const auto &c : cases)
        EXPECT_EQ(MimeParser::isTextContentType(StringBuffer(c.type)), c.text) << c.type;
}

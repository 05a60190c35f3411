// The response object: body text by its charset (checked against Python's
// codecs), header fields, cookies and URL-encoded parameters.
#include <gtest/gtest.h>

#include <string>

#include "core/platform/Psdk.h"
#include "core/strings/XString.h"
#include "http/client/ClsHttpResponse.h"
#include "tests/support/Command.h"
#include "tests/support/PythonPeer.h"
#include "tests/support/TempDir.h"

namespace {

// Builds response objects from literal header text and body bytes, with no server involved, and
// checks what the accessors make of them. makeResponse parses the head first and then appends the
// body with its explicit length, so the bytes go in untouched. The charset cases compare BodyStr
// and GetBodySb with Python's decoding of the same bytes, under two ANSI code pages. The other
// tests cover header fields, cookies, URL-encoded parameters and saving text with chosen line
// ends. The caller owns the returned response and must release it.
ClsHttpResponse *makeResponse(const std::string &head, const std::string &body)
{
    ClsHttpResponse *r = ClsHttpResponse::createNew();
    LogNull log;
    EXPECT_TRUE(r->result().response.setFromText(head.c_str(), log));
    r->body().append(body.data(), static_cast<uint32_t>(body.size()));
    return r;
}

// Python's reading of the bytes in the named codec, as UTF-8.
std::string pythonDecode(const std::string &body, const char *codec)
{
    // The codec name becomes part of the script's source, while the body goes through standard
    // input as raw bytes and needs no quoting.
    auto res = zdtest::runPython(std::string("import sys; sys.stdout.buffer.write(sys.stdin.buffer.read().decode('") +
                                     codec + "').encode('utf-8'))",
                                 body);
    EXPECT_TRUE(res.ok()) << "python3 could not decode as " << codec;
    return res.out;
}

struct BodyCase {
    const char *name;
    const char *contentType;  // empty: no field
    std::string body;
    // The codec the client's choice must agree with. It states the expected rule, so it may differ
    // from the charset named in the header.
    const char *pythonCodec;
};

// Some rows set two hints against each other. BomBeatsHeader has a UTF-8 mark under an iso-8859-2
// header, and the mark must win and vanish from the text. MetaCharsetOf7bitHtmlIgnored names
// utf-16 in a body of plain ASCII, where following the tag would ruin the text. The JSON rows
// separate real JSON types, which default to UTF-8, from a type that merely begins the same way.
const BodyCase kBodyCases[] = {
    {"BomBeatsHeader", "text/plain; charset=iso-8859-2", "\xEF\xBB\xBFZ\xC3\xBCrich", "utf-8-sig"},
    {"BomOnlyIsNotBom", "text/plain", "\xEF\xBB\xBF", "cp1252"},
    {"HeaderCharset", "text/plain; charset=iso-8859-2", "\xB1\xE6 text", "iso-8859-2"},
    {"MetaCharsetOf8bitHtml", "text/html",
     "<html><head><meta charset=\"koi8-r\"></head><body>\xF0\xD2\xC9</body></html>", "koi8_r"},
    {"MetaCharsetOf7bitHtmlIgnored", "text/html",
     "<html><head><meta charset=\"utf-16\"></head><body>plain</body></html>", "cp1252"},
    {"Windows1252Fallback", "", "caf\xE9 \x80", "cp1252"},
    {"UnknownNameIsLatin1", "text/plain; charset=x-nobody-knows", "caf\xE9 \xFF\xA4", "latin-1"},
    {"Utf8Header", "application/json; charset=utf-8", "{\"a\":\"\xE2\x82\xAC\"}", "utf-8"},
    {"EmptyBody", "text/plain", "", "cp1252"},
    {"JsonWithoutCharsetIsUtf8", "application/json", "{\"name\":\"\xED\x95\x9C\xEA\xB5\xAD\"}", "utf-8"},
    {"JsonTypeAnyCaseWithOtherParameters", "Application/JSON; q=1", "\xE2\x82\xAC", "utf-8"},
    {"PlusJsonWithoutCharsetIsUtf8", "application/problem+json", "{\"t\":\"\xC3\xBC\"}", "utf-8"},
    {"JsonCharsetParameterWins", "application/json; charset=iso-8859-2", "\xB1\xE6", "iso-8859-2"},
    {"JsonLookalikeKeepsFallback", "application/jsonrequest", "caf\xE9", "cp1252"},
};

class ResponseBody : public ::testing::TestWithParam<BodyCase> {};

TEST_P(ResponseBody, MatchesPythonCodecUnderAnsiPages)
{
    const BodyCase &c = GetParam();
    std::string head = "HTTP/1.1 200 OK\r\n";
    // An empty type leaves the field out altogether, which is not the same as sending it with no
    // value.
    if (*c.contentType)
        head += std::string("Content-Type: ") + c.contentType + "\r\n";
    head += "\r\n";
    // Worked out once, outside the loop, because the answer must not depend on the code page.
    const std::string expected = pythonDecode(c.body, c.pythonCodec);
    // The code page is a setting shared beyond this test, so it is saved here and put back at the
    // end.
    const uint32_t saved = PsdkWin32::ansiCodePage();
    // A Western and a Korean page: text that fell back to the ANSI page instead of a fixed charset
    // would differ between them.
    for (uint32_t ansi : {1252u, 949u}) {
        PsdkWin32::setAnsiCodePage(ansi);
        ClsHttpResponse *r = makeResponse(head, c.body);
        XString text;
        r->BodyStr(text);
        EXPECT_EQ(std::string(text.getUtf8()), expected) << "ANSI " << ansi;
        XString sb;
        // The prefix shows that GetBodySb appends to what the caller has and does not replace it.
        sb.appendUtf8("prefix:");
        EXPECT_TRUE(r->GetBodySb(sb));
        EXPECT_EQ(std::string(sb.getUtf8()), "prefix:" + expected);
        r->release();
    }
    PsdkWin32::setAnsiCodePage(saved);
}

INSTANTIATE_TEST_SUITE_P(Charsets, ResponseBody, ::testing::ValuesIn(kBodyCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ResponseObject, HeaderFieldsStatusAndCharset)
{
    // The status line has a doubled blank before the reason and one after it; neither may show up
    // in the status text.
    ClsHttpResponse *r = makeResponse("HTTP/1.1 404  Not Found \r\nContent-Type: text/plain\r\nContent-Length: 5\r\n"
                                      "X-A: 1\r\n\r\n",
                                      "hello");
    EXPECT_EQ(r->get_StatusCode(), 404);
    XString s;
    r->get_StatusText(s);
    EXPECT_STREQ(s.getUtf8(), "Not Found");
    r->get_Charset(s);
    // The Content-Type names no charset, so this is the default for a text type.
    EXPECT_STREQ(s.getUtf8(), "us-ascii");
    EXPECT_EQ(r->get_ContentLength64(), 5);
    EXPECT_EQ(r->get_NumHeaderFields(), 3);
    // Indexes start at 0, so 2 is the last of the three fields; the status line is not counted.
    EXPECT_TRUE(r->GetHeaderName(2, s));
    EXPECT_STREQ(s.getUtf8(), "X-A");
    // One past the end. The output still held "X-A" from the call above, so the empty string below
    // shows that a failed lookup clears it.
    EXPECT_FALSE(r->GetHeaderValue(3, s));
    EXPECT_STREQ(s.getUtf8(), "");
    // Lower case on purpose: field names are matched without regard to case.
    XString name("x-a");
    EXPECT_TRUE(r->GetHeaderField(name, s));
    EXPECT_STREQ(s.getUtf8(), "1");
    r->Header(s);
    // The header text stops after the last field, whereas the full MIME text below adds the blank
    // line and the body.
    EXPECT_TRUE(std::string(s.getUtf8()).ends_with("X-A: 1\r\n"));
    r->get_FullMime(s);
    EXPECT_TRUE(std::string(s.getUtf8()).ends_with("X-A: 1\r\n\r\nhello"));
    r->release();
}

TEST(ResponseObject, CookiesFromSetCookieFields)
{
    ClsHttpResponse *r = makeResponse("HTTP/1.1 200 OK\r\nSet-Cookie: sid=abc; Path=/app\r\n"
                                      "Set-Cookie: Lang=en; Domain=example.com; Expires=Wed, 21 Oct 2037 07:28:00 GMT\r\n\r\n",
                                      "");
    // The head does not say which host was asked, so it is supplied here for the first cookie,
    // which has no Domain.
    r->setDomain("www.example.com");
    EXPECT_EQ(r->get_NumCookies(), 2);
    XString s;
    EXPECT_TRUE(r->GetCookieName(0, s));
    EXPECT_STREQ(s.getUtf8(), "sid");
    // No Domain attribute: the cookie belongs to the request host alone.
    EXPECT_TRUE(r->GetCookieDomain(0, s));
    EXPECT_STREQ(s.getUtf8(), "www.example.com");
    EXPECT_TRUE(r->GetCookiePath(0, s));
    EXPECT_STREQ(s.getUtf8(), "/app");
    // The cookie was set as "Lang", so the lookup by name ignores case.
    XString name("LANG");
    EXPECT_TRUE(r->GetCookieValueByName(name, s));
    EXPECT_STREQ(s.getUtf8(), "en");
    // Two cookies have indexes 0 and 1, so 2 is past the end and must fail.
    EXPECT_FALSE(r->GetCookieName(2, s));
    EXPECT_TRUE(r->GetCookieExpiresStr(1, s));
    // The date comes back as it was sent, including the comma inside it.
    EXPECT_STREQ(s.getUtf8(), "Wed, 21 Oct 2037 07:28:00 GMT");
    r->release();
}

TEST(ResponseObject, UrlEncodedParameters)
{
    ClsHttpResponse *r = ClsHttpResponse::createNew();
    // The rows fix these rules: the first of two equal names wins, parameter names are
    // case-sensitive, and a name without "=" is found with an empty value. Splitting comes before
    // decoding, so in b=x%20y%26z the %26 becomes part of the value "x y&z" and does not end it.
    struct Case {
        const char *encoded, *name;
        bool found;
        const char *value;
    } cases[] = {
        {"a=1&b=x%20y%26z&b=2", "b", true, "x y&z"},
        {"A=1", "a", false, ""},
        {"flag&x=1", "flag", true, ""},
        {"k%3D=v", "k=", true, "v"},
    };
    for (const auto &c : cases) {
        XString enc(c.encoded), name(c.name), out;
        EXPECT_EQ(r->UrlEncParamValue(enc, name, out), c.found) << c.encoded;
        EXPECT_STREQ(out.getUtf8(), c.value) << c.encoded;
    }
    r->release();
}

TEST(ResponseObject, SaveBodyTextLineEnds)
{
    zdtest::TempDir dir;
    // The body mixes both kinds of line end, so each save has one to convert and one to leave
    // alone; the existing CRLF must not gain a second CR.
    ClsHttpResponse *r = makeResponse("HTTP/1.1 200 OK\r\n\r\n", "a\nb\r\nc");
    XString crlfPath(dir.file("crlf.txt").c_str()), lfPath(dir.file("lf.txt").c_str());
    ASSERT_TRUE(r->SaveBodyText(true, crlfPath));
    ASSERT_TRUE(r->SaveBodyText(false, lfPath));
    EXPECT_EQ(zdtest::mustRun("cat " + zdtest::shellQuote(dir.file("crlf.txt"))), "a\r\nb\r\nc");
    EXPECT_EQ(zdtest::mustRun("cat " + zdtest::shellQuote(dir.file("lf.txt"))), "a\nb\nc");
    // The directory does not exist, so the save has to report failure.
    XString bad("/nonexistent-dir/x/y");
    EXPECT_FALSE(r->SaveBodyBinary(bad));
    r->release();
}

} // namespace

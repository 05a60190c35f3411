// The request model: defaults and setters, header-field rules, parameters
// from URLs, text and binary bodies with gzip and Content-MD5, and the XML
// form checked by xmllint and read back.
#include <gtest/gtest.h>

#include "tests/support/Command.h"

#include "tests/support/TempDir.h"

#include <fstream>
#include <string>

#include "compress/Gzip.h"
#include "core/log/ZdLogger.h"
#include "core/objects/ClsBase.h"
#include "core/platform/Psdk.h"
#include "http/engine/HttpRequestItem.h"
#include "http/engine/ZdHttpRequest.h"
#include "http/url/UrlObject.h"
#include "tests/http/auth/AuthTestSupport.h"
#include "xml/ClsXml.h"

namespace {

// The tests fill a request through its setters or builders and read it back through getters and
// public fields, which shows where a value ends up: some header names go to fields of their own
// instead of the header list. This helper renders one parameter as name=value so that both halves
// are checked in one comparison. The last test sends a request through XML into a second object
// and then copies that one.
std::string param(const _zdHttpRequest &r, int i)
{
    XString n, v;
    LogNull log;
    r.getParamName(i, n);
    r.getParamValueAt(i, v, log);
    return std::string(n.getUtf8()) + "=" + v.getUtf8();
}

} // namespace

TEST(HttpRequest, DefaultsAndSetters)
{
    // The default charset is taken from the code page when the object is constructed. The page
    // must therefore be set before that line, and changing it afterwards no longer affects r.
    PsdkWin32::setAnsiCodePage(1252);
    _zdHttpRequest r;
    PsdkWin32::setAnsiCodePage(0);
    EXPECT_STREQ(r.verb.getString(), "GET");
    EXPECT_STREQ(r.httpVersion.getString(), "1.1");
    EXPECT_STREQ(r.path.getString(), "/");
    EXPECT_STREQ(r.charset.getString(), "windows-1252");
    r.setVerb("   ");
    StringBuffer v;
    r.getVerb(v);
    EXPECT_STREQ(v.getString(), "GET");
    struct Case {
        const char *in, *out;
    } paths[] = {{"   ", "/"}, {"a/b", "/a/b"}, {"\\a\\b", "/a/b"}, {"a\\b", "/a\\b"}, {"/p?q=1", "/p?q=1"}};
    for (const auto &c : paths) {
        r.setPath(c.in);
        EXPECT_STREQ(r.path.getString(), c.out) << c.in;
    }
}

TEST(HttpRequest, HeaderFieldRules)
{
    _zdHttpRequest r;
    r.setHeaderField("host", "h.example", false);
    r.setHeaderField("Content-Type", "text/plain", false);
    r.setHeaderField("Content-Length", "9", false);
    // None of the three counts as a listed field. Host lives in m_host, yet hasHeaderField still
    // finds it, in any case of letters.
    EXPECT_EQ(r.getNumHeaderFields(), 0);
    EXPECT_STREQ(r.m_host.getString(), "h.example");
    EXPECT_TRUE(r.hasHeaderField("HOST"));
    r.setHeaderField("Accept", "x", false);
    // The last argument decides what an empty value means: with true the field is kept empty, with
    // false an existing field of that name is removed, as Accept is below.
    r.setHeaderField("X-E", "", true);
    EXPECT_EQ(r.getNumHeaderFields(), 2);
    r.setHeaderField("accept", "", false);
    EXPECT_EQ(r.getNumHeaderFields(), 1);
    EXPECT_TRUE(r.hasHeaderField("x-e"));
    // The old content must be replaced, not appended to.
    StringBuffer out("old");
    r.getHeaderField("content-type", out);
    EXPECT_STREQ(out.getString(), "text/plain");

    // Whitespace is dropped inside the name as well as around it.
    r.addParam(" a b\t", "1");
    EXPECT_EQ(param(r, 0), "ab=1");
    LogNull log;
    // The URL's parameters replace the earlier ab, so three remain, not four. Values are decoded,
    // the bare c gets an empty value, and the query leaves the path.
    r.setFromUrl("http://h.example/p?a=1&b=x%20y&c", true, log);
    EXPECT_STREQ(r.path.getString(), "/p");
    ASSERT_EQ(r.getNumParams(), 3);
    EXPECT_EQ(param(r, 0), "a=1");
    EXPECT_EQ(param(r, 1), "b=x y");
    EXPECT_EQ(param(r, 2), "c=");
    r.setCharset("utf-8");
    StringBuffer enc;
    r.getUrlEncodedParams(enc);
    // A space is written as %20, not as a plus sign.
    EXPECT_STREQ(enc.getString(), "a=1&b=x%20y&c=");
    StringBuffer withGet;
    r.pathWithGetParams(withGet);
    EXPECT_STREQ(withGet.getString(), "/p?a=1&b=x%20y&c=");
}

TEST(HttpRequest, TextAndBinaryBodies)
{
    LogNull log;
    UrlObject url;
    ASSERT_TRUE(url.urlObject_loadUrl("https://h.example/up?x=1", log));
    _zdHttpRequest r;
    XString text("h\xC3\xA9llo"), cs("utf-8"), type("text/plain");
    // The two flags ask for Content-MD5 and gzip, in that order, as the calls below with one of
    // them off show.
    ASSERT_TRUE(r.buildTextRequest("PUT", url, text, cs, type, true, true, log));
    StringBuffer md5, enc;
    r.getHeaderField("Content-MD5", md5);
    EXPECT_STREQ(md5.getString(), "vlDoR4zyT/NZW8cwf7kbUA==");
    r.getHeaderField("Content-Encoding", enc);
    EXPECT_STREQ(enc.getString(), "gzip");
    DataBuffer plain;
    ASSERT_TRUE(Gzip::unGzipData(r.reqData.altBody, plain, log, nullptr));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(plain.getData()), plain.getSize()), "h\xC3\xA9llo");
    // The builder keeps the query in the path, unlike setFromUrl as called in the test above.
    EXPECT_STREQ(r.path.getString(), "/up?x=1");

    _zdHttpRequest empty;
    XString none("");
    // With nothing to compress, the gzip flag is ignored and no Content-Encoding is announced.
    ASSERT_TRUE(empty.buildTextRequest("POST", url, none, cs, type, false, true, log));
    EXPECT_EQ(empty.reqData.altBody.getSize(), 0u);
    EXPECT_FALSE(empty.hasHeaderField("Content-Encoding"));

    _zdHttpRequest latin;
    XString l1("iso-8859-1");
    ASSERT_TRUE(latin.buildTextRequest("POST", url, text, l1, type, false, false, log));
    // The text takes six bytes in UTF-8 but five here, because the accented letter becomes a
    // single byte.
    EXPECT_EQ(latin.reqData.altBody.getSize(), 5u);

    _zdHttpRequest bin;
    DataBuffer bytes;
    // The length is given because the data starts with a NUL.
    bytes.append("\x00\x01\x02", 3);
    ASSERT_TRUE(bin.buildBinaryRequest("POST", url, nullptr, bytes, type, true, false, log));
    EXPECT_EQ(bin.reqData.altBody.getSize(), 3u);
    EXPECT_TRUE(bin.hasHeaderField("Content-MD5"));
    // Given a path, the request records only that and drops the three bytes left from the call
    // before. The file is not opened here; it need not exist.
    ASSERT_TRUE(bin.buildBinaryRequest("POST", url, "/tmp/some/file", bytes, type, false, false, log));
    EXPECT_EQ(bin.reqData.altBody.getSize(), 0u);
    EXPECT_STREQ(bin.reqData.bodyFilePath.getUtf8(), "/tmp/some/file");
}

TEST(HttpRequest, XmlFormRoundTrip)
{
    _zdHttpRequest r;
    r.setVerb("POST");
    r.setPath("/a b");
    r.setCharset("utf-8");
    r.setSendCharset(true);
    r.setHeaderField("Content-Type", "text/plain", false);
    r.setHeaderField("X-A", "v\xC3\xA9", false);
    r.setBodyString("body <&>");
    r.addParam("p", "1");
    LogNull log;
    ClsXml *xml = ClsXml::create();
    ASSERT_NE(xml, nullptr);
    xml->setTag("httpRequest");
    r.toXml(*xml);
    StringBuffer text;
    xml->getXml(false, text, log);
    if (authtest::haveProgram("xmllint")) {
        zdtest::TempDir tempDir;
    std::string dir = tempDir.path().string();
        // The temporary stream is closed at the end of the statement, so xmllint reads a complete
        // file.
        std::ofstream(dir + "/r.xml") << text.getString();
        int code = -1;
        zdtest::CommandResult out_ = zdtest::runCommand("xmllint --noout " + dir + "/r.xml 2>&1");
        std::string out = out_.out;
        code = out_.status;
        EXPECT_EQ(code, 0) << out;
    } else {
        ADD_FAILURE() << "xmllint (libxml2-utils) is needed";
    }
    _zdHttpRequest back;
    // Loading adds to the parameters already present instead of replacing them, so this one stays
    // first.
    back.addParam("kept", "0");
    back.loadFromXml(*xml, log);
    // Released before the checks, which therefore depend only on what back took over.
    ClsBase::releaseIfValid(xml);
    EXPECT_STREQ(back.verb.getString(), "POST");
    EXPECT_STREQ(back.path.getString(), "/a b");
    EXPECT_STREQ(back.contentType.getString(), "text/plain");
    EXPECT_EQ(back.sendCharset, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(back.reqData.altBody.getData()), back.reqData.altBody.getSize()),
              "body <&>");
    ASSERT_EQ(back.getNumParams(), 2);
    EXPECT_EQ(param(back, 0), "kept=0");
    EXPECT_EQ(param(back, 1), "p=1");
    StringBuffer xa;
    back.getHeaderField("X-A", xa);
    EXPECT_STREQ(xa.getString(), "v\xC3\xA9");
    _zdHttpRequest copy(back);
    EXPECT_EQ(copy.getNumParams(), 2);
    // Copying keeps the parameters but leaves the header fields behind, though back has X-A.
    EXPECT_EQ(copy.getNumHeaderFields(), 0);
}

// The request object: rendering, header and parameter edits, presets, the
// stream-chunk limit, the XML round trip, and the marketplace signature
// checked against Python's hmac and urllib.parse.quote.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "core/buffers/ClsBinData.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/ClsStringBuilder.h"
#include "core/strings/XString.h"
#include "http/client/ClsHttpRequest.h"
#include "http/cookies/CookieMgr.h"
#include "http/cookies/ZdCookie.h"
#include "tests/support/Command.h"
#include "tests/support/PythonPeer.h"
#include "tests/support/TempDir.h"

namespace {

// Each test builds a fresh request, edits it through its own methods and judges it by what comes
// out: rendered text, a generated file or the getters. RequestHolder owns the request and releases
// it when the scope ends, so an ASSERT that leaves a test early does not leak it. Bodies are
// compared through GenerateRequestFile and fileBody, which keep every byte. The cookie test first
// fills a jar in a temporary directory, and the signature test hands the finished parameters to a
// Python script that signs them independently.
struct RequestHolder {
    ClsHttpRequest *r = ClsHttpRequest::createNew();
    ~RequestHolder() { r->release(); }
    std::string text()
    {
        // EXPECT rather than ASSERT, because an ASSERT returns no value and cannot be used in a
        // function that returns a string.
        XString out;
        EXPECT_TRUE(r->GenerateRequestText(out));
        return out.getUtf8();
    }
};

TEST(HttpRequestObject, NewRequestRendersPlainGet)
{
    RequestHolder h;
    const std::string text = h.text();
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // the text begins with this request line.
    EXPECT_EQ(text.rfind("GET / HTTP/1.1\r\n", 0), 0u) << text;
    EXPECT_EQ(text.find("Content-Type"), std::string::npos) << text;
}

TEST(HttpRequestObject, ContentTypeRules)
{
    RequestHolder h;
    XString type("  text/plain; charset=utf-8 "), out, name("Content-Type");
    h.r->put_ContentType(type);
    h.r->get_ContentType(out);
    // The getter gives the bare media type, while the header field keeps the charset parameter;
    // both lose the outer blanks.
    EXPECT_STREQ(out.getUtf8(), "text/plain");
    EXPECT_TRUE(h.r->GetHeaderField(name, out));
    EXPECT_STREQ(out.getUtf8(), "text/plain; charset=utf-8");
    XString empty("");
    // An empty type takes the field away, and changing the verb to POST must not bring it back.
    h.r->put_ContentType(empty);
    XString post("POST");
    h.r->put_Verb(post);
    EXPECT_EQ(h.text().find("Content-Type"), std::string::npos);

    h.r->SetupPostForm();
    h.r->addParam("a", "1");
    // SetupGet has to drop the form type that SetupPostForm set, even though a parameter is still
    // present.
    h.r->SetupGet();
    EXPECT_EQ(h.text().find("Content-Type"), std::string::npos);
    h.r->SetupPostForm();
    h.r->RemoveAllParams();
    // With the parameters gone and a body loaded after SetupDelete, the request is expected to
    // carry the form type, unlike after SetupGet.
    h.r->SetupDelete();
    XString body("x=1");
    XString cs("utf-8");
    ASSERT_TRUE(h.r->LoadBodyFromString(body, cs));
    EXPECT_NE(h.text().find("Content-Type: application/x-www-form-urlencoded"), std::string::npos) << h.text();
}

TEST(HttpRequestObject, PathsHeadersAndParams)
{
    RequestHolder h;
    struct Case {
        // Backslashes turn into slashes and a leading slash is added, so a\b becomes /a/b. An
        // empty path becomes the root, and a query stays attached.
        const char *in, *out;
    } paths[] = {{"a\\b", "/a/b"}, {"", "/"}, {"/x/y?z", "/x/y?z"}};
    for (const auto &c : paths) {
        XString in(c.in), out;
        h.r->put_Path(in);
        h.r->get_Path(out);
        EXPECT_STREQ(out.getUtf8(), c.out) << c.in;
    }
    // A field with an empty value is stored, but a caller's Content-Length is ignored. Two adds
    // therefore leave one field, and index 1 is already out of range.
    XString n1("X-Empty"), v1(""), n2("Content-Length"), v2("99"), out;
    h.r->AddHeader(n1, v1);
    h.r->AddHeader(n2, v2);
    EXPECT_EQ(h.r->get_NumHeaderFields(), 1);
    EXPECT_TRUE(h.r->GetHeaderName(0, out));
    EXPECT_STREQ(out.getUtf8(), "X-Empty");
    EXPECT_FALSE(h.r->GetHeaderValue(1, out));

    h.r->addParam("my name", "v");
    // The name is matched after trimming and collapsing runs of blanks, so this finds "my name".
    XString spaced("  my  name ");
    h.r->RemoveParam(spaced);
    EXPECT_EQ(h.r->get_NumParams(), 0);
}

TEST(HttpRequestObject, StreamChunkLimit)
{
    RequestHolder h;
    // Offset and size travel as decimal strings. 4294967295 is 2^32 - 1, the largest size
    // accepted; one more is refused and the reason is put in the log.
    XString path("/tmp/x"), off("0"), big("4294967296"), max("4294967295");
    EXPECT_FALSE(h.r->StreamChunkFromFile(path, off, big));
    XString logText;
    h.r->get_LastLogText(logText);
    EXPECT_NE(std::string(logText.getUtf8()).find("Max number of bytes is 4GB."), std::string::npos);
    EXPECT_TRUE(h.r->StreamChunkFromFile(path, off, max));
}

TEST(HttpRequestObject, XmlRoundTrip)
{
    RequestHolder a, b;
    // The ampersand in the value is special in XML, so it comes back intact only if writing
    // escapes it and loading undoes that.
    XString verb("PUT"), path("/p q"), name("k"), value("v&w");
    a.r->put_Verb(verb);
    a.r->put_Path(path);
    a.r->AddParam(name, value);
    XString xml;
    ASSERT_TRUE(a.r->ToXml(xml));
    EXPECT_NE(std::string(xml.getUtf8()).find("<httpRequest"), std::string::npos);
    ASSERT_TRUE(b.r->loadFromXml(xml));
    XString out;
    b.r->get_Verb(out);
    EXPECT_STREQ(out.getUtf8(), "PUT");
    EXPECT_TRUE(b.r->GetParam(name, out));
    EXPECT_STREQ(out.getUtf8(), "v&w");
}

// Returns what follows the first blank line; the 4 skips the CRLF CRLF itself. A missing or
// headerless file yields a marker, so it cannot pass for an empty body.
std::string fileBody(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t end = all.find("\r\n\r\n");
    return end == std::string::npos ? "<no header end>" : all.substr(end + 4);
}

// The builder's text goes out in the charset, the binary data's bytes as they are.
TEST(HttpRequestObject, BodiesFromBuilderAndBinaryData)
{
    zdtest::TempDir dir;
    const std::string path = dir.file("req");
    XString file(path.c_str());
    RequestHolder h;
    XString put("PUT");
    h.r->put_Verb(put);
    ClsStringBuilder *sb = ClsStringBuilder::createNewCls();
    ClsBinData *bd = ClsBinData::createNewCls();
    ASSERT_TRUE(sb && bd);
    // These are the UTF-8 bytes of an accented e, two bytes here but the single byte E9 in
    // iso-8859-1, so the two charsets must give different bodies.
    sb->text().appendUtf8("caf\xC3\xA9");
    XString latin1("iso-8859-1"), utf8("utf-8");
    ASSERT_TRUE(h.r->LoadBodyFromSb(*sb, latin1));
    ASSERT_TRUE(h.r->GenerateRequestFile(file));
    EXPECT_EQ(fileBody(path), "caf\xE9");
    // Each load replaces the previous body and each generate replaces the file, so the same
    // request and path serve all three checks.
    ASSERT_TRUE(h.r->LoadBodyFromSb(*sb, utf8));
    ASSERT_TRUE(h.r->GenerateRequestFile(file));
    EXPECT_EQ(fileBody(path), "caf\xC3\xA9");
    // The length is given explicitly because the data starts with a zero byte, where a C string
    // would end.
    bd->data().append("\x00\xFF\x01", 3);
    ASSERT_TRUE(h.r->LoadBodyFromBd(*bd));
    ASSERT_TRUE(h.r->GenerateRequestFile(file));
    EXPECT_EQ(fileBody(path), std::string("\x00\xFF\x01", 3));
    ClsBase::releaseIfValid(sb);
    ClsBase::releaseIfValid(bd);
}

// The stored cookies of the domain that match the path, secure ones too, the
// longer path first, become the Cookie field; no jar, no field.
TEST(HttpRequestObject, AddCookiesFromTheJar)
{
    zdtest::TempDir dir;
    CookieMgr mgr;
    LogNull log;
    // Both cookies named "a" must survive, as they differ in path. "host" is stored without a
    // leading dot, which limits it to that exact host.
    struct Stored {
        const char *name, *value, *domain, *path;
        bool secure;
    } stored[] = {{"a", "1", ".example.com", "/", false},
                  {"s", "x", ".example.com", "/", true},
                  {"a", "2", ".example.com", "/app", false},
                  {"deep", "3", ".example.com", "/app/x", false},
                  {"host", "5", "example.com", "/", false},
                  {"other", "4", "other.example.com", "/", false}};
    for (const auto &k : stored) {
        std::unique_ptr<_zdCookie> c(_zdCookie::createNew());
        c->setNameValue(k.name, k.value);
        c->setDomain(k.domain);
        c->path.setString(k.path);
        c->secure = k.secure;
        ASSERT_TRUE(mgr.saveCookie(dir.path().c_str(), nullptr, StringBuffer(k.domain), *c, log, nullptr)) << k.name;
    }
    XString cookieDir(dir.path().c_str()), name("Cookie"), out;
    // Domains are trimmed and compared without case. For /app, a=2 comes first because its path is
    // longer, the cookies of / follow, and /app/x does not match. The www host gets the dotted
    // domain's cookies but not host=5; other.example.com adds its own to the inherited ones.
    struct Case {
        const char *domain, *path;
        bool ok;
        const char *cookie;  // "" for no field
    } cases[] = {{" Example.COM ", "/app", true, "a=2; a=1; s=x; host=5"},
                 {"www.example.com", "/", true, "a=1; s=x"},
                 {".other.example.com", "/nothing-here", true, "a=1; s=x; other=4"},
                 {"elsewhere.test", "/", false, ""}};
    for (const auto &c : cases) {
        // A new request for each case, so a Cookie field from the previous case cannot linger.
        RequestHolder h;
        XString domain(c.domain), path(c.path);
        EXPECT_EQ(h.r->AddCookies(cookieDir, domain, path), c.ok) << c.domain;
        // The string is shared by all cases, so the last one also shows that looking up a missing
        // field empties it.
        h.r->GetHeaderField(name, out);
        EXPECT_STREQ(out.getUtf8(), c.cookie) << c.domain;
    }
    RequestHolder none;
    XString empty(""), domain("example.com"), path("/");
    EXPECT_FALSE(none.r->AddCookies(empty, domain, path));
    EXPECT_FALSE(none.r->hasHeaderField("Cookie"));
}

// Python recomputes the signature from the parameters the request ended with.
const char *kMwsPeer = R"(
import sys, hmac, hashlib, base64
from urllib.parse import quote
lines = sys.stdin.buffer.read().decode('utf-8').split('\n')
verb, host, path, key = lines[0], lines[1], lines[2], lines[3]
params = {}
for line in lines[4:]:
    if line:
        n, v = line.split('\t', 1)
        params[n] = v
sig = params.pop('Signature')
q = '&'.join(quote(n, safe='-_.~') + '=' + quote(params[n], safe='-_.~')
             for n in sorted(params, key=lambda s: s.encode('utf-8')))
text = verb + '\n' + host + '\n' + path + '\n' + q
want = base64.b64encode(hmac.new(key.encode('utf-8'), text.encode('utf-8'), hashlib.sha256).digest()).decode()
print('OK' if want == sig else 'MISMATCH ' + want + ' ' + sig + ' ' + text)
)";

TEST(HttpRequestObject, MwsSignatureMatchesPython)
{
    RequestHolder h;
    XString post("POST"), path("/Orders/2013-09-01");
    h.r->put_Verb(post);
    h.r->put_Path(path);
    // The values exercise the encoding: "a b/c %*'!~" must become a%20b%2Fc%20%25%2A%27%21~, with
    // %20 for a blank, not a plus. Names sort by bytes, which puts AWSAccessKeyId before Action,
    // since W is lower than c.
    h.r->addParam("Action", "ListOrders");
    h.r->addParam("Note", "a b/c %*'!~");
    h.r->addParam("Name", "Z\xC3\xBCrich");
    h.r->addParam("AWSAccessKeyId", "AKIDEXAMPLE");
    h.r->addParam("Empty", "");
    XString domain("mws.amazonservices.com"), secret("s3cr\xC3\xA9t");
    // The second round signs a request that is already signed. The old Timestamp and Signature
    // must be replaced, not joined by new ones or signed along.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(h.r->AddMwsSignature(domain, secret));
        // The script expects verb, host, path and key on one line each, then a name, a tab and a
        // value per line, so no value may contain a line break.
        std::string input = "POST\nmws.amazonservices.com\n/Orders/2013-09-01\ns3cr\xC3\xA9t\n";
        int timestamps = 0, signatures = 0;
        for (int32_t i = 0; i < h.r->get_NumParams(); ++i) {
            XString n, v;
            ASSERT_TRUE(h.r->GetParamName(i, n));
            ASSERT_TRUE(h.r->GetParamValue(i, v));
            // The comparison adds 1 for a match and 0 otherwise.
            timestamps += std::string(n.getUtf8()) == "Timestamp";
            signatures += std::string(n.getUtf8()) == "Signature";
            input += std::string(n.getUtf8()) + "\t" + v.getUtf8() + "\n";
        }
        EXPECT_EQ(timestamps, 1);
        EXPECT_EQ(signatures, 1);
        auto res = zdtest::runPython(kMwsPeer, input);
        ASSERT_TRUE(res.ok()) << "python3 failed";
        EXPECT_EQ(res.out, "OK\n");
    }
}

} // namespace

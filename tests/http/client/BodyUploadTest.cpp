// Body uploads against the scripted peer: the bytes that arrive (charset,
// Content-MD5 and gzip checked by Python's hashlib and gzip), the statuses
// that fail, the text answers and the progress basis of each call.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>

#include "core/buffers/DataBuffer.h"
#include "core/strings/XString.h"
#include "http/client/ClsHttp.h"
#include "http/client/ClsHttpResponse.h"
#include "pki/api/ClsCert.h"
#include "tests/http/engine/EngineTestSupport.h"
#include "tests/http/auth/AuthTestSupport.h"
#include "tests/support/Command.h"
#include "tests/support/PythonPeer.h"
#include "tests/support/TempDir.h"

namespace {

using enginetest::loggedField;
using enginetest::loggedHeader;
using enginetest::ScriptedPeer;
using enginetest::sized;

// Holds the one reference that createNew hands out and gives it back in the destructor, so a test
// that leaves early on a failed ASSERT still releases the client. The default copy would make two
// owners release the same object twice, so keep it as a plain local.
struct Client {
    ClsHttp *http = ClsHttp::createNew();
    ~Client() { http->release(); }
    // Returns the text by value because t, and the buffer behind getUtf8, end with this function.
    std::string logText()
    {
        XString t;
        http->get_LastLogText(t);
        return t.getUtf8();
    }
};

// The body as Python sees it: "<md5 ok>|<hex of the decoded body>".
std::string checkedBody(const std::string &logged)
{
    // The log holds one character per body byte, so encoding as latin-1 restores the bytes.
    // Gunzipping comes before the MD5 step, which makes Content-MD5 a digest of the uncompressed
    // body. For "plain" sent without that header the script prints none|706c61696e.
    auto r = zdtest::runPython("import sys, json, hashlib, base64, gzip\n"
                               "r = json.loads(sys.stdin.read())\n"
                               "h = r['headers']\n"
                               "b = r['body'].encode('latin-1')\n"
                               "if h.get('content-encoding') == 'gzip': b = gzip.decompress(b)\n"
                               "md5 = h.get('content-md5')\n"
                               "ok = 'none' if md5 is None else str(base64.b64encode(hashlib.md5(b).digest()).decode()"
                               " == md5)\n"
                               "print(ok + '|' + b.hex(), end='')",
                               logged);
    // EXPECT rather than ASSERT, because a fatal gtest assertion needs a function that returns
    // void.
    EXPECT_TRUE(r.ok()) << r.out;
    return r.out;
}

// Gives the same lower-case digit pairs as Python's bytes.hex, so the two strings compare
// directly. The loop variable must stay unsigned: byte E9 yields indexes 14 and 9, hence "e9",
// while a negative char would index outside the digits.
std::string hexOf(const std::string &bytes)
{
    static const char *digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Text goes in as UTF-8 and must arrive in the row's charset, while binary must arrive byte for
// byte. In both branches the digest and the hex comparison use the bytes before compression, so
// switching gzip on must not change the expected string.
TEST(ClientBodyUpload, PTextAndPBinaryBytesMd5AndGzip)
{
    ScriptedPeer peer;
    // The route /up lists one answer but is asked once per row, so the loop relies on the peer
    // repeating it.
    ASSERT_TRUE(peer.start({{"/up", {sized("200 OK", "fine")}}, {"/nope", {sized("404 Not Found", "missing")}}}));
    const std::string text(3000, 'a');
    struct Case {
        const char *verb;
        bool md5, gzip, binary;
        const char *charset;
        // For a binary row this is both the input and the expectation. For a text row it is just
        // the expectation: the input is built from UTF-8 below, and PText must turn C3 A9 into the
        // single byte E9 for iso-8859-1.
        std::string sent;  // the bytes before compression
        // The part checkedBody prints before the bar: True for a matching digest, none when the
        // request had no Content-MD5 header.
        const char *md5Check;
    } cases[] = {
        {"POST", true, false, false, "utf-8", "caf\xC3\xA9 " + text, "True"},
        {"PUT", true, true, false, "iso-8859-1", "caf\xE9 " + text, "True"},
        {"PATCH", false, true, true, "", "\x01\x02\xFF" + text, "none"},
        {"PUT", true, true, true, "", "\x00\x10" + text, "True"},
        {"post", false, false, true, "", "plain", "none"},
        // Trailing NUL bytes are body, not the end of a text.
        {"POST", true, false, true, "", std::string("ab\0\0", 4), "True"},
    };
    for (const auto &c : cases) {
        Client client;
        XString verb(c.verb), url(peer.url("/up").c_str()), type("application/x-test");
        ClsHttpResponse *r = nullptr;
        if (c.binary) {
            DataBuffer bytes;
            // The length is passed explicitly, so the row with two trailing NUL bytes appends four
            // bytes and not two.
            bytes.append(c.sent.data(), static_cast<uint32_t>(c.sent.size()));
            r = client.http->PBinary(verb, url, bytes, type, c.md5, c.gzip, nullptr);
        } else {
            XString body("caf\xC3\xA9 "), charset(c.charset);
            body.appendUtf8(text.c_str());
            r = client.http->PText(verb, url, body, charset, type, c.md5, c.gzip, nullptr);
        }
        ASSERT_NE(r, nullptr) << c.verb;
        EXPECT_EQ(r->get_StatusCode(), 200);
        r->release();
        // Calls run one after another, so the last logged request is the one this row just sent.
        const std::string logged = peer.requests().back();
        EXPECT_EQ(loggedField(logged, "method"), c.verb);
        // Compares the first 18 characters, the length of "application/x-test", so a parameter
        // after the type does not matter.
        EXPECT_EQ(loggedHeader(logged, "content-type").substr(0, 18), "application/x-test");
        // Comparing two booleans catches a missing gzip header as well as an unwanted one.
        EXPECT_EQ(loggedHeader(logged, "content-encoding") == "gzip", c.gzip) << c.verb;
        EXPECT_EQ(checkedBody(logged), std::string(c.md5Check) + "|" + hexOf(c.sent)) << c.verb;
    }
    // An error status still returns the response, and the call is logged as failed.
    Client client;
    XString verb("PUT"), url(peer.url("/nope").c_str()), type("text/plain");
    DataBuffer bytes;
    bytes.append("x", 1);
    ClsHttpResponse *r = client.http->PBinary(verb, url, bytes, type, false, false, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->get_StatusCode(), 404);
    r->release();
    EXPECT_NE(client.logText().find("Failed."), std::string::npos);
}

// The flag is read from the client's settings after the call, as the call left it. A POST of 8192
// bytes counts progress on the response and one of 8193 does not; the put of 10 bytes shows that a
// small size alone is not enough.
TEST(ClientBodyUpload, PercentDoneBasis)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/p", {sized("200 OK", "ok")}}}));
    struct Case {
        const char *verb;
        uint32_t size;
        bool onResponse;
    } cases[] = {{"POST", 8192, true}, {"POST", 8193, false}, {"put", 10, false}};
    for (const auto &c : cases) {
        Client client;
        XString verb(c.verb), url(peer.url("/p").c_str()), type("text/plain"), charset("utf-8"), out;
        // The filler is ASCII, so the UTF-8 body has exactly as many bytes as the row says and the
        // boundary is hit precisely.
        XString body(std::string(c.size, 'b').c_str());
        ClsHttpResponse *r = client.http->PText(verb, url, body, charset, type, false, false, nullptr);
        ASSERT_NE(r, nullptr);
        r->release();
        EXPECT_EQ(client.http->settings().PercentDoneOnDownload != 0, c.onResponse) << c.verb << c.size;
        // PostBinary takes no verb, so the put row has no counterpart here. For the POST rows it
        // must reach the same decision as PText.
        if (std::string(c.verb) == "POST") {
            DataBuffer bytes;
            bytes.append(std::string(c.size, 'b').data(), c.size);
            XString url2(peer.url("/p").c_str());
            EXPECT_TRUE(client.http->PostBinary(url2, bytes, type, false, false, out, nullptr));
            EXPECT_EQ(client.http->settings().PercentDoneOnDownload != 0, c.onResponse) << c.size;
        }
    }
}

TEST(ClientBodyUpload, TextAnswersAndLastResult)
{
    const std::string big(70000, 'k');
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/t", {sized("201 Created", "caf\xE9", "Content-Type: text/plain; charset=iso-8859-1\r\n")}},
                            {"/big", {sized("200 OK", big, "Content-Type: text/plain\r\n")}},
                            {"/bad", {sized("500 Oops", "{\"err\":1}", "Content-Type: application/json\r\n")}}}));
    Client c;
    XString url(peer.url("/t").c_str()), text("r\xC3\xA9sum\xC3\xA9"), charset("windows-1252"), type("text/plain"),
        out;
    EXPECT_TRUE(c.http->PutText(url, text, charset, type, true, false, out, nullptr));
    // The answer's Content-Type names iso-8859-1, so its byte E9 must come back to the caller as
    // the UTF-8 pair C3 A9.
    EXPECT_STREQ(out.getUtf8(), "caf\xC3\xA9");
    EXPECT_EQ(c.http->get_LastStatus(), 201);
    std::string logged = peer.requests().back();
    EXPECT_EQ(loggedField(logged, "method"), "PUT");
    // The request goes the other way: windows-1252 has the accented letter at E9, so eight UTF-8
    // bytes leave as six. The digest covers those six.
    EXPECT_EQ(checkedBody(logged), "True|" + hexOf("r\xE9sum\xE9"));

    struct Case {
        const char *path;
        bool put, keep, ok;
        // The first is the size handed to the caller, the second what the client remembers. A
        // successful body is remembered if KeepResponseBody is on. The failed /bad leaves the
        // caller's text empty, yet its nine bytes of JSON are remembered with the option off.
        size_t outSize, lastBodySize;
    } cases[] = {
        {"/big", false, false, true, big.size(), 0},
        {"/big", true, true, true, big.size(), big.size()},
        {"/bad", false, false, false, 0, 9},
    };
    for (const auto &k : cases) {
        Client client;
        client.http->put_KeepResponseBody(k.keep);
        XString u(peer.url(k.path).c_str()), t("application/octet-stream"), o;
        DataBuffer bytes;
        // The first byte is NUL, so the length has to be given.
        bytes.append("\x00\x01", 2);
        const bool ok = k.put ? client.http->PutBinary(u, bytes, t, false, false, o, nullptr)
                              : client.http->PostBinary(u, bytes, t, false, false, o, nullptr);
        EXPECT_EQ(ok, k.ok) << k.path;
        EXPECT_EQ(o.getSizeUtf8(), k.outSize) << k.path;
        EXPECT_EQ(client.http->lastResponseBody().getSizeUtf8(), k.lastBodySize) << k.path;
        EXPECT_EQ(loggedField(peer.requests().back(), "method"), k.put ? "PUT" : "POST");
    }
}

TEST(ClientBodyUpload, XmlCharsetFromDeclaration)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/rpc", {sized("200 OK", "<r/>", "Content-Type: text/xml\r\n")}}}));
    // The declaration uses blanks, a tab and single quotes around the charset name, and the parser
    // must still find it. The document itself is handed over as UTF-8; the conversion to
    // ISO-8859-1 happens on sending, and the declaration's own text must arrive unchanged.
    const std::string declared = "<?xml version=\"1.0\" encoding = \t'ISO-8859-1'?><m>\xC3\xA9</m>";
    struct Case {
        std::string xml;
        std::string sent;
        bool put;
    } cases[] = {
        {declared, "<?xml version=\"1.0\" encoding = \t'ISO-8859-1'?><m>\xE9</m>", false},
        {"<m>\xC3\xA9</m>", "<m>\xC3\xA9</m>", true},
        {"<?xml encoding=\"\"?><m/>", "<?xml encoding=\"\"?><m/>", false},
    };
    for (const auto &c : cases) {
        Client client;
        XString url(peer.url(" /rpc ").c_str()), xml(c.xml.c_str()), out;
        url.trim();
        ASSERT_TRUE(c.put ? client.http->XmlRpcPut(url, xml, out, nullptr)
                          : client.http->XmlRpc(url, xml, out, nullptr));
        EXPECT_STREQ(out.getUtf8(), "<r/>");
        const std::string logged = peer.requests().back();
        EXPECT_EQ(loggedField(logged, "method"), c.put ? "PUT" : "POST");
        EXPECT_EQ(loggedHeader(logged, "content-type").substr(0, 8), "text/xml");
        EXPECT_EQ(checkedBody(logged), "none|" + hexOf(c.sent));
    }
    Client client;
    // PostXml takes the charset from its argument, so this document without a declaration still
    // goes out with E9. The Content-Type is compared whole: no charset parameter is added.
    XString url(peer.url("/rpc").c_str()), xml("<m>\xC3\xA9</m>"), charset("iso-8859-1");
    ClsHttpResponse *r = client.http->PostXml(url, xml, charset, nullptr);
    ASSERT_NE(r, nullptr);
    r->release();
    const std::string logged = peer.requests().back();
    EXPECT_EQ(loggedHeader(logged, "content-type"), "text/xml");
    EXPECT_EQ(checkedBody(logged), "none|" + hexOf("<m>\xE9</m>"));
    // The status of a PostXml call is to be read from the returned response; the client's own last
    // status is 0 here.
    EXPECT_EQ(client.http->get_LastStatus(), 0);
}

TEST(ClientUtilities, RenderGetSendsNothing)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/x", {sized("200 OK", "hit")}}}));
    Client c;
    XString name("X-Extra"), value("yes"), url(peer.url("/x?q=1").c_str()), out;
    EXPECT_TRUE(c.http->AddQuickHeader(name, value));
    EXPECT_TRUE(c.http->RenderGet(url, out));
    const std::string text(out.getUtf8());
    // rfind with position 0 can match at the very start and nowhere else, so this is a prefix test
    // on the request line.
    EXPECT_EQ(text.rfind("GET /x?q=1 HTTP/1.1\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("X-Extra: yes\r\n"), std::string::npos);
    EXPECT_NE(text.find("Host: 127.0.0.1:" + std::to_string(peer.port())), std::string::npos);
    // RenderGet is given a reachable address, so an empty log shows that the request was built and
    // not sent.
    EXPECT_TRUE(peer.requests().empty());
    EXPECT_TRUE(c.http->RemoveQuickHeader(name));
    EXPECT_FALSE(c.http->HasRequestHeader(name));
    // Header names match in any letter case: adding "hOsT" counts as a Host field of the caller's
    // own and turns the automatic one off.
    XString host("hOsT"), hostValue("h.test");
    c.http->AddQuickHeader(host, hostValue);
    EXPECT_FALSE(c.http->get_AddHostHeader());
}

TEST(ClientUtilities, DomainAndUrlCoding)
{
    Client c;
    // Surrounding blanks, user name, port, path and query must all be dropped, leaving the host
    // name.
    XString url("  https://user@www.example.com:8443/a/b?c=d "), out;
    EXPECT_TRUE(c.http->GetDomain(url, out));
    EXPECT_STREQ(out.getUtf8(), "www.example.com");
    struct Case {
        // Encoding works on UTF-8 bytes with upper-case hex digits. A space becomes %20 and not a
        // plus sign, and a slash is encoded too, so the input is treated as one component and not
        // as a whole URL.
        const char *plain, *encoded;
    } cases[] = {{"a b&c=d", "a%20b%26c%3Dd"}, {"\xC3\xA9/x", "%C3%A9%2Fx"}, {"", ""}};
    for (const auto &k : cases) {
        XString in(k.plain), enc, dec;
        EXPECT_TRUE(c.http->UrlEncode(in, enc));
        EXPECT_STREQ(enc.getUtf8(), k.encoded);
        EXPECT_TRUE(c.http->UrlDecode(enc, dec));
        EXPECT_STREQ(dec.getUtf8(), k.plain);
    }
}

} // namespace

namespace {

// The server's certificate as the TLS handshake received it: refused while
// nothing vouches for it, handed out when the caller turned checking off, and
// the same certificate OpenSSL reads from the file.
TEST(ClientUtilities, GetServerSslCert)
{
    zdtest::TempDir dir;
    const std::string key = dir.file("key.pem"), cert = dir.file("cert.pem");
    // The certificate is self-signed and made for this run, so no root known to the client can
    // confirm it.
    zdtest::mustRun("openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 1 -keyout " +
                    zdtest::shellQuote(key) + " -out " + zdtest::shellQuote(cert) + " 2>/dev/null");
    // OpenSSL prints a label, an equals sign and colon-separated pairs. Cutting at the equals sign
    // and removing colons and the newline turns "=AB:CD" into "ABCD"; the full SHA-1 gives 40
    // upper-case digits, the form the thumbprint must have.
    std::string want = zdtest::mustRun("openssl x509 -noout -fingerprint -sha1 -in " + zdtest::shellQuote(cert));
    want = want.substr(want.find('=') + 1);
    want.erase(std::remove(want.begin(), want.end(), ':'), want.end());
    want.erase(std::remove(want.begin(), want.end(), '\n'), want.end());
    authtest::BackgroundFixture peer;
    ASSERT_TRUE(peer.start("tls_peer.py", "serve", {cert, key, "20"}));
    XString domain("127.0.0.1");
    {
        Client c;
        EXPECT_EQ(c.http->GetServerSslCert(domain, peer.port(), nullptr), nullptr);
        EXPECT_NE(c.logText().find("SSL server certificate verification failed."), std::string::npos) << c.logText();
    }
    Client c;
    // Must come before the call, since the handshake takes place inside it. A new client is used,
    // so nothing carries over from the refused attempt.
    c.http->put_RequireSslCertVerify(false);
    ClsCert *got = c.http->GetServerSslCert(domain, peer.port(), nullptr);
    ASSERT_NE(got, nullptr) << c.logText();
    XString thumb;
    got->get_Sha1Thumbprint(thumb);
    EXPECT_EQ(thumb.getUtf8(), want);
    // The certificate is the caller's to release, separately from the client.
    got->release();
}

} // namespace

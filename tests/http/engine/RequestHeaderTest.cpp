// Request start lines and headers: the worked example byte for byte, the
// body-kind table, the single header lines, quick requests, and the OAuth
// 1.0a header recomputed by oauthlib.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/log/ZdLogger.h"
#include "http/engine/HttpControl.h"
#include "http/engine/HttpRequestBuilder.h"
#include "http/engine/HttpResult.h"
#include "http/engine/ZdHttpRequest.h"
#include "net/socket/HttpProxyClientSettings.h"
#include "os/io/IoParams.h"
#include "os/time/ZandrelSysTime.h"
#include "tests/http/auth/AuthTestSupport.h"

namespace {

struct Generated {
    std::string startLine, target, header;
    int32_t kind = -1;
    bool ok = false;
};

Generated generate(_zdHttpRequest &r, HttpControl &c, bool authOnly = false, const char *auth = nullptr,
                   const char *host = "h", int32_t port = 80, bool tls = false)
{
    Generated g;
    StringBuffer s, t, h;
    LogNull log;
    _zdIoParams io;
    g.ok = r.generateRequestHeader(authOnly, StringBuffer(host), port, tls, auth, c, nullptr, s, t, h, g.kind, log, io);
    g.startLine = s.getString();
    g.target = t.getString();
    g.header = h.getString();
    return g;
}

bool has(const std::string &text, const char *what) { return text.find(what) != std::string::npos; }

} // namespace

TEST(RequestHeader, WorkedExample)
{
    HttpControl c;
    _zdHttpRequest r;
    r.setVerb("POST");
    r.setPath("/p");
    r.setHeaderField("Content-Type", "text/plain", false);
    r.setHeaderField("X-A", "1", false);
    r.setBodyString("abc");
    Generated g = generate(r, c);
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.startLine, "POST /p HTTP/1.1\r\n");
    EXPECT_EQ(g.header, "Content-Type: text/plain\r\nX-A: 1\r\nHost: h\r\nContent-Length: 3\r\n\r\n");
    EXPECT_EQ(g.kind, 4);
}

TEST(RequestHeader, BodyKinds)
{
    HttpControl c;
    {
        _zdHttpRequest r;
        r.setCharset("utf-8");
        r.addParam("a", "1 2");
        r.setHeaderField("Content-Type", "text/plain", false);
        r.setPath("/p?x=1");
        Generated g = generate(r, c);
        EXPECT_EQ(g.target, "/p?x=1&a=1%202");
        EXPECT_FALSE(has(g.header, "Content-Type") || has(g.header, "Content-Length"));
        EXPECT_EQ(g.kind, 0);
    }
    {
        _zdHttpRequest r;
        r.setCharset("utf-8");
        r.setVerb("POST");
        r.addParam("a", "1 2");
        Generated g = generate(r, c);
        EXPECT_EQ(g.target, "/");
        EXPECT_FALSE(has(g.header, "Content-Type"));
        EXPECT_TRUE(has(g.header, "Content-Length: 7\r\n"));
        EXPECT_EQ(g.kind, 2);
        DataBuffer body;
        _zdIoParams io;
        LogNull log;
        r.reqData.genRequestBody(2, body, io, log);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(body.getData()), body.getSize()), "a=1%202");
        r.setBodyString("xyz");
        g = generate(r, c);
        EXPECT_EQ(g.target, "/?a=1%202");
        EXPECT_EQ(g.kind, 4);
    }
    {
        _zdHttpRequest r;
        r.setVerb("DELETE");
        Generated g = generate(r, c);
        EXPECT_TRUE(has(g.header, "Content-Length: 0\r\n"));
        EXPECT_EQ(g.kind, 0);
        r.setBodyString("b");
        EXPECT_EQ(generate(r, c).kind, 4);
        r.addParam("i", "1");
        g = generate(r, c);
        EXPECT_EQ(g.kind, 0);
        EXPECT_TRUE(has(g.header, "Content-Length: 0\r\n"));
    }
    {
        _zdHttpRequest r;
        r.setVerb("get");
        Generated g = generate(r, c);
        EXPECT_TRUE(has(g.header, "Content-Length: 0\r\n"));
        r.setVerb("POST");
        r.setBodyString("b");
        g = generate(r, c, true);
        EXPECT_TRUE(has(g.header, "Content-Length: 0\r\n"));
        EXPECT_FALSE(has(g.header, "Content-Type"));
        EXPECT_EQ(g.kind, 0);
    }
    {
        _zdHttpRequest r;
        r.setVerb("POST");
        r.setHeaderField("Content-Type", "multipart/mixed", false);
        r.contentTypeSet = 1;
        Generated g = generate(r, c);
        EXPECT_TRUE(has(g.header, "Content-Type: multipart/mixed; boundary=------------0"));
        EXPECT_TRUE(has(g.header, "Content-Length: 0\r\n"));
        EXPECT_EQ(g.kind, 5);
        Generated again = generate(r, c);
        EXPECT_NE(g.header, again.header);
    }
    {
        _zdHttpRequest r;
        r.setVerb("POST");
        r.setCharset("utf-8");
        r.setHeaderField("Content-Type", "multipart/form-data", false);
        r.addParam("a", "1");
        Generated g = generate(r, c);
        EXPECT_EQ(g.kind, 1);
        DataBuffer body;
        _zdIoParams io;
        LogNull log;
        ASSERT_TRUE(r.reqData.genRequestBody(1, body, io, log));
        EXPECT_TRUE(has(g.header, ("Content-Length: " + std::to_string(body.getSize()) + "\r\n").c_str()));
        std::string b(reinterpret_cast<const char *>(body.getData()), body.getSize());
        EXPECT_TRUE(has(g.header, ("boundary=" + b.substr(2, 36)).c_str()));
    }
}

TEST(RequestHeader, AuthorizationOrderAndHostLines)
{
    HttpControl c;
    c.Login.setFromUtf8("user");
    c.Password.setFromUtf8("pw");
    _zdHttpRequest r;
    EXPECT_FALSE(has(generate(r, c).header, "Authorization"));
    EXPECT_TRUE(has(generate(r, c, false, nullptr, "h", 443, true).header, "Authorization: Basic dXNlcjpwdw==\r\n"));
    c.AuthMethod.setString("Basic");
    EXPECT_FALSE(has(generate(r, c, false, nullptr, "h", 443, true).header, "Authorization"));
    c.AuthToken.setFromUtf8("tok");
    EXPECT_TRUE(has(generate(r, c).header, "Authorization: Bearer tok\r\n"));
    EXPECT_TRUE(has(generate(r, c, false, "Digest x").header, "Authorization: Digest x\r\n"));

    StringBuffer host;
    HttpRequestBuilder::addHostHeader("Mixed.Example", 8080, host);
    HttpRequestBuilder::addHostHeader("h", 443, host);
    EXPECT_STREQ(host.getString(), "Host: mixed.example:8080\r\nHost: h\r\n");
    _zdHttpRequest named;
    named.setHeaderField("Host", "Given:1", false);
    EXPECT_TRUE(has(generate(named, c).header, "Host: Given:1\r\n"));
}

TEST(RequestHeader, StartLineTargets)
{
    HttpControl c;
    LogNull log;
    struct Case {
        const char *path, *query;
        uint8_t encode;
        const char *target;
    } cases[] = {
        {"/a b", "", 0, "/a%20b"},
        {"noslash", "", 0, "noslash"},
        {"/x\r\nInjected: 1", "", 0, "/x%0D%0AInjected:%201"},
        {"/t\x7f\x01", "q=\r", 0, "/t%7F%01?q=%0D"},
        {"/\xC3\xA9 x", "", 1, "/%C3%A9%20x"},
        {"/p?a=1", "b=2", 0, "/p?a=1&b=2"},
    };
    for (const auto &k : cases) {
        c.UrlEncodePath = k.encode;
        StringBuffer line, target;
        HttpRequestBuilder::genStartLine("GET", "1.1", "h", 80, false, k.path, k.query, c, nullptr, line, target, log);
        EXPECT_STREQ(target.getString(), k.target) << k.path;
        EXPECT_EQ(std::string(line.getString()), std::string("GET ") + k.target + " HTTP/1.1\r\n");
    }
    StringBuffer url;
    HttpRequestBuilder::buildUrl("h", 443, true, "p", url);
    EXPECT_STREQ(url.getString(), "https://h:443/p");
    HttpRequestBuilder::buildUrlNoDefaultPort("h", true, 443, "/p", url);
    EXPECT_STREQ(url.getString(), "https://h/p");
}

TEST(RequestHeader, QuickRequest)
{
    HttpControl c;
    c.ResumePoint = 1000;
    HttpResult result;
    ZandrelSysTime lm;
    lm.setCurrentGmt();
    StringBuffer out;
    _zdLogger log;
    ASSERT_TRUE(HttpRequestBuilder::buildQuickRequest("http://[::1]:8080/f", "::1", true, false, 8080, "GET", "/f", "",
                                                      c, nullptr, nullptr, result, true, "\"e1\"", lm, out, log,
                                                      nullptr));
    std::string h = out.getString();
    EXPECT_EQ(h.rfind("GET /f HTTP/1.1\r\nIf-None-Match: \"e1\"\r\nAccept: "), 0u) << h;
    EXPECT_FALSE(has(h, "If-Modified-Since"));
    EXPECT_TRUE(has(h, "Range: bytes=1000-\r\n"));
    EXPECT_TRUE(has(h, "Accept-Encoding: gzip\r\n"));
    EXPECT_TRUE(has(h, "Host: [::1]:8080\r\n\r\n"));
    StringBuffer sent;
    result.getRequestHeader(sent);
    EXPECT_EQ(std::string(sent.getString()) + "\r\n", h);
    LogNull quiet;
    c.DefaultHeaders.replaceField("Accept-Encoding", "br", quiet);
    out.clear();
    HttpRequestBuilder::buildQuickRequest("http://h/", "h", false, false, 80, "GET", "/", "", c, nullptr, nullptr,
                                          result, false, "", lm, out, log, nullptr);
    EXPECT_FALSE(has(out.getString(), "Accept-Encoding: gzip"));
}

TEST(RequestHeader, CookiesGoOutWithoutTheirValuesInTheLog)
{
    HttpControl c;
    c.CookieDir.setString("memory");
    LogNull quiet;
    c.MemoryCookieJars.insertStr("h_example.xml",
                                 "<cookies><cookie key=\"h.example,/,sid\" v=\"0\"><sid>SECRETVALUE</sid></cookie></cookies>");
    _zdHttpRequest r;
    StringBuffer s, t, h;
    _zdLogger log;
    _zdIoParams io;
    int32_t kind;
    ASSERT_TRUE(r.generateRequestHeader(false, StringBuffer("h.example"), 80, false, nullptr, c, nullptr, s, t, h,
                                        kind, log, io));
    EXPECT_TRUE(has(h.getString(), "Cookie: sid=SECRETVALUE\r\nHost: h.example\r\n"));
    StringBuffer text;
    log.getText(text);
    EXPECT_TRUE(text.containsSubstring("sid"));
    EXPECT_FALSE(text.containsSubstring("SECRETVALUE"));
}

TEST(RequestHeader, OAuth1AgreesWithOauthlib)
{
    if (!authtest::havePythonModule("oauthlib")) {
        ADD_FAILURE() << "python3-oauthlib is needed";
        return;
    }
    HttpControl c;
    c.AuthMethod.setString("oauth1");
    c.OAuth1.m_consumerKey.setString("ck");
    c.OAuth1.m_consumerSecret.setString("cs");
    c.OAuth1.m_token.setString("tk");
    c.OAuth1.m_tokenSecret.setString("ts");
    _zdHttpRequest r;
    r.setVerb("POST");
    r.setPath("/api?q=a%20b&q=1");
    r.setCharset("utf-8");
    r.setHeaderField("Content-Type", "application/x-www-form-urlencoded", false);
    r.addParam("status", "hi there,all");
    Generated g = generate(r, c, false, nullptr, "api.example.com", 8443, true);
    ASSERT_TRUE(g.ok);
    EXPECT_STREQ(c.OAuth1.m_callback.getString(), "oob");
    EXPECT_TRUE(has(g.header, "Authorization: OAuth oauth_callback=\"oob\", oauth_consumer_key=\"ck\", oauth_nonce=\""));
    EXPECT_TRUE(has(g.header, "oauth_token=\"tk\", oauth_version=\"1.0\"\r\n"));
    std::string spec = "{\"verb\": \"POST\", \"url\": \"https://api.example.com:8443/api\", "
                       "\"params\": [[\"q\", \"a b\"], [\"q\", \"1\"], [\"status\", \"hi there,all\"]], "
                       "\"oauth_consumer_key\": \"ck\", \"oauth_nonce\": \"" +
                       std::string(c.OAuth1.m_nonce.getString()) + "\", \"oauth_timestamp\": \"" +
                       c.OAuth1.m_timestamp.getString() +
                       "\", \"oauth_signature_method\": \"HMAC-SHA1\", \"oauth_token\": \"tk\", "
                       "\"oauth_callback\": \"oob\", \"oauth_version\": \"1.0\", \"client_secret\": \"cs\", "
                       "\"token_secret\": \"ts\"}";
    int code = -1;
    std::string out = authtest::runFixture("oauth_peer.py", {"sign", spec}, &code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_EQ(authtest::jsonField(out, "base_string"), c.OAuth1.m_signatureBaseString.getString());
    EXPECT_EQ(authtest::jsonField(out, "hmac_sha1"), c.OAuth1.m_signature.getString());

    c.OAuth1.m_signatureMethod.setString("PLAINTEXT");
    EXPECT_FALSE(generate(r, c).ok);
    c.OAuth1.m_signatureMethod.setString("RSA-SHA256");
    c.OAuth1.m_rsaKey.append("\x30\x00", 2);
    EXPECT_FALSE(generate(r, c).ok);
}

// Through an untunnelled HTTP proxy a plain request names the absolute URI and
// carries the proxy's Basic credentials; TLS and tunnelled requests do neither.
TEST(RequestHeaderProxy, AbsoluteTargetAndBasicCredentialsForAPlainProxy)
{
    std::unique_ptr<_clsHttpProxyClient> proxy(_clsHttpProxyClient::createNew());
    ASSERT_TRUE(proxy);
    proxy->setHttpProxyFromText("127.0.0.1:3128");
    HttpControl control;
    LogNull log;
    StringBuffer prefix;
    HttpRequestBuilder::getProxyUrlPrefix("example.org", 8080, false, control, proxy.get(), prefix, log);
    EXPECT_STREQ(prefix.getString(), "http://example.org:8080");
    HttpRequestBuilder::getProxyUrlPrefix("example.org", 80, false, control, proxy.get(), prefix, log);
    EXPECT_STREQ(prefix.getString(), "http://example.org");
    HttpRequestBuilder::getProxyUrlPrefix("example.org", 443, true, control, proxy.get(), prefix, log);
    EXPECT_STREQ(prefix.getString(), "");
    control.ProxyTunnel = true;
    HttpRequestBuilder::getProxyUrlPrefix("example.org", 80, false, control, proxy.get(), prefix, log);
    EXPECT_STREQ(prefix.getString(), "");

    StringBuffer header;
    XString user("u"), password("p\xC3\xA9"), method("BASIC");
    proxy->put_HttpProxyUsername(user);
    proxy->put_HttpProxyPassword(password);
    HttpRequestBuilder::addProxyBasicAuth(proxy.get(), false, "example.org", header, log, nullptr);
    EXPECT_STREQ(header.getString(), "") << "no method, no credentials";
    proxy->put_HttpProxyAuthMethod(method);
    HttpRequestBuilder::addProxyBasicAuth(proxy.get(), false, "example.org", header, log, nullptr);
    // "u:p" + e-acute in the ANSI code page, UTF-8 by default here.
    EXPECT_STREQ(header.getString(), "Proxy-Authorization: Basic dTpww6k=\r\n");
}

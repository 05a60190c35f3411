// Response heads and request results: status line, Content-Length, charset,
// authentication challenges, and the resolution of Location fields.
#include <gtest/gtest.h>

#include <string>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/ZdLogger.h"
#include "http/cookies/ZdCookie.h"
#include "http/engine/HttpResponseHeader.h"
#include "http/engine/HttpResult.h"
#include "tests/http/auth/AuthTestSupport.h"

TEST(ResponseHeader, StatusLinesAndLengths)
{
    LogNull log;
    HttpResponseHeader h;
    ASSERT_TRUE(h.setFromText("HTTP/1.1 301 Moved Permanently\r\ncontent-LENGTH:  42\r\n"
                              "Content-Type: text/html; charset=UTF-8\r\n\r\n",
                              log));
    EXPECT_EQ(h.statusCode, 301);
    EXPECT_STREQ(h.statusText.getString(), "Moved Permanently");
    EXPECT_STREQ(h.statusLine.getString(), "HTTP/1.1 301 Moved Permanently");
    EXPECT_EQ(h.hasContentLength, 1);
    EXPECT_EQ(h.contentLength, 42u);
    StringBuffer cs;
    h.getCharset(cs);
    EXPECT_STREQ(cs.getString(), "UTF-8");

    struct Case {
        const char *text;
        bool ok;
    } cases[] = {{"http/1.1 200 OK\r\n\r\n", false},
                 {"HTTP/1.1 abc OK\r\n\r\n", false},
                 {"HTTP/1.1 200 OK\n\n", false},
                 {"HTTP/1.1 200 OK\r\nA: b\r\n\r\n", true}};
    for (const auto &c : cases)
        EXPECT_EQ(h.setFromText(c.text, log), c.ok) << c.text;
    EXPECT_EQ(h.hasContentLength, 0);
    h.getCharset(cs);
    EXPECT_STREQ(cs.getString(), "");
    HttpResponseHeader copy(h);
    EXPECT_EQ(copy.getNumFields(), 1);
}

// The reason phrase ends with the status line and may be empty (RFC 9112
// section 4): the line after it is a header field, not the reason.
TEST(ResponseHeader, ReasonPhraseEndsWithItsLine)
{
    struct Case {
        const char *text;
        int code;
        const char *reason;
        int fields;
        uint64_t length;
    } cases[] = {
        {"HTTP/1.1 200\r\nContent-Length: 5\r\n\r\n", 200, "", 1, 5},
        {"HTTP/1.1 200 \r\nContent-Length: 5\r\n\r\n", 200, "", 1, 5},
        {"HTTP/1.1 204\r\nX-A: 1 2\r\nContent-Length: 0\r\n\r\n", 204, "", 2, 0},
        {"HTTP/1.1 404 Not  Found \r\nContent-Length: 3\r\n\r\n", 404, "Not  Found", 1, 3},
        {"HTTP/1.1 200 OK\nContent-Length: 7\r\n\r\n", 200, "OK", 1, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        _zdLogger log;
        HttpResponseHeader h;
        ASSERT_TRUE(h.setFromText(c.text, log)) << authtest::logText(log);
        EXPECT_EQ(h.statusCode, c.code);
        EXPECT_STREQ(h.statusText.getString(), c.reason);
        EXPECT_EQ(h.getNumFields(), c.fields);
        EXPECT_EQ(h.hasContentLength, 1);
        EXPECT_EQ(h.contentLength, c.length);
    }
    // The code must be on the status line itself.
    LogNull log;
    HttpResponseHeader h;
    EXPECT_FALSE(h.setFromText("HTTP/1.1\r\n200 OK\r\n\r\n", log));
    EXPECT_FALSE(h.setFromText("HTTP/1.1 \r\n200 OK\r\n\r\n", log));
}

namespace {

// Text with NUL bytes inside.
template <size_t N> std::string bytes(const char (&s)[N]) { return std::string(s, N - 1); }

} // namespace

// Repeated or listed lengths count only when they agree (RFC 9112 section 6.3).
TEST(ResponseHeader, ContentLengthMustBeOneNumber)
{
    struct Case {
        std::string fields;
        bool ok;
        uint64_t length;
    } cases[] = {
        {"Content-Length: 42\r\n", true, 42},
        {"Content-Length: 42\r\ncontent-length: 42\r\n", true, 42},
        {"Content-Length: 42, 42,42\r\n", true, 42},
        {"Content-Length: 042\r\n", true, 42},
        {"Content-Length: 18446744073709551615\r\n", true, UINT64_MAX},
        {"Content-Length: 42\r\nContent-Length: 7\r\n", false, 0},
        {"Content-Length: 42, 7\r\n", false, 0},
        {"Content-Length: -1\r\n", false, 0},
        {"Content-Length: 4x\r\n", false, 0},
        {"Content-Length: 4 2\r\n", false, 0},
        {"Content-Length: 42,\r\n", false, 0},
        {"Content-Length:\r\n", false, 0},
        {"Content-Length: 18446744073709551616\r\n", false, 0},
        {bytes("Content-Length: 4\0" "2\r\n"), false, 0},
        // The NUL would otherwise hide the field behind it.
        {bytes("X-A: \0\r\nContent-Length: 9\r\n"), false, 0},
    };
    for (const auto &c : cases) {
        _zdLogger log;
        HttpResponseHeader h;
        DataBuffer head;
        const std::string text = "HTTP/1.1 200 OK\r\n" + c.fields + "\r\n";
        head.append(text.data(), static_cast<uint32_t>(text.size()));
        EXPECT_EQ(h.setFromBytes(head, log), c.ok) << c.fields;
        if (c.ok) {
            EXPECT_EQ(h.hasContentLength, 1) << c.fields;
            EXPECT_EQ(h.contentLength, c.length) << c.fields;
        } else {
            StringBuffer t;
            log.getText(t);
            EXPECT_TRUE(t.containsSubstring("Invalid Content-Length in response header.") ||
                        t.containsSubstring("Response header contains a NUL byte."))
                << c.fields;
        }
    }
}

TEST(ResponseHeader, ChallengesAndCookies)
{
    LogNull log;
    HttpResponseHeader h;
    struct Case {
        const char *fields, *method;
    } cases[] = {
        {"Proxy-Authenticate: Negotiate\r\nProxy-Authenticate: NTLM\r\n", "NTLM"},
        {"Proxy-Authenticate: Negotiate\r\nProxy-Authenticate: Basic realm=\"x\"\r\n", "Negotiate"},
        {"Proxy-Authenticate: Basic realm=\"x\"\r\n", "Basic realm=\"x\""},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(h.setFromText((std::string("HTTP/1.1 407 Proxy\r\n") + c.fields + "\r\n").c_str(), log));
        StringBuffer m;
        EXPECT_TRUE(h.getProxyAuthMethod(m, log));
        EXPECT_STREQ(m.getString(), c.method);
    }
    ASSERT_TRUE(h.setFromText("HTTP/1.1 401 No\r\nWWW-Authenticate: ntlm\r\nWWW-Authenticate: NTLM TlRMTVNTUAAC\r\n"
                              "Set-Cookie: a=1\r\nSet-Cookie: b=2; Domain=other.example\r\n\r\n",
                              log));
    EXPECT_TRUE(h.hasNtlmChallenge());
    EXPECT_FALSE(h.hasNegotiateChallenge());
    StringBuffer ch;
    h.getNtlmChallenge(ch);
    EXPECT_STREQ(ch.getString(), "NTLM TlRMTVNTUAAC");
    EXPECT_TRUE(h.hasFieldMatching("www-authenticate", "ntlm *"));
    ExtPtrArray cookies;
    cookies.setOwnsItems(true);
    h.getCookies(cookies, "h.example", log);
    ASSERT_EQ(cookies.getSize(), 1);
    EXPECT_STREQ(static_cast<_zdCookie *>(cookies.elementAt(0))->name.getString(), "a");
}

TEST(HttpResult, RedirectTargets)
{
    struct Case {
        const char *requestUrl, *location, *want;
    } cases[] = {
        {"https://a.example/x", "//b.example/p", "https://b.example/p"},
        {"http://a.example/x/y?q=1", "/b/c", "http://a.example/b/c"},
        {"http://a.example", "/b/c", "http://a.example/b/c"},
        {"http://a.example/x", "HTTPS://c.example/z", "HTTPS://c.example/z"},
        {"http://a.example/a/b.html", "c.html", "http://a.example/a/c.html"},
        {"http://a.example/a/", "my file.txt", "http://a.example/a/my%20file.txt"},
    };
    for (const auto &c : cases) {
        HttpResult r;
        LogNull log;
        ASSERT_TRUE(r.response.setFromText(
            (std::string("HTTP/1.1 302 Found\r\nLocation: ") + c.location + "\r\n\r\n").c_str(), log));
        StringBuffer loc, url;
        ASSERT_TRUE(r.getRedirectUrl(c.requestUrl, loc, url, log)) << c.location;
        EXPECT_STREQ(url.getString(), c.want) << c.location;
    }
    HttpResult r;
    _zdLogger log;
    StringBuffer loc, url;
    r.response.setFromText("HTTP/1.1 302 Found\r\nLocation: /x/pagenotfound.htm\r\n\r\n", log);
    EXPECT_FALSE(r.getRedirectUrl("http://a.example/", loc, url, log));
    r.response.setFromText("HTTP/1.1 302 Found\r\nX: 1\r\n\r\n", log);
    EXPECT_FALSE(r.getRedirectLocation(loc, log));
    StringBuffer text;
    log.getText(text);
    EXPECT_TRUE(text.containsSubstring("Redirect is a page-not-found error."));
    EXPECT_TRUE(text.containsSubstring("No Location response header field for redirect."));

    r.setRequestHeader("GET / HTTP/1.1");
    r.wasRedirected = 1;
    r.finalRedirectUrl.setString("http://x/");
    r.resetResponse();
    EXPECT_EQ(r.wasRedirected, 1);
    r.clear();
    EXPECT_EQ(r.wasRedirected, 0);
    StringBuffer rh;
    r.getRequestHeader(rh);
    EXPECT_STREQ(rh.getString(), "GET / HTTP/1.1");
}

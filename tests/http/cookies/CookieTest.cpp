// Cookies: Set-Cookie parsing by RFC 6265 (first pair, ignored attributes,
// Max-Age over Expires), domain matching on label boundaries, and the Cookie
// values sent, compared with Python's http.cookiejar.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/containers/ExtPtrArray.h"
#include "core/containers/ZdHashMap.h"
#include "core/log/ZdLogger.h"
#include "http/cookies/CookieMgr.h"
#include "http/cookies/ZdCookie.h"
#include "http/cookies/ZdCookieJar.h"
#include "http/mime/MimeHeader.h"
#include "os/time/ZandrelSysTime.h"
#include "tests/http/auth/AuthTestSupport.h"

namespace {

// The cookies a response head sets for a host, in a fresh owning array.
struct Received {
    ExtPtrArray list;
    Received(const std::string &setCookies, const char *host)
    {
        list.setOwnsItems(true);
        MimeHeader h;
        h.m_control.m_httpMode = 1;
        LogNull log;
        h.loadMimeHeaderText((setCookies + "\r\n").c_str(), nullptr, 0, StringBuffer(), log);
        _zdCookie::getCookies(h, host, list, log);
    }
    _zdCookie *at(int i) { return static_cast<_zdCookie *>(list.elementAt(i)); }
};

// setCookies holds one Set-Cookie value per line, the fields of one answer to setPath.
std::string sentFor(const char *setHost, const std::string &setCookies, const char *reqHost, const char *reqPath,
                    bool secure, const char *setPath = "/")
{
    // The road of a real exchange: saved into an in-memory jar, loaded for the request.
    std::string fields;
    for (size_t at = 0; at <= setCookies.size();) {
        const size_t end = std::min(setCookies.find('\n', at), setCookies.size());
        fields += "Set-Cookie: " + setCookies.substr(at, end - at) + "\r\n";
        at = end + 1;
    }
    Received r(fields, setHost);
    _zdHashMap store;
    CookieMgr mgr;
    LogNull log;
    for (int i = 0; i < r.list.getSize(); ++i)
        r.at(i)->takeDefaultPath(setPath);
    mgr.saveCookies("memory", &store, StringBuffer(setHost), r.list, log, nullptr);
    std::unique_ptr<_zdCookieJar> jar(mgr.loadCookieJar("memory", &store, StringBuffer(reqHost), reqPath, log));
    StringBuffer out;
    if (jar)
        jar->getCookieHeaderValue(StringBuffer(reqHost), secure, reqPath, out, log);
    return out.getString();
}

} // namespace

TEST(Cookie, ParsesTheFirstPairAndKnownAttributes)
{
    Received r("Set-Cookie: a=1; b=2; Path=/x\r\n"
               "Set-Cookie: id=abc; SameSite=Lax; HttpOnly\r\n"
               "Set-Cookie: token; Secure\r\n"
               "Set-Cookie: d=\"q\"; Domain=\".Example.COM\"\r\n"
               "Set-Cookie2: v=1; Version=2\r\n"
               "Set-Cookie3: no=1\r\n"
               "Set-Cookiex: no=2\r\n",
               "www.example.com:443");
    ASSERT_EQ(r.list.getSize(), 5);
    EXPECT_STREQ(r.at(0)->name.getString(), "a");
    EXPECT_STREQ(r.at(0)->value.getString(), "1");
    EXPECT_STREQ(r.at(0)->path.getString(), "/x");
    EXPECT_STREQ(r.at(0)->domain.getString(), "www.example.com");
    EXPECT_STREQ(r.at(1)->name.getString(), "id");
    EXPECT_STREQ(r.at(1)->value.getString(), "abc");
    EXPECT_TRUE(r.at(1)->httpOnly);
    EXPECT_STREQ(r.at(2)->name.getString(), "token");
    EXPECT_STREQ(r.at(2)->value.getString(), "");
    EXPECT_TRUE(r.at(2)->secure);
    EXPECT_STREQ(r.at(3)->domain.getString(), ".example.com");
    EXPECT_STREQ(r.at(3)->value.getString(), "\"q\"");
    EXPECT_EQ(r.at(4)->version, 1);

    Received none("Set-Cookie: a=1\r\n", nullptr);
    EXPECT_EQ(none.list.getSize(), 0);
    StringBuffer d("HTTP://WWW.Example.com:8080");
    _zdCookie::normalizeDomain(d);
    EXPECT_STREQ(d.getString(), "www.example.com");
}

TEST(Cookie, MaxAgeWinsAndZeroDeletes)
{
    LogNull log;
    Received r("Set-Cookie: a=1; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Max-Age=3600\r\n"
               "Set-Cookie: b=2; Max-Age=0\r\n"
               "Set-Cookie: c=3; Max-Age=-5; Expires=Wed, 01 Jan 2098 00:00:00 GMT\r\n"
               "Set-Cookie: e=4; Expires=Thu, 01 Jan 1970 00:00:00 GMT\r\n"
               "Set-Cookie: f=5; Expires=not a date\r\n",
               "h.example");
    ASSERT_EQ(r.list.getSize(), 5);
    EXPECT_FALSE(r.at(0)->isExpired(log));
    EXPECT_EQ(r.at(0)->maxAge, 3600);
    ZandrelSysTime when;
    ASSERT_TRUE(when.setFromRfc822(r.at(0)->expire.getString(), log));
    ZandrelSysTime now;
    now.setCurrentGmt();
    EXPECT_NEAR(double(when.getUnixTime64() - now.getUnixTime64()), 3600.0, 5.0);
    EXPECT_TRUE(r.at(1)->isExpired(log));
    EXPECT_TRUE(r.at(2)->isExpired(log));
    EXPECT_TRUE(r.at(3)->isExpired(log));
    EXPECT_FALSE(r.at(4)->isExpired(log));
}

TEST(Cookie, DomainsMatchOnLabelBoundaries)
{
    struct Case {
        const char *setHost, *setCookie, *reqHost, *reqPath;
        bool secure;
        const char *sent;
    } cases[] = {
        {"example.com", "a=1", "example.com", "/", false, "a=1"},
        {"example.com", "a=1", "badexample.com", "/", false, ""},
        {"example.com", "a=1", "www.example.com", "/", false, ""},
        {"www.example.com", "a=1; Domain=example.com", "api.example.com", "/", false, "a=1"},
        {"www.example.com", "a=1; Domain=example.com", "badexample.com", "/", false, ""},
        {"www.example.com", "a=1; Domain=other.com", "other.com", "/", false, ""},
        {"example.com", "a=1", "EXAMPLE.com:8080", "/", false, "a=1"},
        {"h.example", "a=1; Path=/shop", "h.example", "/Shop", false, ""},
        {"h.example", "a=1; Path=/shop", "h.example", "/shop/x", false, "a=1"},
        {"h.example", "s=1; Secure", "h.example", "/", false, ""},
        {"h.example", "s=1; Secure", "h.example", "/", true, "s=1"},
        {"10.0.0.1", "a=1; Domain=0.0.1", "10.0.0.1", "/", false, ""},
        // A public suffix as the Domain attribute is refused.
        {"www.example.com", "a=1; Domain=com", "other.example.com", "/", false, ""},
        {"www.example.com", "a=1; Domain=.COM", "www.example.com", "/", false, ""},
        {"www.example.co.uk", "a=1; Domain=co.uk", "other.example.co.uk", "/", false, ""},
        {"www.example.co.uk", "a=1; Domain=example.co.uk", "other.example.co.uk", "/", false, "a=1"},
        {"a.b.blogspot.com", "a=1; Domain=blogspot.com", "c.b.blogspot.com", "/", false, ""},
        {"www.example.com", "a=1; Domain=www.example.com", "www.example.com", "/", false, "a=1"},
        // By the list's wildcard rule *.ck and its exception !www.ck.
        {"a.foo.ck", "a=1; Domain=foo.ck", "b.foo.ck", "/", false, ""},
        {"a.www.ck", "a=1; Domain=www.ck", "b.www.ck", "/", false, "a=1"},
        {"a.www.ck", "a=1; Domain=.www.ck", "www.ck", "/", false, "a=1"},
        {"a.www.ck", "a=1; Domain=www.ck", "other.ck", "/", false, ""},
        // An absolute name's root dot does not hide a public suffix.
        {"a.co.uk.", "a=1; Domain=.co.uk.", "b.co.uk.", "/", false, ""},
        {"a.github.io.", "a=1; Domain=.github.io.", "b.github.io.", "/", false, ""},
        {"a.www.ck.", "a=1; Domain=.www.ck.", "b.www.ck.", "/", false, "a=1"},
        {"a.www.ck.", "a=1; Domain=.www.ck.", "other.ck.", "/", false, ""},
        {"www.example.com.", "a=1; Domain=.example.com.", "api.example.com.", "/", false, "a=1"},
        {"www.example.com.", "a=1; Domain=.example.com.", "api.example.com", "/", false, ""},
        // Non-ASCII names lowered as IDNA maps them, for the list and for matching.
        {"a.ålesund.no", "a=1; Domain=ålesund.no", "b.ålesund.no", "/", false, ""},
        {"a.Ålesund.no", "a=1; Domain=Ålesund.no", "b.Ålesund.no", "/", false, ""},
        {"www.example.ålesund.no", "a=1; Domain=Example.ÅLESUND.no", "api.example.Ålesund.no", "/", false, "a=1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sentFor(c.setHost, c.setCookie, c.reqHost, c.reqPath, c.secure), c.sent)
            << c.setCookie << " from " << c.setHost << " to " << c.reqHost << c.reqPath;
}

// On a host that is itself a public suffix the Domain attribute leaves a
// host-only cookie; elsewhere the cookie is dropped with a reason.
TEST(Cookie, PublicSuffixDomainOnTheSuffixItselfIsHostOnly)
{
    struct Case {
        const char *host, *setCookie, *domain;
    } cases[] = {
        {"com", "a=1; Domain=com", "com"},
        {"co.uk", "a=1; Domain=.co.uk", "co.uk"},
        {"www.example.com", "a=1; Domain=com", nullptr},
        {"www.example.com", "a=1; Domain=example.com", ".example.com"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.setCookie) + " from " + c.host);
        Received r(std::string("Set-Cookie: ") + c.setCookie, c.host);
        if (!c.domain) {
            EXPECT_EQ(r.list.getSize(), 0);
            continue;
        }
        ASSERT_EQ(r.list.getSize(), 1);
        EXPECT_STREQ(r.at(0)->domain.getString(), c.domain);
    }
    EXPECT_EQ(sentFor("com", "a=1; Domain=com", "com", "/", false), "a=1");
    _zdLogger log;
    ExtPtrArray out;
    out.setOwnsItems(true);
    MimeHeader h;
    h.m_control.m_httpMode = 1;
    h.loadMimeHeaderText("Set-Cookie: a=1; Domain=com\r\n", nullptr, 0, StringBuffer(), log);
    _zdCookie::getCookies(h, "www.example.com", out, log);
    EXPECT_NE(authtest::logText(log).find("its Domain attribute is a public suffix"), std::string::npos);
}

TEST(Cookie, AgreesWithPythonCookiejar)
{
    if (!authtest::havePythonModule("http.cookiejar")) {
        ADD_FAILURE() << "python3 is needed for the cookie peer";
        return;
    }
    struct Case {
        const char *setHost, *setCookie, *reqHost, *reqPath;
    } cases[] = {
        {"www.example.com", "sid=abc; SameSite=Lax", "www.example.com", "/"},
        {"www.example.com", "sid=abc", "api.example.com", "/"},
        {"www.example.com", "sid=abc; Domain=example.com", "api.example.com", "/"},
        {"www.example.com", "sid=abc; Domain=.example.com", "badexample.com", "/"},
        {"www.example.com", "sid=abc; Path=/app", "www.example.com", "/app/x"},
        {"www.example.com", "sid=abc; Path=/app", "www.example.com", "/other"},
        {"www.example.com", "sid=abc; Max-Age=0", "www.example.com", "/"},
        {"www.example.com", "sid=abc; Expires=Thu, 01 Jan 1970 00:00:00 GMT", "www.example.com", "/"},
        {"www.example.com", "sid=abc; Domain=evil.com", "evil.com", "/"},
        {"www.example.com", "sid=abc; Domain=com", "other.example.com", "/"},
        {"www.example.co.uk", "sid=abc; Domain=.example.co.uk", "other.example.co.uk", "/"},
    };
    for (const auto &c : cases) {
        int code = -1;
        std::string want = authtest::runFixture(
            "cookie_peer.py",
            {std::string("http://") + c.setHost + "/", c.setCookie, std::string("http://") + c.reqHost + c.reqPath},
            &code);
        ASSERT_EQ(code, 0);
        EXPECT_EQ(sentFor(c.setHost, c.setCookie, c.reqHost, c.reqPath, false) + "\n", want)
            << c.setCookie << " to " << c.reqHost << c.reqPath;
    }
}

// Paths by RFC 6265: the default path is the directory of the request, a
// path matches at a "/" boundary, and the longer path goes first.
TEST(Cookie, PathsAgreeWithPythonCookiejar)
{
    if (!authtest::havePythonModule("http.cookiejar")) {
        ADD_FAILURE() << "python3 is needed for the cookie peer";
        return;
    }
    struct Case {
        const char *setPath, *setCookies, *reqPath, *sent;
    } cases[] = {
        {"/shop/cart", "a=1", "/shop/x", "a=1"},
        {"/shop/cart", "a=1", "/shop", "a=1"},
        {"/shop/cart", "a=1", "/shopping", ""},
        {"/shop/cart", "a=1", "/other", ""},
        {"/a/b/c?q=/x/y", "a=1", "/a/b/d", "a=1"},
        {"/a/b/c", "a=1", "/a/x", ""},
        {"/", "a=1", "/anything/at/all", "a=1"},
        {"/top", "a=1", "/deep/path", "a=1"},
        {"/", "a=1; Path=/shop", "/shopping", ""},
        {"/", "a=1; Path=/shop", "/shop", "a=1"},
        {"/", "a=1; Path=/shop", "/shop/", "a=1"},
        {"/", "a=1; Path=/shop", "/shop?x=1", "a=1"},
        {"/", "a=1; Path=/shop/", "/shop", ""},
        {"/", "a=1; Path=/shop/", "/shop/x", "a=1"},
        {"/", "sid=root; Path=/\nsid=app; Path=/app", "/app/x", "sid=app; sid=root"},
        {"/", "sid=app; Path=/app\nsid=root; Path=/", "/app/x", "sid=app; sid=root"},
        {"/", "a=1; Path=/\nb=2; Path=/app/x\nc=3; Path=/app", "/app/x/y", "b=2; c=3; a=1"},
    };
    for (const auto &c : cases) {
        int code = -1;
        const std::string want = authtest::runFixture(
            "cookie_peer.py", {std::string("http://h.example") + c.setPath, c.setCookies,
                               std::string("http://h.example") + c.reqPath},
            &code);
        ASSERT_EQ(code, 0);
        const std::string got = sentFor("h.example", c.setCookies, "h.example", c.reqPath, false, c.setPath);
        EXPECT_EQ(got, c.sent) << c.setCookies << " set at " << c.setPath << " to " << c.reqPath;
        EXPECT_EQ(got + "\n", want) << c.setCookies << " set at " << c.setPath << " to " << c.reqPath;
    }
    // A Path attribute that is no path takes the default (http.cookiejar keeps it as written).
    EXPECT_EQ(sentFor("h.example", "a=1; Path=shop", "h.example", "/shop/x", false, "/shop/cart"), "a=1");
    EXPECT_EQ(sentFor("h.example", "a=1; Path=shop", "h.example", "/other", false, "/shop/cart"), "");
}

TEST(Cookie, LogsNamesAndLengthsOnly)
{
    Received r("Set-Cookie: session=TOPSECRETVALUE\r\n", "h.example");
    ASSERT_EQ(r.list.getSize(), 1);
    _zdLogger log;
    log.m_verboseLogging = true;
    r.at(0)->logCookie(log);
    StringBuffer text;
    log.getText(text);
    EXPECT_TRUE(text.containsSubstring("session"));
    EXPECT_TRUE(text.containsSubstring("ValueLength: 14"));
    EXPECT_FALSE(text.containsSubstring("TOPSECRET"));
}

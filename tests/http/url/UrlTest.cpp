// URLs: the parts of a URL against urllib.parse where both follow RFC 3986,
// relative references against urljoin, and the cases where our rules differ
// on purpose (base domains, normalisation limits, user information quirks).
#include <gtest/gtest.h>

#include <string>

#include "core/log/ZdLogger.h"
#include "http/url/UrlObject.h"
#include "http/url/ZandrelUrl.h"
#include "tests/http/auth/AuthTestSupport.h"
#include "tests/support/CodePointRun.h"

namespace {

std::string crackedJson(const char *url)
{
    StringBuffer host, user, pw, path, query, fragment;
    int32_t port = 0;
    bool ipv6 = false;
    ZandrelUrl::crackUrl(url, host, port, user, pw, path, query, fragment, ipv6, nullptr);
    std::string s = "{\"host\": \"" + std::string(host.getString()) + "\", \"port\": " + std::to_string(port) +
                    ", \"user\": \"" + user.getString() + "\", \"password\": \"" + pw.getString() +
                    "\", \"path\": \"" + path.getString() + "\", \"query\": \"" + query.getString() +
                    "\", \"fragment\": \"" + fragment.getString() + "\"}\n";
    return s;
}

std::string resolved(const char *base, const char *rel)
{
    StringBuffer out;
    LogNull log;
    ZandrelUrl::resolveRelativeUrl(base, rel, out, log);
    return out.getString();
}

std::string baseDomain(const char *host)
{
    StringBuffer out;
    ZandrelUrl::getBaseDomain(host, out);
    return out.getString();
}

} // namespace

TEST(Url, PartsAgreeWithUrllib)
{
    if (!authtest::havePythonModule("urllib.parse")) {
        ADD_FAILURE() << "python3 is needed for the URL peer";
        return;
    }
    const char *urls[] = {
        "http://User:Pw@Example.COM:8080/a/b?x=1#f",
        "https://example.com",
        "http://a.example?x=@b.example/p",
        "http://a.example#frag",
        "http://a.example/p%20q/r?s=t&u=v",
        "https://[2001:db8::1]:8443/x",
        "http://host.example:81?only=query",
    };
    for (const char *u : urls) {
        int code = -1;
        std::string want = authtest::runFixture("url_peer.py", {"split", u}, &code);
        ASSERT_EQ(code, 0);
        EXPECT_EQ(crackedJson(u), want) << u;
    }
}

TEST(Url, RelativeReferencesAgreeWithUrljoin)
{
    struct Case {
        const char *base, *rel;
    } cases[] = {
        {"http://h.example/a/b/d", "../c"},
        {"https://h.example:444/a/b", "/x"},
        {"http://h.example/a/b/", "c/./d"},
        {"http://h.example/a/b", "http://other.example/z"},
        {"http://h.example/a/b", "c?q=1"},
    };
    for (const auto &c : cases) {
        int code = -1;
        std::string want = authtest::runFixture("url_peer.py", {"join", c.base, c.rel}, &code);
        ASSERT_EQ(code, 0);
        EXPECT_EQ(resolved(c.base, c.rel) + "\n", want) << c.base << " + " << c.rel;
    }
}

TEST(Url, DeliberateDifferences)
{
    // Without anything after the host the user information is not taken.
    EXPECT_EQ(crackedJson("http://User:Pw@Host"),
              "{\"host\": \"user\", \"port\": 80, \"user\": \"\", \"password\": \"\", \"path\": \"/\", "
              "\"query\": \"\", \"fragment\": \"\"}\n");
    // A path that climbs above the root loses the step instead of keeping it.
    EXPECT_EQ(resolved("http://h.example/a", "../../x"), "http://h.example/x");
    StringBuffer p("http://h/../a");
    ZandrelUrl::normalizePath(p);
    EXPECT_STREQ(p.getString(), "http://h/a");
    EXPECT_EQ(resolved("", "rel"), "rel");
    // The default port is dropped; the fragment starts at the last "#".
    EXPECT_EQ(resolved("http://h.example:80/a", "x"), "http://h.example/x");
    EXPECT_EQ(crackedJson("https://h.example/p?q=1#x#y"),
              "{\"host\": \"h.example\", \"port\": 443, \"user\": \"\", \"password\": \"\", \"path\": \"/p\", "
              "\"query\": \"q=1#x\", \"fragment\": \"y\"}\n");
    EXPECT_EQ(resolved("http://h/a", "  "), "http://h/a");
}

TEST(Url, BaseDomains)
{
    struct Case {
        const char *host, *want;
    } cases[] = {
        {"www.example.com", "example.com"},
        {"a.b.example.co.uk", "example.co.uk"},
        {"www.agency.gov.uk", "agency.gov.uk"},
        {"www.example.de", "example.de"},
        {"me.blogspot.com", "me.blogspot.com"},
        {"x.me.blogspot.com", "blogspot.com"},
        {"www.ci.city.ca.us", "ci.city.ca.us"},
        {"www.state.us", "state.us"},
        {"localhost", "localhost"},
        {"WWW.EXAMPLE.CO.UK", "CO.UK"},
        {" host.example.com?x=1", "example.com"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(baseDomain(c.host), c.want) << c.host;
}

TEST(Url, PublicSuffixes)
{
    struct Case {
        const char *name;
        bool suffix;
    } cases[] = {
        {"com", true},          {"COM", true},          {"uk", true},          {"co.uk", true},
        {"gov.uk", true},       {"ca.us", true},        {"blogspot.com", true}, {"example.com", false},
        {"www.example.com", false}, {"example.co.uk", false}, {"example.de", false}, {"10.0.0.1", false},
        {"", false},
        // An unlisted top-level name is one by the list's implicit "*" rule.
        {"localhost", true},
        // An absolute name is judged without its root dot, and only that one.
        {"co.uk.", true},       {"github.io.", true},   {"example.co.uk.", false}, {"co.uk..", false},
        {".", false},
        // Lower-cased as IDNA maps a U-label before the A-label is looked up.
        {"Ålesund.no", true},   {"ÅLESUND.NO", true},   {"ålesund.no", true},   {"xn--lesund-hua.no", true},
        {"Example.Ålesund.no", false},
    };
    LogNull log;
    for (const auto &c : cases)
        EXPECT_EQ(ZandrelUrl::isPublicSuffix(c.name, log), c.suffix) << c.name;
    EXPECT_FALSE(ZandrelUrl::isPublicSuffix(nullptr, log));
    // One label of 60,000 characters above U+FFFF is refused before it is encoded.
    const std::string label = zdtest::codePointRun(0x10000, 60000);
    EXPECT_FALSE(ZandrelUrl::isPublicSuffix(label.c_str(), log));
}

TEST(Url, LoadingAUrlObject)
{
    _zdLogger log;
    UrlObject u;
    ASSERT_TRUE(u.urlObject_loadUrl(" http://User:Pw@Example.COM:8080/a b?x=1#f ", log));
    EXPECT_STREQ(u.host.getString(), "example.com");
    EXPECT_EQ(u.port, 8080);
    EXPECT_STREQ(u.user.getString(), "User");
    EXPECT_STREQ(u.password.getString(), "Pw");
    EXPECT_STREQ(u.url.getString(), "http://Example.COM:8080/a%20b?x=1#f");
    StringBuffer pq;
    u.getPathWithQuery(pq);
    EXPECT_STREQ(pq.getString(), "/a%20b?x=1");

    ASSERT_TRUE(u.urlObject_loadUrl("https://example.com", log));
    EXPECT_EQ(u.port, 443);
    EXPECT_EQ(u.tls, 1);
    EXPECT_STREQ(u.path.getString(), "/");
    ASSERT_TRUE(u.urlObject_loadUrl("http://[::1]:0/", log));
    EXPECT_EQ(u.port, 80);
    EXPECT_EQ(u.ipv6, 1);
    EXPECT_STREQ(u.host.getString(), "::1");
    // The query's "@" does not end user information.
    ASSERT_TRUE(u.urlObject_loadUrl("http://a.example?x=@b.example/p", log));
    EXPECT_STREQ(u.host.getString(), "a.example");
    EXPECT_FALSE(u.urlObject_loadUrl("http://c:80/x", log));
    StringBuffer text;
    log.getText(text);
    EXPECT_TRUE(text.containsSubstring("No domain in URL"));
    EXPECT_FALSE(text.containsSubstring("Pw"));
}

// The port is read digit by digit and stops past 65535, so no number wraps
// into another port; such a URL is refused, while no digits or 0 keep the default.
TEST(Url, PortsPastTheRangeAreRefused)
{
    const struct {
        const char *url;
        int32_t port;  // 0: refused with "Port out of range"
    } rows[] = {{"http://h.example:65535/x", 65535},
                {"https://h.example:1/", 1},
                {"http://h.example:/x", 80},
                {"https://h.example:/x", 443},
                {"http://h.example:0/x", 80},
                {"http://h.example:000080/x", 80},
                {"http://h.example:x/", 80},
                {"http://[::1]:65535/", 65535},
                {"http://h.example:65536/x", 0},
                {"http://h.example:73727/x", 0},
                {"http://h.example:99999999/x", 0},
                {"http://h.example:4294975487/x", 0},
                {"https://[::1]:139263/", 0},
                {"http://h.example:18446744073709559807", 0}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.url);
        _zdLogger log;
        UrlObject u;
        EXPECT_EQ(u.urlObject_loadUrl(r.url, log), r.port != 0);
        const std::string text = authtest::logText(log);
        EXPECT_EQ(text.find("Port out of range") != std::string::npos, r.port == 0) << text;
        if (r.port) {
            EXPECT_EQ(u.port, r.port);
        }
    }
    // A relative reference keeps the base's port, and the result is refused in turn.
    _zdLogger log;
    StringBuffer resolved;
    ZandrelUrl::resolveRelativeUrl("http://h.example:73727/a", "b", resolved, log);
    UrlObject u;
    EXPECT_FALSE(u.urlObject_loadUrl(resolved.getString(), log));
}

TEST(Url, SmallHelpers)
{
    StringBuffer out;
    EXPECT_TRUE(ZandrelUrl::getBaseStringUri("HTTPS://Api.Example.com:443/p?q=1#f", out));
    EXPECT_STREQ(out.getString(), "https://api.example.com/p");
    out.clear();
    EXPECT_TRUE(ZandrelUrl::getBaseStringUri("http://a.example:8080/", out));
    EXPECT_STREQ(out.getString(), "http://a.example:8080/");
    out.clear();
    EXPECT_FALSE(ZandrelUrl::getBaseStringUri("ftp://a.example/", out));
    StringBuffer bare("example.com");
    ZandrelUrl::addWwwIfBareDomain(bare);
    EXPECT_STREQ(bare.getString(), "www.example.com");
    EXPECT_TRUE(ZandrelUrl::hasKnownTld("a.example.museum"));
    EXPECT_TRUE(ZandrelUrl::isKnownTld("zw"));
    EXPECT_FALSE(ZandrelUrl::isKnownTld("ZW"));
    EXPECT_FALSE(ZandrelUrl::hasKnownTld("localhost"));
    EXPECT_TRUE(ZandrelUrl::hasNoLetters("10.0.0.1"));
    EXPECT_FALSE(ZandrelUrl::hasNoLetters("a1"));
}

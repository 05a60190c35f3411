// The client's settings base: default header edits, user agents, time-outs,
// cache roots, and the text request path without an engine.
#include <gtest/gtest.h>

#include <string>

#include "core/log/ZdLogger.h"
#include "core/strings/XString.h"
#include "http/client/HttpSettings.h"

namespace {

std::string header(_clsHttp &h, const char *name)
{
    StringBuffer v;
    LogNull log;
    if (!h.settings().DefaultHeaders.getFieldValue(name, v, log))
        return "<none>";
    return v.getString();
}

TEST(HttpSettings, DefaultHeaderEdits)
{
    _clsHttp h;
    EXPECT_EQ(header(h, "Connection"), "keep-alive");
    EXPECT_EQ(header(h, "Accept-Charset"), "<none>");
    h.setDefaultHeader("X-Trace", "1");
    h.setDefaultHeader("x-trace", "2");
    EXPECT_EQ(header(h, "X-Trace"), "2");
    EXPECT_EQ(h.settings().DefaultHeaders.getNumFields(), 5);
    h.setDefaultHeader("X-TRACE", "");
    EXPECT_EQ(header(h, "X-Trace"), "<none>");
    h.setUserAgent("");
    EXPECT_EQ(header(h, "User-Agent"), "<none>");
}

TEST(HttpSettings, BrowserIdentityFlags)
{
    _clsHttp h;
    h.put_UseFirefoxUserAgent(true);
    h.put_UseIeUserAgent(true);
    EXPECT_TRUE(h.get_UseIeUserAgent());
    EXPECT_FALSE(h.get_UseFirefoxUserAgent());
    XString ua;
    h.getUserAgent(ua);
    EXPECT_STREQ(ua.getUtf8(), _clsHttp::kIeUserAgent);
    h.put_UseIeUserAgent(false);
    h.getUserAgent(ua);
    EXPECT_STREQ(ua.getUtf8(), _clsHttp::kIeUserAgent);
}

TEST(HttpSettings, TimeoutsSizesAndSecrets)
{
    _clsHttp h;
    h.put_ReadTimeout(7);
    EXPECT_EQ(h.get_ReadTimeout(), 7);
    h.settings().ReadTimeoutMs = 20500;
    EXPECT_EQ(h.get_ReadTimeout(), 20);
    h.settings().MaxResponseSize = 0x100000005ULL;
    EXPECT_EQ(h.get_MaxResponseSize(), 5u);
    h.put_MaxResponseSize(9);
    EXPECT_EQ(h.settings().MaxResponseSize, 9u);
    XString pw("s3cret"), out;
    h.put_Password(pw);
    h.get_Password(out);
    EXPECT_STREQ(out.getUtf8(), "s3cret");
    XString proxyHost("127.0.0.1");
    h.putHttpProxyHostname(proxyHost);
    h.getHttpProxyHostname(out);
    EXPECT_STREQ(out.getUtf8(), "127.0.0.1");
}

TEST(HttpSettings, CacheRoots)
{
    _clsHttp h;
    XString a("/tmp/cacheA"), b("/TMP/CACHEA/"), c("/tmp/cacheB"), out;
    h.AddCacheRoot(a);
    h.AddCacheRoot(b);
    EXPECT_EQ(h.get_CacheRootCount(), 1);
    h.setOnlyCacheRoot(c);
    EXPECT_EQ(h.get_CacheRootCount(), 1);
    EXPECT_TRUE(h.GetCacheRoot(0, out));
    EXPECT_NE(std::string(out.getUtf8()).find("cacheB"), std::string::npos);
    EXPECT_FALSE(h.GetCacheRoot(1, out));
    EXPECT_STREQ(out.getUtf8(), "");
    h.put_CacheDirLevels(5);
    EXPECT_EQ(h.get_CacheDirLevels(), 2);
}

TEST(HttpSettings, TextRequestFailsClearlyWithoutEngine)
{
    _clsHttp h;
    struct Case {
        const char *url, *logged;
    } cases[] = {{"http://127.0.0.1:9/x", "HTTP engine is not available"}, {"http://", "URL"}};
    for (const auto &c : cases) {
        XString url(c.url), body("stale");
        _zdLogger log;
        EXPECT_FALSE(h.httpRequestStr("GET", url, body, nullptr, log)) << c.url;
        EXPECT_STREQ(body.getUtf8(), "");
        StringBuffer text;
        log.getText(text);
        EXPECT_NE(std::string(text.getString()).find(c.logged), std::string::npos) << text.getString();
    }
}

} // namespace

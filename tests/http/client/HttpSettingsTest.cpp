// The client's settings base: default header edits, user agents, time-outs,
// cache roots, and the text request path without an engine.
#include <gtest/gtest.h>

#include <string>

#include "core/log/ZdLogger.h"
#include "core/strings/XString.h"
#include "http/client/HttpSettings.h"
#include "tests/http/engine/EngineTestSupport.h"

namespace {

using enginetest::ScriptedPeer;
using enginetest::sized;

// Most checks set a value on a _clsHttp and read it back through a getter or directly from its
// settings, which shows where the two differ. The last test sends real requests to a scripted
// local peer and compares the returned body with the one the client keeps. header() reads one
// default field and returns a marker when it is absent, so that absence differs from an empty
// value.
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
    // Names match without regard to case, so this overwrites the first value and the total rises
    // by one field, to five. An empty value removes the field.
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
    // The two browser flags exclude each other: setting this one clears the Firefox flag.
    h.put_UseIeUserAgent(true);
    EXPECT_TRUE(h.get_UseIeUserAgent());
    EXPECT_FALSE(h.get_UseFirefoxUserAgent());
    XString ua;
    h.getUserAgent(ua);
    EXPECT_STREQ(ua.getUtf8(), _clsHttp::kIeUserAgent);
    // Clearing the flag leaves the user agent string in place.
    h.put_UseIeUserAgent(false);
    h.getUserAgent(ua);
    EXPECT_STREQ(ua.getUtf8(), _clsHttp::kIeUserAgent);
}

TEST(HttpSettings, TimeoutsSizesAndSecrets)
{
    _clsHttp h;
    h.put_ReadTimeout(7);
    EXPECT_EQ(h.get_ReadTimeout(), 7);
    // Stored in milliseconds but read in whole seconds, rounded down: 20500 gives 20.
    h.settings().ReadTimeoutMs = 20500;
    EXPECT_EQ(h.get_ReadTimeout(), 20);
    // The setting is wider than the getter's result, which holds the low 32 bits: 2^32 + 5 reads
    // as 5.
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
    // The first two paths differ only in case and a trailing slash, and count as one root.
    XString a("/tmp/cacheA"), b("/TMP/CACHEA/"), c("/tmp/cacheB"), out;
    h.AddCacheRoot(a);
    h.AddCacheRoot(b);
    EXPECT_EQ(h.get_CacheRootCount(), 1);
    h.setOnlyCacheRoot(c);
    EXPECT_EQ(h.get_CacheRootCount(), 1);
    EXPECT_TRUE(h.GetCacheRoot(0, out));
    EXPECT_NE(std::string(out.getUtf8()).find("cacheB"), std::string::npos);
    // A bad index fails and also clears the string, which still held the cacheB path.
    EXPECT_FALSE(h.GetCacheRoot(1, out));
    EXPECT_STREQ(out.getUtf8(), "");
    // Levels above 2 are cut to 2.
    h.put_CacheDirLevels(5);
    EXPECT_EQ(h.get_CacheDirLevels(), 2);
}

TEST(HttpSettings, TextRequestKeepsBodiesUpTo64K)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/small", {sized("200 OK", std::string(65536, 'a'))}},
                            {"/big", {sized("200 OK", std::string(65537, 'b'))}},
                            {"/399", {sized("399 Odd", "fine")}},
                            {"/400", {sized("400 Bad Request", "why")}},
                            {"/a//b", {sized("200 OK", "joined")}}}));
    // The caller gets the full body each time, but the client keeps one over 65536 bytes only when
    // told to. Status 399 still succeeds, while 400 fails yet delivers its 3 bytes. The {$nobody}
    // part expands to nothing, so that request reaches /a//b.
    struct Case {
        const char *path;
        bool keepAll, ok;
        size_t outSize, keptSize;
    } cases[] = {
        {"/small", false, true, 65536, 65536}, {"/big", false, true, 65537, 0}, {"/big", true, true, 65537, 65537},
        {"/399", false, true, 4, 4},           {"/400", false, false, 3, 3},    {"/a/{$nobody}/b", false, true, 6, 6},
    };
    for (const auto &c : cases) {
        // A new client per case, so the kept body can only come from this request.
        _clsHttp h;
        h.put_KeepResponseBody(c.keepAll);
        XString url(peer.url(c.path).c_str()), body;
        _zdLogger log;
        EXPECT_EQ(h.httpRequestStr("GET", url, body, nullptr, log), c.ok) << c.path;
        EXPECT_EQ(body.getSizeUtf8(), c.outSize) << c.path;
        EXPECT_EQ(h.lastResponseBody().getSizeUtf8(), c.keptSize) << c.path;
    }
    _clsHttp h;
    // A URL without a host must fail.
    XString bad("http://"), body;
    _zdLogger log;
    EXPECT_FALSE(h.httpRequestStr("GET", bad, body, nullptr, log));
}

} // namespace

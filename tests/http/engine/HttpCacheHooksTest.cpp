// Quick GETs through the disk cache: a fresh entry answers without traffic,
// an expired one is revalidated with its ETag and a 304 refreshes it, and
// directive lists that forbid storing keep the answer out of the cache.
#include <gtest/gtest.h>

#include "http/cache/ClsCache.h"
#include "http/engine/HttpCacheHooks.h"
#include "tests/http/engine/EngineTestSupport.h"
#include "tests/support/TempDir.h"

using namespace enginetest;

namespace {

struct CachedEngine {
    zdtest::TempDir dir;
    Engine e;
    CachedEngine()
    {
        XString root;
        root.setFromUtf8(dir.path().c_str());
        e.control.Cache->AddRoot(root);
        e.control.cacheControl.FetchFromCache = 1;
        e.control.cacheControl.UpdateCache = 1;
    }
};

TEST(CacheHooks, FreshEntryAnswersWithoutTraffic)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/page", {sized("200 OK", "cached body", "Cache-Control: max-age=3600\r\n")}}}));
    CachedEngine c;
    DataBuffer body;
    ASSERT_TRUE(c.e.get(peer.url("/page"), body));
    EXPECT_EQ(c.e.result.fromCache, 0);
    ASSERT_TRUE(c.e.get(peer.url("/page"), body)) << c.e.logText();
    EXPECT_EQ(text(body), "cached body");
    EXPECT_EQ(c.e.result.fromCache, 1);
    EXPECT_EQ(c.e.status(), 200);
    EXPECT_EQ(peer.requests().size(), 1u);
}

TEST(CacheHooks, ExpiredEntryIsRevalidated)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/page",
                             {sized("200 OK", "first body",
                                    "ETag: \"v1\"\r\nExpires: Thu, 01 Jan 2015 00:00:00 GMT\r\n"),
                              "HTTP/1.1 304 Not Modified\r\nETag: \"v1\"\r\n\r\n"}}}));
    CachedEngine c;
    DataBuffer body;
    ASSERT_TRUE(c.e.get(peer.url("/page"), body));
    ASSERT_TRUE(c.e.get(peer.url("/page"), body)) << c.e.logText();
    EXPECT_EQ(text(body), "first body");
    EXPECT_EQ(c.e.result.fromCache, 1);
    ASSERT_EQ(peer.requests().size(), 2u);
    EXPECT_EQ(loggedHeader(peer.requests()[1], "if-none-match"), "\\\"v1\\\"");
}

TEST(CacheHooks, DirectiveListsForbidStoring)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start(
        {{"/auth", {sized("200 OK", "private", "Cache-Control: no-store, no-cache, must-revalidate\r\n")}},
         {"/pragma", {sized("200 OK", "p", "Pragma: no-cache\r\n")}}}));
    CachedEngine c;
    DataBuffer body;
    for (const char *path : {"/auth", "/auth", "/pragma", "/pragma"})
        ASSERT_TRUE(c.e.get(peer.url(path), body));
    EXPECT_EQ(peer.requests().size(), 4u);
    struct Case {
        const char *value;
        bool forbids;
    } cases[] = {{"no-cache", true},        {"no-store, no-cache, must-revalidate", true},
                 {"private, max-age=0", true}, {"private,max-age=0", true},
                 {"s-maxage=0, public", true}, {"max-age=600", false},
                 {"public", false},          {"max-age=00", false}};
    for (const auto &k : cases)
        EXPECT_EQ(HttpCacheHooks::forbidsStoring(StringBuffer(k.value)), k.forbids) << k.value;
}

} // namespace

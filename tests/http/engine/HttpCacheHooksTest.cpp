// Quick GETs through the disk cache: a fresh entry answers without traffic,
// an expired one is revalidated with its ETag and a 304 refreshes it, and
// directive lists that forbid storing keep the answer out of the cache.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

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
    std::string entryFile(const std::string &url)
    {
        XString key, path;
        key.setFromUtf8(url.c_str());
        e.control.Cache->GetFilename(key, path);
        std::string p = path.getUtf8();
        for (char &ch : p)
            if (ch == '\\')
                ch = '/';
        return p;
    }
    void setLanguage(const char *language)
    {
        LogNull quiet;
        e.control.DefaultHeaders.replaceField("Accept-Language", language, quiet);
    }
};

std::string fileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct Damage {
    const char *name;
    void (*apply)(std::string &entry);
};

const Damage kDamages[] = {
    {"Cut", [](std::string &f) { f.resize(f.size() - 10); }},
    {"CutOneByte", [](std::string &f) { f.resize(f.size() - 1); }},
    {"Grown", [](std::string &f) { f += "extra"; }},
    {"LengthGarbled",
     [](std::string &f) {
         const size_t at = f.find("Content-Length: ");
         ASSERT_NE(at, std::string::npos);
         f[at + 17] = 'x';
     }},
    {"CutIntoTheHead", [](std::string &f) { f.resize(40); }},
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

// A stored entry whose body is not of its stored length, or whose head does
// not parse, is a miss: the server is asked and the entry stored anew.
TEST(CacheHooks, DamagedEntriesAreFetchedAgain)
{
    const std::string body31 = "thirty-one bytes of cached body";
    ASSERT_EQ(body31.size(), 31u);
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/sized", {sized("200 OK", body31, "Cache-Control: max-age=3600\r\n")}},
                            {"/chunked", {"HTTP/1.1 200 OK\r\nCache-Control: max-age=3600\r\n"
                                          "Transfer-Encoding: chunked\r\n\r\n1f\r\n" +
                                          body31 + "\r\n0\r\n\r\n"}}}));
    for (const char *path : {"/sized", "/chunked"}) {
        for (const Damage &d : kDamages) {
            SCOPED_TRACE(std::string(path) + " " + d.name);
            CachedEngine c;
            const size_t before = peer.requests().size();
            DataBuffer body;
            ASSERT_TRUE(c.e.get(peer.url(path), body));
            const std::string file = c.entryFile(peer.url(path));
            std::string entry = fileBytes(file);
            ASSERT_FALSE(entry.empty()) << file;
            d.apply(entry);
            writeBytes(file, entry);
            body.clearData();
            ASSERT_TRUE(c.e.get(peer.url(path), body)) << c.e.logText();
            EXPECT_EQ(text(body), body31);
            EXPECT_EQ(c.e.result.fromCache, 0);
            EXPECT_EQ(peer.requests().size(), before + 2);
            // Stored anew, the next request is answered from the cache.
            body.clearData();
            ASSERT_TRUE(c.e.get(peer.url(path), body));
            EXPECT_EQ(text(body), body31);
            EXPECT_EQ(c.e.result.fromCache, 1);
            EXPECT_EQ(peer.requests().size(), before + 2);
        }
    }
}

// An answer is reused only for requests that send the values the stored
// request had for the fields its Vary names; "Vary: *" is never reused.
TEST(CacheHooks, VaryKeepsTheRequestValues)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start(
        {{"/lang", {sized("200 OK", "localised", "Cache-Control: max-age=3600\r\nVary: Accept-Language\r\n")}},
         {"/star", {sized("200 OK", "any", "Cache-Control: max-age=3600\r\nVary: *\r\n")}}}));
    CachedEngine c;
    struct Step {
        const char *language;  // null: no Accept-Language field
        int fromCache;
    } steps[] = {{"en", 0}, {"en", 1}, {"de", 0}, {"de", 1}, {"en", 0}, {nullptr, 0}, {nullptr, 1}, {"en", 0}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.language ? s.language : "(none)");
        if (s.language)
            c.setLanguage(s.language);
        else
            c.e.control.DefaultHeaders.removeField("Accept-Language", true);
        DataBuffer body;
        ASSERT_TRUE(c.e.get(peer.url("/lang"), body)) << c.e.logText();
        EXPECT_EQ(text(body), "localised");
        EXPECT_EQ(c.e.result.fromCache, s.fromCache);
        StringBuffer value;
        EXPECT_FALSE(c.e.result.response.getHeaderField("X-Zandrel-Vary-Accept-Language", value))
            << "the kept request values stay inside the entry";
    }
    size_t sent = 0;
    for (const std::string &r : peer.requests())
        sent += r.find("/lang") != std::string::npos;
    EXPECT_EQ(sent, 5u);
    for (int i = 0; i < 2; ++i) {
        DataBuffer body;
        ASSERT_TRUE(c.e.get(peer.url("/star"), body));
        EXPECT_EQ(c.e.result.fromCache, 0);
    }
}

// The usual Vary of compressed answers: the field every quick GET sends,
// with a value or empty, is kept and matched.
TEST(CacheHooks, VaryOnAcceptEncodingIsReused)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start(
        {{"/enc", {sized("200 OK", "plain", "Cache-Control: max-age=3600\r\nVary: Accept-Encoding\r\n")}}}));
    CachedEngine c;
    struct Step {
        bool gzip;
        int fromCache;
    } steps[] = {{true, 0}, {true, 1}, {false, 0}, {false, 1}, {true, 0}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.gzip ? "gzip" : "empty");
        c.e.control.AllowGzip = s.gzip;
        DataBuffer body;
        ASSERT_TRUE(c.e.get(peer.url("/enc"), body)) << c.e.logText();
        EXPECT_EQ(c.e.result.fromCache, s.fromCache);
    }
    EXPECT_EQ(peer.requests().size(), 3u);
}

} // namespace

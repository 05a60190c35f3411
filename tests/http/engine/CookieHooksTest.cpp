// Cookies on the exchange road: a cookie without Path belongs to the
// directory of the request that set it, one answer gives at most a bounded
// number of cookies and its jar is written once, and a jar keeps a bounded
// number, dropping its oldest.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "http/cookies/CookieMgr.h"
#include "http/cookies/ZdCookie.h"
#include "http/cookies/ZdCookieJar.h"
#include "tests/http/engine/EngineTestSupport.h"

using namespace enginetest;

namespace {

std::string setCookies(const std::string &prefix, int first, int count)
{
    std::string fields;
    for (int i = first; i < first + count; ++i)
        fields += "Set-Cookie: " + prefix + std::to_string(i) + "=v\r\n";
    return fields;
}

struct MemoryJarEngine : Engine {
    MemoryJarEngine() { control.CookieDir.setString("memory"); }
    // The jar of the peer's host, null when it holds nothing.
    std::unique_ptr<_zdCookieJar> jar()
    {
        CookieMgr mgr;
        LogNull quiet;
        return std::unique_ptr<_zdCookieJar>(
            mgr.loadCookieJar("memory", &control.MemoryCookieJars, StringBuffer("127.0.0.1"), "/", quiet));
    }
};

size_t count(const std::string &text, const std::string &word)
{
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        ++n;
    return n;
}

} // namespace

TEST(CookieHooks, DefaultPathIsTheDirectoryOfTheRequest)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/shop/cart", {sized("200 OK", "set", "Set-Cookie: cart=1\r\n")}},
                            {"/shop/x", {sized("200 OK", "x")}},
                            {"/shopping", {sized("200 OK", "y")}},
                            {"/other", {sized("200 OK", "z")}}}));
    MemoryJarEngine e;
    DataBuffer body;
    ASSERT_TRUE(e.get(peer.url("/shop/cart?item=/a/b"), body)) << e.logText();
    for (const char *path : {"/shop/x", "/shopping", "/other"})
        ASSERT_TRUE(e.get(peer.url(path), body)) << path;
    const auto sent = peer.requests();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(loggedHeader(sent[1], "cookie"), "cart=1");
    EXPECT_EQ(loggedHeader(sent[2], "cookie"), "");
    EXPECT_EQ(loggedHeader(sent[3], "cookie"), "");
}

TEST(CookieHooks, OneAnswerSetsABoundedNumberAndWritesItsJarOnce)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/many", {sized("200 OK", "many", setCookies("c", 0, 3000))}}}));
    MemoryJarEngine e;
    DataBuffer body;
    ASSERT_TRUE(e.get(peer.url("/many"), body)) << e.logText();
    EXPECT_EQ(text(body), "many");
    auto jar = e.jar();
    ASSERT_TRUE(jar);
    ASSERT_EQ(jar->getNumCookies(), _zdCookie::kMaxPerAnswer);
    EXPECT_STREQ(jar->getCookie(0)->name.getString(), "c0");
    EXPECT_STREQ(jar->getCookie(_zdCookie::kMaxPerAnswer - 1)->name.getString(), "c49");
    const std::string log = e.logText();
    EXPECT_EQ(count(log, "saveCookie:"), 1u) << "the jar is read and written once per answer";
    EXPECT_NE(log.find("the rest are ignored"), std::string::npos);
}

TEST(CookieHooks, AJarKeepsABoundedNumberAndDropsItsOldest)
{
    const int batches = 4, perBatch = _zdCookie::kMaxPerAnswer;
    std::vector<Route> routes{{"/echo", {sized("200 OK", "echo")}}};
    for (int b = 0; b < batches; ++b)
        routes.push_back({"/b" + std::to_string(b), {sized("200 OK", "b", setCookies("k", b * perBatch, perBatch))}});
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start(routes));
    MemoryJarEngine e;
    DataBuffer body;
    for (int b = 0; b < batches; ++b)
        ASSERT_TRUE(e.get(peer.url("/b" + std::to_string(b)), body)) << b;
    auto jar = e.jar();
    ASSERT_TRUE(jar);
    ASSERT_EQ(jar->getNumCookies(), CookieMgr::kMaxPerJar);
    const int dropped = batches * perBatch - CookieMgr::kMaxPerJar;
    EXPECT_STREQ(jar->getCookie(0)->name.getString(), ("k" + std::to_string(dropped)).c_str());
    ASSERT_TRUE(e.get(peer.url("/echo"), body));
    const std::string cookie = loggedHeader(peer.requests().back(), "cookie");
    EXPECT_EQ(count(cookie, "=v"), size_t(CookieMgr::kMaxPerJar));
    EXPECT_EQ(cookie.find("k0=v"), std::string::npos);
}

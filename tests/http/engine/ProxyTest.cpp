// Plain HTTP through tinyproxy: the absolute URI in the start line, one
// connection to the proxy shared by two targets, Basic proxy logon and the
// 407 that ends a full request.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/http/engine/EngineTestSupport.h"

using namespace enginetest;

namespace {

void useProxy(Engine &e, int port, const char *user = nullptr)
{
    XString host;
    host.setFromUtf8("127.0.0.1");
    e.client.put_HttpProxyHostname(host);
    e.client.put_HttpProxyPort(port);
    if (user) {
        XString u, p;
        u.setFromUtf8(user);
        p.setFromUtf8("proxypw");
        e.client.put_HttpProxyUsername(u);
        e.client.put_HttpProxyPassword(p);
    }
}

TEST(Proxy, PlainRequestsThroughTinyproxy)
{
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/tinyproxy")) << "tinyproxy is needed (tools/setup-debian.sh)";
    ScriptedPeer a, b;
    ASSERT_TRUE(a.start({{"/x", {sized("200 OK", "from a")}}}));
    ASSERT_TRUE(b.start({{"/y", {sized("200 OK", "from b")}}}));
    authtest::BackgroundFixture proxy;
    ASSERT_TRUE(proxy.start("tinyproxy_peer.py", "serve", {proxy.path("")}));
    Engine e;
    e.log.m_verboseLogging = true;
    useProxy(e, proxy.port());
    DataBuffer body;
    ASSERT_TRUE(e.get(a.url("/x"), body)) << e.logText();
    EXPECT_EQ(text(body), "from a");
    ASSERT_TRUE(e.post(b.port(), "/y", "{}", body)) << e.logText();
    EXPECT_EQ(text(body), "from b");
    EXPECT_NE(e.logText().find("GET " + a.url("/x") + " HTTP/1.1"), std::string::npos);
    EXPECT_EQ(e.pool.numConnections(), 1);
}

TEST(Proxy, BasicProxyLogon)
{
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/tinyproxy")) << "tinyproxy is needed (tools/setup-debian.sh)";
    ScriptedPeer a;
    ASSERT_TRUE(a.start({{"/x", {sized("200 OK", "ok")}}}));
    authtest::BackgroundFixture proxy;
    ASSERT_TRUE(proxy.start("tinyproxy_peer.py", "serve", {proxy.path(""), "puser", "proxypw"}));
    Engine without;
    useProxy(without, proxy.port());
    DataBuffer body;
    EXPECT_FALSE(without.post(a.port(), "/x", "{}", body));
    EXPECT_EQ(without.status(), 407);
    Engine with;
    useProxy(with, proxy.port(), "puser");
    ASSERT_TRUE(with.post(a.port(), "/x", "{}", body)) << with.logText();
    EXPECT_EQ(text(body), "ok");
}

} // namespace

// The connection pool: matching by host in any letter case, eviction of the
// least recently used at the maximum, forceNew, no limit at 0, and the proxy
// rule: untunnelled plain-HTTP requests share the proxy's connection, tunnels
// stay with their target.
#include <gtest/gtest.h>

#include "http/engine/HttpConnPool.h"
#include "http/engine/HttpConnection.h"
#include "tests/http/engine/EngineTestSupport.h"

using namespace enginetest;

namespace {

HttpConnection *take(Engine &e, const char *host, int port = 80, bool tls = false, bool forceNew = false)
{
    return e.pool.findAddHttpConn(host, port, tls, forceNew, e.control, e.client, e.log);
}

TEST(ConnPool, SharesByHostIgnoringCaseAndPort)
{
    Engine e;
    HttpConnection *a = take(e, "Example.COM");
    EXPECT_EQ(take(e, "example.com"), a);
    EXPECT_NE(take(e, "example.com", 8080), a);
    EXPECT_NE(take(e, "example.com", 80, true), a);
    EXPECT_EQ(e.pool.numConnections(), 3);
}

TEST(ConnPool, EvictsLeastRecentlyUsedAtTheMaximum)
{
    Engine e;
    HttpConnection *first = take(e, "h0");
    for (int i = 1; i < 10; ++i)
        take(e, ("h" + std::to_string(i)).c_str());
    EXPECT_EQ(take(e, "h0"), first);  // now the most recently used
    take(e, "h10");
    EXPECT_EQ(e.pool.numConnections(), 10);
    EXPECT_EQ(take(e, "h0"), first);
    // h1 was evicted: asking for it again makes a new one and evicts h2.
    take(e, "h1");
    EXPECT_EQ(e.pool.numConnections(), 10);
    e.pool.setMaxConnections(3);
    EXPECT_EQ(e.pool.numConnections(), 10);
}

TEST(ConnPool, ForceNewAndNoLimit)
{
    Engine e;
    HttpConnection *a = take(e, "x");
    take(e, "y");
    HttpConnection *b = take(e, "x", 80, false, true);
    EXPECT_EQ(e.pool.numConnections(), 2);
    EXPECT_EQ(e.pool.connections.lastElement(), b);
    (void)a;
    e.pool.setMaxConnections(0);
    for (int i = 0; i < 20; ++i)
        take(e, ("n" + std::to_string(i)).c_str());
    EXPECT_EQ(e.pool.numConnections(), 22);
    e.pool.removeNonConnected(e.log);
    EXPECT_EQ(e.pool.numConnections(), 0);
}

TEST(ConnPool, ProxyConnectionsSharedOnlyWithoutATunnel)
{
    Engine e;
    XString proxy;
    proxy.setFromUtf8("proxy.test");
    e.client.put_HttpProxyHostname(proxy);
    e.client.put_HttpProxyPort(3128);
    HttpConnection *a = take(e, "one.test");
    EXPECT_EQ(take(e, "two.test"), a);
    HttpConnection *t1 = take(e, "one.test", 443, true);
    HttpConnection *t2 = take(e, "two.test", 443, true);
    EXPECT_NE(t1, t2);
    EXPECT_NE(t1, a);
    XString ntlm;
    ntlm.setFromUtf8("NTLM");
    e.client.put_HttpProxyAuthMethod(ntlm);
    EXPECT_NE(take(e, "one.test"), take(e, "two.test"));
}

TEST(ConnPool, HostIsStoredBare)
{
    StringBuffer out;
    HttpConnection::normalizeHost(" HTTPS://Www.Example.COM:8443/ ", false, out);
    EXPECT_STREQ(out.getString(), "www.example.com");
    HttpConnection::normalizeHost("http://fe80::1/", true, out);
    EXPECT_STREQ(out.getString(), "fe80::1");
}

} // namespace

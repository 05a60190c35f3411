// The connection pool: matching by host in any letter case, eviction of the
// least recently used at the maximum, forceNew, no limit at 0, and the proxy
// rule: untunnelled plain-HTTP requests share the proxy's connection, tunnels
// stay with their target; the TLS sessions of closed connections wait,
// 16 at most, for the next TLS connection to their host.
#include <gtest/gtest.h>

#include "http/engine/HttpConnPool.h"
#include "http/engine/HttpConnection.h"
#include "net/tls/TlsSessionInfo.h"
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

// A closed connection of the host with a session whose id is the one byte given.
void closeWithSession(Engine &e, const char *host, unsigned char id)
{
    HttpConnection conn;
    auto *session = new TlsSessionInfo();
    session->m_sessionId.appendChar(id);
    conn.setTlsSession(session, StringBuffer(host));
    e.pool.saveTlsSession(conn);
    EXPECT_FALSE(conn.hasTlsSession());
}

unsigned char idOf(TlsSessionInfo *session)
{
    const unsigned char id = session && session->m_sessionId.getSize() == 1 ? session->m_sessionId.getData()[0] : 0;
    delete session;
    return id;
}

TEST(ConnPool, RecentTlsSessionsKeepTheSixteenNewest)
{
    Engine e;
    for (unsigned char i = 1; i <= 17; ++i)
        closeWithSession(e, i % 2 ? "odd.test" : "even.test", i);
    EXPECT_EQ(e.pool.numRecentTlsSessions(), HttpConnPool::kMaxRecentTlsSessions);
    // Session 1 went with the seventeenth; each host's oldest comes first, in any letter case.
    StringBuffer odd("ODD.test"), even("even.test"), none("other.test");
    EXPECT_EQ(idOf(e.pool.takeRecentTlsSession(odd)), 3);
    EXPECT_EQ(idOf(e.pool.takeRecentTlsSession(odd)), 5);
    EXPECT_EQ(idOf(e.pool.takeRecentTlsSession(even)), 2);
    EXPECT_EQ(e.pool.takeRecentTlsSession(none), nullptr);
    EXPECT_EQ(e.pool.numRecentTlsSessions(), 13);
    // A connection without a session leaves nothing in the list.
    HttpConnection bare;
    bare.host.setString("odd.test");
    e.pool.saveTlsSession(bare);
    EXPECT_EQ(e.pool.numRecentTlsSessions(), 13);
}

// Connections that leave the pool (evicted, replaced, closed) leave their sessions behind.
TEST(ConnPool, DroppedConnectionsLeaveTheirSessions)
{
    Engine e;
    e.pool.setMaxConnections(2);
    take(e, "a.test", 443, true)->setTlsSession(new TlsSessionInfo(), StringBuffer("a.test"));
    take(e, "b.test", 443, true);
    take(e, "c.test", 443, true);  // evicts a.test
    EXPECT_EQ(e.pool.numRecentTlsSessions(), 1);
    take(e, "b.test", 443, true)->setTlsSession(new TlsSessionInfo(), StringBuffer("b.test"));
    // The replaced b.test leaves its session, and the new one takes it up.
    EXPECT_TRUE(take(e, "b.test", 443, true, true)->hasTlsSession());
    EXPECT_EQ(e.pool.numRecentTlsSessions(), 1);
    take(e, "c.test", 443, true)->setTlsSession(new TlsSessionInfo(), StringBuffer("c.test"));
    e.pool.removeNonConnected(e.log);
    EXPECT_EQ(e.pool.numConnections(), 0);
    EXPECT_EQ(e.pool.numRecentTlsSessions(), 3);
}

TEST(ConnPool, NewTlsConnectionTakesTheHostsSavedSession)
{
    Engine e;
    closeWithSession(e, "tls.test", 7);
    closeWithSession(e, "tls.test", 8);
    // A plain connection takes none.
    EXPECT_FALSE(take(e, "tls.test", 80)->hasTlsSession());
    HttpConnection *first = take(e, "TLS.test", 443, true);
    EXPECT_EQ(idOf(first->takeTlsSession()), 7);
    HttpConnection *second = take(e, "tls.test", 443, true, true);
    EXPECT_EQ(idOf(second->takeTlsSession()), 8);
    EXPECT_FALSE(take(e, "tls.test", 443, true, true)->hasTlsSession());
    EXPECT_EQ(e.pool.numRecentTlsSessions(), 0);
}

} // namespace

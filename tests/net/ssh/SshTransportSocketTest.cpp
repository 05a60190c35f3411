// The accessors of the TCP connection under a transport, on a live
// connection (checked on the descriptor itself) and without one.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <functional>
#include <string>

#include "net/socket/FdSets.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/ssh/SshTestSupport.h"

namespace {

int option(int fd, int level, int name)
{
    int v = 0;
    socklen_t len = sizeof v;
    return ::getsockopt(fd, level, name, &v, &len) == 0 ? v : -1;
}

} // namespace

TEST(SshTransportSocket, AccessorsReachTheConnection)
{
    PeerProcess peer;
    const int port = startTcpPeer(peer, "send", {"--data", "z", "--then", "hold", "--lifetime", "10"});
    ASSERT_GT(port, 0) << "the TCP peer did not start";
    SshClient c;
    SshTransport *t = c.t;
    RecordingLog &log = c.log;
    SocketParams &sp = c.sp;
    auto *sock = new ZandrelSocket();
    StringBuffer host("127.0.0.1");
    ASSERT_TRUE(sock->connectSocket(host, port, c.settings, sp, log));
    t->endpoint().setOwnedSocket(sock);

    StringBuffer ip;
    int32_t p = 0;
    ASSERT_TRUE(t->getPeerName(ip, p));
    EXPECT_STREQ(ip.getString(), "127.0.0.1");
    EXPECT_EQ(p, port);
    StringBuffer local;
    int32_t localPort = 0;
    ASSERT_TRUE(t->getSockName(local, localPort, log));
    EXPECT_STREQ(local.getString(), "127.0.0.1");
    EXPECT_GT(localPort, 0);
    EXPECT_NE(localPort, port);
    StringBuffer remote("stale");
    t->getRemoteIpAddress(remote);
    EXPECT_FALSE(remote.isEmpty());
    EXPECT_STREQ(remote.getString(), sock->remoteAddressText().getString());
    EXPECT_TRUE(t->isConnected(log));
    EXPECT_FALSE(t->isSocketInvalid());
    EXPECT_TRUE(t->socketExists(log));
    EXPECT_EQ(t->getSocket(), sock);
    const int fd = t->getSocketHandle();
    EXPECT_EQ(fd, sock->getSocketHandle());
    ZandrelFdSet set;
    EXPECT_FALSE(t->isSetInFdSet(set));
    ASSERT_TRUE(t->addToFdSet(set, 42));
    EXPECT_TRUE(t->isSetInFdSet(set));
    EXPECT_EQ(set.idAt(0), 42);
    // The peer's byte makes the socket readable; it is always writeable.
    EXPECT_TRUE(t->waitReadableSocket(5000, sp, log));
    EXPECT_TRUE(t->waitWriteableSocket(5000, false, false, sp, log));

    const struct {
        const char *what;
        std::function<void()> set;
        int level, name;
        bool on;
    } options[] = {
        {"TCP_NODELAY on", [&] { t->setTcpNoDelay(true, log); }, IPPROTO_TCP, TCP_NODELAY, true},
        {"TCP_NODELAY off", [&] { t->setTcpNoDelay(false, log); }, IPPROTO_TCP, TCP_NODELAY, false},
        {"SO_KEEPALIVE on", [&] { EXPECT_TRUE(t->setKeepAlive(true, log)); }, SOL_SOCKET, SO_KEEPALIVE, true},
        {"SO_KEEPALIVE off", [&] { EXPECT_TRUE(t->setKeepAlive(false, log)); }, SOL_SOCKET, SO_KEEPALIVE, false},
    };
    for (const auto &row : options) {
        row.set();
        EXPECT_EQ(option(fd, row.level, row.name) != 0, row.on) << row.what;
    }
    // The system doubles what it is asked for; the socket keeps what it asked.
    t->setRecvBufSize(64 * 1024, log);
    t->setSendBufSize(128 * 1024, log);
    EXPECT_EQ(sock->recvBufSize(), 64u * 1024);
    EXPECT_EQ(sock->sendBufSize(), 128u * 1024);
    EXPECT_GE(option(fd, SOL_SOCKET, SO_RCVBUF), 64 * 1024);
    EXPECT_GE(option(fd, SOL_SOCKET, SO_SNDBUF), 128 * 1024);

    t->setPerfEvents(true);
    EXPECT_TRUE(t->endpoint().getPerfEvents());
    t->setPerfEvents(false);
    EXPECT_FALSE(t->endpoint().getPerfEvents());
    t->logSocketOptions(log);
    EXPECT_TRUE(log.hasData("SO_KEEPALIVE=0"));
    EXPECT_TRUE(log.hasData("TCP_NODELAY=0"));
}

TEST(SshTransportSocket, WithoutConnectionEverythingAnswersNeutrally)
{
    SshClient c;
    SshTransport *t = c.t;
    RecordingLog &log = c.log;
    SocketParams &sp = c.sp;
    StringBuffer ip;
    int32_t port = 0;
    EXPECT_FALSE(t->getPeerName(ip, port));
    EXPECT_FALSE(t->getSockName(ip, port, log));
    StringBuffer remote("stale");
    t->getRemoteIpAddress(remote);
    EXPECT_TRUE(remote.isEmpty());
    EXPECT_FALSE(t->isConnected(log));
    EXPECT_FALSE(t->socketExists(log));
    EXPECT_EQ(t->getSocketHandle(), -1);
    ZandrelFdSet set;
    EXPECT_FALSE(t->addToFdSet(set, 1));
    EXPECT_EQ(set.getCount(), 0u);
    EXPECT_FALSE(t->waitReadableSocket(0, sp, log));
    t->setRecvBufSize(64 * 1024, log);
    t->logSocketOptions(log);
    EXPECT_FALSE(log.hasData("SO_RCVBUF=65536"));
}

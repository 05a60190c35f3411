// The transport under TLS and SSH over a tunnel Socket2: exact reads with
// leftover bytes, and releasing the connection under a running read.
#include <atomic>
#include <chrono>
#include <thread>

#include "net/socket/Socket2.h"
#include "net/socket/TlsEndpoint.h"
#include "net/tls/TlsSettings.h"
#include "tests/net/NetTestSupport.h"

namespace {

Socket2 *connectedTunnel(int port, LogBase &log)
{
    Socket2 *s = Socket2::createNewSocket2(0);
    s->addRef();
    _clsTls settings;
    SocketParams sp(nullptr);
    StringBuffer h("127.0.0.1");
    if (!s->socket2Connect(h, port, false, settings, 2000, sp, log)) {
        s->release();
        return nullptr;
    }
    return s;
}

TEST(TlsEndpoint, TunnelReadsExactCountsAndKeepsLeftover)
{
    PeerProcess peer;
    const int port = startTcpPeer(peer, "send", {"--data", "line one\\nline two\\n", "--then", "hold", "--lifetime", "5"});
    ASSERT_GT(port, 0);
    RecordingLog log;
    Socket2 *tunnel = connectedTunnel(port, log);
    ASSERT_NE(tunnel, nullptr);
    TlsEndpoint ep(tunnel);
    tunnel->release();
    EXPECT_TRUE(ep.hasTunnelSocket());
    SocketParams sp(nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    unsigned char buf[5];
    uint32_t n = 5;
    ASSERT_TRUE(ep.readBytes(buf, n, false, 2000, sp, log));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), 5), "line ");
    // The rest arrived with the same receive: waiting finds it without the network.
    EXPECT_TRUE(ep.waitForData(sp, log));
    DataBuffer line;
    ASSERT_TRUE(ep.readUntilLf(line, 64, 2000, log, sp));
    EXPECT_TRUE(line.equalsBytes("one\n", 4));
    // A line longer than the limit fails once the limit is reached.
    DataBuffer second;
    EXPECT_FALSE(ep.readUntilLf(second, 4, 2000, log, sp));
    EXPECT_TRUE(second.equalsBytes("line", 4));
    EXPECT_TRUE(log.hasError("Line too long."));
    EXPECT_TRUE(ep.sendFinOnly(log));
}

TEST(TlsEndpoint, EmptyEndpointAnswersNeutrally)
{
    TlsEndpoint ep;
    RecordingLog log;
    SocketParams sp(nullptr);
    EXPECT_FALSE(ep.isSocketInvalid());
    EXPECT_FALSE(ep.isConnected(log));
    EXPECT_TRUE(ep.sendFinOnly(log));
    DataBuffer db;
    EXPECT_FALSE(ep.readN_ssh(4, db, false, 100, sp, log));
    EXPECT_TRUE(log.hasError("No connection anymore."));
}

TEST(TlsEndpoint, ReleaseUnderRunningReadFreesAfterIt)
{
    PeerProcess peer;
    const int port = startTcpPeer(peer, "drip", {"--data", "abcd", "--delay", "1.0"});
    ASSERT_GT(port, 0);
    LogNull log;
    auto *owned = new ZandrelSocket();
    _clsTls settings;
    SocketParams csp(nullptr);
    StringBuffer h("127.0.0.1");
    ASSERT_TRUE(owned->connectSocket(h, port, settings, csp, log));
    TlsEndpoint ep(owned);
    std::atomic<bool> readOk{false}, released{false}, releasedBeforeReadEnded{false};
    std::thread reader([&] {
        SocketParams sp(nullptr);
        LogNull l;
        unsigned char b[4];
        uint32_t n = 4;
        readOk = ep.readBytes(b, n, false, 10000, sp, l) && n == 4;
        releasedBeforeReadEnded = released.load();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ep.releaseConnection();
    released = true;
    // The release does not wait for the read (the peer takes seconds to send the four bytes),
    // and frees nothing under it.
    EXPECT_FALSE(ep.isConnected(log));
    reader.join();
    EXPECT_TRUE(readOk);
    EXPECT_TRUE(releasedBeforeReadEnded);
}

} // namespace

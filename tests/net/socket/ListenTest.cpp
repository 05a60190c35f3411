// Listening and accepting, and the Wake-on-LAN packet (to 127.0.0.1 only).
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "net/socket/SocketListen.h"
#include "tests/net/LoopbackListener.h"
#include "tests/net/NetTestSupport.h"

namespace {

// The accepting tests open a listener, connect a client to it and only then accept, all on one
// thread. That order works because the kernel completes a handshake for a listening socket before
// anyone accepts. The port goes in as zero and comes back as the number the system chose, which
// the client then needs. Tests that pit several sockets against one port hold those sockets and
// the settings themselves, since a taken port has to stay held while the others try. The packet
// and address tests at the end use no TCP listener.
struct Listener {
    _clsTcp settings;
    ZandrelSocket sock;
    SocketParams sp{nullptr};
    RecordingLog log;
    int32_t port = 0;

    bool listen() { return sock.listenOnPort(settings, port, 5, sp, log); }
};

TEST(Listen, PortZeroReportsAllocatedPortAndAccepts)
{
    Listener l;
    ASSERT_TRUE(l.listen());
    EXPECT_GT(l.port, 0);
    EXPECT_TRUE(l.sock.isListening());
    PlainConnection client;
    ASSERT_TRUE(client.connect("127.0.0.1", l.port));
    ZandrelSocket accepted;
    SocketParams &sp = l.sp;
    RecordingLog &log = l.log;
    // The client is already connected, so this finds it waiting; 1000 is only the upper bound.
    ASSERT_TRUE(l.sock.acceptNextConnection(accepted, true, 1000, sp, log));
    EXPECT_TRUE(accepted.isConnectedFlag());
    EXPECT_TRUE(accepted.acceptedAsServer());
    ASSERT_TRUE(client.send("ping"));
    unsigned char b[4];
    uint32_t n = 4;
    ASSERT_TRUE(accepted.sockRecvN(b, n, false, 1000, sp, log));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(b), 4), "ping");
    log.m_verboseLogging = true;
    EXPECT_TRUE(l.sock.terminateConnection(10, nullptr, log));
    EXPECT_TRUE(log.hasInfo("Closed listen socket."));
}

TEST(Listen, AcceptTimesOut)
{
    Listener l;
    ASSERT_TRUE(l.listen());
    ZandrelSocket accepted;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(l.sock.acceptNextConnection(accepted, false, 300, l.sp, l.log));
    // The 250 ms floor against a limit of 300 rules out an early return and leaves 50 ms for timer
    // inaccuracy.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));
    // A plain false could mean a broken listener as well; the flag shows that the limit ended the
    // wait.
    EXPECT_TRUE(l.sp.m_timedOut);
    EXPECT_TRUE(l.log.hasData("waitingToAcceptConnection=Socket operation timeout."));
}

TEST(Listen, IPv6ListenerGivesFamily23)
{
    Listener l;
    // Must come before listen(), which hands these settings to the socket.
    l.settings.put_PreferIpv6(true);
    ASSERT_TRUE(l.listen());
    PlainConnection client;
    ASSERT_TRUE(client.connect("::1", l.port));
    ZandrelSocket accepted;
    ASSERT_TRUE(l.sock.acceptNextConnection(accepted, false, 1000, l.sp, l.log));
    // 23 is the Winsock number for AF_INET6; Linux itself uses 10, so the value does not come
    // straight from the system's header.
    EXPECT_EQ(accepted.family(), 23);
    StringBuffer ip;
    int32_t peerPort = 0;
    ASSERT_TRUE(accepted.getPeerAddress(ip, peerPort));
    EXPECT_TRUE(ip.equals("::1")) << ip.getString();
    // An IPv4 client of the dual-stack listener shows as a mapped address.
    PlainConnection v4client;
    ASSERT_TRUE(v4client.connect("127.0.0.1", l.port));
    ZandrelSocket mapped;
    ASSERT_TRUE(l.sock.acceptNextConnection(mapped, false, 1000, l.sp, l.log));
    ASSERT_TRUE(mapped.getPeerAddress(ip, peerPort));
    EXPECT_TRUE(ip.equals("::ffff:127.0.0.1")) << ip.getString();
}

TEST(Listen, PortInUseRetriesWithinConnectTimeout)
{
    _clsTcp settings;
    ZandrelSocket first, second;
    SocketParams sp(nullptr);
    RecordingLog log;
    int32_t port = 0;
    ASSERT_TRUE(first.listenOnPort(settings, port, 5, sp, log));
    // Changed only after the first listen; the second one is to keep trying for about this long.
    // The first socket stays open, so no retry can succeed.
    settings.put_ConnectTimeoutMs(400);
    int32_t same = port;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(second.listenOnPort(settings, same, 5, sp, log));
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(took, std::chrono::milliseconds(350));
}

TEST(Listen, PortRangeSkipsTakenPorts)
{
    _clsTcp settings;
    SocketParams sp(nullptr);
    RecordingLog log;
    ZandrelSocket taken;
    int32_t low = 0;
    ASSERT_TRUE(taken.listenOnPort(settings, low, 5, sp, log));
    ZandrelSocket one;
    // Both ends of the range count, so low to low holds one candidate, and that one is taken.
    EXPECT_FALSE(one.listenInPortRange(settings, low, low, 5, log));
    EXPECT_TRUE(log.hasError("Failed to find usable port in range"));
    EXPECT_TRUE(log.hasData("startingPort=" + std::to_string(low)));
    ZandrelSocket ranged;
    RecordingLog log2;
    // Another program may hold the next port. With low at 40000 the first call can only get 40001;
    // if that fails, the second may also use 40002.
    ASSERT_TRUE(ranged.listenInPortRange(settings, low, low + 1, 5, log2) ||
                ranged.listenInPortRange(settings, low, low + 2, 5, log2));
    EXPECT_TRUE(ranged.isListening());
    EXPECT_FALSE(log2.hasData("port=" + std::to_string(low)));
    // Exclusive listen on a taken port fails.
    ZandrelSocket exclusive;
    EXPECT_FALSE(exclusive.listenOnPortExclusive(settings, low, log));
}

// A number past 65535 would bind the port it wraps to (a free one here, just
// let go): every way of listening refuses it, and 0 still asks for any port.
TEST(Listen, PortsPastTheRangeAreRefused)
{
    // The inner scope closes the probe before the port is reused. Were it still held, the refusals
    // below could come from a busy port and prove nothing about the range.
    int32_t freed = 0;
    {
        LoopbackListener probe;
        ASSERT_TRUE(probe.listening());
        freed = probe.port();
    }
    _clsTcp settings;
    SocketParams sp(nullptr);
    // With freed at 40000 the values are 105536, -25536 and -1. Cut to 16 bits, the first two both
    // become 40000 and the last becomes 65535.
    for (const int32_t port : {65536 + freed, freed - 65536, -1}) {
        SCOPED_TRACE(port);
        RecordingLog log;
        ZandrelSocket plain, exclusive, ranged, reversed;
        int32_t asked = port;
        EXPECT_FALSE(plain.listenOnPort(settings, asked, 5, sp, log));
        EXPECT_FALSE(exclusive.listenOnPortExclusive(settings, port, log));
        // The bad number is tried at each end in turn, so checking one end alone is not enough.
        // With -25536 as the start and 40000 as the end, the range is in ascending order and even
        // contains valid ports.
        EXPECT_FALSE(ranged.listenInPortRange(settings, freed, port, 5, log));
        EXPECT_FALSE(reversed.listenInPortRange(settings, port, freed, 5, log));
        EXPECT_TRUE(log.hasError("Port out of range"));
        EXPECT_TRUE(log.hasData("port=" + std::to_string(port)));
        EXPECT_TRUE(log.hasData("endingPort=" + std::to_string(port)));
        EXPECT_TRUE(log.hasData("startingPort=" + std::to_string(port)));
        for (const ZandrelSocket *s : {&plain, &exclusive, &ranged, &reversed})
            EXPECT_FALSE(s->isListening());
    }
    ZandrelSocket any;
    RecordingLog log;
    int32_t zero = 0;
    EXPECT_TRUE(any.listenOnPort(settings, zero, 5, sp, log));
    EXPECT_GT(zero, 0);
}

TEST(WakeOnLan, PacketReachesLoopbackReceiver)
{
    const int rx = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    // The sender is given no port, so the receiver has to sit on the fixed port 9, which is below
    // 1024 and therefore usually privileged.
    sa.sin_port = htons(9);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(rx, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0) << "cannot bind UDP 127.0.0.1:9 (taken, or the test lacks root)";
    // Two seconds; a lost packet then gives -1 from recv instead of hanging the test.
    timeval tv{2, 0};
    setsockopt(rx, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    RecordingLog log;
    ASSERT_TRUE(sendWakeOnLan("0011AABBCCDD", "127.0.0.1", log));
    // Larger than the expected packet, so an overlong one shows its extra length.
    unsigned char buf[200];
    const ssize_t n = recv(rx, buf, sizeof buf, 0);
    close(rx);
    // Six bytes of 0xFF and then the 6-byte address sixteen times: 6 + 16 * 6 = 102.
    ASSERT_EQ(n, 102);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(buf[i], 0xFF);
    // Offset 96 starts the sixteenth and last copy of the address, which ends at offset 101 with
    // 0xDD.
    EXPECT_EQ(buf[6 + 6 * 15], 0x00);
    EXPECT_EQ(buf[6 + 6 * 15 + 5], 0xDD);
    // Ten hex digits make five bytes, one short of an address.
    EXPECT_FALSE(sendWakeOnLan("0011AABBCC", "127.0.0.1", log));
    EXPECT_TRUE(log.hasError("MAC address must be 6 bytes in length"));
}

TEST(LocalHost, EmptyNameIsLoopback)
{
    StringBuffer ip;
    ASSERT_TRUE(localIpv4ForHost("", ip));
    EXPECT_TRUE(ip.equals("127.0.0.1"));
}

} // namespace

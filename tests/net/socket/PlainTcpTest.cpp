// Plain TCP against real peers: connecting by name and address, the failure
// reasons, time-outs, aborts, and reading across awkward splits.
#include <atomic>
#include <chrono>
#include <thread>

#include "core/progress/ProgressMonitor.h"
#include "net/socket/WinsockStartup.h"
#include "os/io/OutputDataBuffer.h"
#include "tests/net/NetTestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs connect, send, receive and close calls against peer processes whose mode, such as echo,
// drip, stall or a full accept queue, creates the situation under test. A PlainConnection keeps
// one socket with its settings, parameters and log, so limits are set before connect and the
// outcome is read from the parameters afterwards. The returned bool says only whether a call
// succeeded; the flags and the reason number tell a time-out, an abort, a close and a reset apart.
// Where a second thread uses the same socket, it brings its own parameters and log and is joined
// before the connection goes away. Durations use the steady clock, which changes to the system
// time do not affect.
long msSince(Clock::time_point t)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// One way of writing a host and the address it must lead to. The name becomes part of the test's
// name, so it has to consist of letters and digits.
struct ConnectCase {
    const char *name;
    const char *host;
    bool ipv6Peer;
    bool addressInfo;
    const char *remoteText;
};

class ConnectRoad : public ::testing::TestWithParam<ConnectCase> {
protected:
    // The switch is shared by the process. Resetting it here also covers a test that left early
    // through a failed ASSERT, which would otherwise change the road taken by later tests.
    void TearDown() override { WinsockStartup::setAddressInfoAvailable(true); }
};

TEST_P(ConnectRoad, EchoesThroughEachRoad)
{
    const ConnectCase &c = GetParam();
    PeerProcess peer;
    const int port = startTcpPeer(peer, "echo", c.ipv6Peer ? std::vector<std::string>{"--ipv6"} : std::vector<std::string>{});
    ASSERT_GT(port, 0);
    WinsockStartup::setAddressInfoAvailable(c.addressInfo);
    PlainConnection pc;
    ASSERT_TRUE(pc.connect(c.host, port));
    EXPECT_EQ(std::string(pc.sock.remoteAddressText().getString()), c.remoteText);
    // Families are reported with the Winsock numbers, 23 for IPv6 and 2 for IPv4.
    EXPECT_EQ(pc.sock.family(), c.ipv6Peer ? 23 : 2);
    ASSERT_TRUE(pc.send("hello over tcp"));
    char buf[64];
    uint32_t n = 14;
    ASSERT_TRUE(pc.sock.sockRecvN(reinterpret_cast<unsigned char *>(buf), n, false, 2000, pc.sp, pc.log));
    EXPECT_EQ(std::string(buf, n), "hello over tcp");
}

// Together the rows cover a literal of each family, brackets, mixed case, a scheme and a trailing
// slash. One row alone turns address info off.
INSTANTIATE_TEST_SUITE_P(Roads, ConnectRoad,
                         ::testing::Values(ConnectCase{"Ipv4Literal", "127.0.0.1", false, true, "127.0.0.1"},
                                           ConnectCase{"Ipv6Literal", "::1", true, true, "::1"},
                                           ConnectCase{"BracketedIpv6", "[::1]", true, true, "::1"},
                                           ConnectCase{"Localhost", "LocalHost", false, true, "127.0.0.1"},
                                           ConnectCase{"LocalhostWithoutAddressInfo", "localhost", false, false,
                                                       "127.0.0.1"},
                                           ConnectCase{"SchemePrefixStripped", "http://127.0.0.1/", false, true,
                                                       "127.0.0.1"},
                                           ConnectCase{"LocalhostWithSlash", "localhost/", false, true, "127.0.0.1"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Each road that cleans "localhost" up writes the remote address once.
TEST(PlainTcp, LocalhostRemoteAddressIsWrittenOnce)
{
    PeerProcess peer;
    const int port = startTcpPeer(peer, "echo", {});
    ASSERT_GT(port, 0);
    using Road = bool (ZandrelSocket::*)(StringBuffer &, int32_t, _clsTcp &, SocketParams &, LogBase &);
    // The three methods share one signature, so a table of member pointers can run them through
    // the same checks.
    const struct {
        const char *name;
        Road road;
        const char *host;
    } roads[] = {{"connectSocket", &ZandrelSocket::connectSocket, "localhost/"},
                 {"connect_ipv6_or_ipv4", &ZandrelSocket::connect_ipv6_or_ipv4, "localhost"},
                 {"connect_ipv4", &ZandrelSocket::connect_ipv4, "localhost"}};
    for (const auto &r : roads) {
        // A fresh connection for each road, so the address text cannot be left over from the one
        // before.
        PlainConnection pc;
        StringBuffer host(r.host);
        ASSERT_TRUE((pc.sock.*r.road)(host, port, pc.settings, pc.sp, pc.log)) << r.name;
        EXPECT_STREQ(pc.sock.remoteAddressText().getString(), "127.0.0.1") << r.name;
    }
}

TEST(PlainTcp, RefusedConnectIsReasonSeven)
{
    PlainConnection pc;
    // Nothing listens on this port, so the system refuses the connect at once instead of letting
    // it run into a limit.
    const int port = PeerProcess::freePort();
    EXPECT_FALSE(pc.connect("127.0.0.1", port));
    EXPECT_EQ(pc.sp.m_connectFailReason, 7);
    EXPECT_FALSE(pc.sp.m_timedOut);
    // A failed connect must not leave an open socket behind.
    EXPECT_TRUE(pc.sock.isInvalid());
}

TEST(PlainTcp, FullAcceptQueueTimesOutWithReasonSix)
{
    PeerProcess peer;
    const int port = startTcpPeer(peer, "full", {"--lifetime", "10"});
    ASSERT_GT(port, 0);
    // Fill the accept queue of a listener that never accepts.
    std::vector<std::unique_ptr<PlainConnection>> fillers;
    bool timedOut = false;
    // How many connections fit depends on the system, so this goes on until one times out, with
    // eight tries at most. Once the queue is full the kernel leaves new connects unanswered, which
    // gives a time-out and not a refusal.
    for (int i = 0; i < 8 && !timedOut; ++i) {
        auto pc = std::make_unique<PlainConnection>();
        pc->settings.put_ConnectTimeoutMs(300);
        const auto t0 = Clock::now();
        if (!pc->connect("127.0.0.1", port)) {
            EXPECT_EQ(pc->sp.m_connectFailReason, 6);
            EXPECT_TRUE(pc->log.hasError("timeout waiting for connect to complete;"));
            // The limit is 300 ms; 50 ms are allowed for timer inaccuracy.
            EXPECT_GE(msSince(t0), 250);
            timedOut = true;
        }
        fillers.push_back(std::move(pc));
    }
    EXPECT_TRUE(timedOut) << "the listener never stopped accepting SYNs";
}

class AbortingEvent : public ProgressEvent {};

TEST(PlainTcp, AbortDuringConnectWaitEndsWithinOneSlice)
{
    PeerProcess peer;
    const int port = startTcpPeer(peer, "full", {"--lifetime", "10"});
    ASSERT_GT(port, 0);
    std::vector<std::unique_ptr<PlainConnection>> fillers;
    // Fills the queue as above, but with a shorter limit, because the try that fails costs its
    // whole waiting time.
    for (int i = 0; i < 8; ++i) {
        auto pc = std::make_unique<PlainConnection>();
        pc->settings.put_ConnectTimeoutMs(100);
        if (!pc->connect("127.0.0.1", port))
            break;
        fillers.push_back(std::move(pc));
    }
    AbortingEvent sink;
    ProgressMonitor pm(&sink, 50, 100, 0);
    PlainConnection pc;
    pc.sp.m_progressMonitor = &pm;
    // Long enough that only the abort can end the wait within the test's time scale.
    pc.settings.put_ConnectTimeoutMs(5000);
    // The abort needs a thread of its own because connect blocks this one. 200 ms gives the
    // connect time to reach its wait.
    std::thread aborter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        sink.setAbortFlag(true);
    });
    EXPECT_FALSE(pc.connect("127.0.0.1", port));
    // The thread holds references to locals of this test and must end before they do.
    aborter.join();
    // Reason 4, not the timeout's 6: the abort ended the wait long before its 5 s.
    EXPECT_EQ(pc.sp.m_connectFailReason, 4);
    EXPECT_TRUE(pc.sp.m_aborted);
    EXPECT_FALSE(pc.sp.m_timedOut);
    EXPECT_TRUE(pc.log.hasError("socket write aborted by application.."));
}

TEST(PlainTcp, ReceiveTimeoutKeepsConnectionOpen)
{
    PeerProcess peer;
    const int port = startTcpPeer(peer, "send", {"--data", "", "--then", "hold", "--lifetime", "5"});
    ASSERT_GT(port, 0);
    PlainConnection pc;
    ASSERT_TRUE(pc.connect("127.0.0.1", port));
    unsigned char buf[16];
    // Goes in as the room in the buffer. It is set again before the second receive because the
    // call may change it.
    uint32_t n = sizeof buf;
    const auto t0 = Clock::now();
    EXPECT_FALSE(pc.sock.sockRecv(buf, n, false, 300, pc.sp, pc.log));
    EXPECT_TRUE(pc.sp.isTimeoutOnly());
    EXPECT_GE(msSince(t0), 280);
    // A time-out leaves the socket usable, so the caller may simply try again.
    EXPECT_FALSE(pc.sock.isInvalid());
    // Poll mode looks once and returns.
    n = sizeof buf;
    EXPECT_FALSE(pc.sock.sockRecv(buf, n, false, ZandrelSocket::kPollTimeout, pc.sp, pc.log));
    EXPECT_TRUE(pc.sp.m_timedOut);
}

TEST(PlainTcp, SendTimesOutAgainstPeerThatStopsReading)
{
    PeerProcess peer;
    const int port = startTcpPeer(peer, "stall", {"--rcvbuf", "4096", "--lifetime", "8"});
    ASSERT_GT(port, 0);
    PlainConnection pc;
    // Has to be set before connect, which takes the settings. With small buffers on both sides,
    // the data soon has nowhere to go.
    pc.settings.put_SoSndBuf(4096);
    ASSERT_TRUE(pc.connect("127.0.0.1", port));
    // 8 MiB is far more than the two buffers can take, so the send must stall partway.
    std::string big(8 * 1024 * 1024, 'z');
    uint32_t sent = 0;
    EXPECT_FALSE(pc.sock.sockSend(reinterpret_cast<const unsigned char *>(big.data()),
                                  static_cast<uint32_t>(big.size()), 0, false, 300, sent, pc.log, pc.sp));
    EXPECT_TRUE(pc.sp.m_timedOut);
    EXPECT_TRUE(pc.log.hasError("Socket send idle timeout"));
    EXPECT_TRUE(pc.log.hasData("idleTimeoutMs_wf=300"));
    // The count is filled in even when the send fails: part of the data went into the buffers
    // before the stall.
    EXPECT_GT(sent, 0u);
    EXPECT_LT(sent, big.size());
    // The no-wait form returns at once with what it sent: it never reaches the idle limit.
    uint32_t more = 0;
    // The first send left its error in the log and its flag set; without clearing both, the checks
    // below would see the old result.
    pc.log.clearLog();
    pc.sp.m_timedOut = false;
    EXPECT_FALSE(pc.sock.sockSend(reinterpret_cast<const unsigned char *>(big.data()), 1 << 20, 0, true, 300, more,
                                  pc.log, pc.sp));
    EXPECT_FALSE(pc.log.hasError("Socket send idle timeout"));
    EXPECT_FALSE(pc.sp.m_timedOut);
}

// What the peer does after its data, and the flag this must raise. The two flags are never
// expected together.
struct EndCase {
    const char *name;
    const char *then;
    bool closedFlag;
    bool fatalFlag;
};

class PeerEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(PeerEnds, DataThenTheRightFlag)
{
    const EndCase &c = GetParam();
    PeerProcess peer;
    // The peer sends and ends only after our "go": a reset that came while
    // the connect was still being confirmed would fail the connect instead.
    const int port = startTcpPeer(peer, "send", {"--data", "payload", "--then", c.then, "--await", "2"});
    ASSERT_GT(port, 0);
    PlainConnection pc;
    ASSERT_TRUE(pc.connect("127.0.0.1", port));
    // Two bytes, the number the peer was told to await.
    ASSERT_TRUE(pc.send("go"));
    const std::string got = pc.recvAll();
    // A reset may discard data that has arrived but was not yet read, so the payload is certain
    // only for the orderly endings.
    if (std::string(c.then) != "reset") {
        EXPECT_EQ(got, "payload");
    }
    // Both flags are compared in each case, so a reset passed off as an orderly close would fail,
    // and so would the reverse.
    EXPECT_EQ(pc.sp.m_connectionClosed, c.closedFlag);
    EXPECT_EQ(pc.sp.m_fatalError, c.fatalFlag);
    if (c.fatalFlag) {
        // The log uses the Winsock name of the error, whatever the system itself calls it.
        EXPECT_TRUE(pc.log.hasData("SocketError=WSAECONNRESET An existing connection was forcibly closed by the "
                                   "remote host."));
    }
}

// To a reader, a full close and a half close look the same: both end the stream with a FIN. Hence
// the equal flags.
INSTANTIATE_TEST_SUITE_P(Peers, PeerEnds,
                         ::testing::Values(EndCase{"Close", "close", true, false},
                                           EndCase{"HalfClose", "halfclose", true, false},
                                           EndCase{"Reset", "reset", false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PlainTcp, HalfClosedPeerStillReceivesOurReply)
{
    PeerProcess peer;
    const int port = startTcpPeer(peer, "send", {"--data", "question", "--then", "halfclose"});
    ASSERT_GT(port, 0);
    PlainConnection pc;
    ASSERT_TRUE(pc.connect("127.0.0.1", port));
    DataBuffer db;
    // No "!" ever comes, so the read fails when the stream ends, yet the eight bytes received
    // until then stay in the buffer.
    EXPECT_FALSE(pc.sock.readUntilByte(db, '!', 4096, 2000, pc.log, pc.sp));
    EXPECT_TRUE(db.equalsBytes("question", 8));
    EXPECT_TRUE(pc.sp.m_connectionClosed);
}

TEST(PlainTcp, DrippedBytesMakeExactCountsAndLines)
{
    PeerProcess peer;
    // The doubled backslashes pass \r and \n as text, which the peer turns into real line ends.
    // The pause between pieces makes the terminators arrive split.
    const int port =
        startTcpPeer(peer, "drip", {"--data", "HTTP/1.1 200 OK\\r\\nA: b\\r\\n\\r\\n1a\\r\\nxyzEND", "--delay", "0.005"});
    ASSERT_GT(port, 0);
    PlainConnection pc;
    ASSERT_TRUE(pc.connect("127.0.0.1", port));
    DataBuffer header, line, rest;
    // Each read must stop right behind its terminator and leave the rest for the next: 25 bytes of
    // header, 4 of the line, then 6 of data.
    ASSERT_TRUE(pc.sock.readUntilBlankLine(header, 4096, 2000, pc.log, pc.sp));
    EXPECT_TRUE(header.equalsBytes("HTTP/1.1 200 OK\r\nA: b\r\n\r\n", 25));
    ASSERT_TRUE(pc.sock.readCrlfLine(line, 4096, 2000, pc.log, pc.sp));
    EXPECT_TRUE(line.equalsBytes("1a\r\n", 4));
    unsigned char buf[6];
    uint32_t n = 6;
    ASSERT_TRUE(pc.sock.sockRecvN(buf, n, false, 2000, pc.sp, pc.log));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), 6), "xyzEND");
}

// A peer that never ends its line: each kind of line read stops at its limit.
TEST(PlainTcp, LineReadsStopAtTheirLimit)
{
    PeerProcess peer;
    const int port = startTcpPeer(peer, "blob", {"--size", "1048576"});
    ASSERT_GT(port, 0);
    PlainConnection pc;
    ASSERT_TRUE(pc.connect("127.0.0.1", port));
    // The three reads share one connection and take 3 * 3000 bytes of 1048576, so none of them
    // runs out of data before its limit.
    for (int kind = 0; kind < 3; ++kind) {
        DataBuffer db;
        bool ok = true;
        if (kind == 0)
            ok = pc.sock.readUntilBlankLine(db, 3000, 2000, pc.log, pc.sp);
        else if (kind == 1)
            ok = pc.sock.readCrlfLine(db, 3000, 2000, pc.log, pc.sp);
        else
            ok = pc.sock.readUntilByte(db, '!', 3000, 2000, pc.log, pc.sp);
        EXPECT_FALSE(ok) << kind;
        // The limit is exact: the buffer holds 3000 bytes even if a receive brought more.
        EXPECT_EQ(db.getSize(), 3000u) << kind;
        EXPECT_TRUE(pc.sp.m_readLimitReached) << kind;
    }
}

TEST(PlainTcp, SecondReceiverIsRefusedWhileFirstContinues)
{
    PeerProcess peer;
    // With this delay the first receiver is still waiting when the second one tries.
    const int port = startTcpPeer(peer, "drip", {"--data", "late", "--delay", "0.3"});
    ASSERT_GT(port, 0);
    PlainConnection pc;
    ASSERT_TRUE(pc.connect("127.0.0.1", port));
    // Starts as false, so a receive that never finished cannot pass; atomic because the other
    // thread writes it.
    std::atomic<bool> firstOk{false};
    std::thread first([&] {
        SocketParams sp(nullptr);
        LogNull log;
        unsigned char b[4];
        uint32_t n = 4;
        firstOk = pc.sock.sockRecvN(b, n, false, 3000, sp, log);
    });
    // Lets the first receive get under way, so that this thread is the second one.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    unsigned char b[4];
    uint32_t n = 4;
    EXPECT_FALSE(pc.sock.sockRecv(b, n, false, 100, pc.sp, pc.log));
    EXPECT_TRUE(pc.log.hasError("Another thread is already receiving on this socket."));
    // The refusal must not disturb the receive in progress, which still has to get its four bytes.
    first.join();
    EXPECT_TRUE(firstOk);
}

TEST(PlainTcp, CloseFromThirdThreadEndsWaitingReceive)
{
    PeerProcess peer;
    const int port = startTcpPeer(peer, "echo");
    ASSERT_GT(port, 0);
    PlainConnection pc;
    ASSERT_TRUE(pc.connect("127.0.0.1", port));
    // Starts with the opposite of the expected value, so only a receive that really ended can pass
    // the check.
    std::atomic<bool> recvResult{true};
    std::atomic<bool> recvTimedOut{false};
    std::thread receiver([&] {
        SocketParams sp(nullptr);
        LogNull log;
        unsigned char b[16];
        uint32_t n = sizeof b;
        recvResult = pc.sock.sockRecv(b, n, false, 5000, sp, log);
        recvTimedOut = sp.m_timedOut;
    });
    std::thread sender([&] {
        SocketParams sp(nullptr);
        LogNull log;
        // Stops as soon as the socket is closed, and after twenty rounds in any case, so the join
        // below cannot hang.
        for (int i = 0; i < 20 && !pc.sock.isInvalid(); ++i) {
            uint32_t sent = 0;
            // Sent data comes back only after the receiver has ended.
            pc.sock.sockSend(reinterpret_cast<const unsigned char *>("x"), 0, 0, false, 100, sent, log, sp);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    // Gives the receiver time to be inside its wait; a close before that would test something
    // else.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    LogNull closeLog;
    pc.sock.terminateConnection(10, nullptr, closeLog);
    receiver.join();
    sender.join();
    EXPECT_FALSE(recvResult);
    EXPECT_FALSE(recvTimedOut) << "the receive ran to its 5 s limit instead of ending with the close";
    EXPECT_TRUE(pc.sock.isInvalid());
    // The next socket takes the descriptor number; nothing of the old one reaches it.
    PlainConnection other;
    ASSERT_TRUE(other.connect("127.0.0.1", port));
    unsigned char b[4];
    uint32_t n = sizeof b;
    // The new connection is silent, so a time-out is the right result. Data or a closed state
    // would have come from the old socket.
    EXPECT_FALSE(other.sock.sockRecv(b, n, false, 200, other.sp, other.log));
    EXPECT_TRUE(other.sp.m_timedOut);
}

TEST(PlainTcp, TerminateAndFinStates)
{
    PeerProcess peer;
    const int port = startTcpPeer(peer, "echo");
    ASSERT_GT(port, 0);
    PlainConnection pc;
    pc.log.m_verboseLogging = true;
    ASSERT_TRUE(pc.connect("127.0.0.1", port));
    EXPECT_TRUE(pc.sock.isConnected(pc.log));
    // The second call also succeeds: asking again for a FIN already sent does no harm and only
    // leaves a note in the log.
    EXPECT_TRUE(pc.sock.sendFinOnly(pc.log));
    EXPECT_TRUE(pc.sock.sendFinOnly(pc.log));
    EXPECT_TRUE(pc.log.hasError("Already sent FIN."));
    // The echo peer closes once it has our FIN: the check sees it and closes.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // This check is not passive: on finding that the peer has closed, it closes our side too, as
    // the next line confirms.
    EXPECT_FALSE(pc.sock.isConnected(pc.log));
    EXPECT_TRUE(pc.sock.isInvalid());

    PlainConnection second;
    second.log.m_verboseLogging = true;
    ASSERT_TRUE(second.connect("127.0.0.1", port));
    // The echo peer answers our FIN by closing, so the orderly end comes well within the 1000
    // allowed.
    EXPECT_TRUE(second.sock.terminateConnection(1000, nullptr, second.log));
    EXPECT_TRUE(second.log.hasInfo("Cleanly terminated TCP connection."));
}

} // namespace

namespace {

TEST(PlainTcp, SocatEchoesAMegabyteInExactReads)
{
    REQUIRE_PROGRAM(socat, "socat");
    PeerProcess peer;
    const int port = PeerProcess::freePort();
    // PIPE returns whatever is written to it, which turns socat into an echo server.
    ASSERT_TRUE(peer.start({socat, "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork", "PIPE"}));
    ASSERT_TRUE(PeerProcess::waitListening(port)) << peer.stderrText();
    PlainConnection pc;
    ASSERT_TRUE(pc.connect("127.0.0.1", port));
    std::string data(1 << 20, '\0');
    // As 7 is odd, the pattern runs through all 256 byte values before it repeats, so bytes that
    // are lost or swapped within a block show up.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    // Sending everything before reading could stall both sides, since the echo would fill the
    // buffers with no one emptying them. One sender and one receiver may use the socket at the
    // same time.
    std::thread sender([&] {
        SocketParams sp(nullptr);
        LogNull log;
        uint32_t sent = 0;
        pc.sock.sockSend(reinterpret_cast<const unsigned char *>(data.data()), static_cast<uint32_t>(data.size()), 0,
                         false, 3000, sent, log, sp);
    });
    std::string back(data.size(), '\0');
    uint32_t n = static_cast<uint32_t>(back.size());
    // The result is kept and checked only after the join: an ASSERT that left the test with the
    // thread still joinable would end the process.
    const bool ok = pc.sock.sockRecvN(reinterpret_cast<unsigned char *>(back.data()), n, false, 3000, pc.sp, pc.log);
    sender.join();
    ASSERT_TRUE(ok);
    EXPECT_EQ(back, data);
}

TEST(PlainTcp, StreamsIntoOutputsUntilCountOrClose)
{
    PeerProcess peer;
    const int port = startTcpPeer(peer, "blob", {"--size", "300000"});
    ASSERT_GT(port, 0);
    PlainConnection pc;
    ASSERT_TRUE(pc.connect("127.0.0.1", port));
    DataBuffer first;
    OutputDataBuffer firstOut(&first);
    // Takes exactly 100000 bytes; anything received beyond that has to be kept for the next call.
    ASSERT_TRUE(pc.sock.receiveNToOutput(100000, firstOut, 2000, pc.sp, pc.log, nullptr));
    EXPECT_EQ(first.getSize(), 100000u);
    DataBuffer rest;
    OutputDataBuffer restOut(&rest);
    // Starts as true, so the check below shows that the call really cleared it.
    bool outputFailed = true;
    uint32_t rate = 0;
    uint64_t total = 0;
    // Runs until the peer closes, so the end of the stream is the normal outcome here. The
    // remaining 300000 - 100000 = 200000 bytes must appear both in the total and in the output.
    pc.sock.receiveToOutput(restOut, 0, 65536, nullptr, outputFailed, rate, total, 2000, pc.sp, pc.log);
    EXPECT_FALSE(outputFailed);
    EXPECT_TRUE(pc.sp.m_connectionClosed);
    EXPECT_EQ(total, 200000u);
    EXPECT_EQ(rest.getSize(), 200000u);
}

} // namespace

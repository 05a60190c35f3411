// The HTTP connection's socket handle: traffic-log banners and file mode,
// exact reads with read-ahead, push-back and a closing peer, and file uploads.
#include <chrono>
#include <sys/stat.h>
#include <string>
#include <thread>
#include <vector>

#include "net/socket/LoggedSocket2.h"
#include "net/socket/Socket2.h"
#include "net/tls/TlsSettings.h"
#include "os/io/OutputDataBuffer.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/ProxyPeers.h"

namespace {

// Sends and reads through a LoggedSocket2 connected to a peer process, then compares the bytes
// received with what was expected and, in the logging tests, with the traffic log. Those tests
// call logTo before connect, so the log covers the connection from its start. A read takes from
// the socket's read-ahead before it waits for the network, and surplus bytes go back there for the
// next read. Once the connection is closed, socket() is null.
struct Logged {
    _clsTls settings;
    SocketParams sp{nullptr};
    RecordingLog log;
    LoggedSocket2 ls;

    bool connect(int port)
    {
        StringBuffer h("127.0.0.1");
        return ls.connect(h, port, false, settings, 2000, sp, log);
    }
    // Sets a traffic log in the folder and returns its path.
    std::string logTo(const TempDir &dir)
    {
        // Callers declare the folder before the Logged object, so it is destroyed after the handle
        // that writes into it.
        const std::string path = dir.path() + "/traffic.log";
        XString xp(path.c_str());
        ls.setTrafficLog(xp);
        return path;
    }
    bool send(const char *s)
    {
        StringBuffer sb(s);
        return ls.sendSb(sb, 0, 2000, settings, log, sp);
    }
};

TEST(LoggedSocket2, BannersOnDirectionChangeAndOwnerOnlyFile)
{
    PeerProcess peer;
    const int port = startTcpPeer(peer, "echo");
    ASSERT_GT(port, 0);
    TempDir dir;
    Logged l;
    const std::string path = l.logTo(dir);
    ASSERT_TRUE(l.connect(port));
    ASSERT_TRUE(l.send("GET /a"));
    ASSERT_TRUE(l.send("GET /b"));
    DataBuffer back;
    // 12 is both 6-byte requests together. The echo may arrive in one piece or two; the exact read
    // joins them either way.
    ASSERT_TRUE(l.ls.readNToBuffer(12, back, 2000, l.sp, l.log));
    EXPECT_TRUE(back.equalsBytes("GET /aGET /b", 12));
    ASSERT_TRUE(l.send("!"));
    // A banner marks a change of direction, not a call: the two sends share one, and the last send
    // gets a new one. The echo of "!" is never read, so it is not in the log.
    EXPECT_EQ(TempDir::read(path), "\r\n---- Sending ----\r\nGET /aGET /b\r\n---- Received ----\r\nGET /aGET /b"
                                   "\r\n---- Sending ----\r\n!");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(LoggedSocket2, ReadAheadServesFirstAndExtraIsPushedBack)
{
    PeerProcess peer;
    const int port = startTcpPeer(peer, "blob", {"--size", "5000"});
    ASSERT_GT(port, 0);
    Logged l;
    ASSERT_TRUE(l.connect(port));
    // Puts 30 bytes in front of anything the peer sends, as if an earlier receive had taken too
    // much.
    l.ls.socket()->pushReadAhead(reinterpret_cast<const unsigned char *>("0123456789abcdefghijABCDEFGHIJ"), 30);
    DataBuffer first;
    ASSERT_TRUE(l.ls.readNToBuffer(10, first, 2000, l.sp, l.log));
    EXPECT_TRUE(first.equalsBytes("0123456789", 10));
    EXPECT_EQ(l.ls.socket()->getReadAheadSize(), 20u);
    DataBuffer second;
    // The 20 bytes left over come first, then 100 of the peer's; the four x's in the check are the
    // first of those.
    ASSERT_TRUE(l.ls.readNToBuffer(20 + 100, second, 2000, l.sp, l.log));
    EXPECT_TRUE(second.beginsWithBytes("abcdefghijABCDEFGHIJxxxx", 24));
    // The peer's 5,000 bytes arrive in one receive; what the read did not want waits in the read-ahead.
    DataBuffer rest;
    // 5000 - 100 = 4900, so this read takes the last of the peer's data.
    ASSERT_TRUE(l.ls.readNToBuffer(4900, rest, 2000, l.sp, l.log));
    EXPECT_EQ(rest.getSize(), 4900u);
    // The body ends with the connection's close: accepted when asked for.
    OutputDataBuffer sink(&rest);
    // Nothing is left to read, and with the fourth argument false a close before the count is
    // reached is a failure. The handle also drops its socket.
    EXPECT_FALSE(l.ls.readNToOutput(10, sink, false, false, 1000, l.sp, l.log));
    EXPECT_EQ(l.ls.socket(), nullptr);
}

// Reads whose counts fall just below, on and just past the size of one
// receive get the stream's bytes in order, and the traffic log gets each once.
TEST(LoggedSocket2, ExactReadsAcrossReceiveSizesKeepOrder)
{
    // The sizes sit around 4096, 65536 and twice 65536; the final 7 shows that the position is
    // still right after a large read.
    const std::vector<uint32_t> counts = {1, 4095, 4097, 65535, 65536, 65537, 131071, 200000, 7};
    uint32_t total = 0;
    for (uint32_t n : counts)
        total += n;
    PeerProcess peer;
    const int port = startTcpPeer(peer, "counting", {"--size", std::to_string(total)});
    ASSERT_GT(port, 0);
    TempDir dir;
    Logged l;
    const std::string path = l.logTo(dir);
    ASSERT_TRUE(l.connect(port));
    std::string expected = "\r\n---- Received ----\r\n";
    uint32_t offset = 0;
    for (uint32_t n : counts) {
        DataBuffer got;
        ASSERT_TRUE(l.ls.readNToBuffer(n, got, 2000, l.sp, l.log)) << "count " << n;
        ASSERT_EQ(got.getSize(), n);
        // The peer's byte at position p is p % 251. As 251 divides neither 4096 nor 65536, a lost
        // or repeated block shifts the pattern: position 65536 holds 25, not 0.
        for (uint32_t i = 0; i < n; ++i)
            ASSERT_EQ(got.getData()[i], (offset + i) % 251) << "count " << n << ", byte " << i;
        expected.append(reinterpret_cast<const char *>(got.getData()), n);
        offset += n;
    }
    ASSERT_NE(l.ls.socket(), nullptr);
    EXPECT_EQ(l.ls.socket()->getReadAheadSize(), 0u);
    EXPECT_EQ(TempDir::read(path), expected);
}

TEST(LoggedSocket2, AcceptCloseKeepsEverythingReceived)
{
    PeerProcess peer;
    const int port = startTcpPeer(peer, "blob", {"--size", "3000"});
    ASSERT_GT(port, 0);
    Logged l;
    ASSERT_TRUE(l.connect(port));
    DataBuffer body;
    OutputDataBuffer out(&body);
    // Far more is asked for than the peer has. With the fourth argument true the close ends the
    // read successfully, and the 3000 bytes are kept.
    EXPECT_TRUE(l.ls.readNToOutput(100000, out, false, true, 2000, l.sp, l.log));
    EXPECT_EQ(body.getSize(), 3000u);
}

TEST(LoggedSocket2, SendFileReachesPeer)
{
    PeerProcess peer;
    const int port = startTcpPeer(peer, "sink");
    ASSERT_GT(port, 0);
    TempDir dir;
    const std::string path = dir.file("upload.bin", std::string(100000, 'u'));
    Logged l;
    ASSERT_TRUE(l.connect(port));
    XString xp(path.c_str());
    // Half of the file is asked for, so the peer's total shows whether the count was kept. All
    // bytes are alike, so the starting point is not checked.
    ASSERT_TRUE(l.ls.sendFile(xp, 1000, 50000, 2000, l.settings, l.log, l.sp));
    l.ls.close(false, false, 1000, l.log, nullptr);
    EXPECT_EQ(l.ls.socket(), nullptr);
    std::string err;
    // The report comes from another process, so it is polled for at most 100 * 20 ms. Any "SINK"
    // ends the loop, and a wrong count then fails at once.
    for (int i = 0; i < 100 && err.find("SINK") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        err = peer.stderrText();
    }
    EXPECT_NE(err.find("SINK 50000"), std::string::npos) << err;
}

} // namespace

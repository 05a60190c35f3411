// The connection object over plain TCP: stream sides, reads up to a match,
// read-ahead, accepting, the roads of later transports, and two threads.
#include <atomic>
#include <thread>

#include "net/socket/Socket2.h"
#include "net/tls/TlsSettings.h"
#include "os/io/MemoryDataSource.h"
#include "tests/net/NetTestSupport.h"

namespace {

struct Conn {
    _clsTls settings;
    SocketParams sp{nullptr};
    RecordingLog log;
    Socket2 *sock = Socket2::createNewSocket2(0);

    Conn() { sock->addRef(); }
    ~Conn() { sock->release(); }
    bool connect(int port, bool tls = false)
    {
        StringBuffer h("127.0.0.1");
        return sock->socket2Connect(h, port, tls, settings, 2000, sp, log);
    }
    bool send(const std::string &text)
    {
        return sock->writeRaw(reinterpret_cast<const unsigned char *>(text.data()), uint32_t(text.size()), sp, log);
    }
    // Echoed text received into db, appended to what it holds.
    bool echo(const std::string &text, DataBuffer &db)
    {
        return send(text) && sock->receiveAtLeast(db, db.getSize() + uint32_t(text.size()), 65536, 2000, sp, log);
    }
};

TEST(Socket2, FreshObjectIsUnencryptedTcp)
{
    Conn c;
    c.sock->logConnectionType(c.log);
    EXPECT_TRUE(c.log.hasData("ConnectionType=Unencrypted TCP/IP"));
    EXPECT_EQ(c.sock->refCount(), 1);
}

TEST(Socket2, StreamSidesKeepOrderAndPending)
{
    PeerProcess peer;
    const int port = startTcpPeer(peer, "echo");
    ASSERT_GT(port, 0);
    Conn c;
    ASSERT_TRUE(c.connect(port));
    ASSERT_TRUE(c.send("0123456789"));
    unsigned char buf[4];
    uint32_t n = 0;
    bool eos = true;
    std::string got;
    while (got.size() < 10) {
        ASSERT_TRUE(c.sock->readChunk(buf, 4, n, eos, c.sp, 2000, c.log));
        EXPECT_FALSE(eos);
        EXPECT_LE(n, 4u);
        got.append(reinterpret_cast<char *>(buf), n);
    }
    EXPECT_EQ(got, "0123456789");
    DataBuffer db;
    ASSERT_TRUE(c.send("xy"));
    ASSERT_TRUE(c.sock->_readSourceDb(db, eos, c.sp, 0, 2000, c.log));
    EXPECT_GE(db.getSize(), 1u);
}

// Receives into an empty buffer land in a block that starts on a page for
// large reads (a heap block of 1 MiB starts 16 bytes past one, where the
// kernel's copy runs several times slower); appends keep what came before.
TEST(Socket2, ReceivesIntoAlignedBlocks)
{
    PeerProcess peer;
    const int port = startTcpPeer(peer, "echo");
    ASSERT_GT(port, 0);
    Conn c;
    ASSERT_TRUE(c.connect(port));
    DataBuffer db;
    ASSERT_TRUE(db.ensureBuffer(1u << 20));
    ASSERT_TRUE(c.echo("abcdef", db));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(db.getData()) % 4096, 0u);
    ASSERT_TRUE(c.echo("gh", db));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(db.getData()), db.getSize()), "abcdefgh");
}

TEST(Socket2, MatchSplitOverReadsAndReadAheadFirst)
{
    PeerProcess peer;
    const int port = startTcpPeer(peer, "drip", {"--data", "HEAD\\r\\n\\r\\nBODY", "--delay", "0.01"});
    ASSERT_GT(port, 0);
    Conn c;
    ASSERT_TRUE(c.connect(port));
    c.sock->pushReadAhead(reinterpret_cast<const unsigned char *>("PRE-"), 4);
    DataBuffer header;
    ASSERT_TRUE(c.sock->readUntilEitherMatch("\r\n\r\n", nullptr, header, 4096, 2000, c.sp, c.log));
    EXPECT_TRUE(header.equalsBytes("PRE-HEAD\r\n\r\n", 12));
    DataBuffer rest;
    c.sock->receiveAtLeast(rest, 4, 4096, 2000, c.sp, c.log);
    DataBuffer ahead;
    c.sock->takeReadAhead(ahead);
    ahead.appendDb(rest);
    EXPECT_TRUE(ahead.equalsBytes("BODY", 4));
    XString empty, out;
    EXPECT_FALSE(c.sock->readUntilMatchStr(empty, out, 4096, nullptr, 100, c.sp, c.log));
    EXPECT_TRUE(c.log.hasError("Match string is zero length.."));
}

TEST(Socket2, ZlibStreamInflatesAtPeer)
{
    PeerProcess peer;
    const int port = startTcpPeer(peer, "inflate");
    ASSERT_GT(port, 0);
    Conn c;
    ASSERT_TRUE(c.connect(port));
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "line " + std::to_string(i) + " of a compressible text\n";
    MemoryDataSource src;
    src.setSourceData(reinterpret_cast<const unsigned char *>(text.data()), static_cast<uint32_t>(text.size()));
    ASSERT_TRUE(c.sock->sendZlibFromSource(src, c.log, c.sp));
    ASSERT_TRUE(c.sock->getUnderlyingSocket()->sendFinOnly(c.log));
    DataBuffer back;
    EXPECT_FALSE(c.sock->receiveAtLeast(back, static_cast<uint32_t>(text.size()) + 1, 65536, 3000, c.sp, c.log));
    EXPECT_TRUE(back.equalsBytes(text.data(), static_cast<uint32_t>(text.size())));
}

TEST(Socket2, TlsAgainstAPeerThatIsNoServerFails)
{
    // The echo peer sends the ClientHello back: no server answers, the connection fails and closes.
    PeerProcess peer;
    const int port = startTcpPeer(peer, "echo");
    ASSERT_GT(port, 0);
    Conn c;
    EXPECT_FALSE(c.connect(port, true));
    EXPECT_TRUE(c.log.hasError("Client handshake failed. (1)"));
    EXPECT_FALSE(c.sock->isTls());
    SocketParams sp(nullptr);
    Socket2 *none = c.sock->acceptNextConnectionHB(true, c.settings, false, 0, sp, c.log);
    EXPECT_EQ(none, nullptr);
}

TEST(Socket2, AcceptsIntoNewObjectAfterShortWaitWarning)
{
    Conn listener;
    int32_t port = 0;
    ASSERT_TRUE(listener.sock->bindAndListen(listener.settings, port, 5, listener.sp, listener.log));
    ASSERT_GT(port, 0);
    EXPECT_EQ(listener.sock->acceptNextConnectionHB(false, listener.settings, true, 50, listener.sp, listener.log),
              nullptr);
    EXPECT_TRUE(listener.log.hasInfo("Warning: The max time to wait for the connection to be accepted seems very small."));
    EXPECT_TRUE(listener.sp.m_timedOut);
    Conn client;
    ASSERT_TRUE(client.connect(port));
    Socket2 *accepted = listener.sock->acceptNextConnectionHB(false, listener.settings, true, 1000, listener.sp,
                                                             listener.log);
    ASSERT_NE(accepted, nullptr);
    EXPECT_EQ(accepted->refCount(), 1);
    StringBuffer msg("hello");
    ASSERT_TRUE(client.sock->sendString(msg, 0, 1000, client.log, client.sp));
    DataBuffer got;
    ASSERT_TRUE(accepted->receiveAtLeast(got, 5, 4096, 1000, listener.sp, listener.log));
    EXPECT_TRUE(got.equalsBytes("hello", 5));
    accepted->release();
}

TEST(Socket2, OneThreadSendsWhileAnotherReceives)
{
    PeerProcess peer;
    const int port = startTcpPeer(peer, "echo");
    ASSERT_GT(port, 0);
    Conn c;
    ASSERT_TRUE(c.connect(port));
    constexpr uint32_t kTotal = 4 << 20;
    std::atomic<bool> sendOk{false};
    std::thread sender([&] {
        SocketParams sp(nullptr);
        LogNull log;
        std::string block(65536, 's');
        bool ok = true;
        for (uint32_t done = 0; ok && done < kTotal; done += 65536) {
            uint32_t sent = 0;
            ok = c.sock->sendBytes2(reinterpret_cast<const unsigned char *>(block.data()), 65536, 0, false, 5000,
                                    sent, log, sp);
        }
        sendOk = ok;
    });
    DataBuffer got;
    SocketParams sp(nullptr);
    LogNull log;
    const bool recvOk = c.sock->receiveAtLeast(got, kTotal, 65536, 5000, sp, log);
    sender.join();
    EXPECT_TRUE(sendOk);
    EXPECT_TRUE(recvOk);
    EXPECT_EQ(got.getSize(), kTotal);
}

} // namespace

namespace {

TEST(Socket2, SendsASourceInChunksWithPercentDone)
{
    PeerProcess peer;
    const int port = startTcpPeer(peer, "sink");
    ASSERT_GT(port, 0);
    Conn c;
    ASSERT_TRUE(c.connect(port));
    const std::string body(123456, 'b');
    MemoryDataSource src;
    src.setSourceData(reinterpret_cast<const unsigned char *>(body.data()), static_cast<uint32_t>(body.size()));
    uint32_t rate = 0;
    uint64_t total = 0;
    int32_t percent = -1;
    DataBuffer last;
    ASSERT_TRUE(c.sock->sendOnSocketFromSource(src, 100, 2000, c.log, c.sp, nullptr, false, rate, total,
                                               static_cast<int64_t>(body.size()), percent, &last));
    EXPECT_EQ(total, body.size());
    EXPECT_EQ(percent, 100);
    EXPECT_EQ(last.getSize(), 16u);
}

} // namespace

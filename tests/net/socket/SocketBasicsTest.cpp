// The plain socket's own rules: error codes made from errno and their texts,
// buffer-size clamping, and handing a connection over.
#include <cerrno>
#include <netdb.h>

#include "net/socket/SocketErrors.h"
#include "net/socket/SocketSys.h"
#include "tests/net/NetTestSupport.h"

namespace {

TEST(SocketErrors, ErrnoAndResolverCodesBecomeWinsockCodes)
{
    const struct {
        int err;
        int32_t code;
    } rows[] = {{EAGAIN, 10035}, {EINPROGRESS, 10035}, {ECONNRESET, 10054}, {EPIPE, 10054}, {ECONNABORTED, 10053},
                {ETIMEDOUT, 10060}, {ECONNREFUSED, 10061}, {EADDRINUSE, 10048}, {EADDRNOTAVAIL, 10049},
                {ENETUNREACH, 10051}, {EMFILE, 10024}, {ENOBUFS, 10055}, {EINVAL, 10022}, {EACCES, 10013}};
    for (const auto &r : rows)
        EXPECT_EQ(SocketSys::fromErrno(r.err), r.code) << r.err;
    EXPECT_EQ(SocketSys::fromEai(EAI_NONAME, 0), 11001);
    EXPECT_EQ(SocketSys::fromEai(EAI_AGAIN, 0), 11002);
    EXPECT_EQ(SocketSys::fromEai(EAI_FAIL, 0), 11003);
    EXPECT_EQ(SocketSys::fromEai(EAI_SYSTEM, ECONNREFUSED), 10061);
}

TEST(SocketErrors, TextsAndKinds)
{
    RecordingLog log;
    SocketParams sp(nullptr);
    logSocketError(10060, &sp, log);
    EXPECT_EQ(log.data.size(), 1u);
    EXPECT_EQ(sp.m_socketErrorKind, 4);
    logSocketError(12345, &sp, log);
    EXPECT_TRUE(log.hasData("SocketError=Error 0x3039"));
    EXPECT_TRUE(log.hasError("Check to make sure the connection is not blocked by a firewall or anti-virus port "
                             "filtering."));
    const struct {
        int32_t code, kind;
    } kinds[] = {{10054, 1}, {10053, 2}, {10035, 3}, {0, 4}};
    for (const auto &k : kinds) {
        logSocketError(k.code, &sp, log);
        EXPECT_EQ(sp.m_socketErrorKind, k.kind) << k.code;
    }
    RecordingLog reasons;
    logConnectFailReason(7, reasons);
    logConnectFailReason(50, reasons);
    EXPECT_TRUE(reasons.hasError("Connection rejected"));
    EXPECT_TRUE(reasons.hasError("- A firewall (software or hardware), such as Windows Firewall, is blocking the "
                                 "connection ."));
    EXPECT_TRUE(reasons.hasError("50"));
}

TEST(ZandrelSocketRules, BufferSizesClampAndStore)
{
    ZandrelSocket s;
    LogNull log;
    s.setSendBufSize(5000, log);
    EXPECT_EQ(s.sendBufSize(), 4096u);
    s.setSendBufSize(20000000, log);
    EXPECT_EQ(s.sendBufSize(), 8388608u);
    s.setSendBufSize(4095, log);
    s.setSendBufSize(0, log);
    EXPECT_EQ(s.sendBufSize(), 8388608u);
    s.storeSendBufSize(1000, log);
    EXPECT_EQ(s.sendBufSize(), 1000u);
    s.setRecvBufSize(70000, log);
    EXPECT_EQ(s.recvBufSize(), 69632u);
}

TEST(ZandrelSocketRules, TakeOverMovesTheConnection)
{
    PeerProcess peer;
    const int port = startTcpPeer(peer, "echo");
    ASSERT_GT(port, 0);
    PlainConnection pc;
    ASSERT_TRUE(pc.connect("127.0.0.1", port));
    LogNull log;
    pc.sock.storeRecvBufSize(65536, log);
    ZandrelSocket target;
    EXPECT_TRUE(target.takeOverConnection(pc.sock));
    EXPECT_TRUE(pc.sock.isInvalid());
    EXPECT_FALSE(pc.sock.isConnectedFlag());
    EXPECT_TRUE(target.isConnectedFlag());
    EXPECT_TRUE(target.remoteAddressText().equals("127.0.0.1"));
    EXPECT_EQ(target.recvBufSize(), 65536u);
    SocketParams sp(nullptr);
    uint32_t sent = 0;
    ASSERT_TRUE(target.sockSend(reinterpret_cast<const unsigned char *>("ok"), 2, 0, false, 1000, sent, log, sp));
    unsigned char b[2];
    uint32_t n = 2;
    ASSERT_TRUE(target.sockRecvN(b, n, false, 1000, sp, log));
}

} // namespace

// Socket2 over an SSH tunnel: set-up with the host-key settings of the
// connection settings, authentication, connect2 to an HTTP server through a
// channel, two channels on one tunnel, closing one while the other runs.
#include <gtest/gtest.h>

#include <string>

#include "core/strings/XString.h"
#include "net/socket/Socket2.h"
#include "net/ssh/SshTransport.h"
#include "net/tls/TlsSettings.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/ssh/SshTestSupport.h"
#include "tests/net/ssh/SshdPeer.h"
#include "tests/os/RecordingLog.h"

namespace {

struct Tunnel {
    Socket2 *s = Socket2::createNewSocket2(0);
    _clsTls settings;
    SocketParams sp{nullptr};
    RecordingLog log;

    Tunnel() { s->addRef(); }
    ~Tunnel() { s->release(); }

    bool open(SshdPeer &sshd)
    {
        settings.sshExpectedHostKey().setString(sshd.fingerprint("ed25519").c_str());
        StringBuffer host("127.0.0.1");
        if (!s->sshTunnel(host, sshd.port(), settings, log, sp))
            return false;
        XString user, pw;
        user.setFromUtf8(SshdPeer::kUser);
        pw.setFromUtf8(SshdPeer::kPassword);
        return s->sshAuthenticatePw(user, pw, log, sp);
    }
};

std::string exchange(Socket2 &s, const std::string &request, size_t want, SocketParams &sp, LogBase &log)
{
    StringBuffer text(request.c_str());
    if (!s.sendString(text, 4096, 5000, log, sp))
        return "send failed";
    DataBuffer got;
    while (got.getSize() < want && s.receiveBytes2(got, 65536, 5000, sp, log) && !sp.m_sshChannelClosed &&
           !sp.m_sshChannelEof) {
    }
    return std::string(reinterpret_cast<const char *>(got.getData()), got.getSize());
}

} // namespace

TEST(SshTunnel, HttpRequestThroughAChannel)
{
    // The server picks its own port, so no other test can take it first.
    PeerProcess http;
    ASSERT_TRUE(http.start({"/usr/bin/python3", "-c",
                            "import functools, http.server, sys\n"
                            "h = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])\n"
                            "s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), h)\n"
                            "print('PORT %d' % s.server_port, flush=True)\n"
                            "s.serve_forever()\n",
                            PeerProcess::fixture("")}));
    const int httpPort = http.readPort();
    ASSERT_GT(httpPort, 0);
    SshdPeer sshd;
    ASSERT_EQ(sshd.start({"ed25519"}, {}), "");
    Tunnel t;
    ASSERT_TRUE(t.open(sshd));
    StringBuffer host("127.0.0.1");
    ASSERT_TRUE(t.s->connect2(host, httpPort, false, t.settings, t.sp, t.log));
    EXPECT_TRUE(t.s->isConnected(true, t.log));
    const std::string reply =
        exchange(*t.s, "GET /ssh_script_peer.py HTTP/1.0\r\nHost: x\r\n\r\n", 1u << 30, t.sp, t.log);
    EXPECT_EQ(reply.rfind("HTTP/1.0 200 OK", 0), 0u) << reply.substr(0, 200);
    EXPECT_NE(reply.find("A scripted SSH server"), std::string::npos);
    EXPECT_TRUE(t.sp.m_sshChannelEof || t.sp.m_sshChannelClosed);
    EXPECT_TRUE(sshd.waitForLog("direct-tcpip")) << sshd.log();
}

TEST(SshTunnel, TwoChannelsShareOneTunnel)
{
    PeerProcess echoPeer;
    const int echoPort = startTcpPeer(echoPeer, "echo", {"--lifetime", "60"});
    ASSERT_GT(echoPort, 0);
    SshdPeer sshd;
    ASSERT_EQ(sshd.start({"ed25519"}, {}), "");
    Tunnel t;
    ASSERT_TRUE(t.open(sshd));
    StringBuffer host("127.0.0.1");
    ASSERT_TRUE(t.s->connect2(host, echoPort, false, t.settings, t.sp, t.log));
    Socket2 *second = t.s->cloneForNewSshChannel(t.log);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(second->connect2(host, echoPort, false, t.settings, t.sp, t.log));
    EXPECT_NE(second->getSshChannelNum(), t.s->getSshChannelNum());
    EXPECT_EQ(exchange(*t.s, "first\n", 6, t.sp, t.log), "first\n");
    EXPECT_EQ(exchange(*second, "second\n", 7, t.sp, t.log), "second\n");
    // Closing the first channel leaves the second running on the tunnel.
    SshReadParams rp;
    t.s->getSshTransport()->setReadTimeouts(rp);
    EXPECT_TRUE(t.s->sshCloseChannel(rp, t.sp, t.log)) << t.log.errors.size();
    EXPECT_EQ(exchange(*second, "still here\n", 11, t.sp, t.log), "still here\n");
    // Dropping the tunnel from one holder sends no DISCONNECT while the other holds it.
    EXPECT_TRUE(t.s->sshCloseTunnel(t.sp, t.log));
    EXPECT_EQ(exchange(*second, "again\n", 6, t.sp, t.log), "again\n");
    second->release();
}

TEST(SshTunnel, UnknownHostFailsTheTunnel)
{
    SshdPeer sshd;
    ASSERT_EQ(sshd.start({"ed25519"}, {}), "");
    Socket2 *s = Socket2::createNewSocket2(0);
    s->addRef();
    _clsTls settings;
    settings.sshKnownHostsFile().setString(sshd.file("empty_known_hosts").c_str());
    SocketParams sp(nullptr);
    RecordingLog log;
    StringBuffer host("127.0.0.1");
    EXPECT_FALSE(s->sshTunnel(host, sshd.port(), settings, log, sp));
    EXPECT_EQ(s->getSshTransport(), nullptr);
    XString user, pw;
    EXPECT_FALSE(s->sshAuthenticatePw(user, pw, log, sp));
    EXPECT_TRUE(log.hasError("No SSH connection established!"));
    s->release();
}

// SSH over SSH: a second transport runs through a channel of the first to
// the same sshd, logs in and carries an echo of its own.
TEST(SshTunnel, SshOverSsh)
{
    PeerProcess echoPeer;
    const int echoPort = startTcpPeer(echoPeer, "echo", {"--lifetime", "60"});
    ASSERT_GT(echoPort, 0);
    SshdPeer sshd;
    ASSERT_EQ(sshd.start({"ed25519"}, {}), "");
    Tunnel outer;
    ASSERT_TRUE(outer.open(sshd));
    SshTransport *inner = SshTransport::createNewSshTransport();
    ASSERT_TRUE(inner->useSshTunnel(outer.s->getSshTransport()));
    inner->setHostname("127.0.0.1");
    inner->setPort(static_cast<uint32_t>(sshd.port()));
    inner->hostKeyPolicy().setExpectedHostKey(sshd.fingerprint("ed25519").c_str());
    _clsTcp settings;
    SocketParams sp(nullptr);
    RecordingLog log;
    ASSERT_TRUE(inner->sshConnectAndSetup(settings, sp, log)) << (log.errors.empty() ? "" : log.errors.back());
    XString user, pw;
    user.setFromUtf8(SshdPeer::kUser);
    pw.setFromUtf8(SshdPeer::kPassword);
    int reason = 0;
    bool change = false;
    ASSERT_TRUE(inner->sshAuthenticatePw(user, pw, reason, sp, log, change));
    SshReadParams rp;
    inner->setReadTimeouts(rp);
    uint32_t fail = 0;
    const int32_t ch =
        inner->openDirectTcpChannel("127.0.0.1", static_cast<uint32_t>(echoPort), 32768, fail, rp, sp, log);
    ASSERT_GE(ch, 100);
    const unsigned char text[] = "nested";
    ASSERT_TRUE(sendOnChannel(*inner, ch, text, 6, sp, log));
    DataBuffer back;
    while (back.getSize() < 6) {
        SshReadParams r2;
        inner->setReadTimeouts(r2);
        ASSERT_TRUE(readFromChannel(*inner, ch, back, r2, sp, log));
    }
    EXPECT_TRUE(back.equalsBytes(text, 6));
    inner->release();
}

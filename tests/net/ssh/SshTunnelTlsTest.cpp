// TLS inside an SSH tunnel: OpenSSH's sshd forwards a direct-tcpip channel to
// OpenSSL's s_server on 127.0.0.1, and our TLS records run through that
// channel. A certificate that does not name the host fails closed, and the
// tunnel stays usable for another channel; ending TLS, or connecting anew,
// gives the tunnel back to the Socket2.
#include <gtest/gtest.h>

#include <string>

#include "core/strings/XString.h"
#include "net/socket/Socket2.h"
#include "net/socket/SocketParams.h"
#include "net/tls/SChannelZandrel.h"
#include "net/tls/TlsSettings.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/PeerProcess.h"
#include "tests/net/ssh/SshdPeer.h"
#include "tests/net/tls/TlsTestPki.h"
#include "tests/net/tls/TlsTrustRoots.h"
#include "tests/os/RecordingLog.h"
#include "tests/support/TempDir.h"

namespace {

class SshTunnelTls : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new zdtest::TempDir();
        tlstest::makeTestPki(s_dir->path().string());
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        tlstest::activateRootDers({tlstest::readFileBytes(s_dir->file("ca.der"))});
        s->addRef();
        ASSERT_EQ(sshd.start({"ed25519"}, {}), "");
        settings.sshExpectedHostKey().setString(sshd.fingerprint("ed25519").c_str());
        StringBuffer host("127.0.0.1");
        ASSERT_TRUE(s->sshTunnel(host, sshd.port(), settings, log, sp)) << errors();
        XString user, pw;
        user.setFromUtf8(SshdPeer::kUser);
        pw.setFromUtf8(SshdPeer::kPassword);
        ASSERT_TRUE(s->sshAuthenticatePw(user, pw, log, sp)) << errors();
    }
    void TearDown() override
    {
        s->release();
        tlstest::activateRootDers({});
    }

    // s_server with its status page, on a port of its own; the cert names the certificate files.
    int startTlsServer(PeerProcess &peer, const std::string &cert)
    {
        if (!peer.start({"openssl", "s_server", "-accept", "127.0.0.1:0", "-www", "-tls1_2", "-cert",
                         s_dir->file(cert + ".pem"), "-key", s_dir->file(cert + ".key")}))
            return 0;
        return peer.readPort();
    }

    // One request for the status page over the TLS connection; what came back.
    std::string fetchStatusPage()
    {
        StringBuffer req("GET / HTTP/1.0\r\n\r\n");
        if (!s->sendString(req, 4096, 5000, log, sp))
            return "send failed";
        DataBuffer page;
        while (s->receiveBytes2(page, 65536, 5000, sp, log) && !page.containsSubstring("</HTML>", page.getSize())) {
        }
        return std::string(reinterpret_cast<const char *>(page.getData()), page.getSize());
    }

    std::string errors() const
    {
        std::string all;
        for (const std::string &e : log.errors)
            all += e + "\n";
        return all;
    }

    static zdtest::TempDir *s_dir;
    SshdPeer sshd;
    Socket2 *s = Socket2::createNewSocket2(0);
    _clsTls settings;
    SocketParams sp{nullptr};
    RecordingLog log;
};

zdtest::TempDir *SshTunnelTls::s_dir = nullptr;

TEST_F(SshTunnelTls, Connect2WithTlsRunsTheRecordsThroughTheChannel)
{
    PeerProcess tls;
    const int port = startTlsServer(tls, "rsa");
    ASSERT_GT(port, 0) << tls.stderrText();
    StringBuffer host("localhost");
    ASSERT_TRUE(s->connect2(host, port, true, settings, sp, log)) << errors();
    EXPECT_TRUE(s->isTls());
    EXPECT_EQ(s->getSshTransport(), nullptr);
    ASSERT_NE(s->getTlsChannel(), nullptr);
    EXPECT_TRUE(s->getTlsChannel()->isServerCertVerified());
    EXPECT_TRUE(s->getTlsChannel()->endpoint().hasTunnelSocket());
    EXPECT_TRUE(log.hasInfo("Secure Channel through SSH Established."));
    const std::string page = fetchStatusPage();
    EXPECT_NE(page.find("200 ok"), std::string::npos) << page.substr(0, 300) << errors();
    EXPECT_NE(page.find("TLSv1.2"), std::string::npos);
    // The TLS connection reached s_server through sshd, not directly.
    EXPECT_TRUE(sshd.waitForLog("direct-tcpip")) << sshd.log();
    // Dropping the tunnel ends the TLS connection inside it and says goodbye to sshd.
    EXPECT_TRUE(s->sshCloseTunnel(sp, log));
    EXPECT_FALSE(s->isTls());
    EXPECT_FALSE(s->getTlsChannel());
    EXPECT_EQ(s->getSshTransport(), nullptr);
    EXPECT_TRUE(sshd.waitForLog("Received disconnect")) << sshd.log();
}

TEST_F(SshTunnelTls, ConvertToTlsOnAnOpenChannel)
{
    PeerProcess tls;
    const int port = startTlsServer(tls, "rsa");
    ASSERT_GT(port, 0) << tls.stderrText();
    StringBuffer host("localhost");
    ASSERT_TRUE(s->connect2(host, port, false, settings, sp, log)) << errors();
    ASSERT_TRUE(s->convertToTls(host, settings, 5000, sp, log)) << errors();
    EXPECT_TRUE(s->isTls());
    const std::string page = fetchStatusPage();
    EXPECT_NE(page.find("200 ok"), std::string::npos) << page.substr(0, 300) << errors();
}

TEST_F(SshTunnelTls, WrongHostFailsClosedAndKeepsTheTunnel)
{
    PeerProcess tls;
    const int port = startTlsServer(tls, "other");
    ASSERT_GT(port, 0) << tls.stderrText();
    StringBuffer host("localhost");
    EXPECT_FALSE(s->connect2(host, port, true, settings, sp, log));
    EXPECT_EQ(sp.m_connectFailReason, 106);
    EXPECT_TRUE(log.hasError("Server certificate verification failed. (2)")) << errors();
    EXPECT_FALSE(s->isTls());
    // The refused channel is closed; the tunnel came back and carries a new channel.
    ASSERT_NE(s->getSshTransport(), nullptr);
    PeerProcess echoPeer;
    const int echoPort = startTcpPeer(echoPeer, "echo", {"--lifetime", "60"});
    ASSERT_GT(echoPort, 0);
    StringBuffer local("127.0.0.1");
    ASSERT_TRUE(s->connect2(local, echoPort, false, settings, sp, log)) << errors();
    StringBuffer line("after the refusal\n");
    ASSERT_TRUE(s->sendString(line, 4096, 5000, log, sp));
    DataBuffer got;
    while (got.getSize() < line.getSize() && s->receiveBytes2(got, 4096, 5000, sp, log) && !sp.m_sshChannelClosed) {
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(got.getData()), got.getSize()), "after the refusal\n");
}

// The echo peer answers a line through a fresh plain channel of the tunnel the object holds.
void expectEchoThroughTheTunnel(Socket2 &s, _clsTls &settings, SocketParams &sp, RecordingLog &log)
{
    PeerProcess echoPeer;
    const int echoPort = startTcpPeer(echoPeer, "echo", {"--lifetime", "60"});
    ASSERT_GT(echoPort, 0);
    StringBuffer local("127.0.0.1");
    ASSERT_TRUE(s.connect2(local, echoPort, false, settings, sp, log));
    EXPECT_FALSE(s.isTls());
    EXPECT_NE(s.getSshTransport(), nullptr);
    StringBuffer line("the same tunnel\n");
    ASSERT_TRUE(s.sendString(line, 4096, 5000, log, sp));
    DataBuffer got;
    while (got.getSize() < line.getSize() && s.receiveBytes2(got, 4096, 5000, sp, log) && !sp.m_sshChannelClosed) {
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(got.getData()), got.getSize()), "the same tunnel\n");
}

TEST_F(SshTunnelTls, EndingTlsOrConnectingAgainGivesTheTunnelBack)
{
    PeerProcess tls;
    const int port = startTlsServer(tls, "rsa");
    ASSERT_GT(port, 0) << tls.stderrText();
    StringBuffer host("localhost");
    // ConvertFromTls: the channel under TLS becomes the object's own.
    ASSERT_TRUE(s->connect2(host, port, true, settings, sp, log)) << errors();
    ASSERT_TRUE(s->ConvertFromTls(2000, sp, log)) << errors();
    EXPECT_FALSE(s->isTls());
    EXPECT_EQ(s->connectionType(), Socket2::SshChannel);
    EXPECT_NE(s->getSshChannelNum(), -1);
    expectEchoThroughTheTunnel(*s, settings, sp, log);
    // TLS again in the same tunnel; connect2 on it closes that channel and opens the next.
    ASSERT_TRUE(s->connect2(host, port, true, settings, sp, log)) << errors();
    const std::string page = fetchStatusPage();
    EXPECT_NE(page.find("200 ok"), std::string::npos) << page.substr(0, 300) << errors();
    expectEchoThroughTheTunnel(*s, settings, sp, log);
}

} // namespace

// Our client against OpenSSL's s_server on 127.0.0.1: one row per version
// and suite family, then the certificate checks that must fail closed. The
// test CA, its certificates and the DH group are made by the fixture.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/strings/XString.h"
#include "net/socket/SocketParams.h"
#include "net/tls/SChannelZandrel.h"
#include "net/tls/TlsSessionInfo.h"
#include "net/tls/TlsSettings.h"
#include "tests/net/PeerProcess.h"
#include "tests/net/tls/TlsTestPki.h"
#include "tests/net/tls/TlsTrustRoots.h"
#include "tests/os/RecordingLog.h"
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"

namespace {

using tlstest::Bytes;

class TlsClientInterop : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new zdtest::TempDir();
        tlstest::makeTestPki(s_dir->path().string());
        s_caDer = tlstest::readFileBytes(s_dir->file("ca.der"));
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override { tlstest::activateRootDers({s_caDer}); }
    void TearDown() override { tlstest::activateRootDers({}); }

    // s_server answering with its status page (stopped with the PeerProcess); the options pick version and suites.
    bool startServer(PeerProcess &peer, int &port, const std::string &cert, const std::vector<std::string> &opts)
    {
        port = PeerProcess::freePort();
        std::vector<std::string> argv = {"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-www", "-cert", s_dir->file(cert + ".pem"),
                                         "-key", s_dir->file(cert + ".key")};
        argv.insert(argv.end(), opts.begin(), opts.end());
        return peer.start(argv) && PeerProcess::waitListening(port);
    }

    // Connects, asks for the status page and returns it; empty when the connection failed.
    std::string fetch(int port, const char *host, _clsTls &settings, SocketParams &sp, RecordingLog &log)
    {
        SChannelZandrel ch;
        StringBuffer h(host);
        if (!ch.connectImplicitSsl(h, port, settings, 5000, sp, log))
            return {};
        const char req[] = "GET / HTTP/1.0\r\n\r\n";
        uint32_t sent = 0;
        if (!ch.sendBytes(reinterpret_cast<const unsigned char *>(req), sizeof req - 1, false, 5000, sent, log, sp))
            return {};
        DataBuffer page;
        bool reneg = false, end = false;
        while (!end && ch.scReceiveBytes(page, 5000, false, reneg, sp, log, end)) {
        }
        return std::string(reinterpret_cast<const char *>(page.getData()), page.getSize());
    }

    static zdtest::TempDir *s_dir;
    static Bytes s_caDer;
};

zdtest::TempDir *TlsClientInterop::s_dir = nullptr;
Bytes TlsClientInterop::s_caDer;

std::string errorsOf(const RecordingLog &log)
{
    std::string all;
    for (const std::string &e : log.errors)
        all += e + "\n";
    return all;
}

std::string negotiated(_clsTls &s)
{
    XString v, c;
    s.get_NegotiatedTlsVersion(v);
    s.get_NegotiatedCipherSuite(c);
    return std::string(v.getUtf8()) + " " + c.getUtf8();
}

TEST_F(TlsClientInterop, VersionsAndSuiteFamilies)
{
    struct Row {
        const char *cert;
        std::vector<std::string> opts;
        const char *want;
    };
    const std::string dh = s_dir->file("dh2048.pem");
    const Row rows[] = {
        {"rsa", {"-tls1_2", "-cipher", "ECDHE-RSA-AES128-GCM-SHA256"}, "TLS 1.2 TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256"},
        {"rsa", {"-tls1_2", "-cipher", "ECDHE-RSA-CHACHA20-POLY1305"},
         "TLS 1.2 TLS_ECDHE_RSA_WITH_CHACHA20_POLY1305_SHA256"},
        {"rsa", {"-tls1_2", "-cipher", "ECDHE-RSA-AES256-GCM-SHA384", "-groups", "P-384"},
         "TLS 1.2 TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384"},
        {"rsa", {"-tls1_2", "-cipher", "ECDHE-RSA-AES256-SHA384"}, "TLS 1.2 TLS_ECDHE_RSA_WITH_AES_256_CBC_SHA384"},
        {"rsa", {"-tls1_2", "-cipher", "AES256-SHA256"}, "TLS 1.2 TLS_RSA_WITH_AES_256_CBC_SHA256"},
        {"rsa", {"-tls1_2", "-cipher", "AES128-GCM-SHA256"}, "TLS 1.2 TLS_RSA_WITH_AES_128_GCM_SHA256"},
        {"rsa", {"-tls1_2", "-cipher", "DHE-RSA-AES256-GCM-SHA384", "-dhparam", dh},
         "TLS 1.2 TLS_DHE_RSA_WITH_AES_256_GCM_SHA384"},
        {"rsa", {"-tls1_2", "-cipher", "DHE-RSA-CHACHA20-POLY1305", "-dhparam", dh},
         "TLS 1.2 TLS_DHE_RSA_WITH_CHACHA20_POLY1305_SHA256"},
        {"ec", {"-tls1_2", "-cipher", "ECDHE-ECDSA-AES128-SHA:@SECLEVEL=0"},
         "TLS 1.2 TLS_ECDHE_ECDSA_WITH_AES_128_CBC_SHA"},
        {"ec", {"-tls1_2", "-cipher", "ECDHE-ECDSA-CHACHA20-POLY1305:@SECLEVEL=0"},
         "TLS 1.2 TLS_ECDHE_ECDSA_WITH_CHACHA20_POLY1305_SHA256"},
        {"rsa", {"-tls1_1", "-cipher", "ECDHE-RSA-AES128-SHA:@SECLEVEL=0"}, "TLS 1.1 TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA"},
        {"rsa", {"-tls1_1", "-cipher", "DHE-RSA-AES128-SHA:@SECLEVEL=0", "-dhparam", dh},
         "TLS 1.1 TLS_DHE_RSA_WITH_AES_128_CBC_SHA"},
        {"rsa", {"-tls1", "-cipher", "AES128-SHA:@SECLEVEL=0"}, "TLS 1.0 TLS_RSA_WITH_AES_128_CBC_SHA"},
        {"rsa", {"-tls1", "-cipher", "ECDHE-RSA-AES256-SHA:@SECLEVEL=0"}, "TLS 1.0 TLS_ECDHE_RSA_WITH_AES_256_CBC_SHA"},
        // A CertificateRequest answered with an empty chain; a flight cut into 512-byte records.
        {"rsa", {"-tls1_2", "-cipher", "ECDHE-RSA-AES128-SHA256", "-verify", "1"},
         "TLS 1.2 TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA256"},
        {"rsa", {"-tls1_2", "-cipher", "ECDHE-RSA-AES128-GCM-SHA256", "-max_send_frag", "512"},
         "TLS 1.2 TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.want);
        PeerProcess peer;
        int port = 0;
        ASSERT_TRUE(startServer(peer, port, r.cert, r.opts)) << "openssl s_server did not start: " << peer.stderrText();
        _clsTls settings;
        SocketParams sp(nullptr);
        RecordingLog log;
        const std::string page = fetch(port, "localhost", settings, sp, log);
        EXPECT_NE(page.find("HTTP/1.0 200 ok"), std::string::npos) << errorsOf(log);
        EXPECT_EQ(negotiated(settings), r.want);
    }
}

TEST_F(TlsClientInterop, CertificateChecksFailClosed)
{
    struct Row {
        const char *what;
        const char *cert;
        const char *host;
        bool trustCa;
    };
    const Row rows[] = {
        {"untrusted self-signed leaf", "self", "localhost", true},
        {"root not trusted", "rsa", "localhost", false},
        {"wrong host", "other", "localhost", true},
        {"IP literal outside the SANs", "other", "127.0.0.1", true},
        {"expired", "expired", "localhost", true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        tlstest::activateRootDers(r.trustCa ? std::vector<Bytes>{s_caDer} : std::vector<Bytes>{});
        PeerProcess peer;
        int port = 0;
        ASSERT_TRUE(startServer(peer, port, r.cert, {"-tls1_2"})) << peer.stderrText();
        _clsTls settings;
        SocketParams sp(nullptr);
        RecordingLog log;
        SChannelZandrel ch;
        StringBuffer h(r.host);
        EXPECT_FALSE(ch.connectImplicitSsl(h, port, settings, 5000, sp, log));
        EXPECT_EQ(sp.m_connectFailReason, 106);
        EXPECT_FALSE(ch.isConnected(log));
        // Asked for, the caller gets through without checks.
        PeerProcess again;
        ASSERT_TRUE(startServer(again, port, r.cert, {"-tls1_2"})) << again.stderrText();
        _clsTls lax;
        lax.put_RequireSslCertVerify(false);
        SocketParams sp2(nullptr);
        EXPECT_NE(fetch(port, r.host, lax, sp2, log).find("200 ok"), std::string::npos);
    }
    // The IP literal that is among the SANs passes.
    PeerProcess peer;
    int port = 0;
    ASSERT_TRUE(startServer(peer, port, "rsa", {"-tls1_2"})) << peer.stderrText();
    _clsTls settings;
    SocketParams sp(nullptr);
    RecordingLog log;
    EXPECT_NE(fetch(port, "127.0.0.1", settings, sp, log).find("200 ok"), std::string::npos);
}

TEST_F(TlsClientInterop, ResumesASavedSession)
{
    PeerProcess peer;
    int port = 0;
    ASSERT_TRUE(startServer(peer, port, "rsa", {"-tls1_2"})) << peer.stderrText();
    TlsSessionInfo session;
    _clsTls settings;
    RecordingLog log;
    {
        SocketParams sp(nullptr);
        SChannelZandrel ch;
        StringBuffer h("localhost");
        ASSERT_TRUE(ch.connectImplicitSsl(h, port, settings, 5000, sp, log)) << errorsOf(log);
        EXPECT_FALSE(ch.isSessionResumed());
        ASSERT_TRUE(ch.saveSessionInfo(session));
        ch.shutdownChannel(true, true, 2000, log, nullptr);
    }
    SocketParams sp(nullptr);
    sp.m_resumeSession = true;
    sp.m_tlsSession = &session;
    SChannelZandrel ch;
    StringBuffer h("localhost");
    ASSERT_TRUE(ch.connectImplicitSsl(h, port, settings, 5000, sp, log)) << errorsOf(log);
    EXPECT_TRUE(ch.isSessionResumed());
    const char req[] = "GET / HTTP/1.0\r\n\r\n";
    uint32_t sent = 0;
    ASSERT_TRUE(ch.sendBytes(reinterpret_cast<const unsigned char *>(req), sizeof req - 1, false, 5000, sent, log, sp));
    DataBuffer page;
    bool reneg = false, end = false;
    while (!end && ch.scReceiveBytes(page, 5000, false, reneg, sp, log, end)) {
    }
    EXPECT_TRUE(page.containsSubstring("Reused", page.getSize()));
}

} // namespace

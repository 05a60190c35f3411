// Our client against OpenSSL's s_server on 127.0.0.1 (or GnuTLS's gnutls-serv
// where this machine's openssl lacks a suite): one row per version and suite
// family, then the certificate checks that must fail closed. The test CA, its
// certificates and the DH group are made by the fixture.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/strings/XString.h"
#include "net/socket/FdSets.h"
#include "net/socket/Socket2.h"
#include "net/socket/SocketParams.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/x509/Certificate.h"
#include "pki/api/ClsCert.h"
#include "net/tls/SChannelZandrel.h"
#include "net/tls/TlsSessionInfo.h"
#include "net/tls/TlsSettings.h"
#include "tests/net/NetnsSandbox.h"
#include "tests/net/PeerProcess.h"
#include "tests/net/tls/TlsPkiSuite.h"
#include "tests/net/tls/TlsRowPeer.h"
#include "tests/os/RecordingLog.h"
#include "tests/pki/capi/CapiKeySupport.h"
#include "tests/pki/x509/ConstraintChains.h"
#include "tests/support/Command.h"
#include "tests/support/PeerRows.h"

namespace {

using tlstest::Bytes;

class TlsClientInterop : public tlstest::PkiSuite {
protected:
    static void SetUpTestSuite()
    {
        PkiSuite::SetUpTestSuite();
        s_caDer = tlstest::readFileBytes(s_dir->file("ca.der"));
    }

    // s_server answering with its status page (stopped with the PeerProcess); the options pick version and suites.
    bool startServer(PeerProcess &peer, int &port, const std::string &cert, const std::vector<std::string> &opts)
    {
        // Port 0: s_server binds one and announces it, so no other test can take it first.
        std::vector<std::string> argv = {"openssl", "s_server", "-accept", "127.0.0.1:0", "-www", "-cert",
                                         s_dir->file(cert + ".pem"), "-key", s_dir->file(cert + ".key")};
        argv.insert(argv.end(), opts.begin(), opts.end());
        return peer.start(argv) && (port = peer.readPort()) > 0;
    }

    // Connects, asks for the status page (or another path) and returns it; empty when the connection failed.
    // ems receives whether the handshake agreed on an extended master secret.
    std::string fetch(int port, const char *host, _clsTls &settings, SocketParams &sp, RecordingLog &log,
                      const std::string &path = "/", bool *ems = nullptr)
    {
        SChannelZandrel ch;
        StringBuffer h(host);
        if (!ch.connectImplicitSsl(h, port, settings, 5000, sp, log))
            return {};
        if (ems)
            *ems = ch.protocol().m_extendedMasterSecret;
        const std::string req = "GET " + path + " HTTP/1.0\r\n\r\n";
        uint32_t sent = 0;
        if (!ch.sendBytes(reinterpret_cast<const unsigned char *>(req.data()), uint32_t(req.size()), false, 5000,
                          sent, log, sp))
            return {};
        DataBuffer page;
        bool reneg = false, end = false;
        while (!end && ch.scReceiveBytes(page, 5000, false, reneg, sp, log, end)) {
        }
        return std::string(reinterpret_cast<const char *>(page.getData()), page.getSize());
    }

    // What s_server, started with the options, served our client through the settings: the status page (""
    // when the connection failed) and s_server's standard error. A server that does not start fails the test.
    struct Served {
        std::string page, serverSaid;
    };
    Served fetchFromServer(const std::string &cert, const std::vector<std::string> &opts, _clsTls &settings,
                           SocketParams &sp, RecordingLog &log, const char *host = "localhost")
    {
        PeerProcess peer;
        int port = 0;
        if (!startServer(peer, port, cert, opts)) {
            ADD_FAILURE() << "openssl s_server did not start: " << peer.stderrText();
            return {};
        }
        std::string page = fetch(port, host, settings, sp, log);
        return {std::move(page), peer.stderrText()};
    }

    // A full handshake with localhost whose session is kept; false when it failed.
    static bool firstSession(int port, _clsTls &settings, TlsSessionInfo &session, RecordingLog &log)
    {
        SocketParams sp(nullptr);
        SChannelZandrel ch;
        StringBuffer h("localhost");
        const bool ok = ch.connectImplicitSsl(h, port, settings, 5000, sp, log) && !ch.isSessionResumed() &&
                        ch.saveSessionInfo(session);
        ch.shutdownChannel(true, true, 2000, log, nullptr);
        return ok;
    }
    // Whether a connection offering the session resumed it.
    static bool resumes(int port, _clsTls &settings, TlsSessionInfo &session, RecordingLog &log)
    {
        SocketParams sp(nullptr);
        sp.m_resumeSession = true;
        sp.m_tlsSession = &session;
        SChannelZandrel ch;
        StringBuffer h("localhost");
        const bool ok = ch.connectImplicitSsl(h, port, settings, 5000, sp, log) && ch.isSessionResumed();
        ch.shutdownChannel(true, true, 2000, log, nullptr);
        return ok;
    }

    // Our client's first line against s_server with the options: "<version> <suite> page" when the status page
    // came, "... no page" when not; then our errors.
    std::string againstOpensslServer(const std::string &cert, const std::vector<std::string> &opts);
    // The same against gnutls-serv --http with the priority string (and the fixture's DH group, as s_server's
    // -dhparam). GnuTLS listens on every address it has, so it runs in a network namespace whose only
    // interface is loopback. allowed: our client's AllowedCiphers.
    std::string againstGnutlsServer(const std::string &cert, const std::string &priority, const char *allowed = "");

    static Bytes s_caDer;
};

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

std::string firstLine(const std::string &text) { return text.substr(0, text.find('\n')); }

std::string TlsClientInterop::againstOpensslServer(const std::string &cert, const std::vector<std::string> &opts)
{
    _clsTls settings;
    SocketParams sp(nullptr);
    RecordingLog log;
    const std::string page = fetchFromServer(cert, opts, settings, sp, log).page;
    return negotiated(settings) + (page.find("HTTP/1.0 200 ok") != std::string::npos ? " page" : " no page") + "\n" +
           errorsOf(log);
}

std::string TlsClientInterop::againstGnutlsServer(const std::string &cert, const std::string &priority,
                                                  const char *allowed)
{
    const NetnsResult res = runInNetns("127.0.0.1 localhost\n", {}, [&] {
        PeerProcess peer;
        const int port = PeerProcess::freePort();
        if (!peer.start({"gnutls-serv", "--http", "--port", std::to_string(port), "--x509certfile",
                         s_dir->file(cert + ".pem"), "--x509keyfile", s_dir->file(cert + ".key"), "--dhparams",
                         s_dir->file("dh2048.pem"), "--priority", priority}) ||
            !PeerProcess::waitListening(port))
            return std::string("gnutls-serv did not start: ") + peer.stderrText();
        tlstest::activateRootDers({s_caDer});
        _clsTls settings;
        XString allowedCiphers(allowed);
        settings.put_AllowedCiphers(allowedCiphers);
        SocketParams sp(nullptr);
        RecordingLog log;
        const std::string page = fetch(port, "localhost", settings, sp, log);
        return negotiated(settings) + (page.find("HTTP/1.0 200 OK") != std::string::npos ? " page" : " no page") +
               "\n" + errorsOf(log);
    });
    return res.ran ? res.output : "the network namespace did not come up: " + res.error;
}

// Each row is written for s_server; a DHE row also for gnutls-serv, which runs
// it where this machine's openssl is built without DHE (TlsRowPeer.h).
TEST_F(TlsClientInterop, VersionsAndSuiteFamilies)
{
    struct Row {
        const char *cert;
        std::vector<std::string> opts;
        const char *want;
        tlstest::GnutlsForm gnutls = {};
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
         "TLS 1.2 TLS_DHE_RSA_WITH_AES_256_GCM_SHA384",
         {"NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+DHE-RSA:-CIPHER-ALL:+AES-256-GCM:-MAC-ALL:+AEAD",
          "TLS_DHE_RSA_AES_256_GCM_SHA384"}},
        {"rsa", {"-tls1_2", "-cipher", "DHE-RSA-CHACHA20-POLY1305", "-dhparam", dh},
         "TLS 1.2 TLS_DHE_RSA_WITH_CHACHA20_POLY1305_SHA256",
         {"NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+DHE-RSA:-CIPHER-ALL:+CHACHA20-POLY1305:-MAC-ALL:+AEAD",
          "TLS_DHE_RSA_CHACHA20_POLY1305"}},
        {"ec", {"-tls1_2", "-cipher", "ECDHE-ECDSA-AES128-SHA:@SECLEVEL=0"},
         "TLS 1.2 TLS_ECDHE_ECDSA_WITH_AES_128_CBC_SHA"},
        {"ec", {"-tls1_2", "-cipher", "ECDHE-ECDSA-CHACHA20-POLY1305:@SECLEVEL=0"},
         "TLS 1.2 TLS_ECDHE_ECDSA_WITH_CHACHA20_POLY1305_SHA256"},
        {"rsa", {"-tls1_1", "-cipher", "ECDHE-RSA-AES128-SHA:@SECLEVEL=0"}, "TLS 1.1 TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA"},
        {"rsa", {"-tls1_1", "-cipher", "DHE-RSA-AES128-SHA:@SECLEVEL=0", "-dhparam", dh},
         "TLS 1.1 TLS_DHE_RSA_WITH_AES_128_CBC_SHA",
         {"NORMAL:-VERS-ALL:+VERS-TLS1.1:-KX-ALL:+DHE-RSA:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA1",
          "TLS_DHE_RSA_AES_128_CBC_SHA1"}},
        {"rsa", {"-tls1", "-cipher", "AES128-SHA:@SECLEVEL=0"}, "TLS 1.0 TLS_RSA_WITH_AES_128_CBC_SHA"},
        {"rsa", {"-tls1", "-cipher", "ECDHE-RSA-AES256-SHA:@SECLEVEL=0"}, "TLS 1.0 TLS_ECDHE_RSA_WITH_AES_256_CBC_SHA"},
        // A CertificateRequest answered with an empty chain; a flight cut into 512-byte records.
        {"rsa", {"-tls1_2", "-cipher", "ECDHE-RSA-AES128-SHA256", "-verify", "1"},
         "TLS 1.2 TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA256"},
        {"rsa", {"-tls1_2", "-cipher", "ECDHE-RSA-AES128-GCM-SHA256", "-max_send_frag", "512"},
         "TLS 1.2 TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256"},
        // A server that refuses any other server_name than its own.
        {"rsa", {"-tls1_2", "-cipher", "ECDHE-RSA-AES128-GCM-SHA256", "-servername", "localhost", "-servername_fatal",
                 "-cert2", s_dir->file("rsa.pem"), "-key2", s_dir->file("rsa.key")},
         "TLS 1.2 TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256"},
    };
    zdtest::PeerRows table;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.want);
        std::string said;
        switch (tlstest::rowPeer(table, r.want, r.opts, r.gnutls)) {
        case tlstest::RowPeer::Openssl: said = againstOpensslServer(r.cert, r.opts); break;
        case tlstest::RowPeer::Gnutls: said = againstGnutlsServer(r.cert, r.gnutls.priority); break;
        case tlstest::RowPeer::None: continue;
        }
        EXPECT_EQ(firstLine(said), std::string(r.want) + " page") << said;
    }
}

// A server that requires a client certificate: the chain from a PEM file
// with its key, the CertificateVerify over SHA-256 (TLS 1.2) or MD5 ‖ SHA-1 (TLS 1.1).
TEST_F(TlsClientInterop, ClientCertificate)
{
    for (const char *version : {"-tls1_2", "-tls1_1"}) {
        SCOPED_TRACE(version);
        _clsTls settings;
        XString pem(s_dir->file("client.both.pem").c_str()), pw;
        ASSERT_TRUE(settings.SetSslClientCertPem(pem, pw));
        SocketParams sp(nullptr);
        RecordingLog log;
        const Served served = fetchFromServer(
            "rsa", {version, "-cipher", "ALL:@SECLEVEL=0", "-Verify", "1", "-CAfile", s_dir->file("ca.pem")}, settings,
            sp, log);
        EXPECT_NE(served.page.find("HTTP/1.0 200 ok"), std::string::npos) << errorsOf(log) << served.serverSaid;
        EXPECT_NE(served.page.find("Test Client"), std::string::npos) << served.page;
    }
    // Without a certificate the server refuses the empty Certificate.
    _clsTls settings;
    SocketParams sp(nullptr);
    RecordingLog log;
    const std::string page =
        fetchFromServer("rsa", {"-tls1_2", "-Verify", "1", "-CAfile", s_dir->file("ca.pem")}, settings, sp, log).page;
    EXPECT_EQ(page, "");
}

// A client key that only a key container holds. Marked not exportable, it
// signs the MD5 || SHA-1 CertificateVerify inside the container, which TLS 1.2
// has no room for, so the client offers TLS 1.1 at most; an exportable one is
// exported and TLS 1.2 stays. The server refuses any handshake whose client
// certificate it could not verify.
TEST_F(TlsClientInterop, ClientKeyHeldByAKeyContainer)
{
    struct Row {
        bool exportable;
        const char *version;
    };
    for (const Row &r : {Row{false, "TLS 1.1"}, Row{true, "TLS 1.2"}}) {
        SCOPED_TRACE(r.version);
        capitest::CryptoFolder folder;
        const capitest::PeerKey key = capitest::peerKeyOf(folder, "client", s_dir->file("client.key"));
        ASSERT_FALSE(key.pkcs1.empty());
        ASSERT_TRUE(capitest::putKeyInContainer("tls client", false, false, key.pkcs1, r.exportable));
        ClsCert cert;
        XString certPath(s_dir->file("client.pem").c_str()), container("tls client");
        ASSERT_TRUE(cert.LoadFromFile(certPath));
        ASSERT_TRUE(cert.LinkPrivateKey(container, false, true));
        ASSERT_EQ(cert.get_PrivateKeyExportable(), r.exportable);

        _clsTls settings;
        ASSERT_TRUE(settings.SetSslClientCert(&cert));
        SocketParams sp(nullptr);
        RecordingLog log;
        const Served served = fetchFromServer(
            "rsa", {"-cipher", "ALL:@SECLEVEL=0", "-Verify", "1", "-CAfile", s_dir->file("ca.pem")}, settings, sp, log);
        EXPECT_NE(served.page.find("HTTP/1.0 200 ok"), std::string::npos) << errorsOf(log) << served.serverSaid;
        EXPECT_NE(served.page.find("Test Client"), std::string::npos) << served.page;
        EXPECT_EQ(negotiated(settings).substr(0, 7), r.version);
    }
}

// A client certificate without any key: it keeps TLS 1.2 (where no server
// asks for it, the connection is as good as without it), and a server that
// asks gets no CertificateVerify: the handshake ends with reason 112.
TEST_F(TlsClientInterop, ClientCertificateWithoutItsKey)
{
    ClsCert cert;
    XString certPath(s_dir->file("client.pem").c_str());
    ASSERT_TRUE(cert.LoadFromFile(certPath));
    struct Row {
        std::vector<std::string> opts;
        bool connects;
    };
    const Row rows[] = {{{"-cipher", "ALL:@SECLEVEL=0"}, true},
                        {{"-cipher", "ALL:@SECLEVEL=0", "-Verify", "1", "-CAfile", s_dir->file("ca.pem")}, false}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.connects);
        _clsTls settings;
        ASSERT_TRUE(settings.SetSslClientCert(&cert));
        SocketParams sp(nullptr);
        RecordingLog log;
        const std::string page = fetchFromServer("rsa", r.opts, settings, sp, log).page;
        if (r.connects) {
            EXPECT_NE(page.find("HTTP/1.0 200 ok"), std::string::npos) << errorsOf(log);
            EXPECT_EQ(negotiated(settings).substr(0, 7), "TLS 1.2");
        } else {
            EXPECT_EQ(page, "");
            EXPECT_EQ(sp.m_connectFailReason, 112);
            EXPECT_NE(errorsOf(log).find("Failed to get certificate's private key for sending the CertificateVerify"),
                      std::string::npos)
                << errorsOf(log);
        }
    }
}

// The pin set: the server's SPKI SHA-256 passes; any other pin ends the
// handshake before the key exchange with reason 104.
TEST_F(TlsClientInterop, PinSet)
{
    std::string pin = zdtest::mustRun("openssl x509 -in " + zdtest::shellQuote(s_dir->file("rsa.pem")) +
                                      " -pubkey -noout | openssl pkey -pubin -outform der | openssl dgst -sha256 "
                                      "-binary | base64");
    pin.erase(pin.find_last_not_of("\n") + 1);
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right ? "right pin" : "wrong pin");
        _clsTls settings;
        XString pins(("sha256, base64, " + (right ? pin : "AAAA" + pin.substr(4))).c_str());
        settings.put_TlsPinSet(pins);
        SocketParams sp(nullptr);
        RecordingLog log;
        const std::string page = fetchFromServer("rsa", {"-tls1_2"}, settings, sp, log).page;
        EXPECT_EQ(page.find("200 ok") != std::string::npos, right) << errorsOf(log);
        if (!right) {
            EXPECT_EQ(sp.m_connectFailReason, 104);
            EXPECT_TRUE(log.hasError("Server certificate does not match any SPKI fingerprints in the TlsPinSet"));
        }
    }
}

// A server answering TLS 1.0 is accepted with "TLS 1.0 or higher" and refused
// with "TLS 1.1 or higher" (reason 107, alert handshake_failure).
TEST_F(TlsClientInterop, VersionFloor)
{
    for (const char *setting : {"TLS 1.0 or higher", "TLS 1.1 or higher"}) {
        SCOPED_TRACE(setting);
        const bool accepted = std::string(setting) == "TLS 1.0 or higher";
        _clsTls settings;
        XString v(setting);
        settings.put_TlsProtocol(v);
        SocketParams sp(nullptr);
        RecordingLog log;
        const std::string page =
            fetchFromServer("rsa", {"-tls1", "-cipher", "ALL:@SECLEVEL=0"}, settings, sp, log).page;
        EXPECT_EQ(page.find("200 ok") != std::string::npos, accepted) << errorsOf(log);
        if (!accepted) {
            EXPECT_EQ(sp.m_connectFailReason, 107);
            EXPECT_TRUE(log.hasError("Server did not choose a high enough version of SSL/TLS."));
        }
    }
}

// A relay spoils one record of s_server's: the client fails with a clear
// error, and answers a record that does not open with bad_record_mac.
TEST_F(TlsClientInterop, SpoiledServerRecords)
{
    struct Row {
        const char *which;
        const char *mode;
        const char *error;
        bool alertSent;
    };
    const Row rows[] = {
        // A byte of the ServerHello's session id: the transcripts differ and the server refuses our Finished.
        {"first", "flip", "Aborting handshake because of fatal alert.", false},
        {"finished", "flip", "GCM decrypt finalize failed.", true},
        {"data", "flip", "GCM decrypt finalize failed.", true},
        {"data", "cut", "Failed to read TLS record (2)", false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.which) + " " + r.mode);
        PeerProcess server;
        int serverPort = 0;
        ASSERT_TRUE(startServer(server, serverPort, "rsa", {"-tls1_2", "-cipher", "ECDHE-RSA-AES128-GCM-SHA256"}))
            << server.stderrText();
        PeerProcess relay;
        ASSERT_TRUE(relay.start({"/usr/bin/python3", PeerProcess::fixture("tls_flip_relay.py"),
                                 std::to_string(serverPort), r.which, r.mode}));
        const int port = relay.readPort();
        ASSERT_GT(port, 0) << relay.stderrText();
        _clsTls settings;
        SocketParams sp(nullptr);
        RecordingLog log;
        EXPECT_EQ(fetch(port, "localhost", settings, sp, log).find("200 ok"), std::string::npos);
        EXPECT_TRUE(log.hasError(r.error)) << errorsOf(log);
        // What the client sent, once the relay ends.
        std::string sent;
        for (std::string line; (line = relay.readLine()) != "END" && !line.empty();)
            sent += line + "\n";
        EXPECT_EQ(sent.find("CLIENT 21") != std::string::npos, r.alertSent) << sent;
    }
}

// Rows written for gnutls-serv alone, each asked of GnuTLS first (TlsRowPeer.h).
TEST_F(TlsClientInterop, GnutlsServer)
{
    struct Row {
        tlstest::GnutlsForm gnutls;
        const char *want; // empty: no handshake
        const char *allowed = "";
    };
    const Row rows[] = {
        {{"NORMAL:-VERS-ALL:+VERS-TLS1.2:-CIPHER-ALL:+AES-128-GCM", "TLS_ECDHE_RSA_AES_128_GCM_SHA256"},
         "TLS 1.2 TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256"},
        {{"NORMAL:-VERS-ALL:+VERS-TLS1.2:-CIPHER-ALL:+CHACHA20-POLY1305", "TLS_ECDHE_RSA_CHACHA20_POLY1305"},
         "TLS 1.2 TLS_ECDHE_RSA_WITH_CHACHA20_POLY1305_SHA256"},
        {{"NORMAL:-VERS-ALL:+VERS-TLS1.2:-CIPHER-ALL:+AES-256-CBC:-MAC-ALL:+SHA1:-KX-ALL:+RSA",
          "TLS_RSA_AES_256_CBC_SHA1"},
         "TLS 1.2 TLS_RSA_WITH_AES_256_CBC_SHA"},
        {{"NORMAL:-VERS-ALL:+VERS-TLS1.2:-CIPHER-ALL:+3DES-CBC:-MAC-ALL:+SHA1:-KX-ALL:+RSA",
          "TLS_RSA_3DES_EDE_CBC_SHA1"},
         "TLS 1.2 TLS_RSA_WITH_3DES_EDE_CBC_SHA"},
        // RC4 only when named: the default offer leaves it out.
        {{"NORMAL:-VERS-ALL:+VERS-TLS1.2:-CIPHER-ALL:+ARCFOUR-128:-MAC-ALL:+SHA1:-KX-ALL:+RSA",
          "TLS_RSA_ARCFOUR_128_SHA1"},
         "TLS 1.2 TLS_RSA_WITH_RC4_128_SHA", "RC4"},
        {{"NORMAL:-VERS-ALL:+VERS-TLS1.2:-CIPHER-ALL:+ARCFOUR-128:-MAC-ALL:+MD5:-KX-ALL:+RSA",
          "TLS_RSA_ARCFOUR_128_MD5"},
         "TLS 1.2 TLS_RSA_WITH_RC4_128_MD5", "RC4"},
        {{"NORMAL:-VERS-ALL:+VERS-TLS1.2:-CIPHER-ALL:+ARCFOUR-128:-MAC-ALL:+SHA1:-KX-ALL:+RSA",
          "TLS_RSA_ARCFOUR_128_SHA1"},
         ""},
        {{"NORMAL:-VERS-ALL:+VERS-TLS1.1:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA1", "TLS_ECDHE_RSA_AES_128_CBC_SHA1"},
         "TLS 1.1 TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA"},
    };
    zdtest::PeerRows table;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.gnutls.priority + " " + r.allowed);
        if (tlstest::gnutlsRowPeer(table, r.gnutls.priority + " " + r.allowed, r.gnutls) == tlstest::RowPeer::None)
            continue;
        const std::string said = againstGnutlsServer("rsa", r.gnutls.priority, r.allowed);
        const std::string want = *r.want ? std::string(r.want) + " page" : "  no page";
        EXPECT_EQ(firstLine(said), want) << said;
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
        _clsTls lax;
        lax.put_RequireSslCertVerify(false);
        SocketParams sp2(nullptr);
        EXPECT_NE(fetchFromServer(r.cert, {"-tls1_2"}, lax, sp2, log, r.host).page.find("200 ok"), std::string::npos);
    }
    // The IP literal that is among the SANs passes.
    _clsTls settings;
    SocketParams sp(nullptr);
    RecordingLog log;
    EXPECT_NE(fetchFromServer("rsa", {"-tls1_2"}, settings, sp, log, "127.0.0.1").page.find("200 ok"),
              std::string::npos);
}

// The chains of the name-constraint table served by s_server: each refused
// chain fails the handshake on its path checks; each chain that holds gets
// as far as the host name, which none of their leaves names. (A leaf whose
// own names do not decode is one s_server will not serve; the client's check
// of those chains is TlsCertVerifier.ConstraintChainTable.) Each row starts
// its own s_server: every other row is a test of its own, and ctest runs the
// two side by side.
constexpr size_t kChainParts = 2;

class TlsClientInteropChains : public TlsClientInterop, public ::testing::WithParamInterface<size_t> {};

TEST_P(TlsClientInteropChains, ConstraintChainsFromAServer)
{
    namespace cc = constraintchains;
    const std::string d = cc::dir() + "/";
    tlstest::activateRootDers({cc::der("root")});
    const std::vector<cc::Row> &rows = cc::rows();
    for (size_t i = GetParam(); i < rows.size(); i += kChainParts) {
        const cc::Row &r = rows[i];
        if (!r.peerServes)
            continue;
        SCOPED_TRACE(r.leaf);
        PeerProcess peer;
        const std::string leaf = d + r.leaf;
        ASSERT_TRUE(peer.start({"openssl", "s_server", "-accept", "127.0.0.1:0", "-www", "-tls1_2", "-cert",
                                leaf + ".pem", "-key", leaf + ".key", "-cert_chain", leaf + ".ca.pem"}))
            << peer.stderrText();
        const int port = peer.readPort();
        ASSERT_GT(port, 0) << peer.stderrText();
        _clsTls settings;
        SocketParams sp(nullptr);
        RecordingLog log;
        SChannelZandrel ch;
        StringBuffer h("127.0.0.1");
        EXPECT_FALSE(ch.connectImplicitSsl(h, port, settings, 5000, sp, log));
        EXPECT_EQ(sp.m_connectFailReason, 106);
        EXPECT_TRUE(log.hasError(r.ok ? "The server certificate does not name the host connected to."
                                      : "SSL server certificate verification failed."))
            << errorsOf(log);
        EXPECT_EQ(log.hasError(cc::kUndecodable), r.undecodable) << errorsOf(log);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryOtherRow, TlsClientInteropChains, ::testing::Range(size_t(0), kChainParts));

// A certificate for the name localhost alone: the name asked for is the one
// checked and sent as server_name, through the channel and through Socket2.
TEST_F(TlsClientInterop, LocalhostIsCheckedAsTheNameAskedFor)
{
    PeerProcess peer;
    const int port = startHttpsPeer(peer, "lhonly");
    ASSERT_GT(port, 0) << "the HTTPS peer did not start: " << peer.stderrText();
    const std::string told = "\r\n\r\nlocalhost";
    {
        _clsTls settings;
        SocketParams sp(nullptr);
        RecordingLog log;
        const std::string page = fetch(port, "localhost", settings, sp, log, "/sni");
        EXPECT_EQ(page.rfind(told), page.size() - told.size()) << page << errorsOf(log);
    }
    _clsTls settings;
    SocketParams sp(nullptr);
    RecordingLog log;
    Socket2 *s = Socket2::createNewSocket2(0);
    ASSERT_NE(s, nullptr);
    s->addRef();
    StringBuffer host("localhost");
    std::string page;
    if (s->socket2Connect(host, port, true, settings, 5000, sp, log)) {
        const char req[] = "GET /sni HTTP/1.0\r\n\r\n";
        uint32_t sent = 0;
        EXPECT_TRUE(s->sendBytes2(reinterpret_cast<const unsigned char *>(req), sizeof req - 1, 4096, false, 5000,
                                  sent, log, sp));
        DataBuffer got;
        while (s->receiveBytes2(got, 4096, 5000, sp, log)) {
        }
        page.assign(reinterpret_cast<const char *>(got.getData()), got.getSize());
    }
    s->release();
    EXPECT_EQ(page.rfind(told), page.size() - told.size()) << page << errorsOf(log);
    EXPECT_TRUE(host.equals("localhost"));
}

// Over TLS, Socket2's look for incoming data does not wait: nothing has come
// while the server waits for a request; its answer is seen once it came.
TEST_F(TlsClientInterop, Socket2LooksForDataWithoutWaiting)
{
    PeerProcess peer;
    const int port = startHttpsPeer(peer, "rsa");
    ASSERT_GT(port, 0) << "the HTTPS peer did not start: " << peer.stderrText();
    _clsTls settings;
    SocketParams sp(nullptr);
    RecordingLog log;
    Socket2 *s = Socket2::createNewSocket2(0);
    ASSERT_NE(s, nullptr);
    s->addRef();
    StringBuffer host("127.0.0.1");
    if (s->socket2Connect(host, port, true, settings, 5000, sp, log)) {
        EXPECT_FALSE(s->waitForData(sp, log));
        EXPECT_TRUE(sp.m_timedOut);
        const char req[] = "GET /sni HTTP/1.0\r\n\r\n";
        uint32_t sent = 0;
        EXPECT_TRUE(s->sendBytes2(reinterpret_cast<const unsigned char *>(req), sizeof req - 1, 4096, false, 5000,
                                  sent, log, sp));
        EXPECT_TRUE(s->waitReadable(5000, sp, log));
        EXPECT_TRUE(s->waitForData(sp, log));
    } else {
        ADD_FAILURE() << errorsOf(log);
    }
    s->release();
}

// The extended master secret with OpenSSL, which uses it whenever offered: at
// TLS 1.0 to 1.2 and with the SHA-384 PRF, both sides say so and the Finished
// messages (over keys from the session hash) check out.
TEST_F(TlsClientInterop, ExtendedMasterSecretWithOpenssl)
{
    const std::vector<std::string> rows[] = {
        {"-tls1_2", "-cipher", "ECDHE-RSA-AES128-GCM-SHA256"},
        {"-tls1_2", "-cipher", "ECDHE-RSA-AES256-GCM-SHA384"},
        {"-tls1_1", "-cipher", "AES128-SHA:@SECLEVEL=0"},
        {"-tls1", "-cipher", "ECDHE-RSA-AES256-SHA:@SECLEVEL=0"},
    };
    zdtest::PeerRows table;
    for (const std::vector<std::string> &opts : rows) {
        SCOPED_TRACE(opts[0] + " " + opts[2]);
        if (tlstest::rowPeer(table, opts[0] + " " + opts[2], opts) == tlstest::RowPeer::None)
            continue;
        PeerProcess peer;
        int port = 0;
        ASSERT_TRUE(startServer(peer, port, "rsa", opts)) << peer.stderrText();
        _clsTls settings;
        SocketParams sp(nullptr);
        RecordingLog log;
        bool ems = false;
        const std::string page = fetch(port, "localhost", settings, sp, log, "/", &ems);
        EXPECT_NE(page.find("Extended master secret: yes"), std::string::npos) << page << errorsOf(log);
        EXPECT_TRUE(ems);
    }
}

// gnutls-serv with and without the session hash (%NO_SESSION_HASH): the
// extended master secret when it answers, the legacy one when it does not;
// a legacy session resumes as one, and never as an extended one.
TEST_F(TlsClientInterop, ExtendedMasterSecretWithGnutls)
{
    struct Row {
        const char *priority, *want;
    };
    const Row rows[] = {{"NORMAL:-VERS-ALL:+VERS-TLS1.2", "ems resumed refused\n"},
                        {"NORMAL:-VERS-ALL:+VERS-TLS1.1", "ems resumed refused\n"},
                        {"NORMAL:-VERS-ALL:+VERS-TLS1.2:%NO_SESSION_HASH", "legacy resumed refused\n"}};
    zdtest::PeerRows table;
    std::vector<std::string> priorities;
    std::string want;
    for (const Row &r : rows)
        if (tlstest::gnutlsRowPeer(table, r.priority, {r.priority, ""}) != tlstest::RowPeer::None) {
            priorities.push_back(r.priority);
            want += r.want;
        }
    const NetnsResult res = runInNetns("127.0.0.1 localhost\n", {}, [&] {
        std::string said;
        tlstest::activateRootDers({s_caDer});
        for (const std::string &priority : priorities) {
            PeerProcess peer;
            const int port = PeerProcess::freePort();
            if (!peer.start({"gnutls-serv", "--http", "--port", std::to_string(port), "--x509certfile",
                             s_dir->file("rsa.pem"), "--x509keyfile", s_dir->file("rsa.key"), "--priority",
                             priority}) ||
                !PeerProcess::waitListening(port))
                return std::string("gnutls-serv did not start: ") + peer.stderrText();
            _clsTls settings;
            RecordingLog log;
            TlsSessionInfo session;
            const bool made = firstSession(port, settings, session, log);
            said += std::string(made ? "" : "no handshake ") + (session.m_extendedMasterSecret ? "ems" : "legacy");
            // The session as made, then as the other kind.
            for (int i = 0; i < 2; ++i) {
                said += resumes(port, settings, session, log) ? " resumed" : " refused";
                session.m_extendedMasterSecret = !session.m_extendedMasterSecret;
            }
            said += "\n";
        }
        return said;
    });
    ASSERT_TRUE(res.ran) << res.error;
    EXPECT_EQ(res.output, want);
}

// s_server renegotiates when "r" arrives on its standard input (a pipe the
// test writes once the connection is up) and then sends the next line.
TEST_F(TlsClientInterop, ServerStartedRenegotiation)
{
    const std::string fifo = s_dir->file("s_server.in");
    ::unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int port = PeerProcess::freePort();
    PeerProcess peer;
    ASSERT_TRUE(peer.start({"sh", "-c",
                            "exec openssl s_server -accept 127.0.0.1:" + std::to_string(port) + " -tls1_2 -cert " +
                                s_dir->file("rsa.pem") + " -key " + s_dir->file("rsa.key") + " < " + fifo}));
    const int in = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(in, 0);
    ASSERT_TRUE(PeerProcess::waitListening(port)) << peer.stderrText();
    _clsTls settings;
    SocketParams sp(nullptr);
    RecordingLog log;
    SChannelZandrel ch;
    StringBuffer h("localhost");
    ASSERT_TRUE(ch.connectImplicitSsl(h, port, settings, 5000, sp, log)) << errorsOf(log);
    // One command per read of s_server: the next line only once the renegotiation is over.
    ASSERT_EQ(::write(in, "r\n", 2), 2);
    DataBuffer got;
    bool renegotiated = false, end = false;
    ASSERT_TRUE(ch.scReceiveBytes(got, 5000, true, renegotiated, sp, log, end)) << errorsOf(log);
    const std::string line = "after renegotiation\n";
    ASSERT_EQ(::write(in, line.data(), line.size()), ssize_t(line.size()));
    bool reneg = false;
    while (!got.containsSubstring("after renegotiation", got.getSize()))
        ASSERT_TRUE(ch.scReceiveBytes(got, 5000, false, reneg, sp, log, end)) << errorsOf(log);
    EXPECT_TRUE(renegotiated);
    // The keys of the new handshake carry data both ways.
    const char text[] = "still here\n";
    uint32_t sent = 0;
    EXPECT_TRUE(ch.sendBytes(reinterpret_cast<const unsigned char *>(text), sizeof text - 1, false, 5000, sent, log, sp));
    ::close(in);
}

// A server without secure renegotiation (RFC 5746) gets no renegotiation:
// gnutls-serv's echo mode asks for one on the line **REHANDSHAKE**.
TEST_F(TlsClientInterop, NoRenegotiationWithoutTheExtension)
{
    const NetnsResult res = runInNetns("127.0.0.1 localhost\n", {}, [&] {
        PeerProcess peer;
        const int port = PeerProcess::freePort();
        if (!peer.start({"gnutls-serv", "--echo", "--port", std::to_string(port), "--x509certfile",
                         s_dir->file("rsa.pem"), "--x509keyfile", s_dir->file("rsa.key"), "--priority",
                         "NORMAL:-VERS-ALL:+VERS-TLS1.2:%DISABLE_SAFE_RENEGOTIATION"}) ||
            !PeerProcess::waitListening(port))
            return std::string("gnutls-serv did not start: ") + peer.stderrText();
        tlstest::activateRootDers({s_caDer});
        _clsTls settings;
        SocketParams sp(nullptr);
        RecordingLog log;
        SChannelZandrel ch;
        StringBuffer h("localhost");
        if (!ch.connectImplicitSsl(h, port, settings, 5000, sp, log))
            return "no connection\n" + errorsOf(log);
        const char ask[] = "**REHANDSHAKE**\n";
        uint32_t sent = 0;
        ch.sendBytes(reinterpret_cast<const unsigned char *>(ask), sizeof ask - 1, false, 5000, sent, log, sp);
        DataBuffer got;
        bool reneg = false, renegotiated = false, end = false;
        for (int i = 0; i < 3 && !log.hasInfo("The server does not support secure renegotiation; its HelloRequest is "
                                               "refused.");
             ++i) {
            if (!ch.scReceiveBytes(got, 3000, false, reneg, sp, log, end))
                break;
            renegotiated = renegotiated || reneg;
        }
        return std::string(renegotiated ? "renegotiated" : "kept") +
               (log.hasInfo("The server does not support secure renegotiation; its HelloRequest is refused.")
                    ? " refused"
                    : " not asked") +
               "\n" + errorsOf(log);
    });
    ASSERT_TRUE(res.ran) << res.error;
    EXPECT_EQ(res.output.substr(0, res.output.find('\n')), "kept refused") << res.output;
}

// One thread sends while another receives on the same connection: the
// receiver waits for records without holding the connection's lock.
TEST_F(TlsClientInterop, SendAndReceiveOnTwoThreads)
{
    PeerProcess peer;
    int port = 0;
    ASSERT_TRUE(startServer(peer, port, "rsa", {"-tls1_2", "-rev"})) << peer.stderrText();
    _clsTls settings;
    SocketParams sp(nullptr);
    RecordingLog log;
    SChannelZandrel ch;
    StringBuffer h("localhost");
    ASSERT_TRUE(ch.connectImplicitSsl(h, port, settings, 5000, sp, log)) << errorsOf(log);
    constexpr int kLines = 300;
    std::string expected;
    for (int i = 0; i < kLines; ++i) {
        std::string line = "line " + std::to_string(i) + " of the upload";
        expected += std::string(line.rbegin(), line.rend()) + "\n";
    }
    std::thread sender([&] {
        SocketParams ssp(nullptr);
        LogNull quiet;
        for (int i = 0; i < kLines; ++i) {
            const std::string line = "line " + std::to_string(i) + " of the upload\n";
            uint32_t sent = 0;
            ch.sendBytes(reinterpret_cast<const unsigned char *>(line.data()), uint32_t(line.size()), false, 5000, sent,
                         quiet, ssp);
        }
    });
    DataBuffer got;
    bool reneg = false, end = false;
    while (got.getSize() < expected.size() && ch.scReceiveBytes(got, 5000, false, reneg, sp, log, end)) {
    }
    sender.join();
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(got.getData()), got.getSize()), expected) << errorsOf(log);
}

TEST_F(TlsClientInterop, ResumesASavedSession)
{
    PeerProcess peer;
    int port = 0;
    ASSERT_TRUE(startServer(peer, port, "rsa", {"-tls1_2"})) << peer.stderrText();
    TlsSessionInfo session;
    _clsTls settings;
    RecordingLog log;
    ASSERT_TRUE(firstSession(port, settings, session, log)) << errorsOf(log);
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
    ch.shutdownChannel(true, true, 2000, log, nullptr);
    // The session has an extended master secret; told it was a legacy one, the
    // client refuses the resumption s_server offers (RFC 7627 §5.3).
    EXPECT_TRUE(session.m_extendedMasterSecret);
    session.m_extendedMasterSecret = false;
    RecordingLog refused;
    EXPECT_FALSE(resumes(port, settings, session, refused));
    EXPECT_TRUE(refused.hasError("The server resumed a session without extended master secret with the extension."))
        << errorsOf(refused);
}

} // namespace

namespace {

int socketOption(int fd, int level, int name)
{
    int v = 0;
    socklen_t len = sizeof v;
    return getsockopt(fd, level, name, &v, &len) == 0 ? v : -1;
}

// A server that sends its leaf and the intermediate: both join the source the
// caller gives, the channel's and the connection's answer is the leaf, and a
// plain connection has nothing to give.
TEST_F(TlsClientInterop, TheServersCertificatesJoinTheGivenSource)
{
    PeerProcess peer;
    int port = 0;
    ASSERT_TRUE(startServer(peer, port, "chained", {"-cert_chain", s_dir->file("inter.pem")})) << peer.stderrText();
    _clsTls settings;
    SocketParams sp(nullptr);
    RecordingLog log;
    StringBuffer host("localhost");
    SChannelZandrel ch;
    ASSERT_TRUE(ch.connectImplicitSsl(host, port, settings, 5000, sp, log)) << errorsOf(log);
    ASSERT_NE(ch.getServerCert(), nullptr);
    EXPECT_EQ(ch.getRemoteServerCerts(nullptr, log), ch.getServerCert());
    SystemCerts *sources = SystemCerts::create();
    sources->addRef();
    EXPECT_EQ(ch.getRemoteServerCerts(sources, log), ch.getServerCert());
    // OpenSSL may complete the chain it sends with the root.
    const int32_t sentCerts = ch.protocol().numServerCerts();
    ASSERT_GE(sentCerts, 2);
    EXPECT_EQ(sources->repository().getNumKeys(), sentCerts);
    XString dn, dnNamed("CN=Interop Test Intermediate");
    dn.setFromUtf8("Interop Test Intermediate");
    EXPECT_NE(sources->findBySubjectDN(dn, dnNamed, true, log), nullptr);
    sources->release();
    ch.shutdownChannel(true, true, 1000, log, nullptr);

    Socket2 *tls = Socket2::createNewSocket2(0);
    tls->addRef();
    ASSERT_TRUE(tls->socket2Connect(host, port, true, settings, 5000, sp, log)) << errorsOf(log);
    SystemCerts *viaSocket = SystemCerts::create();
    viaSocket->addRef();
    EXPECT_EQ(tls->getRemoteServerCerts(viaSocket, log), tls->getTlsChannel()->getServerCert());
    EXPECT_EQ(viaSocket->repository().getNumKeys(), sentCerts);
    tls->release();

    Socket2 *plain = Socket2::createNewSocket2(0);
    plain->addRef();
    for (const bool verbose : {false, true}) {
        RecordingLog plainLog;
        plainLog.m_verboseLogging = verbose;
        EXPECT_EQ(plain->getRemoteServerCerts(viaSocket, plainLog), nullptr);
        EXPECT_EQ(plainLog.hasError("Connection is not SSL/TLS."), verbose);
    }
    EXPECT_EQ(viaSocket->repository().getNumKeys(), sentCerts);
    plain->release();
    viaSocket->release();
}

// The channel's own members for the endpoint, its socket and the protocol
// give what those give, and set what a socket query then reads back.
TEST_F(TlsClientInterop, TheChannelForwardsToItsEndpointAndProtocol)
{
    PeerProcess peer;
    int port = 0;
    ASSERT_TRUE(startServer(peer, port, "rsa", {"-tls1_2"})) << peer.stderrText();
    _clsTls settings;
    SocketParams sp(nullptr);
    RecordingLog log;
    StringBuffer host("localhost");
    SChannelZandrel ch;
    ASSERT_TRUE(ch.connectImplicitSsl(host, port, settings, 5000, sp, log)) << errorsOf(log);
    TlsEndpoint &ep = ch.endpoint();
    ZandrelSocket *sock = ep.getSocketNoLock();
    ASSERT_NE(sock, nullptr);
    const int fd = sock->getSocketHandle();
    ASSERT_GE(fd, 0);

    EXPECT_TRUE(ch.checkParamTags());
    EXPECT_EQ(ch.getSocket(), sock);
    EXPECT_EQ(ch.getSocketHandle(), fd);
    EXPECT_TRUE(ch.socketExists(log));
    EXPECT_EQ(ch.isSocketInvalid(), ep.isSocketInvalid());
    EXPECT_EQ(ch.isConnected(log), ep.isConnected(log));
    StringBuffer ip, epIp;
    int32_t p = 0, epP = 0;
    EXPECT_TRUE(ch.getSockName(ip, p, log));
    EXPECT_TRUE(ep.getSockName(epIp, epP, log));
    EXPECT_EQ(std::string(ip.getString()), epIp.getString());
    EXPECT_EQ(p, epP);
    ip.clear();
    epIp.clear();
    EXPECT_TRUE(ch.getPeerName(ip, p));
    EXPECT_TRUE(ep.getPeerName(epIp, epP));
    EXPECT_EQ(std::string(ip.getString()), epIp.getString());
    EXPECT_EQ(p, port);
    StringBuffer remote("stale");
    EXPECT_TRUE(ch.getRemoteIpAddress(remote));
    EXPECT_EQ(std::string(remote.getString()), sock->remoteAddressText().getString());

    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        ch.setPerfEvents(on);
        EXPECT_EQ(ch.getPerfEvents(), on);
        EXPECT_EQ(ep.getPerfEvents(), on);
        EXPECT_TRUE(ch.setKeepAlive(on, log));
        EXPECT_EQ(socketOption(fd, SOL_SOCKET, SO_KEEPALIVE) != 0, on);
        ch.setTcpNoDelay(on, log);
        EXPECT_EQ(socketOption(fd, IPPROTO_TCP, TCP_NODELAY) != 0, on);
        ch.setReuseAddr(on);
        EXPECT_EQ(socketOption(fd, SOL_SOCKET, SO_REUSEADDR) != 0, on);
    }
    ch.storeSendBufSize(96 * 1024, log);
    ch.storeRecvBufSize(80 * 1024, log);
    EXPECT_EQ(sock->sendBufSize(), 96u * 1024);
    EXPECT_EQ(sock->recvBufSize(), 80u * 1024);
    ch.setSendBufSize(64 * 1024, log);
    ch.setRecvBufSize(48 * 1024, log);
    EXPECT_GE(socketOption(fd, SOL_SOCKET, SO_SNDBUF), 64 * 1024);
    EXPECT_GE(socketOption(fd, SOL_SOCKET, SO_RCVBUF), 48 * 1024);
    RecordingLog options;
    ch.logSocketOptions(options);
    EXPECT_TRUE(options.hasData("TCP_NODELAY=0")) << options.data.size();

    ZandrelFdSet set;
    EXPECT_TRUE(ch.addToFdSet(set, 7));
    EXPECT_TRUE(set.isSet(fd));
    EXPECT_TRUE(ch.isSetInFdSet(set));

    const char req[] = "GET / HTTP/1.0\r\n\r\n";
    uint32_t sent = 0;
    ASSERT_TRUE(ch.sendBytes(reinterpret_cast<const unsigned char *>(req), sizeof req - 1, false, 5000, sent, log, sp));
    EXPECT_TRUE(ch.waitForDataMs(5000, sp, log));
    EXPECT_TRUE(ch.waitForData(sp, log));
    EXPECT_TRUE(ch.sendCloseNotify(5000, sp, log)) << errorsOf(log);
}

} // namespace

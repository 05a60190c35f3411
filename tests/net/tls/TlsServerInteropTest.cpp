// Our server against OpenSSL's s_client and GnuTLS's gnutls-cli on
// 127.0.0.1: one row per version and suite family. The peer verifies our
// chain against the fixture's CA and the host name, sends a line and prints
// what we answer; the row passes when the answer arrived and the peer names
// the version and suite expected. Each row's peer is asked first; a row for
// s_client whose suite this machine's openssl lacks runs against gnutls-cli
// (TlsRowPeer.h).
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/strings/XString.h"
#include "net/socket/Socket2.h"
#include "net/socket/SocketParams.h"
#include "net/socket/TcpSettings.h"
#include "net/socket/TlsEndpoint.h"
#include "net/socket/ZandrelSocket.h"
#include "net/tls/TlsProtocol.h"
#include "net/tls/TlsSettings.h"
#include "pki/api/SharedCertChain.h"
#include "tests/net/PeerProcess.h"
#include "tests/net/tls/TlsRowPeer.h"
#include "tests/net/tls/TlsServerChain.h"
#include "tests/net/tls/TlsTrustRoots.h"
#include "tests/os/RecordingLog.h"
#include "tests/support/Command.h"
#include "tests/support/PeerRows.h"
#include "tests/support/TempDir.h"
#include "text/ZdStringTable.h"

namespace {

using zdtest::mustRun;
using zdtest::shellQuote;

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs one peer program at a time against our server. The keys and certificates are made once for
// the whole suite in a shared directory. serve() is the path the peer tests take: it listens,
// starts the peer, shakes hands, holds a conversation and cleans up, and the test then reads the
// peer's output file. The tests of our own client use the certificates but run their own sockets.
class TlsServerInterop : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new zdtest::TempDir();
        const std::string d = shellQuote(s_dir->path().string());
        // With set -e the script stops at the first command that fails. Our server loads the leaf
        // and its key as DER, while the peer programs take PEM files. client.pem is signed by the
        // same CA as the server's leaf, and stranger.pem by a second CA that no test trusts.
        mustRun("set -e; cd " + d + R"SH(
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 30 -subj "/CN=Server Test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n' > leaf.ext
openssl req -newkey rsa:2048 -nodes -keyout rsa.key -out rsa.csr -subj "/CN=localhost" 2>/dev/null
openssl x509 -req -in rsa.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out rsa.pem -days 30 -extfile leaf.ext 2>/dev/null
openssl x509 -in rsa.pem -outform DER -out rsa.der
openssl pkcs8 -topk8 -nocrypt -in rsa.key -outform DER -out rsa.key.der
openssl x509 -in ca.pem -outform DER -out ca.der
printf 'extendedKeyUsage=clientAuth\nbasicConstraints=CA:FALSE\n' > client.ext
openssl req -newkey rsa:2048 -nodes -keyout client.key -out client.csr -subj "/CN=Test Client" 2>/dev/null
openssl x509 -req -in client.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out client.pem -days 30 -extfile client.ext 2>/dev/null
openssl req -x509 -newkey rsa:2048 -nodes -keyout other.key -out other.pem -days 30 -subj "/CN=Other CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout stranger.key -out stranger.csr -subj "/CN=Stranger" 2>/dev/null
openssl x509 -req -in stranger.csr -CA other.pem -CAkey other.key -CAcreateserial -out stranger.pem -days 30 -extfile client.ext 2>/dev/null
)SH");
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    // The server's chain: the leaf with its private key.
    static SharedCertChain *serverChain()
    {
        const std::string cert = readFile(s_dir->file("rsa.der")), key = readFile(s_dir->file("rsa.key.der"));
        return tlstest::serverChain(tlstest::Bytes(cert.begin(), cert.end()), tlstest::Bytes(key.begin(), key.end()));
    }


    // What the server does after the handshake; the default reads the peer's
    // line and answers it.
    using Conversation = std::function<void(TlsProtocol &, TlsEndpoint &, SocketParams &, RecordingLog &)>;

    static void readUntil(TlsProtocol &tls, TlsEndpoint &ep, SocketParams &sp, RecordingLog &log, const char *want,
                          bool *renegotiated = nullptr)
    {
        DataBuffer got;
        bool reneg = false;
        // The search runs over everything received so far, so a line split over several records is
        // still found. Bytes that arrive behind the wanted text in the same read are dropped with
        // the local buffer.
        while (std::string(reinterpret_cast<const char *>(got.getData()), got.getSize()).find(want) ==
               std::string::npos) {
            // A failure leaves this helper only. The conversation that called it goes on, and so
            // does the cleanup in serve().
            ASSERT_TRUE(tls.receiveApplicationData(ep, got, 10000, false, reneg, sp, log))
                << "received so far: " << std::string(reinterpret_cast<const char *>(got.getData()), got.getSize());
            // The flag is set but not cleared here, so one renegotiation during any of the reads
            // is remembered. The caller has to start it at false.
            if (renegotiated && reneg)
                *renegotiated = true;
        }
    }
    static void answer(TlsProtocol &tls, TlsEndpoint &ep, SocketParams &sp, RecordingLog &log)
    {
        const char text[] = "pong from our server\n";
        // The length leaves out the terminating zero byte, which is not part of the line.
        ASSERT_TRUE(tls.sendAppData(reinterpret_cast<const unsigned char *>(text), sizeof text - 1, ep, false, 10000,
                                    sp, log));
    }
    static void pingPong(TlsProtocol &tls, TlsEndpoint &ep, SocketParams &sp, RecordingLog &log)
    {
        readUntil(tls, ep, sp, log, "ping\n");
        answer(tls, ep, sp, log);
    }

    // Accepts the peer's connection and runs our handshake (the result in
    // shook, the reason in sp), then the conversation. The peer's output goes to out.
    void serve(const std::string &peerCommand, const std::string &out, _clsTls &settings, RecordingLog &log,
               const Conversation &talk = pingPong, const char *acceptableCa = nullptr, bool *shook = nullptr,
               SocketParams *spOut = nullptr, bool answered = true)
    {
        _clsTcp tcp;
        ZandrelSocket listener;
        SocketParams local(nullptr);
        // A caller that wants the failure reason passes its own parameters, since the local ones
        // end with this call.
        SocketParams &sp = spOut ? *spOut : local;
        int32_t port = 0;
        // Listening comes before the peer starts, both because the port is known only now and
        // because the peer connects at once.
        ASSERT_TRUE(listener.listenOnPort(tcp, port, 5, sp, log));
        PeerProcess peer;
        std::string cmd = peerCommand;
        // Replaces PORT wherever it stands: the curl command names it twice. A port is all digits,
        // so the replaced text cannot match again and the loop ends.
        for (size_t at = cmd.find("PORT"); at != std::string::npos; at = cmd.find("PORT"))
            cmd.replace(at, 4, std::to_string(port));
        // A fresh file: an earlier peer still exiting keeps writing to the old
        // one, and its lines must not read as this peer's.
        std::remove(out.c_str());
        // The redirection is appended to the end of the command. In a pipeline it therefore
        // applies to the last program, the client, and not to the commands that feed its standard
        // input.
        ASSERT_TRUE(peer.start({"sh", "-c", cmd + " > " + shellQuote(out) + " 2>&1"})) << "the peer did not start";
        // The endpoint takes this socket over below; serve() does not delete it itself.
        auto *accepted = new ZandrelSocket();
        ASSERT_TRUE(listener.acceptNextConnection(*accepted, true, 10000, sp, log)) << "the peer did not connect";
        TlsEndpoint ep;
        ep.setOwnedSocket(accepted);
        TlsProtocol tls;
        // A name here makes the server ask for a client certificate. It has to be in place before
        // the handshake, which builds the request.
        if (acceptableCa)
            tls.m_acceptableCaNames->appendString(false, StringBuffer(acceptableCa));
        SharedCertChain *chain = serverChain();
        const bool ok = tls.serverHandshake(false, false, settings, ep, 10000, sp, chain, log);
        // The handshake is over, so the reference from serverChain() is dropped, whatever the
        // result was.
        chain->release();
        // With shook the caller judges the result, which is how a test can expect a refusal.
        // Without it a failed handshake fails the test and returns at once.
        if (shook)
            *shook = ok;
        else
            ASSERT_TRUE(ok) << "reason " << sp.m_connectFailReason;
        if (ok) {
            // The conversation runs only on an established connection. An ASSERT inside it returns
            // from the conversation alone, so the close and the stop below still happen.
            talk(tls, ep, sp, log);
            // The peer prints the answer; wait for it (bounded), then stop it.
            for (int i = 0; answered && i < 1000 && readFile(out).find("pong from our server") == std::string::npos; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Sent only after the wait above, so the peer has printed the answer before it learns
            // of the close.
            tls.sendCloseNotify(ep, 1000, sp, log);
        }
        // Also reached after a failed handshake whose caller passed shook: the connection is
        // closed first and the peer stopped after it.
        ep.terminateConnection(300, nullptr, log);
        peer.stop();
    }

    static zdtest::TempDir *s_dir;
};

zdtest::TempDir *TlsServerInterop::s_dir = nullptr;

// Joins the logged errors, one to a line, for the failure messages of the tests.
std::string errorsOf(const RecordingLog &log)
{
    std::string all;
    for (const std::string &e : log.errors)
        all += e + "\n";
    return all;
}

// brief: s_client's short report; the long one also tells the session's options.
std::string opensslClient(const std::string &ca, const std::string &options, bool brief = true)
{
    // PORT stays in the command as a word that serve() replaces once it knows the number. The
    // options come last, so a row can add to the fixed ones.
    return std::string("openssl s_client -connect 127.0.0.1:PORT") + (brief ? " -brief" : "") +
           " -verify_return_error -verify_hostname localhost -CAfile " + ca + " " + options;
}

std::string gnutlsClient(const std::string &ca, const std::string &priority)
{
    return "gnutls-cli -p PORT --x509cafile " + ca + " --verify-hostname localhost --priority " + shellQuote(priority) +
           " 127.0.0.1";
}

// DHE-RSA-AES128-SHA at TLS 1.0 in GnuTLS's words.
const tlstest::GnutlsForm kDheTls10 = {
    "NORMAL:-VERS-ALL:+VERS-TLS1.0:-KX-ALL:+DHE-RSA:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA1",
    "TLS_DHE_RSA_AES_128_CBC_SHA1"};

// The client side of a row of the tables below.
struct ClientRow {
    const char *peer;     // "openssl" or "gnutls"
    const char *options;  // s_client's options (an openssl row)
    const char *peerSays; // what the client prints for the row
    // A gnutls row itself; an s_client row's suite for gnutls-cli, where this machine's openssl lacks it.
    tlstest::GnutlsForm gnutls = {};
    const char *gnutlsSays = ""; // what gnutls-cli then prints for an s_client row
};

// A row's client command and what the client must print, for the peer the row
// runs against; none when no peer here can run it.
struct RowClient {
    std::string command;
    const char *says;
    // True when s_client runs the row. Its report has a verification line that the tests look for
    // only then.
    bool openssl;
};

// Turns the choice of peer into a command and the text to expect, which must come from the same
// peer: s_client and gnutls-cli word their reports differently. A row written for openssl that
// falls back to GnuTLS is therefore checked against gnutlsSays and not peerSays. brief has no
// effect on a GnuTLS command.
std::optional<RowClient> rowClient(zdtest::PeerRows &table, const std::string &ca, const ClientRow &r,
                                   bool brief = true)
{
    if (std::string(r.peer) == "gnutls") {
        // The priority string doubles as the row's name in the table, since such a row has no
        // s_client options to name it by.
        if (tlstest::gnutlsRowPeer(table, r.gnutls.priority, r.gnutls) == tlstest::RowPeer::None)
            return std::nullopt;
        return RowClient{gnutlsClient(ca, r.gnutls.priority), r.peerSays, false};
    }
    switch (tlstest::rowPeer(table, r.options, r.options, r.gnutls)) {
    case tlstest::RowPeer::Openssl: return RowClient{opensslClient(ca, r.options, brief), r.peerSays, true};
    case tlstest::RowPeer::Gnutls: return RowClient{gnutlsClient(ca, r.gnutls.priority), r.gnutlsSays, false};
    case tlstest::RowPeer::None: break;
    }
    return std::nullopt;
}

TEST_F(TlsServerInterop, VersionsAndSuiteFamilies)
{
    struct Row {
        const char *weSay; // our negotiated version and suite
        ClientRow client;
    };
    // The ECDHE rows with -groups make the server use a curve other than its usual one.
    // @SECLEVEL=0 is there because current OpenSSL builds refuse TLS 1.0 and 1.1 at higher
    // security levels. Those two rows look for the protocol version in the client's report; their
    // suite is checked through weSay. Only the finite-field DHE rows for openssl carry a GnuTLS
    // form, with the text gnutls-cli prints for it.
    const Row rows[] = {
        {"TLS 1.2 TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256",
         {"openssl", "-tls1_2 -cipher ECDHE-RSA-AES128-GCM-SHA256", "Ciphersuite: ECDHE-RSA-AES128-GCM-SHA256"}},
        {"TLS 1.2 TLS_ECDHE_RSA_WITH_CHACHA20_POLY1305_SHA256",
         {"openssl", "-tls1_2 -cipher ECDHE-RSA-CHACHA20-POLY1305", "Ciphersuite: ECDHE-RSA-CHACHA20-POLY1305"}},
        {"TLS 1.2 TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384",
         {"openssl", "-tls1_2 -cipher ECDHE-RSA-AES256-GCM-SHA384 -groups P-384",
          "Ciphersuite: ECDHE-RSA-AES256-GCM-SHA384"}},
        {"TLS 1.2 TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA",
         {"openssl", "-tls1_2 -cipher ECDHE-RSA-AES128-SHA -groups P-521", "Ciphersuite: ECDHE-RSA-AES128-SHA"}},
        {"TLS 1.2 TLS_DHE_RSA_WITH_AES_256_GCM_SHA384",
         {"openssl", "-tls1_2 -cipher DHE-RSA-AES256-GCM-SHA384", "Ciphersuite: DHE-RSA-AES256-GCM-SHA384",
          {"NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+DHE-RSA:-CIPHER-ALL:+AES-256-GCM:-MAC-ALL:+AEAD",
           "TLS_DHE_RSA_AES_256_GCM_SHA384"},
          "(TLS1.2-X.509)-(DHE-CUSTOM2048)-(RSA-SHA256)-(AES-256-GCM)"}},
        {"TLS 1.2 TLS_RSA_WITH_AES_128_CBC_SHA256",
         {"openssl", "-tls1_2 -cipher AES128-SHA256", "Ciphersuite: AES128-SHA256"}},
        {"TLS 1.2 TLS_RSA_WITH_AES_256_GCM_SHA384",
         {"openssl", "-tls1_2 -cipher AES256-GCM-SHA384", "Ciphersuite: AES256-GCM-SHA384"}},
        {"TLS 1.1 TLS_ECDHE_RSA_WITH_AES_256_CBC_SHA",
         {"openssl", "-tls1_1 -cipher ECDHE-RSA-AES256-SHA:@SECLEVEL=0", "Protocol version: TLSv1.1"}},
        {"TLS 1.0 TLS_DHE_RSA_WITH_AES_128_CBC_SHA",
         {"openssl", "-tls1 -cipher DHE-RSA-AES128-SHA:@SECLEVEL=0", "Protocol version: TLSv1", kDheTls10,
          "(TLS1.0-X.509)-(DHE-CUSTOM2048)-(AES-128-CBC)-(SHA1)"}},
        // Clients that would take TLS 1.3 get TLS 1.2 and our preferred suite.
        {"TLS 1.2 TLS_ECDHE_RSA_WITH_CHACHA20_POLY1305_SHA256", {"openssl", "", "Protocol version: TLSv1.2"}},
        {"TLS 1.2 TLS_ECDHE_RSA_WITH_CHACHA20_POLY1305_SHA256", {"gnutls", "", "(TLS1.2-X.509)", {"NORMAL", ""}}},
        {"TLS 1.2 TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256",
         {"gnutls", "", "(TLS1.2-X.509)-(ECDHE-SECP256R1)-(RSA-SHA256)-(AES-128-GCM)",
          {"NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-RSA:-CIPHER-ALL:+AES-128-GCM",
           "TLS_ECDHE_RSA_AES_128_GCM_SHA256"}}},
        {"TLS 1.2 TLS_ECDHE_RSA_WITH_CHACHA20_POLY1305_SHA256",
         {"gnutls", "", "(CHACHA20-POLY1305)",
          {"NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-RSA:-CIPHER-ALL:+CHACHA20-POLY1305",
           "TLS_ECDHE_RSA_CHACHA20_POLY1305"}}},
        {"TLS 1.2 TLS_DHE_RSA_WITH_AES_256_CBC_SHA",
         {"gnutls", "", "(AES-256-CBC)-(SHA1)",
          {"NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+DHE-RSA:-CIPHER-ALL:+AES-256-CBC:-MAC-ALL:+SHA1",
           "TLS_DHE_RSA_AES_256_CBC_SHA1"}}},
        {"TLS 1.2 TLS_RSA_WITH_3DES_EDE_CBC_SHA",
         {"gnutls", "", "(3DES-CBC)-(SHA1)",
          {"NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+RSA:-CIPHER-ALL:+3DES-CBC:-MAC-ALL:+SHA1",
           "TLS_RSA_3DES_EDE_CBC_SHA1"}}},
        {"TLS 1.1 TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA",
         {"gnutls", "", "(TLS1.1-X.509)",
          {"NORMAL:-VERS-ALL:+VERS-TLS1.1:-KX-ALL:+ECDHE-RSA:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA1",
           "TLS_ECDHE_RSA_AES_128_CBC_SHA1"}}},
    };
    // A missing program fails the test outright. Skipping a row is meant for a program that is
    // installed but cannot do the suite.
    for (const char *program : {"openssl", "gnutls-cli"})
        ASSERT_FALSE(PeerProcess::findProgram(program).empty())
            << program << " is not installed (tools/setup-debian.sh)";
    const std::string ca = shellQuote(s_dir->file("ca.pem"));
    zdtest::PeerRows table;
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.client.peer) + " " + r.client.options + r.client.gnutls.priority);
        // Asked before anything is started, so a skipped row costs no listener and no process.
        const std::optional<RowClient> client = rowClient(table, ca, r.client);
        if (!client)
            continue;
        // The rows share one file name; serve() removes the old file before each peer starts.
        const std::string out = s_dir->file("peer.out");
        _clsTls settings;
        RecordingLog log;
        // The line, then an open standard input until the test stops the peer.
        serve("(printf 'ping\\n'; sleep 30) | " + client->command, out, settings, log);
        const std::string said = readFile(out);
        EXPECT_NE(said.find("pong from our server"), std::string::npos) << said << errorsOf(log);
        // The peer's own word for what was negotiated, so that our server is not the only witness.
        EXPECT_NE(said.find(client->says), std::string::npos) << said;
        // s_client's short report prints this line when our chain leads to the CA and the host
        // name fits. gnutls-cli has no such line, so it is not looked for there.
        if (client->openssl) {
            EXPECT_NE(said.find("Verification: OK"), std::string::npos) << said;
        }
        // The handshake writes what it negotiated into the settings object it was given. Version
        // and suite are joined with a space, for example "TLS 1.2" and
        // "TLS_RSA_WITH_AES_128_CBC_SHA256", and compared with weSay.
        XString v, c;
        settings.get_NegotiatedTlsVersion(v);
        settings.get_NegotiatedCipherSuite(c);
        EXPECT_EQ(std::string(v.getUtf8()) + " " + c.getUtf8(), r.weSay);
    }
}

// A server that speaks first: its answer right after the handshake leaves at
// once, not held by Nagle's algorithm behind our unacknowledged Finished
// until the client's delayed acknowledgement (or our close) lets it go.
TEST_F(TlsServerInterop, FirstAnswerLeavesAtOnce)
{
    // Only the answer is looked for: nothing more for the client to say.
    const ClientRow rows[] = {{"openssl", "-tls1_2 -cipher ECDHE-RSA-AES128-GCM-SHA256", ""},
                              {"openssl", "-tls1_2 -cipher AES128-SHA256", ""},
                              {"openssl", "-tls1 -cipher DHE-RSA-AES128-SHA:@SECLEVEL=0", "", kDheTls10}};
    const std::string ca = shellQuote(s_dir->file("ca.pem")), out = s_dir->file("peer.out");
    zdtest::PeerRows table;
    for (const ClientRow &r : rows) {
        SCOPED_TRACE(r.options);
        const std::optional<RowClient> client = rowClient(table, ca, r);
        if (!client)
            continue;
        _clsTls settings;
        RecordingLog log;
        // Starts at -1, so the check for 0 below also fails when the conversation did not get as
        // far as asking the socket.
        int unsent = -1;
        // The client sends nothing after its Finished.
        serve("sleep 30 | " + client->command, out, settings, log,
              [&unsent](TlsProtocol &tls, TlsEndpoint &ep, SocketParams &sp, RecordingLog &l) {
                  // The queue has to be read right after the answer. Later the client's
                  // acknowledgement would release held bytes, and the test would pass without
                  // showing anything.
                  answer(tls, ep, sp, l);
                  // SIOCOUTQNSD counts the bytes in the send queue that have not left yet. Bytes
                  // that were sent and only wait for an acknowledgement are not counted, so 0
                  // means the answer is on its way.
                  ASSERT_EQ(ioctl(ep.getSocketNoLock()->getSocketHandle(), SIOCOUTQNSD, &unsent), 0);
              });
        EXPECT_EQ(unsent, 0) << "bytes of the answer still held back";
        EXPECT_NE(readFile(out).find("pong from our server"), std::string::npos) << readFile(out) << errorsOf(log);
    }
}

// The extended master secret answered: OpenSSL and GnuTLS offer it and say
// they used it; a GnuTLS client without it (%NO_SESSION_HASH) still gets
// through with the legacy one.
TEST_F(TlsServerInterop, ExtendedMasterSecret)
{
    struct Row {
        ClientRow client;
        // What our side must have used. The last row expects false, and its client text is only
        // the version, since there is no extended secret for gnutls-cli to report.
        bool ems;
    };
    const std::string ca = shellQuote(s_dir->file("ca.pem"));
    const Row rows[] = {
        {{"openssl", "-tls1_2 -cipher ECDHE-RSA-AES128-GCM-SHA256", "Extended master secret: yes"}, true},
        {{"openssl", "-tls1_2 -cipher ECDHE-RSA-AES256-GCM-SHA384", "Extended master secret: yes"}, true},
        {{"openssl", "-tls1 -cipher DHE-RSA-AES128-SHA:@SECLEVEL=0", "Extended master secret: yes", kDheTls10,
          "- Options: extended master secret"},
         true},
        {{"gnutls", "", "extended master secret", {"NORMAL:-VERS-ALL:+VERS-TLS1.2", ""}}, true},
        {{"gnutls", "", "(TLS1.2-X.509)", {"NORMAL:-VERS-ALL:+VERS-TLS1.2:%NO_SESSION_HASH", ""}}, false},
    };
    zdtest::PeerRows table;
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.client.options) + r.client.gnutls.priority);
        // s_client's long report, which tells whether the session hash was used.
        const std::optional<RowClient> client = rowClient(table, ca, r.client, false);
        if (!client)
            continue;
        const std::string out = s_dir->file("peer.out");
        _clsTls settings;
        RecordingLog log;
        // Starts as the opposite of the expected value, so a conversation that did not run cannot
        // pass the last check.
        bool ems = !r.ems;
        serve("(printf 'ping\\n'; sleep 30) | " + client->command, out, settings, log,
              [&](TlsProtocol &tls, TlsEndpoint &ep, SocketParams &sp, RecordingLog &l) {
                  // Taken from the protocol object while it exists: it is local to serve() and
                  // gone once that returns.
                  ems = tls.m_extendedMasterSecret;
                  pingPong(tls, ep, sp, l);
              });
        const std::string said = readFile(out);
        EXPECT_NE(said.find("pong from our server"), std::string::npos) << said << errorsOf(log);
        EXPECT_NE(said.find(client->says), std::string::npos) << said;
        EXPECT_EQ(ems, r.ems);
    }
}

// Client certificates against our acceptable CA names: the chain must reach
// a trusted root of an acceptable name and be proved by its CertificateVerify.
TEST_F(TlsServerInterop, ClientCertificates)
{
    const std::string caDer = readFile(s_dir->file("ca.der"));
    // The server checks the client's chain against these roots. They outlast this test, so an
    // empty list is set again at the end. An ASSERT in serve() returns from serve() only, so that
    // last step is still reached.
    tlstest::activateRootDers({tlstest::Bytes(caDer.begin(), caDer.end())});
    const std::string ca = shellQuote(s_dir->file("ca.pem"));
    struct Row {
        const char *what;
        std::string options;
        bool ok;
    };
    // With an acceptable CA named, a client certificate is required: the client that sends none is
    // refused like the one whose chain ends at another CA. The stranger's certificate differs from
    // the accepted one in its issuer, not in its extensions. The TLS 1.0 row covers the older form
    // of the client's proof.
    const Row rows[] = {
        {"a client of our CA", "-tls1_2 -cert " + shellQuote(s_dir->file("client.pem")) + " -key " +
                                   shellQuote(s_dir->file("client.key")), true},
        {"the same at TLS 1.0", "-tls1 -cipher AES128-SHA:@SECLEVEL=0 -cert " + shellQuote(s_dir->file("client.pem")) +
                                    " -key " + shellQuote(s_dir->file("client.key")), true},
        {"no certificate", "-tls1_2", false},
        {"a client of another CA", "-tls1_2 -cert " + shellQuote(s_dir->file("stranger.pem")) + " -key " +
                                       shellQuote(s_dir->file("stranger.key")), false},
    };
    zdtest::PeerRows table;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        // No GnuTLS form is passed, so a row that openssl cannot do is skipped. Rows without
        // -cipher run without openssl being asked.
        if (tlstest::rowPeer(table, r.what, r.options) == tlstest::RowPeer::None)
            continue;
        _clsTls settings;
        RecordingLog log;
        SocketParams sp(nullptr);
        bool shook = false;
        const std::string out = s_dir->file("peer.out");
        // The name is the subject of ca.pem. shook and sp are passed because two of the rows end
        // in a refused handshake, whose result and reason are checked here and not in serve().
        serve("(printf 'ping\\n'; sleep 30) | " + opensslClient(ca, r.options), out, settings, log, pingPong,
              "CN=Server Test CA", &shook, &sp);
        EXPECT_EQ(shook, r.ok) << readFile(out) << errorsOf(log);
        if (r.ok) {
            EXPECT_NE(readFile(out).find("pong from our server"), std::string::npos) << readFile(out);
        } else {
            // The reason comes from our side, so a handshake that failed for something else does
            // not pass as a refusal of the certificate.
            EXPECT_EQ(sp.m_connectFailReason, 121);
        }
    }
    tlstest::activateRootDers({});
}

// Renegotiation started by either side, with peers that show RFC 5746; a
// peer that does not is refused.
TEST_F(TlsServerInterop, Renegotiation)
{
    const std::string ca = shellQuote(s_dir->file("ca.pem"));
    const std::string out = s_dir->file("peer.out");
    // Ends in a space and without a host, so that a block can add a priority string before the
    // address.
    const std::string gnutls = "gnutls-cli -p PORT --x509cafile " + ca + " --verify-hostname localhost --rehandshake ";
    {
        SCOPED_TRACE("gnutls-cli --rehandshake");
        _clsTls settings;
        RecordingLog log;
        bool renegotiated = false;
        serve("(printf 'ping\\n'; sleep 30) | " + gnutls + "127.0.0.1", out, settings, log,
              [&](TlsProtocol &tls, TlsEndpoint &ep, SocketParams &sp, RecordingLog &l) {
                  // The client renegotiates before its line is through, so the flag is passed to
                  // this first read.
                  readUntil(tls, ep, sp, l, "ping\n", &renegotiated);
                  answer(tls, ep, sp, l);
              });
        EXPECT_TRUE(renegotiated) << readFile(out) << errorsOf(log);
        EXPECT_NE(readFile(out).find("pong from our server"), std::string::npos) << readFile(out);
    }
    {
        SCOPED_TRACE("client-started, openssl s_client \"R\"");
        _clsTls settings;
        RecordingLog log;
        bool renegotiated = false;
        // Without -brief: only then does s_client take a line "R" as its
        // command, and only when the line comes alone: each line waits for
        // what the one before it brought.
        const std::string client = "openssl s_client -connect 127.0.0.1:PORT -verify_return_error -CAfile " + ca +
                                   " -tls1_2";
        const std::string o = shellQuote(out);
        // The subshell feeds s_client while it watches the file s_client writes to. The order is
        // ping, our answer, R, the word RENEGOTIATING in the report, and then the line "after".
        // serve() removes the old file before the start, so an answer left from the block before
        // cannot release the R too early.
        const std::string lines = "(printf 'ping\\n'; until grep -q 'pong from' " + o +
                                  "; do sleep 0.02; done; printf 'R\\n'; until grep -q RENEGOTIATING " + o +
                                  "; do sleep 0.02; done; printf 'after\\n'; sleep 30)";
        serve(lines + " | " + client, out, settings, log,
              [&](TlsProtocol &tls, TlsEndpoint &ep, SocketParams &sp, RecordingLog &l) {
                  readUntil(tls, ep, sp, l, "ping\n");
                  answer(tls, ep, sp, l);
                  // The flag goes to the second read only: the renegotiation falls between the
                  // first answer and the line "after". Receiving that line also shows that
                  // application data flows under the new keys.
                  readUntil(tls, ep, sp, l, "after\n", &renegotiated);
                  answer(tls, ep, sp, l);
              });
        EXPECT_TRUE(renegotiated) << readFile(out) << errorsOf(log);
        EXPECT_NE(readFile(out).find("pong from our server"), std::string::npos) << readFile(out);
    }
    {
        SCOPED_TRACE("server-started, openssl s_client");
        _clsTls settings;
        RecordingLog log;
        serve("(printf 'ping\\n'; sleep 30) | " + opensslClient(ca, "-tls1_2"), out, settings, log,
              [&](TlsProtocol &tls, TlsEndpoint &ep, SocketParams &sp, RecordingLog &l) {
                  readUntil(tls, ep, sp, l, "ping\n");
                  // Started between the client's line and our answer, so the answer can reach the
                  // client only if the renegotiation left both sides with the same keys.
                  ASSERT_TRUE(tls.initiateRenegotiate(ep, settings, 10000, l, sp)) << errorsOf(l);
                  answer(tls, ep, sp, l);
              });
        EXPECT_NE(readFile(out).find("pong from our server"), std::string::npos) << readFile(out) << errorsOf(log);
    }
    {
        SCOPED_TRACE("gnutls-cli without secure renegotiation");
        _clsTls settings;
        RecordingLog log;
        bool refused = false;
        serve("(printf 'ping\\n'; sleep 30) | " + gnutls + "--priority 'NORMAL:%DISABLE_SAFE_RENEGOTIATION' 127.0.0.1",
              out, settings, log, [&](TlsProtocol &tls, TlsEndpoint &ep, SocketParams &sp, RecordingLog &l) {
                  DataBuffer got;
                  bool reneg = false;
                  // A single read is enough: the client asks for a new handshake, and the refusal
                  // makes the read return false. readUntil would count that as a test failure.
                  refused = !tls.receiveApplicationData(ep, got, 10000, false, reneg, sp, l);
                  // Nor may this side start one.
                  EXPECT_FALSE(tls.initiateRenegotiate(ep, settings, 1000, l, sp));
              },
              nullptr, nullptr, nullptr, false);
        EXPECT_TRUE(refused) << readFile(out);
        EXPECT_TRUE(log.hasError("Renegotiation is refused without secure renegotiation.")) << errorsOf(log);
    }
}


// Our client against our server through the socket layer: a TLS listener
// with its chain and acceptable CA, accepting with acceptNextConnectionHB.
// SSL 3.0 and the single-DES suites have no other peer here.
TEST_F(TlsServerInterop, OurClientAgainstOurServer)
{
    const std::string caDer = readFile(s_dir->file("ca.der"));
    // Our client has to trust the CA that signed the server's leaf. The empty list at the end
    // undoes this for later tests.
    tlstest::activateRootDers({tlstest::Bytes(caDer.begin(), caDer.end())});
    struct Row {
        const char *version;
        const char *ciphers;
        const char *weSay;    // empty: our client refuses the server's version
        const char *clientVersion = nullptr; // null: as the server's
    };
    // The rows fix both ends' suites to a single one. In the second row the server is held to SSL
    // 3.0 while the client keeps its default version, so the client is the side that refuses and
    // weSay is empty.
    const Row rows[] = {
        {"SSL 3.0", "TLS_RSA_WITH_AES_128_CBC_SHA", "SSL 3.0 TLS_RSA_WITH_AES_128_CBC_SHA"},
        // The client's default does not speak SSL 3.0.
        {"SSL 3.0", "TLS_RSA_WITH_AES_128_CBC_SHA", "", ""},
        {"SSL 3.0", "TLS_RSA_WITH_RC4_128_MD5", "SSL 3.0 TLS_RSA_WITH_RC4_128_MD5"},
        {"TLS 1.2", "TLS_RSA_WITH_DES_CBC_SHA", "TLS 1.2 TLS_RSA_WITH_DES_CBC_SHA"},
        {"TLS 1.0", "TLS_DHE_RSA_WITH_DES_CBC_SHA", "TLS 1.0 TLS_DHE_RSA_WITH_DES_CBC_SHA"},
        {"TLS 1.2", "TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384", "TLS 1.2 TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.weSay);
        RecordingLog serverLog, clientLog;
        _clsTls serverSettings;
        // A server speaks SSL 3.0, and chooses RC4 or single DES, only when its settings name them.
        if (std::string(r.version) == "SSL 3.0") {
            // Only the SSL 3.0 rows hold the server to a version. In the TLS 1.0 row the server
            // keeps its default and comes down to what the client offers.
            XString ssl3("SSL 3.0");
            serverSettings.put_TlsProtocol(ssl3);
        }
        XString named(r.ciphers);
        serverSettings.put_AllowedCiphers(named);
        SocketParams serverSp(nullptr), clientSp(nullptr);
        Socket2 *listener = Socket2::createNewSocket2(0);
        listener->addRef();
        SharedCertChain *chain = serverChain();
        ASSERT_TRUE(listener->setTlsServerCert(chain, serverLog));
        // The listener has the chain by now, so the local reference can go; the listener itself is
        // released at the end of the row.
        chain->release();
        int32_t port = 0;
        // Finished before the thread starts, so the port is known and a connection can wait in the
        // queue even if the client is faster than the accept.
        ASSERT_TRUE(listener->bindAndListen(serverSettings, port, 5, serverSp, serverLog));
        Socket2 *served = nullptr;
        std::string heard;
        // The accept includes the TLS handshake, so it has to run beside the client's connect or
        // each would wait for the other. Until the join, served, heard and the server's log,
        // settings and parameters belong to this thread. The code between here and the join uses
        // EXPECT and not ASSERT: returning with a joinable thread would end the program.
        std::thread server([&] {
            served = listener->acceptNextConnectionHB(true, serverSettings, true, 10000, serverSp, serverLog);
            // Taken when the handshake failed, as in the refused row. heard then stays empty,
            // which the check below expects.
            if (!served)
                return;
            DataBuffer got;
            while (heard.find("ping") == std::string::npos && served->receiveBytes2(got, 4096, 10000, serverSp, serverLog))
                heard.assign(reinterpret_cast<const char *>(got.getData()), got.getSize());
            uint32_t sent = 0;
            served->sendBytes2(reinterpret_cast<const unsigned char *>("pong"), 4, 4096, false, 10000, sent, serverLog,
                               serverSp);
        });
        _clsTls clientSettings;
        // A null clientVersion means the server's version, while an empty string is passed on as
        // it is.
        XString version(r.clientVersion ? r.clientVersion : r.version), ciphers(r.ciphers);
        clientSettings.put_TlsProtocol(version);
        clientSettings.put_AllowedCiphers(ciphers);
        Socket2 *client = Socket2::createNewSocket2(0);
        client->addRef();
        StringBuffer host("localhost");
        const bool connected = client->socket2Connect(host, port, true, clientSettings, 10000, clientSp, clientLog);
        std::string answer;
        if (connected) {
            uint32_t sent = 0;
            EXPECT_TRUE(client->sendBytes2(reinterpret_cast<const unsigned char *>("ping"), 4, 4096, false, 10000, sent,
                                           clientLog, clientSp));
            DataBuffer got;
            while (answer.size() < 4 && client->receiveBytes2(got, 4096, 10000, clientSp, clientLog))
                answer.assign(reinterpret_cast<const char *>(got.getData()), got.getSize());
        }
        // After this the thread's results can be read here without a lock.
        server.join();
        // An empty weSay marks the row as a refusal.
        const bool refused = !*r.weSay;
        EXPECT_EQ(connected, !refused) << errorsOf(clientLog) << errorsOf(serverLog);
        // Checked in both directions: the error must be there when the client refuses and must be
        // absent when it connects.
        EXPECT_EQ(clientLog.hasError("Server did not choose a high enough version of SSL/TLS."), refused);
        EXPECT_EQ(heard, refused ? "" : "ping");
        EXPECT_EQ(answer, refused ? "" : "pong");
        XString v, c;
        serverSettings.get_NegotiatedTlsVersion(v);
        serverSettings.get_NegotiatedCipherSuite(c);
        // A refused row has no negotiated pair to compare.
        if (!refused) {
            EXPECT_EQ(std::string(v.getUtf8()) + " " + c.getUtf8(), r.weSay);
        }
        // Messages from the closing go to a log of their own and do not mix with the recorded
        // ones.
        LogNull quiet;
        client->close(false, true, 300, quiet, nullptr);
        client->release();
        // Null when the accept failed. Otherwise the test holds the accepted socket and has to
        // release it.
        if (served)
            served->release();
        listener->release();
    }
    tlstest::activateRootDers({});
}


// This server keeps no sessions: its ServerHello names none, so a client has
// nothing to resume. And curl fetches a page over it.
TEST_F(TlsServerInterop, NoResumptionAndCurl)
{
    const std::string ca = shellQuote(s_dir->file("ca.pem"));
    const std::string out = s_dir->file("peer.out"), sess = shellQuote(s_dir->file("sess.pem"));
    // Built without -brief, because the "New, TLSv1.2" line looked for below belongs to the long
    // report.
    const std::string client = "openssl s_client -connect 127.0.0.1:PORT -verify_return_error -verify_hostname "
                               "localhost -CAfile " + ca + " -tls1_2 ";
    {
        // s_client saves a session only when it could be resumed.
        _clsTls settings;
        RecordingLog log;
        // No sleep follows the line: standard input ends after ping, which lets s_client finish by
        // itself. The conversation sends no answer, so serve() is told not to wait for one.
        serve("printf 'ping\\n' | " + client + "-sess_out " + sess, out, settings, log,
              [](TlsProtocol &tls, TlsEndpoint &ep, SocketParams &sp, RecordingLog &l) {
                  readUntil(tls, ep, sp, l, "ping\n");
              },
              nullptr, nullptr, nullptr, false);
        EXPECT_NE(readFile(out).find("New, TLSv1.2"), std::string::npos) << readFile(out);
        EXPECT_EQ(readFile(out).find("Reused"), std::string::npos) << readFile(out);
        // readFile gives an empty string for a file that does not exist as well as for an empty
        // one, so either outcome counts as no session saved.
        EXPECT_TRUE(readFile(s_dir->file("sess.pem")).empty()) << "a session to resume was saved";
    }
    ASSERT_FALSE(PeerProcess::findProgram("curl").empty()) << "curl is not installed (tools/setup-debian.sh)";
    _clsTls settings;
    RecordingLog log;
    serve("curl -sS --max-time 20 --tlsv1.2 --cacert " + ca + " --resolve localhost:PORT:127.0.0.1 https://localhost:PORT/",
          out, settings, log, [](TlsProtocol &tls, TlsEndpoint &ep, SocketParams &sp, RecordingLog &l) {
              // The blank line ends the request's header, and a GET has no body after it.
              readUntil(tls, ep, sp, l, "\r\n\r\n");
              // The body "pong from our server" with its newline is 21 bytes, as Content-Length
              // says. It is also the text serve() waits for in the peer's output.
              const char page[] = "HTTP/1.0 200 OK\r\nContent-Length: 21\r\nConnection: close\r\n\r\n"
                                  "pong from our server\n";
              ASSERT_TRUE(tls.sendAppData(reinterpret_cast<const unsigned char *>(page), sizeof page - 1, ep, false,
                                          10000, sp, l));
          });
    // Compared as a whole: standard error goes to the same file, so a message from curl would show
    // up here and fail the test.
    EXPECT_EQ(readFile(out), "pong from our server\n") << errorsOf(log);
}

// A plain connection accepted first and then turned into TLS as the server
// (convertToTls on a socket accepted as server); without a chain it fails
// with reason 104.
TEST_F(TlsServerInterop, ConvertAcceptedSocketToTls)
{
    const std::string caDer = readFile(s_dir->file("ca.der"));
    // Needed on the client's side, which checks the server's leaf once the conversion has
    // happened.
    tlstest::activateRootDers({tlstest::Bytes(caDer.begin(), caDer.end())});
    for (const bool withChain : {true, false}) {
        SCOPED_TRACE(withChain ? "with a chain" : "without a chain");
        RecordingLog serverLog, clientLog;
        _clsTls serverSettings, clientSettings;
        SocketParams serverSp(nullptr), clientSp(nullptr);
        Socket2 *listener = Socket2::createNewSocket2(0);
        listener->addRef();
        int32_t port = 0;
        // The listener gets no chain, since it accepts plain connections; the chain is set on the
        // accepted socket instead.
        ASSERT_TRUE(listener->bindAndListen(serverSettings, port, 5, serverSp, serverLog));
        bool converted = false;
        // The conversion waits for the client's hello and the client waits for the server's, so
        // the two sides need a thread each. converted is written in the thread and read only after
        // the join.
        std::thread server([&] {
            // The first argument is false, so the accept returns a plain connection. The client's
            // hello stays unread until convertToTls.
            Socket2 *plain = listener->acceptNextConnectionHB(false, serverSettings, true, 10000, serverSp, serverLog);
            if (!plain)
                return;
            if (withChain) {
                SharedCertChain *chain = serverChain();
                // Set before the conversion, which looks for the chain and fails without one.
                plain->setTlsServerCert(chain, serverLog);
                chain->release();
            }
            StringBuffer none;
            converted = plain->convertToTls(none, serverSettings, 10000, serverSp, serverLog);
            if (converted) {
                uint32_t sent = 0;
                plain->sendBytes2(reinterpret_cast<const unsigned char *>("pong"), 4, 4096, false, 10000, sent, serverLog,
                                  serverSp);
            }
            // Closed in both cases. Without a chain this is also what ends the client's wait for a
            // ServerHello.
            plain->close(false, true, 300, serverLog, nullptr);
            plain->release();
        });
        Socket2 *client = Socket2::createNewSocket2(0);
        client->addRef();
        StringBuffer host("localhost");
        // The client asks for TLS from the start; that the server accepts first and converts
        // afterwards makes no difference to it.
        const bool connected = client->socket2Connect(host, port, true, clientSettings, 10000, clientSp, clientLog);
        std::string answer;
        DataBuffer got;
        // Skipped when the connect failed, which leaves the answer empty.
        while (connected && answer.size() < 4 && client->receiveBytes2(got, 4096, 10000, clientSp, clientLog))
            answer.assign(reinterpret_cast<const char *>(got.getData()), got.getSize());
        server.join();
        // Both ends must agree on the outcome: without a chain the server's conversion fails and
        // so does the client's connect.
        EXPECT_EQ(converted, withChain) << errorsOf(serverLog);
        EXPECT_EQ(connected, withChain) << errorsOf(clientLog);
        if (withChain) {
            EXPECT_EQ(answer, "pong");
        } else {
            // Reason and error come from the server's own parameters and log. The client's error
            // text is not checked, since it sees only a handshake that did not complete.
            EXPECT_EQ(serverSp.m_connectFailReason, 104);
            EXPECT_TRUE(serverLog.hasError("No server certificate has been specified."));
        }
        LogNull quiet;
        client->close(false, true, 300, quiet, nullptr);
        client->release();
        listener->release();
    }
    tlstest::activateRootDers({});
}

} // namespace

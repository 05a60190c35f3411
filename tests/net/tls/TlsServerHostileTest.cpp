// Our server against a client that misbehaves (tls_hostile_client.py): each
// misdeed ends the handshake with its failure code and the alert it deserves.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "net/socket/SocketParams.h"
#include "net/socket/TcpSettings.h"
#include "net/socket/TlsEndpoint.h"
#include "net/socket/ZandrelSocket.h"
#include "net/tls/TlsProtocol.h"
#include "net/tls/TlsSettings.h"
#include "pki/api/SharedCertChain.h"
#include "tests/net/PeerProcess.h"
#include "tests/net/tls/TlsKeyExchangeAnswers.h"
#include "tests/net/tls/TlsServerChain.h"
#include "tests/net/tls/TlsTestBytes.h"
#include "tests/os/RecordingLog.h"
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"

namespace {

using tlstest::Bytes;
using tlstest::hex;

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}


TEST(TlsServerHostile, EachMisdeedItsAlert)
{
    struct Row {
        const char *mode;
        int32_t reason;
        int alert;
        const char *error;
    };
    // The reason is what our side stores in the socket parameters, and the alert is the
    // description byte the client receives: 10 is unexpected_message, 47 illegal_parameter and 50
    // decode_error. The same reason can go with different alerts, as 109 and 119 do here, so both
    // are checked. A null error leaves the log unchecked.
    const Row rows[] = {
        {"appdata", 109, 10, nullptr},
        {"ccs_early", 109, 10, "Unexpected ChangeCipherSpec."},
        {"finished_early", 102, 10, "Expected to receive the ClientKeyExchange message."},
        {"huge_handshake", 109, 50, nullptr},
        {"short_alert", 109, 50, "Alert record is not two bytes."},
        {"ssl2_outside", 119, 10, "The SSL 2.0 ClientHello's lengths do not match the message."},
        {"hello_overrun", 119, 47, "Invalid ClientHello extensions length."},
        {"hello_repeated", 119, 50, "ClientHello names one extension type twice."},
    };
    zdtest::TempDir dir;
    const std::string script = std::string(ZD_SOURCE_DIR) + "/tests/net/tls/tls_hostile_client.py";
    for (const Row &r : rows) {
        SCOPED_TRACE(r.mode);
        _clsTcp tcp;
        ZandrelSocket listener;
        SocketParams sp(nullptr);
        RecordingLog log;
        // Port 0 lets the system pick a free one; listenOnPort writes it back for the client's
        // command line.
        int32_t port = 0;
        ASSERT_TRUE(listener.listenOnPort(tcp, port, 5, sp, log));
        // One file for each mode, so the search below cannot find an earlier client's alert.
        const std::string out = dir.file(std::string(r.mode) + ".out");
        PeerProcess peer;
        ASSERT_TRUE(peer.start({"sh", "-c", std::string(ZD_PYTHON) + " " + zdtest::shellQuote(script) + " " +
                                                std::to_string(port) + " " + r.mode + " > " + zdtest::shellQuote(out)}))
            << "the hostile client did not start";
        auto *accepted = new ZandrelSocket();
        ASSERT_TRUE(listener.acceptNextConnection(*accepted, true, 10000, sp, log));
        TlsEndpoint ep;
        // The endpoint owns the accepted socket from here on, so the test does not delete it.
        ep.setOwnedSocket(accepted);
        TlsProtocol tls;
        SharedCertChain *chain = tlstest::serverChain(hex(kxanswers::kRsaCert), hex(kxanswers::kRsaKey));
        _clsTls settings;
        EXPECT_FALSE(tls.serverHandshake(false, false, settings, ep, 10000, sp, chain, log));
        chain->release();
        // The connection has to be closed before the wait, because the client writes EOF once our
        // side is gone. The wait is bounded at 1000 times 10 ms, about ten seconds.
        ep.terminateConnection(300, nullptr, log);
        for (int i = 0; i < 1000 && readFile(out).find("EOF") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        peer.stop();
        EXPECT_EQ(sp.m_connectFailReason, r.reason);
        // The level 2 is fatal. The newline ends the number, so that "ALERT 2 10" cannot match a
        // longer one such as 109.
        EXPECT_NE(readFile(out).find("ALERT 2 " + std::to_string(r.alert) + "\n"), std::string::npos) << readFile(out);
        if (r.error) {
            EXPECT_TRUE(log.hasError(r.error));
        }
    }
}

} // namespace

// The SSL 2.0 ClientHello: converted to the TLS ClientHello it stands for,
// its lengths checked against the message, and read off the connection by
// a server with its original bytes as the transcript.
#include <gtest/gtest.h>

#include <string>

#include "net/tls/TlsHandshakeMessage.h"
#include "net/tls/TlsHelloMessages.h"
#include "net/tls/TlsIncomingSummary.h"
#include "net/tls/TlsProtocol.h"
#include "net/tls/TlsRecordProtection.h"
#include "net/tls/TlsSsl2Hello.h"
#include "tests/net/tls/TlsEchoEndpoint.h"
#include "tests/net/tls/TlsTestBytes.h"

namespace {

using tlstest::Bytes;
using tlstest::cat;
using tlstest::hex;
using tlstest::pattern;

// Type 1, version 3.1, the three lengths, then the parts.
Bytes ssl2Message(const Bytes &specs, const Bytes &sid, const Bytes &challenge)
{
    return cat({hex("010301"), {uint8_t(specs.size() >> 8), uint8_t(specs.size())},
                {uint8_t(sid.size() >> 8), uint8_t(sid.size())},
                {uint8_t(challenge.size() >> 8), uint8_t(challenge.size())}, specs, sid, challenge});
}

Bytes withHeader(const Bytes &msg) { return cat({{uint8_t(0x80 | (msg.size() >> 8)), uint8_t(msg.size())}, msg}); }

TEST(TlsSsl2Hello, Conversion)
{
    // Two TLS suites among SSL 2.0 kinds; a 16-byte challenge; no session id.
    const Bytes challenge = pattern(16, 40);
    const Bytes msg = ssl2Message(hex("010080" "00002f" "000035" "0700c0"), {}, challenge);
    DataBuffer out;
    int32_t alert = -1;
    RecordingLog log;
    ASSERT_TRUE(TlsSsl2Hello::toClientHello(msg.data(), uint32_t(msg.size()), out, alert, log));
    const Bytes body = cat({hex("0301"), Bytes(16, 0), challenge, hex("00" "0004002f0035" "0100")});
    EXPECT_EQ(Bytes(out.getData(), out.getData() + out.getSize()),
              cat({{kTlsHsClientHello, 0, 0, uint8_t(body.size())}, body}));
}

TEST(TlsSsl2Hello, LengthsMustFitTheMessage)
{
    const Bytes specs = hex("00002f"), ch = pattern(16, 1);
    Bytes cut = ssl2Message(specs, {}, ch);
    cut.pop_back();
    const struct {
        const char *what;
        Bytes msg;
        const char *error;
    } rows[] = {
        {"cut in the lengths", hex("0103010003"), "SSL 2.0 ClientHello too short."},
        {"no cipher spec", ssl2Message({}, {}, ch), "Invalid cipher list length"},
        {"spec length not a multiple of 3", ssl2Message(hex("00002f00"), {}, ch), "Invalid cipher list length"},
        {"session id over 32", ssl2Message(specs, pattern(33, 1), ch), "Invalid session ID length"},
        {"challenge under 8", ssl2Message(specs, {}, pattern(7, 1)), "Invalid challenge length"},
        {"challenge over 32", ssl2Message(specs, {}, pattern(33, 1)), "Invalid challenge length"},
        {"challenge past the end", cut, "The SSL 2.0 ClientHello's lengths do not match the message."},
        {"bytes after the challenge", cat({ssl2Message(specs, {}, ch), hex("00")}),
         "The SSL 2.0 ClientHello's lengths do not match the message."},
        {"specs length pointing outside", cat({hex("010301" "00c0" "0000" "0010"), specs, ch}),
         "The SSL 2.0 ClientHello's lengths do not match the message."},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        DataBuffer out;
        int32_t alert = -1;
        RecordingLog log;
        EXPECT_FALSE(TlsSsl2Hello::toClientHello(r.msg.data(), uint32_t(r.msg.size()), out, alert, log));
        EXPECT_EQ(alert, kTlsAlertUnexpectedMessage);
        EXPECT_TRUE(log.hasError(r.error));
        EXPECT_EQ(out.getSize(), 0u);
    }
}

// Over a connection: a server takes the hello into its queue with the SSL
// 2.0 bytes as transcript; a client, or a server past its first hello, refuses it.
TEST(TlsSsl2Hello, ReadByTheServerOnly)
{
    const Bytes msg = ssl2Message(hex("00002f" "0000ff"), {}, pattern(32, 7));
    for (const bool server : {true, false}) {
        SCOPED_TRACE(server ? "server" : "client");
        tlstest::EchoEndpoint echo;
        ASSERT_TRUE(echo.start()) << "the echo peer did not come up";
        ASSERT_TRUE(echo.sendRaw(withHeader(msg)));
        TlsProtocol p;
        p.m_isServer = server;
        TlsIncomingSummary sum;
        EXPECT_EQ(p.readIncomingMessages(echo.ep, 2000, echo.sp, sum, echo.log), server);
        if (!server) {
            EXPECT_TRUE(echo.log.hasError("Unexpected SSL 2.0 ClientHello."));
            continue;
        }
        EXPECT_EQ(Bytes(p.m_handshakeMessages.getData(), p.m_handshakeMessages.getData() + p.m_handshakeMessages.getSize()),
                  msg);
        TlsClientHello *ch = p.dequeueClientHello();
        ASSERT_NE(ch, nullptr);
        EXPECT_EQ(ch->m_minorVersion, 1);
        EXPECT_TRUE(ch->offersSuite(0x00, 0x2F));
        // The signalling suite came through: the client knows secure renegotiation.
        EXPECT_TRUE(ch->m_renegotiationInfo);
        EXPECT_EQ(Bytes(ch->m_random.getData(), ch->m_random.getData() + 32), pattern(32, 7));
        ch->release();
    }
}

} // namespace

// The messages only a server receives, byte by byte, through the dispatch of
// received handshake messages: what is kept, and each refusal with its alert.
#include <gtest/gtest.h>

#include <string>

#include "net/tls/TlsCertificateMessages.h"
#include "net/tls/TlsCipherSuite.h"
#include "net/tls/TlsHandshakeMessage.h"
#include "net/tls/TlsHelloMessages.h"
#include "net/tls/TlsKeyExchangeMessages.h"
#include "net/tls/TlsProtocol.h"
#include "net/tls/TlsRecordProtection.h"
#include "tests/net/tls/TlsTestBytes.h"
#include "tests/os/RecordingLog.h"

namespace {

using tlstest::Bytes;
using tlstest::hex;
using tlstest::pattern;

Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Version 3.3, the random, an empty session id, two suites, null compression.
Bytes helloHead() { return hex("0303") + pattern(32, 3) + hex("00" "0004c02f002f" "0100"); }

Bytes extension(const std::string &typeHex, const Bytes &data)
{
    return hex(typeHex) + Bytes{uint8_t(data.size() >> 8), uint8_t(data.size())} + data;
}

Bytes extensions(const Bytes &block) { return Bytes{uint8_t(block.size() >> 8), uint8_t(block.size())} + block; }

struct Parsed {
    bool ok;
    int32_t alert;
    RecordingLog log;
};

void feed(TlsProtocol &p, int32_t type, const Bytes &body, Parsed &out)
{
    out.alert = -1;
    out.ok = p.processHandshakeMessage(type, body.data(), uint32_t(body.size()), out.alert, out.log);
}

TEST(TlsClientMessages, ClientHelloTable)
{
    struct Case {
        const char *name;
        Bytes body;
        bool ok;
        const char *error;
        int32_t alert;
    };
    const int32_t illegal = kTlsAlertIllegalParameter;
    const Case cases[] = {
        {"empty", {}, false, "Zero-length ClientHello", illegal},
        {"version and random only", hex("0303") + pattern(32, 3), false, "ClientHello too short (2).", illegal},
        {"session id past the end", hex("0303") + pattern(32, 3) + hex("2001"), false, "ClientHello too short (3).",
         illegal},
        {"session id over 32", hex("0303") + pattern(32, 3) + hex("21") + pattern(33, 1) + hex("0002002f0100"), false,
         "ClientHello too short (3).", illegal},
        {"no suites", hex("0303") + pattern(32, 3) + hex("00" "0000" "0100"), false, "ClientHello too short (5).",
         illegal},
        {"odd suites", hex("0303") + pattern(32, 3) + hex("00" "0003002f00" "0100"), false,
         "ClientHello too short (5).", illegal},
        {"suites past the end", hex("0303") + pattern(32, 3) + hex("00" "0010002f"), false,
         "ClientHello too short (5).", illegal},
        {"methods past the end", hex("0303") + pattern(32, 3) + hex("00" "0002002f" "02"), false,
         "ClientHello too short (6).", illegal},
        {"ends after the methods", helloHead(), true, nullptr, kTlsAlertNone},
        {"one stray byte", helloHead() + hex("00"), true, nullptr, kTlsAlertNone},
        {"two stray bytes", helloHead() + hex("0000"), true, nullptr, kTlsAlertNone},
        {"extension block under 4", helloHead() + hex("00020000"), false, "Invalid ClientHello extensions length.",
         illegal},
        {"extension block past the end", helloHead() + hex("0010") + extension("0005", {}), false,
         "Invalid ClientHello extensions length.", illegal},
        {"extension past its block", helloHead() + extensions(hex("000a0010") + hex("0002")), false,
         "Specific ClientHello extension length too long.", illegal},
        {"bad renegotiation_info", helloHead() + extensions(extension("ff01", hex("0500"))), false,
         "Error in renegotiate extension data.", kTlsAlertHandshakeFailure},
        {"extended_master_secret with data", helloHead() + extensions(extension("0017", hex("00"))), false,
         "The extended_master_secret extension is not empty.", kTlsAlertDecodeError},
        {"renegotiation_info twice", helloHead() + extensions(extension("ff01", hex("00")) + extension("ff01", hex("00"))),
         false, "ClientHello names one extension type twice.", kTlsAlertDecodeError},
        {"an unknown type twice, apart",
         helloHead() + extensions(extension("3374", {}) + extension("0017", {}) + extension("3374", hex("00"))), false,
         "ClientHello names one extension type twice.", kTlsAlertDecodeError},
        {"distinct types", helloHead() + extensions(extension("3374", {}) + extension("3375", {}) + extension("0017", {})),
         true, nullptr, kTlsAlertNone},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TlsProtocol p;
        p.m_isServer = true;
        Parsed r;
        feed(p, kTlsHsClientHello, c.body, r);
        EXPECT_EQ(r.ok, c.ok);
        if (c.error) {
            EXPECT_TRUE(r.log.hasError(c.error));
        }
        EXPECT_EQ(r.alert, c.alert);
        EXPECT_EQ(p.headMessageType(), c.ok ? kTlsHsClientHello : -1);
    }
}

TEST(TlsClientMessages, ClientHelloKeepsItsFields)
{
    const Bytes curves = extension("000a", hex("0004" "001d" "0018"));
    const Bytes sni = extension("0000", hex("000c00000974657374686f7374"));
    const Bytes reneg = extension("ff01", hex("00"));
    const Bytes body = hex("0301") + pattern(32, 3) + hex("02abcd" "0006c02f002f00ff" "0100") +
                       extensions(curves + sni + reneg + extension("0005", hex("0100000000")) +
                                  extension("000d", hex("00020401")) + extension("0017", {}));
    TlsProtocol p;
    p.m_isServer = true;
    Parsed r;
    feed(p, kTlsHsClientHello, body, r);
    ASSERT_TRUE(r.ok);
    TlsClientHello *ch = p.dequeueClientHello();
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->m_minorVersion, 1);
    EXPECT_EQ(Bytes(ch->m_random.getData(), ch->m_random.getData() + 32), pattern(32, 3));
    EXPECT_EQ(ch->m_sessionId.getSize(), 2u);
    EXPECT_EQ(ch->m_cipherSuites.getSize(), 6u);
    EXPECT_FALSE(ch->m_curveP256);
    EXPECT_TRUE(ch->m_curveP384);
    EXPECT_TRUE(ch->m_renegotiationInfo);
    EXPECT_EQ(ch->m_renegotiatedConnection.getSize(), 0u);
    EXPECT_TRUE(ch->m_statusRequest);
    EXPECT_TRUE(ch->m_signatureAlgorithms);
    EXPECT_TRUE(ch->m_extendedMasterSecret);
    ch->release();

    // The signalling suite alone stands for renegotiation_info.
    TlsProtocol q;
    q.m_isServer = true;
    feed(q, kTlsHsClientHello, hex("0303") + pattern(32, 3) + hex("00" "0004002f00ff" "0100"), r);
    ASSERT_TRUE(r.ok);
    ch = q.dequeueClientHello();
    EXPECT_TRUE(ch->m_renegotiationInfo);
    ch->release();

    // A client receiving any of these ends the connection.
    TlsProtocol client;
    for (const int32_t type : {kTlsHsClientHello, kTlsHsClientKeyExchange, kTlsHsCertificateVerify}) {
        Parsed c;
        feed(client, type, helloHead(), c);
        EXPECT_FALSE(c.ok);
        EXPECT_EQ(c.alert, kTlsAlertUnexpectedMessage);
    }
}

TEST(TlsClientMessages, VerboseLogNamesEachClientHelloExtension)
{
    const Bytes body = helloHead() + extensions(extension("0000", hex("0000")) + extension("0023", {}) +
                                                extension("ff01", hex("00")) + extension("1234", hex("abcdef")));
    TlsProtocol p;
    p.m_isServer = true;
    Parsed r;
    r.log.m_verboseLogging = true;
    feed(p, kTlsHsClientHello, body, r);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.log.hasData("clientHelloExtensionsLen=22"));
    for (const char *line : {"HelloExtension=server_name", "HelloExtensionLen=2", "HelloExtension=SessionTicket",
                             "HelloExtensionLen=0", "HelloExtension=renegotiation_info", "HelloExtension=4660",
                             "HelloExtensionLen=3"})
        EXPECT_TRUE(r.log.hasData(line)) << line;

    // Not in quiet mode.
    TlsProtocol q;
    q.m_isServer = true;
    Parsed quiet;
    feed(q, kTlsHsClientHello, body, quiet);
    ASSERT_TRUE(quiet.ok);
    EXPECT_FALSE(quiet.log.hasData("HelloExtension=server_name"));
}

TEST(TlsClientMessages, ClientKeyExchangeTable)
{
    struct Case {
        const char *name;
        uint16_t suite;
        int32_t minor;
        Bytes body;
        Bytes kept; // empty: refused
    };
    const Case cases[] = {
        {"rsa", 0x002F, 3, hex("0003aabbcc"), hex("aabbcc")},
        {"rsa prefix short of the body", 0x002F, 3, hex("0002aabbcc"), {}},
        {"rsa prefix past the body", 0x002F, 3, hex("0004aabbcc"), {}},
        {"one byte", 0x002F, 3, hex("00"), {}},
        {"dhe", 0x0033, 1, hex("0002abcd"), hex("abcd")},
        {"ecdhe", 0xC02F, 3, hex("0404aabbcc"), hex("04aabbcc")},
        {"ecdhe with a two-byte prefix", 0xC02F, 3, hex("000304aabb"), {}},
        {"ssl 3.0 keeps the body", 0x002F, 0, hex("0003aabbcc"), hex("0003aabbcc")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TlsProtocol p;
        p.m_isServer = true;
        p.m_majorVersion = 3;
        p.m_minorVersion = c.minor;
        p.m_cipherSuite = *TlsCipherSuites::findById(uint8_t(c.suite >> 8), uint8_t(c.suite));
        Parsed r;
        feed(p, kTlsHsClientKeyExchange, c.body, r);
        EXPECT_EQ(r.ok, !c.kept.empty());
        if (c.kept.empty()) {
            EXPECT_EQ(r.alert, kTlsAlertDecodeError);
            continue;
        }
        TlsClientKeyExchange *cke = p.dequeueClientKeyExchange();
        ASSERT_NE(cke, nullptr);
        const DataBuffer &d = cke->m_exchangeData;
        EXPECT_EQ(Bytes(d.getData(), d.getData() + d.getSize()), c.kept);
        cke->release();
    }
}

TEST(TlsClientMessages, CertificateVerifyTable)
{
    struct Case {
        const char *name;
        int32_t minor;
        Bytes body;
        bool ok;
        const char *error;
    };
    const Case cases[] = {
        {"tls 1.2", 3, hex("04010003aabbcc"), true, nullptr},
        {"tls 1.2, length one short", 3, hex("04010002aabbcc"), false,
         "Invalid certificate verify signature length."},
        {"tls 1.2, no room for the pair", 3, hex("0401"), false, "Certificate verify message too short (a)"},
        {"tls 1.0", 1, hex("0003aabbcc"), true, nullptr},
        {"tls 1.0, length past the body", 1, hex("0004aabbcc"), false,
         "Invalid signature length -- does not match message length + 2."},
        {"empty", 1, {}, false, "Zero-length CertificateVerify message"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TlsProtocol p;
        p.m_isServer = true;
        p.m_majorVersion = 3;
        p.m_minorVersion = c.minor;
        Parsed r;
        feed(p, kTlsHsCertificateVerify, c.body, r);
        EXPECT_EQ(r.ok, c.ok);
        if (c.error) {
            EXPECT_TRUE(r.log.hasError(c.error));
            continue;
        }
        TlsHandshakeMessage *m = p.dequeueCertificateVerify();
        ASSERT_NE(m, nullptr);
        auto *cv = static_cast<TlsCertificateVerify *>(m);
        EXPECT_EQ(cv->m_signature.getSize(), 3u);
        EXPECT_EQ(cv->m_hashAlg, c.minor == 3 ? 4 : 0);
        EXPECT_EQ(cv->m_sigAlg, c.minor == 3 ? 1 : 0);
        m->release();
    }
}

} // namespace

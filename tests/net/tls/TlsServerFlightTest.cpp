// The server's hello and first flight, byte by byte: the ServerHello with and
// without renegotiation_info, the ServerKeyExchange head, the
// CertificateRequest and the suite chosen from the client's offer.
#include <gtest/gtest.h>

#include <string>

#include "net/tls/TlsCipherSuite.h"
#include "net/tls/TlsHandshakeMessage.h"
#include "net/tls/TlsHelloMessages.h"
#include "net/tls/TlsProtocol.h"
#include "net/tls/TlsSettings.h"
#include "pki/api/SharedCertChain.h"
#include "tests/net/tls/TlsKeyExchangeAnswers.h"
#include "tests/net/tls/TlsServerChain.h"
#include "tests/net/tls/TlsTestBytes.h"
#include "tests/os/RecordingLog.h"
#include "text/ZdStringTable.h"

namespace {

using tlstest::Bytes;
using tlstest::hex;
using tlstest::pattern;

Bytes bytesOf(const DataBuffer &b) { return Bytes(b.getData(), b.getData() + b.getSize()); }

// A server that read a ClientHello offering the suites (2 bytes each) at TLS 1.minor - 1.
void clientOffers(TlsProtocol &p, const Bytes &suites, int32_t minor, bool reneg, bool curves = true)
{
    // The hello is filled in by hand and nothing is parsed, so what buildServerHello needs for its
    // choices has to be set here.
    p.m_isServer = true;
    p.m_clientHello = TlsClientHello::createNew();
    p.m_clientHello->m_majorVersion = 3;
    p.m_clientHello->m_minorVersion = minor;
    const Bytes r = pattern(32, 5);
    p.m_clientHello->m_random.append(r.data(), 32);
    p.m_clientHello->m_cipherSuites.append(suites.data(), uint32_t(suites.size()));
    // The null method has to be offered: buildServerHello fails without it, as the end of
    // SuiteChoice shows.
    p.m_clientHello->m_compressionMethods.appendChar(0);
    p.m_clientHello->m_renegotiationInfo = reneg;
    p.m_clientHello->m_curveP256 = curves;
    // No version choice runs here, so the protocol's own version is set straight to the client's.
    p.m_majorVersion = 3;
    p.m_minorVersion = minor;
}

TEST(TlsServerFlight, ServerHelloBytes)
{
    struct Case {
        uint16_t suite;
        bool reneg;
        const char *saved;
        const char *tail; // after the suite and compression bytes
    };
    // The tails are the extensions block. 0005 is its length, ff01 the renegotiation_info type,
    // 0001 the data length and 00 an empty verify data. An ECDHE suite adds the six bytes
    // 000b00020100 (point formats), which makes the block 5 + 6 = 11 = 000b. Without
    // renegotiation_info from the client there is no block at all, not even a zero length, and the
    // ECDHE suite's point formats are left out too.
    const Case cases[] = {
        {0x002F, false, "", ""},
        {0x002F, true, "", "0005ff01000100"},
        {0xC02F, true, "", "000bff01000100000b00020100"},
        {0xC02F, false, "", ""},
        {0x002F, true, "ab", ""},
    };
    for (const Case &c : cases) {
        TlsProtocol p;
        clientOffers(p, {uint8_t(c.suite >> 8), uint8_t(c.suite)}, 3, c.reneg);
        _clsTls settings;
        RecordingLog log;
        ASSERT_TRUE(p.buildServerHello(settings, log));
        EXPECT_EQ(p.m_cipherSuite.id, c.suite);
        Bytes tail = hex(c.tail);
        if (std::string(c.saved) == "ab") {
            // A renegotiation after TLS handshakes: 12 bytes of verify data each side.
            const Bytes cv = pattern(12, 1), sv = pattern(12, 50);
            // Appended after buildServerHello, so it is compileServerHello that has to pick the
            // verify data up.
            p.m_savedClientVerifyData.append(cv.data(), 12);
            p.m_savedServerVerifyData.append(sv.data(), 12);
            // Both sides' data make 24 = 0x18 bytes. With its own length byte the extension holds
            // 25 = 0x19, and with the four bytes of type and length the block holds 29 = 0x1d.
            tail = hex("001dff01001918");
            tail.insert(tail.end(), cv.begin(), cv.end());
            tail.insert(tail.end(), sv.begin(), sv.end());
        }
        DataBuffer out;
        ASSERT_TRUE(p.compileServerHello(out, log));
        const Bytes msg = bytesOf(out);
        // The fixed part is version 2, random 32, session id length 1, suite 2 and compression 1,
        // which is 38 bytes. The four-byte handshake header comes on top, so the session id length
        // stands at offset 4 + 2 + 32 = 38 and the tail starts at 42.
        const uint32_t bodyLen = 38 + uint32_t(tail.size());
        ASSERT_EQ(msg.size(), 4 + bodyLen);
        EXPECT_EQ(Bytes(msg.begin(), msg.begin() + 4), (Bytes{2, 0, uint8_t(bodyLen >> 8), uint8_t(bodyLen)}));
        EXPECT_EQ(Bytes(msg.begin() + 4, msg.begin() + 6), hex("0303"));
        EXPECT_EQ(msg[38], 0x00) << "no session id";
        EXPECT_EQ(Bytes(msg.begin() + 39, msg.begin() + 42),
                  (Bytes{uint8_t(c.suite >> 8), uint8_t(c.suite), 0}));
        EXPECT_EQ(Bytes(msg.begin() + 42, msg.end()), tail);
    }
}

TEST(TlsServerFlight, WholeFlight)
{
    SharedCertChain *chain = tlstest::serverChain(hex(kxanswers::kRsaCert), hex(kxanswers::kRsaKey));
    // RSA without client certificates: ServerHello, Certificate, ServerHelloDone.
    TlsProtocol p;
    clientOffers(p, hex("002f"), 3, false);
    p.m_serverCertChain = chain;
    // One reference for each protocol object that is given the chain; the test's own is released
    // at its end.
    chain->addRef();
    _clsTls settings;
    RecordingLog log;
    ASSERT_TRUE(p.buildServerHello(settings, log));
    DataBuffer flight;
    ASSERT_TRUE(p.compileToServerHelloDone(flight, log)) << (log.errors.empty() ? "" : log.errors.back());
    Bytes f = bytesOf(flight);
    // Guards the reads up to offset 45 below.
    ASSERT_GT(f.size(), 46u);
    EXPECT_EQ(f[0], kTlsHsServerHello);
    EXPECT_EQ(f[42], kTlsHsCertificate);
    const Bytes cert = hex(kxanswers::kRsaCert);
    // A three-byte list length, a three-byte certificate length and the one certificate.
    const uint32_t certMsg = 3 + 3 + uint32_t(cert.size());
    EXPECT_EQ(Bytes(f.begin() + 43, f.begin() + 46), (Bytes{0, uint8_t(certMsg >> 8), uint8_t(certMsg)}));
    EXPECT_EQ(Bytes(f.end() - 4, f.end()), hex("0e000000"));
    // The exact size also shows that no ServerKeyExchange and no CertificateRequest slipped in: 42
    // for the ServerHello, header and body of the Certificate, and 4 for the ServerHelloDone.
    EXPECT_EQ(f.size(), 42 + 4 + certMsg + 4);

    // ECDHE with three acceptable CA names at TLS 1.2 and at TLS 1.0.
    for (const int minor : {3, 1}) {
        TlsProtocol q;
        clientOffers(q, hex("c013"), minor, false);
        q.m_serverCertChain = chain;
        chain->addRef();
        // Naming acceptable CAs is what brings the CertificateRequest into the flight; the RSA
        // flight above named none.
        for (const char *n : {"CN=One", "CN=Two", "O=Three"})
            q.m_acceptableCaNames->appendString(false, StringBuffer(n));
        ASSERT_TRUE(q.buildServerHello(settings, log));
        DataBuffer out;
        ASSERT_TRUE(q.compileToServerHelloDone(out, log));
        const Bytes b = bytesOf(out);
        const size_t ske = 42 + 4 + certMsg;
        ASSERT_EQ(b[ske], kTlsHsServerKeyExchange);
        // 03 is a named curve, 0017 is P-256, 41 is the point's length (65 bytes) and 04 starts an
        // uncompressed point.
        EXPECT_EQ(Bytes(b.begin() + ske + 4, b.begin() + ske + 9), hex("0300174104"));
        // Reads the low two of the three length bytes, which is enough for a message this short.
        // The signature's length can vary, so the next message has to be found through this
        // length.
        const size_t skeLen = (b[ske + 2] << 8) | b[ske + 3];
        const size_t req = ske + 4 + skeLen;
        ASSERT_EQ(b[req], kTlsHsCertificateRequest);
        // Two certificate types (01, 02) come first. TLS 1.2 then adds four bytes of hash and
        // signature pairs, 0401 (SHA-256 with RSA) and 0201 (SHA-1 with RSA); at TLS 1.0 the pairs
        // are absent.
        const Bytes head = minor == 3 ? hex("020102000404010201") : hex("020102");
        EXPECT_EQ(Bytes(b.begin() + req + 4, b.begin() + req + 4 + head.size()), head);
        EXPECT_EQ(Bytes(b.end() - 4, b.end()), hex("0e000000"));
    }
    chain->release();
}

TEST(TlsServerFlight, SuiteChoice)
{
    struct Case {
        const char *what;
        const char *offered;
        int32_t minor;
        const char *allowed;
        bool curves;
        uint16_t chosen; // 0: none
    };
    // Where several suites fit, the server's order decides: the client lists 002f first in the
    // first row and still gets c013. In the row with a suite by name, case and the spaces around
    // the name do not matter, and the name wins over the later aes128, which would have given
    // 002f. An unknown keyword is passed over and the next one is used.
    const Case cases[] = {
        {"table order wins", "002fc013", 3, "", true, 0xC013},
        {"no curve, no ECDHE", "c013002f", 3, "", false, 0x002F},
        {"ECDSA needs a key we lack", "c009", 3, "", true, 0},
        {"GCM only at TLS 1.2", "c02f002f", 2, "", true, 0x002F},
        {"ChaCha20 only at TLS 1.2", "cca8c014", 1, "", true, 0xC014},
        {"3DES asked, not offered", "002f", 3, "3des", true, 0},
        {"3DES asked and offered", "002f000a", 3, "3des", true, 0x000A},
        {"a suite by name", "002f0035", 3, " tls_rsa_with_aes_256_cbc_sha ,aes128", true, 0x0035},
        {"AES prefers 256", "002f0035", 3, "AES", true, 0x0035},
        {"unknown keyword, then RC4", "0005", 3, "nonsense,rc4", true, 0x0005},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TlsProtocol p;
        clientOffers(p, hex(c.offered), c.minor, false, c.curves);
        _clsTls settings;
        settings.put_AllowedCiphers(XString(c.allowed));
        RecordingLog log;
        EXPECT_EQ(p.buildServerHello(settings, log), c.chosen != 0);
        if (c.chosen) {
            EXPECT_EQ(p.m_cipherSuite.id, c.chosen);
            EXPECT_EQ((p.m_serverHello->m_suiteHi << 8) | p.m_serverHello->m_suiteLo, c.chosen);
        } else {
            EXPECT_TRUE(log.hasError("Unable to select suitable cipher suite."));
        }
    }
    // No null compression offered.
    TlsProtocol p;
    clientOffers(p, hex("002f"), 3, false);
    // Method 1 alone is left in the offer, so the suite fits and the compression is what fails.
    p.m_clientHello->m_compressionMethods.clearData();
    p.m_clientHello->m_compressionMethods.appendChar(1);
    _clsTls settings;
    RecordingLog log;
    EXPECT_FALSE(p.buildServerHello(settings, log));
    EXPECT_TRUE(log.hasError("Unable to select suitable compression method."));
}

} // namespace

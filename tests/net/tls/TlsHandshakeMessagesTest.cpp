// The handshake message model: wire bytes of ClientKeyExchange and Finished,
// the CertificateRequest's room and hash choice, type names, the chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "net/tls/TlsCertificateMessages.h"
#include "net/tls/TlsHelloMessages.h"
#include "net/tls/TlsKeyExchangeMessages.h"
#include "pki/x509/ZandrelX509Holder.h"
#include "tests/net/tls/TlsTestBytes.h"
#include "tests/os/RecordingLog.h"

namespace {

using tlstest::Bytes;
using tlstest::hex;
using tlstest::pattern;

// Copies the content into a vector, so one EXPECT_EQ compares length and bytes together.
Bytes bytesOf(const DataBuffer &b) { return Bytes(b.getData(), b.getData() + b.getSize()); }

TEST(TlsHandshakeMessages, ClientKeyExchangeBytes)
{
    // One wire form: head is the hex of what must stand before the exchange data, which is the
    // message header and, from TLS 1.0 on, the inner length.
    struct Row {
        int32_t minor, kind;
        uint32_t len;
        const char *head;
    };
    // With minor 3, 130 bytes of RSA data get a two-byte length, so the message length is 132, or
    // 0x84. A 65-byte point gets one length byte: 66, or 0x42. DH has two again: 256 + 2 = 0x102.
    // With minor 0 the RSA and ECDH data follow the header directly, and the message length is
    // that of the data.
    const Row rows[] = {
        {3, kTlsKeyExchangeRsa, 130, "1000008400" "82"},
        {0, kTlsKeyExchangeRsa, 130, "10000082"},
        {3, kTlsKeyExchangeEcdh, 65, "1000004241"},
        {0, kTlsKeyExchangeEcdh, 65, "10000041"},
        {1, kTlsKeyExchangeDh, 256, "1000010201" "00"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.head);
        TlsClientKeyExchange *m = TlsClientKeyExchange::createNew();
        ASSERT_NE(m, nullptr);
        const Bytes data = pattern(r.len, 5);
        m->m_exchangeData.append(data.data(), r.len);
        DataBuffer out;
        ASSERT_TRUE(m->serialize(r.minor, r.kind, out));
        Bytes want = hex(r.head);
        want.insert(want.end(), data.begin(), data.end());
        EXPECT_EQ(bytesOf(out), want);
        m->release();
    }
    // A point longer than its one length byte can say is refused, not cut.
    TlsClientKeyExchange big;
    big.m_exchangeData.appendCharN(4, 256);
    DataBuffer out;
    EXPECT_FALSE(big.serialize(3, kTlsKeyExchangeEcdh, out));
}

TEST(TlsHandshakeMessages, Finished)
{
    RecordingLog log;
    TlsFinished *f = TlsFinished::createNew();
    ASSERT_NE(f, nullptr);
    // The creator holds the one reference, which the release at the end of the test gives back.
    EXPECT_EQ(f->refCount(), 1);
    const Bytes vd = pattern(12, 9);
    ASSERT_TRUE(f->setVerifyData(vd.data(), 12, log));
    DataBuffer out;
    ASSERT_TRUE(f->serialize(out));
    // Type 20 (0x14), then the 24-bit length 12.
    Bytes want = hex("1400000c");
    want.insert(want.end(), vd.begin(), vd.end());
    EXPECT_EQ(bytesOf(out), want);
    // One byte more than the 36 that the longest verify data takes, the SSL 3.0 form of an MD5 and
    // a SHA-1 digest (16 + 20).
    const Bytes tooLong(37, 1);
    EXPECT_FALSE(f->setVerifyData(tooLong.data(), 37, log));
    EXPECT_TRUE(log.hasError("Verify data too large."));
    // The pointer is good here; the zero length alone is refused.
    EXPECT_FALSE(f->setVerifyData(tooLong.data(), 0, log));
    EXPECT_TRUE(log.hasError("Verify data is missing."));
    // The failures kept the earlier verify data.
    EXPECT_EQ(f->m_verifyDataLen, 12);
    // Exactly 36 bytes still fit.
    EXPECT_TRUE(f->setVerifyData(tooLong.data(), 36, log));
    f->release();
}

TEST(TlsHandshakeMessages, CertificateRequestHashChoice)
{
    // The pairs use the TLS 1.2 wire codes: hash 1 is MD5, 2 SHA-1, 4 SHA-256; signature 1 is RSA,
    // 3 ECDSA. The expected hashId is the chooser's own number, not a wire code: wire hash 4 comes
    // out as 7 and wire hash 2 as 1.
    struct Row {
        std::vector<std::pair<int32_t, int32_t>> pairs; // (hash, signature) as on the wire
        bool found;
        int32_t hashId;
    };
    const Row rows[] = {
        {{{4, 1}, {2, 1}}, true, 7},         // SHA-256 wins wherever it stands
        {{{2, 1}, {4, 1}}, true, 7},
        {{{1, 1}, {2, 1}}, true, 1},         // SHA-1 before MD5
        {{{1, 1}}, false, 0},                // MD5 alone: never
        {{{4, 3}, {2, 3}}, false, 0},        // ECDSA only
        {{{5, 1}, {6, 1}}, false, 0},        // SHA-384 and SHA-512 are not signed with here
        {{}, false, 0},
    };
    for (const Row &r : rows) {
        TlsCertificateRequest req;
        for (auto [h, s] : r.pairs)
            ASSERT_TRUE(req.addSigHashPair(h, s));
        // Both start at -1, so the zeros expected when no pair fits show that the call wrote them.
        int32_t hashId = -1, sigId = -1;
        EXPECT_EQ(req.chooseRsaSigHash(hashId, sigId), r.found);
        EXPECT_EQ(hashId, r.hashId);
        EXPECT_EQ(sigId, r.found ? 1 : 0);
    }
}

TEST(TlsHandshakeMessages, CertificateRequestRoom)
{
    TlsCertificateRequest req;
    int kept = 0;
    // 40 pairs are offered and 32 fit. The last eight are refused without moving the count, and
    // repeated pairs take up room like different ones.
    for (int i = 0; i < 40; ++i)
        kept += req.addSigHashPair(2, 1) ? 1 : 0;
    EXPECT_EQ(kept, 32);
    EXPECT_EQ(req.m_numSigHashPairs, 32);
    for (int32_t t : {1, 2, 64, 3})
        EXPECT_TRUE(req.addCertType(t));
    // Four certificate types fill the room, so the fifth is turned away and the count stays at
    // four.
    EXPECT_FALSE(req.addCertType(4));
    EXPECT_EQ(req.m_numCertTypes, 4);
}

TEST(TlsHandshakeMessages, TypeNames)
{
    RecordingLog log;
    TlsHandshakeMessage::logType("MessageType", kTlsHsFinished, log);
    TlsHandshakeMessage::logType("MessageType", kTlsHsServerHelloDone, log);
    EXPECT_TRUE(log.hasData("MessageType=HandshakeFinished"));
    EXPECT_TRUE(log.hasData("MessageType=ServerHelloDone"));
    // Checked before the bad code is logged, so it speaks for the two known names alone.
    EXPECT_TRUE(log.errors.empty());
    TlsHandshakeMessage::logType("MessageType", 3, log);
    EXPECT_TRUE(log.hasError("Invalid code for handshake message."));
    // A type can be valid in the protocol and still have no name here, so a caller of typeName
    // must be ready for null.
    EXPECT_EQ(TlsHandshakeMessage::typeName(kTlsHsNewSessionTicket), nullptr);
    TlsHandshakeMessage *plain = TlsHandshakeMessage::createNew();
    ASSERT_NE(plain, nullptr);
    // The plain message has type 0, whereas a TlsClientHello comes from createNew with its type
    // set.
    EXPECT_EQ(plain->m_type, 0);
    plain->release();
}

TEST(TlsHandshakeMessages, HellosAndCertificates)
{
    TlsClientHello *hello = TlsClientHello::createNew();
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->m_type, kTlsHsClientHello);
    // The length is given because the bytes contain zeros, at which a C string would end. They are
    // the suites C0 2F and 00 2F and one stray byte.
    hello->m_cipherSuites.append("\xc0\x2f\x00\x2f\x00", 5);
    EXPECT_TRUE(hello->offersSuite(0x00, 0x2F));
    // The bytes 2F 00 do stand next to each other, at offsets 1 and 3, but a suite can begin only
    // at an even offset.
    EXPECT_FALSE(hello->offersSuite(0x2F, 0x00)); // no match across suite boundaries
    EXPECT_FALSE(hello->offersSuite(0x00, 0x00)); // nor in the odd trailing byte
    hello->release();

    std::ifstream in(std::string(ZD_SOURCE_DIR) + "/tests/fuzz/corpus/x509_load/leaf.der", std::ios::binary);
    const Bytes der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as empty, so this stops the test before the parser gets
    // no data.
    ASSERT_FALSE(der.empty());
    RecordingLog log;
    TlsCertificates *certs = TlsCertificates::createNew();
    ASSERT_NE(certs, nullptr);
    certs->m_certs.appendObject(ZandrelX509Holder::createFromDer(der.data(), uint32_t(der.size()), log));
    EXPECT_EQ(certs->numCertificates(), 1);
    EXPECT_NE(certs->getCertificate(0, log), nullptr);
    // Index 1 is one past the single certificate: the answer is null with a logged error.
    EXPECT_EQ(certs->getCertificate(1, log), nullptr);
    EXPECT_TRUE(log.hasError("Certificate not available in TlsCertificates object."));
    certs->logCertificates(log);
    // Logging opens one "certificate" context for each certificate held, here one.
    EXPECT_EQ(std::count(log.contexts.begin(), log.contexts.end(), "certificate"), 1);
    certs->release();
}

} // namespace

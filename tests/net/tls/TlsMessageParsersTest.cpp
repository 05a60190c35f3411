// The parsers of what a client receives, fed message bodies directly: the
// wire checks, the bounds on every length and the checks of the server's
// choice against the offer.
#include <gtest/gtest.h>

#include <string>

#include "net/tls/TlsCertificateMessages.h"
#include "net/tls/TlsHelloMessages.h"
#include "net/tls/TlsKeyExchangeMessages.h"
#include "net/tls/TlsProtocol.h"
#include "net/tls/TlsRecordProtection.h"
#include "tests/net/tls/TlsEchoEndpoint.h"

namespace {

using tlstest::Bytes;
using tlstest::cat;
using tlstest::hex;

// A ServerHello body: version, random, empty session id, suite, compression, then extra.
Bytes serverHello(int minor, uint16_t suite, int compression = 0, const Bytes &extra = {})
{
    // A body with no extras is 38 bytes: version at 0, random at 2, session id length at 34, suite
    // at 35, compression at 37. The rows below that cut at 34 or append from 38 depend on these
    // offsets.
    Bytes b = {3, static_cast<unsigned char>(minor)};
    b.insert(b.end(), 32, 0x5A);
    b.push_back(0);
    // The suite goes high byte first, so 0xC02F becomes C0 2F.
    b.push_back(static_cast<unsigned char>(suite >> 8));
    b.push_back(static_cast<unsigned char>(suite));
    b.push_back(static_cast<unsigned char>(compression));
    b.insert(b.end(), extra.begin(), extra.end());
    return b;
}

// One protocol with its own log and last alert. Queue, log and alert carry over between runs of
// the same Parse, so table tests make a new one for each row to keep an earlier failure from
// satisfying a later check.
struct Parse {
    TlsProtocol p;
    RecordingLog log;
    int32_t alert = -1;

    // A client that offered these suites at TLS 1.2.
    void offer(std::initializer_list<uint16_t> suites)
    {
        // Without this call there is no offer to compare with, which is how the wire-form test
        // accepts a ServerHello on its form and a known suite alone.
        p.m_clientHello = TlsClientHello::createNew();
        p.m_clientHello->m_majorVersion = 3;
        p.m_clientHello->m_minorVersion = 3;
        for (uint16_t s : suites) {
            p.m_clientHello->m_cipherSuites.appendChar(uint8_t(s >> 8));
            p.m_clientHello->m_cipherSuites.appendChar(uint8_t(s));
        }
    }
    bool run(int type, const Bytes &body)
    {
        // The body goes in without the handshake header; type and length are passed separately. On
        // failure the protocol leaves its alert code in alert for the test to read.
        return p.processHandshakeMessage(type, body.data(), uint32_t(body.size()), alert, log);
    }
};

TEST(TlsMessageParsers, ServerHelloWireForm)
{
    struct Row {
        const char *what;
        Bytes body;
        bool ok;
        const char *error;
        int32_t alert;
    };
    const Bytes noExt = serverHello(3, 0xC02F);
    // Each bad body breaks one rule. In "session id past the end" the length byte says 33 and
    // nothing follows. {0, 9, 0, 5, 0, 0} claims a 9-byte block with 4 bytes present, and {0, 4,
    // 0, 5, 0, 1} fills its block with a header whose one data byte is absent. In 0006ff010002050a
    // the extension holds two bytes, but its inner length 5 has only one byte after it. Faults in
    // the outer lengths give illegal_parameter, faults in an extension's content or a repeated
    // type decode_error.
    const Row rows[] = {
        {"38 bytes, no extensions", noExt, true, nullptr, kTlsAlertNone},
        {"34 bytes", Bytes(noExt.begin(), noExt.begin() + 34), false, "ServerHello too short (2).",
         kTlsAlertIllegalParameter},
        {"session id past the end", cat({Bytes(noExt.begin(), noExt.begin() + 34), {33}}), false,
         "ServerHello too short (3).", kTlsAlertIllegalParameter},
        {"one stray byte", serverHello(3, 0xC02F, 0, {0}), false, "ServerHello too long.",
         kTlsAlertIllegalParameter},
        {"empty extension block", serverHello(3, 0xC02F, 0, {0, 0}), true, nullptr, kTlsAlertNone},
        {"empty extension block and a stray byte", serverHello(3, 0xC02F, 0, {0, 0, 0}), false,
         "ServerHello too long.", kTlsAlertIllegalParameter},
        {"block too short for one extension", serverHello(3, 0xC02F, 0, {0, 2, 0, 0}), false,
         "ServerHello extensions length too short.", kTlsAlertIllegalParameter},
        {"block longer than the message", serverHello(3, 0xC02F, 0, {0, 9, 0, 5, 0, 0}), false,
         "ServerHello extensions length too long.", kTlsAlertIllegalParameter},
        {"extension past its block", serverHello(3, 0xC02F, 0, {0, 4, 0, 5, 0, 1}), false,
         "Specific ServerHello extension length too long.", kTlsAlertIllegalParameter},
        {"renegotiation_info whose length lies", serverHello(3, 0xC02F, 0, hex("0006ff010002050a")), false,
         "Error in renegotiate extension data.", kTlsAlertDecodeError},
        {"extended_master_secret with data", serverHello(3, 0xC02F, 0, hex("00050017000100")), false,
         "The extended_master_secret extension is not empty.", kTlsAlertDecodeError},
        {"status_request twice", serverHello(3, 0xC02F, 0, hex("0008" "00050000" "00050000")), false,
         "ServerHello names one extension type twice.", kTlsAlertDecodeError},
        {"renegotiation_info twice, apart", serverHello(3, 0xC02F, 0, hex("000e" "ff01000100" "00050000" "ff01000100")),
         false, "ServerHello names one extension type twice.", kTlsAlertDecodeError},
        {"suite outside the table", serverHello(3, 0xC02C), false, "Did not find cipher suite!",
         kTlsAlertIllegalParameter},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        Parse t;
        EXPECT_EQ(t.run(kTlsHsServerHello, r.body), r.ok);
        if (r.error) {
            EXPECT_TRUE(t.log.hasError(r.error));
        }
        EXPECT_EQ(t.alert, r.alert);
    }
    // Extensions that are read: status_request, renegotiation_info with its data.
    Parse t;
    // The block is 0x0d = 13 bytes: 4 for the empty status_request and 9 for renegotiation_info,
    // whose 5 data bytes are the inner length 4 and aabbccdd.
    ASSERT_TRUE(t.run(kTlsHsServerHello, serverHello(3, 0xC02F, 0, hex("000d00050000ff01000504aabbccdd"))));
    TlsServerHello *sh = t.p.dequeueServerHello();
    ASSERT_NE(sh, nullptr);
    EXPECT_TRUE(sh->m_statusRequest);
    EXPECT_TRUE(sh->m_renegotiationInfo);
    // The stored value leaves out the inner length byte.
    EXPECT_TRUE(sh->m_renegotiatedConnection.equalsBytes("\xaa\xbb\xcc\xdd", 4));
    EXPECT_EQ(t.p.m_cipherSuite.id, 0xC02Fu);
    EXPECT_EQ(t.p.m_minorVersion, 3);
    // A dequeued message belongs to the caller, who must release it.
    sh->release();
}

TEST(TlsMessageParsers, ServerHelloMustChooseFromTheOffer)
{
    struct Row {
        const char *what;
        Bytes body;
        int32_t alert;
    };
    // These bodies are all well formed, so the refusal comes from comparing the choice with the
    // offer or with the version. Several rows share illegal_parameter, so the alert alone doesn't
    // tell which check fired.
    const Row rows[] = {
        {"suite not offered", serverHello(3, 0x002F), kTlsAlertIllegalParameter},
        {"version above the offer", serverHello(4, 0xC02F), kTlsAlertProtocolVersion},
        {"compression other than null", serverHello(3, 0xC02F, 1), kTlsAlertIllegalParameter},
        {"GCM at TLS 1.1", serverHello(2, 0xC02F), kTlsAlertIllegalParameter},
        {"ChaCha20-Poly1305 at TLS 1.0", serverHello(1, 0xCCA8), kTlsAlertIllegalParameter},
        {"SHA-256 MAC at TLS 1.1", serverHello(2, 0x003C), kTlsAlertIllegalParameter},
        {"extended_master_secret not offered", serverHello(3, 0xC02F, 0, hex("000400170000")),
         kTlsAlertUnsupportedExtension},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        Parse t;
        // The suites in the three version rows must be offered here, or those rows would fail as
        // "not offered" and prove nothing about the version. 0x002F is left out for the first row.
        t.offer({0xC02F, 0xCCA8, 0x003C, 0xC013});
        EXPECT_FALSE(t.run(kTlsHsServerHello, r.body));
        EXPECT_EQ(t.alert, r.alert);
        // A refused ServerHello must leave no trace: nothing queued and no suite selected.
        EXPECT_FALSE(t.p.hasQueuedMessages());
        EXPECT_EQ(t.p.m_cipherSuite.id, 0u);
    }
    // A CBC SHA-1 suite at TLS 1.0 is fine.
    Parse t;
    t.offer({0xC02F, 0xC013});
    // The offer's version is a ceiling: minor 1 is accepted under an offer of 3 because this suite
    // has no need of TLS 1.2.
    EXPECT_TRUE(t.run(kTlsHsServerHello, serverHello(1, 0xC013)));
    // extended_master_secret answers the offer.
    Parse ems;
    ems.offer({0xC02F});
    // The body is the one refused in the last row above; only this flag in the offer makes it
    // acceptable.
    ems.p.m_clientHello->m_extendedMasterSecret = true;
    ASSERT_TRUE(ems.run(kTlsHsServerHello, serverHello(3, 0xC02F, 0, hex("000400170000"))));
    TlsServerHello *sh = ems.p.dequeueServerHello();
    ASSERT_NE(sh, nullptr);
    EXPECT_TRUE(sh->m_extendedMasterSecret);
    sh->release();
}

TEST(TlsMessageParsers, CertificateRequestBounds)
{
    // Types rsa_sign and ecdsa_sign, then pairs, then an empty CA list.
    auto request = [](int pairs, bool tls12) {
        Bytes b = {2, 1, 64};
        if (tls12) {
            // The list length counts bytes, two per pair: 40 pairs give 80, sent as 00 50.
            b.push_back(static_cast<unsigned char>((2 * pairs) >> 8));
            b.push_back(static_cast<unsigned char>(2 * pairs));
            for (int i = 0; i < pairs; ++i) {
                // Only pair 39 has hash 4, and it lies beyond the 32 that are kept.
                b.push_back(i == 39 ? 4 : 2);
                b.push_back(1);
            }
        }
        b.push_back(0);
        b.push_back(0);
        return b;
    };
    {
        // 40 pairs: the first 32 are kept, the message is accepted.
        Parse t;
        // No ServerHello has run here, so the version is set by hand; the parser needs it to know
        // whether a pair list is present.
        t.p.m_majorVersion = 3;
        t.p.m_minorVersion = 3;
        ASSERT_TRUE(t.run(kTlsHsCertificateRequest, request(40, true)));
        TlsCertificateRequest *req = t.p.dequeueCertificateRequest();
        ASSERT_NE(req, nullptr);
        EXPECT_EQ(req->m_numSigHashPairs, 32);
        EXPECT_EQ(req->m_numCertTypes, 2);
        req->release();
    }
    {
        // The same bytes under TLS 1.0 carry no pair list: the CA length does not match.
        Parse t;
        t.p.m_majorVersion = 3;
        t.p.m_minorVersion = 1;
        // The body is 02 01 40, 00 04, 02 01 02 01, 00 00. With no pair list expected, 00 04 is
        // read as the CA list length while 6 bytes remain.
        EXPECT_FALSE(t.run(kTlsHsCertificateRequest, request(2, true)));
        EXPECT_EQ(t.alert, kTlsAlertDecodeError);
        Parse u;
        u.p.m_majorVersion = 3;
        u.p.m_minorVersion = 1;
        EXPECT_TRUE(u.run(kTlsHsCertificateRequest, request(0, false)));
    }
    // In the first, the pair list is 3 bytes long and can't be split into pairs. In the third, a
    // 3-byte CA list holds a name length of 5 with one byte after it. The last announces 9 types
    // and has one byte.
    const Bytes bad[] = {
        hex("0201400003020101"), // odd pair-list length
        hex("02014000020201000005"), // CA list longer than the message
        hex("020140000202010003000500"), // one DN length past the end
        hex("0901"),               // more types than bytes
    };
    for (const Bytes &b : bad) {
        Parse t;
        t.p.m_majorVersion = 3;
        t.p.m_minorVersion = 3;
        EXPECT_FALSE(t.run(kTlsHsCertificateRequest, b));
        EXPECT_EQ(t.alert, kTlsAlertDecodeError);
    }
}

TEST(TlsMessageParsers, ServerKeyExchangeForms)
{
    // The form of a ServerKeyExchange depends on the suite and version that a ServerHello fixed,
    // so one is parsed first. It stays at the head of the queue. The ASSERT leaves only this
    // lambda, not the calling test.
    auto afterHello = [](Parse &t, uint16_t suite, int minor) {
        t.offer({suite});
        // Replaces the minor version 3 that offer() set, so the server answers with exactly the
        // offered version.
        t.p.m_clientHello->m_minorVersion = minor;
        ASSERT_TRUE(t.run(kTlsHsServerHello, serverHello(minor, suite)));
    };
    {
        Parse t;
        afterHello(t, 0x002F, 3);
        // 0x002F uses plain RSA key exchange, in which the server sends no such message, so it is
        // refused whatever its body holds.
        EXPECT_FALSE(t.run(kTlsHsServerKeyExchange, hex("0001020001020001020000")));
        EXPECT_TRUE(t.log.hasError("Unexpected ServerKeyExchange message."));
    }
    {
        // DHE at TLS 1.2: p, g, Ys, hash/sig bytes and a 2-byte signature.
        Parse t;
        afterHello(t, 0x0033, 3);
        ASSERT_TRUE(t.run(kTlsHsServerKeyExchange, hex("0002fffb000102000203040401" "0002abcd")));
        // The ServerHello must be taken off first, since a dequeue looks only at the head and
        // would not find the key exchange behind it.
        TlsServerHello *sh = t.p.dequeueServerHello();
        ASSERT_NE(sh, nullptr);
        sh->release();
        TlsServerKeyExchange *kx = t.p.dequeueServerKeyExchange();
        ASSERT_NE(kx, nullptr);
        EXPECT_TRUE(kx->m_dhP.equalsBytes("\xff\xfb", 2));
        EXPECT_TRUE(kx->m_dhYs.equalsBytes("\x03\x04", 2));
        // The signed parameters keep their length prefixes: 4 bytes for p, 3 for g and 4 for Ys
        // make 11. The hash and signature bytes that follow are not part of them.
        EXPECT_EQ(kx->m_serverParams.getSize(), 11u);
        EXPECT_EQ(kx->m_hashAlg, 4);
        EXPECT_TRUE(kx->m_signature.equalsBytes("\xab\xcd", 2));
        kx->release();
    }
    struct Row {
        const char *what;
        Bytes body;
        const char *error;
    };
    // A body that passes begins 03 0017 01 04: curve type 3, curve 23, a one-byte point. The third
    // row claims a point of 0x41 = 65 bytes with 2 present. The signature must fill the rest
    // exactly: length 5 with one byte left and length 1 with two left both fail.
    const Row rows[] = {
        {"curve 29", hex("03001d0104" "04010000"), "Unsupported named curve."},
        {"curve type 1", hex("010017010404010000"), "Unsupported curve type."},
        {"point past the end", hex("030017410404"), "ServerKeyExchange message too short"},
        {"signature longer than the rest", hex("0300170104" "04010005aa"), "Invalid ECDHE signature length."},
        {"signature shorter than the rest", hex("0300170104" "040100" "01aabb"), "Invalid ECDHE signature length."},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        Parse t;
        afterHello(t, 0xC02F, 3);
        EXPECT_FALSE(t.run(kTlsHsServerKeyExchange, r.body));
        EXPECT_TRUE(t.log.hasError(r.error));
    }
    // TLS 1.0 ECDHE has no algorithm bytes.
    Parse t;
    afterHello(t, 0xC013, 1);
    // After the point comes the signature length 0002 at once. The one-byte point passes, as this
    // step checks lengths and not whether the point is on the curve.
    EXPECT_TRUE(t.run(kTlsHsServerKeyExchange, hex("0300170104" "0002aabb")));
}

TEST(TlsMessageParsers, CertificatesFinishedAndPlainMessages)
{
    // One Parse serves the whole test, because the end checks the queue that all these runs built
    // up.
    Parse t;
    EXPECT_TRUE(t.run(kTlsHsCertificate, hex("000000")));
    EXPECT_TRUE(t.log.hasInfo("Warning, no certificates were received!"));
    // The total says 4 but 3 bytes follow. The next three have a correct total: first a
    // certificate length of 9 with one byte left, then two one-byte certificates that fit but
    // can't be parsed.
    EXPECT_FALSE(t.run(kTlsHsCertificate, hex("000004000001")));
    EXPECT_TRUE(t.log.hasError("Total certificate message length is incorrect."));
    EXPECT_FALSE(t.run(kTlsHsCertificate, hex("000004000009aa")));
    EXPECT_FALSE(t.run(kTlsHsCertificate, hex("0000040000" "01aa")));
    EXPECT_FALSE(t.run(kTlsHsCertificate, hex("00000400000100")));
    EXPECT_EQ(t.alert, kTlsAlertBadCertificate);
    // 36 bytes is the longest accepted, the size of an SSL 3.0 Finished (MD5 and SHA-1 together);
    // TLS uses 12. Only the length is judged here, not the content.
    EXPECT_TRUE(t.run(kTlsHsFinished, Bytes(36, 1)));
    EXPECT_FALSE(t.run(kTlsHsFinished, Bytes(37, 1)));
    EXPECT_TRUE(t.log.hasError("Finished message is too long"));
    EXPECT_TRUE(t.run(kTlsHsServerHelloDone, {}));
    EXPECT_TRUE(t.run(kTlsHsCertificateStatus, hex("01000000")));
    EXPECT_FALSE(t.run(kTlsHsCertificateStatus, hex("02000000")));
    // A client sends this type and never receives it, so the type itself is refused.
    EXPECT_FALSE(t.run(kTlsHsClientKeyExchange, hex("0001aa")));
    EXPECT_EQ(t.alert, kTlsAlertUnexpectedMessage);
    // The queue keeps wire order, and each dequeue looks only at the head.
    EXPECT_EQ(t.p.headMessageType(), kTlsHsCertificate);
    // The Finished is second in the queue, so this returns null and leaves it in place for the
    // loop below.
    EXPECT_EQ(t.p.dequeueFinished(), nullptr);
    // CertificateStatus appears twice although the second run returned false: that refused message
    // was queued all the same, while the refused Certificate and Finished messages were not.
    const int32_t order[] = {kTlsHsCertificate, kTlsHsFinished, kTlsHsServerHelloDone, kTlsHsCertificateStatus,
                             kTlsHsCertificateStatus};
    for (int32_t type : order) {
        TlsHandshakeMessage *m = t.p.dequeueAny(t.log);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->m_type, type);
        m->release();
    }
    // -1 stands for an empty queue.
    EXPECT_EQ(t.p.headMessageType(), -1);
}

} // namespace

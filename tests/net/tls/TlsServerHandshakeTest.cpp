// The server's check of a client's CertificateVerify: only the pairs its
// CertificateRequest listed, the whole signed block compared (a DigestInfo
// naming another hash around the right digest fails), and the TLS 1.0 form.
#include <gtest/gtest.h>

#include <string>

#include "crypto/hash/HashRegistry.h"
#include "crypto/rsa/Pkcs1.h"
#include "crypto/rsa/Rsa2.h"
#include "crypto/rsa/RsaKey.h"
#include "net/socket/SocketParams.h"
#include "net/socket/TlsEndpoint.h"
#include "net/tls/TlsCertificateMessages.h"
#include "net/tls/TlsHelloMessages.h"
#include "net/tls/TlsProtocol.h"
#include "pki/keys/ZdPublicKey.h"
#include "pki/x509/ZandrelX509Holder.h"
#include "tests/net/tls/TlsKeyExchangeAnswers.h"
#include "tests/net/tls/TlsTestBytes.h"
#include "tests/os/RecordingLog.h"

namespace {

using tlstest::Bytes;
using tlstest::hex;
using tlstest::pattern;

// The client's side of the proof: the private key that belongs to the certificate prepare() hands
// the server. Because sign() adds no DigestInfo of its own, a test can sign a malformed block that
// still carries a genuine RSA signature.
struct Client {
    _zdPublicKey key;
    Client()
    {
        const Bytes der = hex(kxanswers::kRsaKey);
        DataBuffer d;
        d.append(der.data(), uint32_t(der.size()));
        LogNull log;
        EXPECT_TRUE(key.loadAnyDer(d, log));
    }
    // Type-1 padding over the bytes as given.
    Bytes sign(const Bytes &block) const
    {
        DataBuffer out;
        LogNull log;
        EXPECT_TRUE(Rsa2::signSslSig(block.data(), uint32_t(block.size()), *key.getRsaKey(), out, log));
        return Bytes(out.getData(), out.getData() + out.getSize());
    }
};

// A server that received the client's certificate and the transcript up to its CertificateVerify.
void prepare(TlsProtocol &p, int32_t minor, const Bytes &transcript)
{
    LogNull log;
    p.m_isServer = true;
    p.m_majorVersion = 3;
    p.m_minorVersion = minor;
    p.m_clientCertificates = TlsCertificates::createNew();
    const Bytes cert = hex(kxanswers::kRsaCert);
    p.m_clientCertificates->m_certs.appendObject(
        ZandrelX509Holder::createFromDer(cert.data(), uint32_t(cert.size()), log));
    p.m_handshakeMessages.append(transcript.data(), uint32_t(transcript.size()));
    // The signature covers the transcript up to this length. It is set to the whole of it here, so
    // the tests can hash the same bytes themselves.
    p.m_certVerifyTranscriptLen = uint32_t(transcript.size());
}

bool verify(TlsProtocol &p, int32_t hashAlg, int32_t sigAlg, const Bytes &sig, RecordingLog &log)
{
    TlsCertificateVerify *cv = TlsCertificateVerify::createNew();
    cv->m_hashAlg = hashAlg;
    cv->m_sigAlg = sigAlg;
    cv->m_signature.append(sig.data(), uint32_t(sig.size()));
    // The message is queued as if it had already been read, so the check finds it without a
    // connection.
    p.queueMessage(cv);
    TlsEndpoint ep; // unconnected: the alert goes nowhere
    SocketParams sp(nullptr);
    return p.svrProcessCertificateVerify(ep, sp, log);
}

Bytes digestInfo(int hashId, const Bytes &hash)
{
    DataBuffer out;
    EXPECT_TRUE(Pkcs1::encodeDigestInfo(hash.data(), uint32_t(hash.size()), hashId, true, out));
    return Bytes(out.getData(), out.getData() + out.getSize());
}

Bytes hashOf(int id, const Bytes &data)
{
    DataBuffer out;
    _zdHash::doHash(data.data(), uint32_t(data.size()), id, out);
    return Bytes(out.getData(), out.getData() + out.getSize());
}

TEST(TlsServerHandshake, CertificateVerifyAtTls12)
{
    const Client client;
    const Bytes transcript = pattern(300, 11);
    const Bytes sha256 = hashOf(kHashSha256, transcript), sha1 = hashOf(kHashSha1, transcript);
    // SHA-1's DigestInfo, its lengths fitted around the SHA-256 digest: the
    // digest alone matches what was expected.
    Bytes otherAlg = hex("302d300906052b0e03021a05000420");
    otherAlg.insert(otherAlg.end(), sha256.begin(), sha256.end());
    // The DigestInfo itself is right here. A check that parsed it and ignored what follows would
    // accept this block.
    Bytes trailing = digestInfo(kHashSha256, sha256);
    trailing.push_back(0);
    struct Case {
        const char *what;
        int32_t hashAlg, sigAlg;
        Bytes signedBlock;
        bool ok;
        const char *error;
    };
    // The hash codes are 1 for MD5, 2 for SHA-1, 4 for SHA-256 and 5 for SHA-384; the signature
    // codes are 1 for RSA and 3 for ECDSA. The rows for pairs that were not offered carry a block
    // that is correct for the hash they name, or for SHA-256 in the ECDSA row, so the pair alone
    // is the reason to refuse them.
    const Case cases[] = {
        {"sha-256", 4, 1, digestInfo(kHashSha256, sha256), true, nullptr},
        {"sha-1", 2, 1, digestInfo(kHashSha1, sha1), true, nullptr},
        {"md5 was not offered", 1, 1, digestInfo(kHashMd5, hashOf(kHashMd5, transcript)), false,
         "The CertificateVerify names a pair that was not offered."},
        {"sha-384 was not offered", 5, 1, digestInfo(kHashSha384, hashOf(kHashSha384, transcript)), false,
         "The CertificateVerify names a pair that was not offered."},
        {"ecdsa was not offered", 4, 3, digestInfo(kHashSha256, sha256), false,
         "The CertificateVerify names a pair that was not offered."},
        {"the digest under another algorithm", 4, 1, otherAlg, false, "CertificateVerify signature is invalid."},
        {"a byte after the DigestInfo", 4, 1, trailing, false, "CertificateVerify signature is invalid."},
        {"sha-1 signed, sha-256 named", 4, 1, digestInfo(kHashSha1, sha1), false,
         "CertificateVerify signature is invalid."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TlsProtocol p;
        prepare(p, 3, transcript);
        RecordingLog log;
        EXPECT_EQ(verify(p, c.hashAlg, c.sigAlg, client.sign(c.signedBlock), log), c.ok);
        if (c.error) {
            EXPECT_TRUE(log.hasError(c.error)) << (log.errors.empty() ? "" : log.errors.back());
        }
    }
}

TEST(TlsServerHandshake, CertificateVerifyBeforeTls12)
{
    const Client client;
    const Bytes transcript = pattern(200, 3);
    // Before TLS 1.2 the signed block is the MD5 digest followed by the SHA-1 digest, 16 + 20 = 36
    // bytes, with no DigestInfo around them.
    Bytes both = hashOf(kHashMd5, transcript);
    const Bytes sha1 = hashOf(kHashSha1, transcript);
    both.insert(both.end(), sha1.begin(), sha1.end());
    for (const bool good : {true, false}) {
        TlsProtocol p;
        prepare(p, 1, transcript);
        Bytes block = both;
        // One bit in the MD5 half is enough to spoil the block; the signature over it remains
        // genuine.
        if (!good)
            block[0] ^= 1;
        RecordingLog log;
        // The message names no pair at this version, so both codes stay 0.
        EXPECT_EQ(verify(p, 0, 0, client.sign(block), log), good);
    }
    // No certificate to check it with.
    TlsProtocol p;
    prepare(p, 1, transcript);
    // The protocol's reference is dropped before the pointer is cleared; the null pointer is what
    // stands for a client that sent no certificate.
    p.m_clientCertificates->release();
    p.m_clientCertificates = nullptr;
    RecordingLog log;
    EXPECT_FALSE(verify(p, 0, 0, client.sign(both), log));
    EXPECT_TRUE(log.hasError("Unable to check CertificateVerify message: did not receive client certificate."));
}

// RFC 5746 on the server: a first handshake's renegotiation_info is empty; a
// renegotiation needs a client that showed the extension and proves the
// previous handshake's client verify data.
TEST(TlsServerHandshake, RenegotiationInfoChecks)
{
    const Bytes saved = pattern(12, 9);
    Bytes wrong = saved;
    // Only the last of the 12 bytes differs, so a comparison that stopped short would accept it.
    wrong[11] ^= 1;
    struct Case {
        const char *what;
        bool initial, peerSecure, extension;
        Bytes data;
        const char *error; // null: accepted
    };
    // peerSecure is what an earlier handshake learned of the client, and extension is what this
    // hello shows; a renegotiation needs both. In a first handshake the extension may be missing
    // or empty. The row with data there sends exactly the saved bytes and is still refused, so a
    // match does not excuse data in a first handshake.
    const Case cases[] = {
        {"first handshake, empty", true, false, true, {}, nullptr},
        {"first handshake, no extension", true, false, false, {}, nullptr},
        {"first handshake, data", true, false, true, saved,
         "The client's renegotiation_info is not empty in a first handshake."},
        {"renegotiation, proved", false, true, true, saved, nullptr},
        {"renegotiation, wrong data", false, true, true, wrong, "Client renegotiation verify data does not match."},
        {"renegotiation, empty data", false, true, true, {}, "Client renegotiation verify data does not match."},
        {"renegotiation, extension gone", false, true, false, {}, "Renegotiation is refused without secure renegotiation."},
        {"renegotiation, peer never showed it", false, false, true, saved,
         "Renegotiation is refused without secure renegotiation."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TlsProtocol p;
        p.m_isServer = true;
        p.m_peerSecureRenegotiation = c.peerSecure;
        // Set for the first handshakes too, which shows that they do not compare against it.
        p.m_savedClientVerifyData.append(saved.data(), uint32_t(saved.size()));
        TlsClientHello *ch = TlsClientHello::createNew();
        ch->m_majorVersion = 3;
        ch->m_minorVersion = 3;
        ch->m_renegotiationInfo = c.extension;
        ch->m_renegotiatedConnection.append(c.data.data(), uint32_t(c.data.size()));
        // Queued beforehand, so svrReadClientHello has its message although the endpoint is not
        // connected.
        p.queueMessage(ch);
        TlsEndpoint ep;
        SocketParams sp(nullptr);
        RecordingLog log;
        EXPECT_EQ(p.svrReadClientHello(c.initial, ep, 1000, sp, log), c.error == nullptr);
        if (c.error) {
            EXPECT_TRUE(log.hasError(c.error));
        }
    }
}

// The version a server speaks to a client's highest version, by settings code.
TEST(TlsServerHandshake, ProtocolVersionChoice)
{
    struct Case {
        int32_t code;
        int32_t clientMinor;
        int32_t chosen; // -1: refused
    };
    // Minor 0 is SSL 3.0, 1 to 3 are TLS 1.0 to 1.2, and 4 is TLS 1.3. Code 0 follows the client
    // up to 3, so a client at 4 gets 3 and one at 0 is refused. Codes 30 and 31 hold the server to
    // one version even for a newer client: {31, 3} gives 1. Code 332 accepts a range, where 2
    // gives 2, 3 gives 3 and 1 is refused.
    const Case cases[] = {
        {0, 3, 3},  {0, 4, 3},   {0, 1, 1},  {0, 0, -1}, // SSL 3.0 only when named
        {30, 0, 0}, {30, 3, 0},  {31, 3, 1}, {31, 0, -1},
        {33, 2, -1}, {33, 3, 3}, {100, 3, 1}, {100, 0, -1},
        {332, 1, -1}, {332, 2, 2}, {332, 3, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.clientMinor));
        TlsProtocol p;
        RecordingLog log;
        // The setting has to be applied before the choice, which depends on it.
        p.applyVersionSetting(c.code, log);
        p.m_isServer = true;
        p.m_clientHello = TlsClientHello::createNew();
        p.m_clientHello->m_majorVersion = 3;
        p.m_clientHello->m_minorVersion = c.clientMinor;
        TlsEndpoint ep;
        SocketParams sp(nullptr);
        // A refusal shows as a false return. The chosen minor is then not looked at, only the
        // logged error.
        EXPECT_EQ(p.svrChooseProtocolVersion(ep, sp, log), c.chosen >= 0);
        if (c.chosen >= 0) {
            EXPECT_EQ(p.m_minorVersion, c.chosen);
        } else {
            EXPECT_TRUE(log.hasError("Server requires higher TLS version than what client can accept."));
        }
    }
}

} // namespace

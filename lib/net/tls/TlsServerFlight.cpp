// The server's first flight as one byte sequence of whole handshake
// messages: ServerHello, Certificate, ServerKeyExchange (DHE and ECDHE),
// CertificateRequest (when client certificates are wanted) and
// ServerHelloDone.
#include "core/log/LogBase.h"
#include "net/tls/TlsCipherSuite.h"
#include "net/tls/TlsHandshakeMessage.h"
#include "net/tls/TlsHelloMessages.h"
#include "net/tls/TlsProtocol.h"
#include "pki/x509/DistinguishedName.h"
#include "text/ZdStringTable.h"

namespace {

// Writes the high byte first, as TLS lengths need: 0x0123 gives 01 23. Bits above the low 16 are
// dropped, so v has to stay below 65536.
void append16(DataBuffer &out, uint32_t v)
{
    out.appendChar(uint8_t(v >> 8));
    out.appendChar(uint8_t(v));
}

// The header is a type byte and a 24-bit length. A body of 70000 bytes (0x011170) gives 01 here
// and 11 70 from append16.
bool appendMessage(DataBuffer &out, int32_t type, const DataBuffer &body)
{
    out.appendChar(uint8_t(type));
    out.appendChar(uint8_t(body.getSize() >> 16));
    append16(out, body.getSize());
    return out.appendDb(body);
}

} // namespace

bool TlsProtocol::compileServerHello(DataBuffer &out, LogBase &log)
{
    // compileToServerHelloDone calls this while holding the lock, so the lock must let one thread
    // take it twice.
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "compileServerHello");
    // buildServerHello has to run first. The message carries no length for the random, so a size
    // other than 32 would shift the fields after it.
    if (!m_serverHello || !m_clientHello || m_serverHello->m_random.getSize() != 32)
        return false;
    DataBuffer body;
    body.appendChar(uint8_t(m_majorVersion));
    body.appendChar(uint8_t(m_minorVersion));
    body.appendDb(m_serverHello->m_random);
    // No session id: this server keeps no sessions to resume.
    body.appendChar(0);
    body.appendChar(m_serverHello->m_suiteHi);
    body.appendChar(m_serverHello->m_suiteLo);
    body.appendChar(m_serverHello->m_compressionMethod);
    DataBuffer ext;
    if (m_clientHello->m_renegotiationInfo) {
        ext.appendChar(0xFF);
        ext.appendChar(0x01);
        const uint32_t n = m_savedClientVerifyData.getSize() + m_savedServerVerifyData.getSize();
        // Two lengths nest here: the extension's, then one byte for the verify data. Two saved
        // values of 12 bytes give n = 24, written as 00 19 18; with nothing saved the bytes are 00
        // 01 00.
        append16(ext, n + 1);
        ext.appendChar(uint8_t(n));
        ext.appendDb(m_savedClientVerifyData);
        ext.appendDb(m_savedServerVerifyData);
        if (m_cipherSuite.keyExchange == kTlsKxEcdheRsa || m_cipherSuite.keyExchange == kTlsKxEcdheEcdsa) {
            const unsigned char pointFormats[] = {0x00, 0x0B, 0x00, 0x02, 0x01, 0x00};
            ext.append(pointFormats, sizeof pointFormats);
        }
    }
    if (m_serverHello->m_extendedMasterSecret) {
        const unsigned char ems[] = {0x00, 0x17, 0x00, 0x00};
        ext.append(ems, sizeof ems);
    }
    // Without extensions their length field is left out too, and the message ends at the
    // compression method.
    if (!ext.isEmpty()) {
        append16(body, ext.getSize());
        body.appendDb(ext);
    }
    return appendMessage(out, kTlsHsServerHello, body);
}

bool TlsProtocol::compileToServerHelloDone(DataBuffer &out, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "compileToServerHelloDone");
    DataBuffer certs;
    // A failure can leave part of the flight in out, so the caller must not send it.
    if (!compileServerHello(out, log) || !buildCertificatesMessage(m_serverCertChain, certs, log) ||
        !out.appendDb(certs))
        return false;
    switch (m_cipherSuite.keyExchange) {
    case kTlsKxEcdheRsa:
    case kTlsKxEcdheEcdsa:
        if (!addServerEcDheEx(out, log))
            return false;
        break;
    case kTlsKxDheRsa:
    case kTlsKxDheDss:
        if (!addServerDheEx(out, log))
            return false;
        break;
    default:
        break;
    }
    // readClientFlight uses the same condition to demand a certificate; the two must stay in step.
    if (m_acceptableCaNames && m_acceptableCaNames->numStrings() > 0) {
        DataBuffer body, names;
        // rsa_sign and dss_sign.
        const unsigned char types[] = {0x02, 0x01, 0x02};
        body.append(types, sizeof types);
        // Only the TLS 1.2 form of this message has the pair list. Its length, 4, counts bytes and
        // not pairs.
        if (m_majorVersion == 3 && m_minorVersion >= 3) {
            // SHA-256 with RSA, then SHA-1 with RSA: the pairs a CertificateVerify may use.
            const unsigned char pairs[] = {0x00, 0x04, 0x04, 0x01, 0x02, 0x01};
            body.append(pairs, sizeof pairs);
        }
        StringBuffer name;
        for (int32_t i = 0; i < m_acceptableCaNames->numStrings(); ++i) {
            DataBuffer der;
            LogNull quiet;
            if (!m_acceptableCaNames->getStringAt(i, name) || !DistinguishedName::dnStringToDer(name.getString(), der, quiet))
                der.clearData();
            append16(names, der.getSize());
            names.appendDb(der);
        }
        // The total includes each name's own two length bytes: names of 100 and 50 bytes give 154.
        append16(body, names.getSize());
        body.appendDb(names);
        appendMessage(out, kTlsHsCertificateRequest, body);
    }
    // A type byte and a zero 24-bit length: this message has no body.
    const unsigned char done[] = {kTlsHsServerHelloDone, 0, 0, 0};
    return out.append(done, sizeof done);
}

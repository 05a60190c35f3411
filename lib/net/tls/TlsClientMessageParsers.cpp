// The handshake messages only a server receives: ClientHello,
// ClientKeyExchange and CertificateVerify, each checked against its wire
// form, kept in a message object and queued for the server handshake.
// Every length from the peer is bounds-checked.
#include "core/log/LogBase.h"
#include "net/tls/TlsCertificateMessages.h"
#include "net/tls/TlsHelloMessages.h"
#include "net/tls/TlsKeyExchangeMessages.h"
#include "net/tls/TlsParseSupport.h"
#include "net/tls/TlsProtocol.h"
#include "net/tls/TlsRecordProtection.h"
#include "net/tls/TlsWireReader.h"

namespace {

void noteCurves(TlsClientHello &ch, const unsigned char *data, uint32_t len)
{
    TlsWireReader list(data, len);
    const unsigned char *ids = nullptr;
    uint32_t n = 0;
    if (!list.vec(2, ids, n))
        return;
    for (uint32_t i = 0; i + 1 < n; i += 2) {
        switch ((ids[i] << 8) | ids[i + 1]) {
        case 23:
            ch.m_curveP256 = true;
            break;
        case 24:
            ch.m_curveP384 = true;
            break;
        case 25:
            ch.m_curveP521 = true;
            break;
        case 22:
            ch.m_curveSecp256k1 = true;
            break;
        default:
            break;
        }
    }
}

bool parseClientHelloExtensions(TlsWireReader &r, TlsClientHello &ch, int32_t &alert, LogBase &log)
{
    uint32_t total = 0;
    r.u16(total);
    if (log.m_verboseLogging)
        log.logDataLong("clientHelloExtensionsLen", int32_t(total));
    if (total > r.remaining() || total < 4)
        return refuse("Invalid ClientHello extensions length.", kTlsAlertIllegalParameter, alert, log);
    TlsWireReader block(r.here(), total);
    bool badReneg = false, badEms = false, repeated = false;
    const bool walked = forEachExtension(block, repeated, [&](uint32_t type, const unsigned char *data, uint32_t len) {
        if (log.m_verboseLogging)
            logHelloExtension(type, len, log);
        if (type == kTlsExtStatusRequest)
            ch.m_statusRequest = true;
        else if (type == kTlsExtSignatureAlgorithms)
            ch.m_signatureAlgorithms = true;
        else if (type == kTlsExtEllipticCurves)
            noteCurves(ch, data, len);
        else if (type == kTlsExtRenegotiationInfo)
            badReneg = !readRenegotiationInfo(data, len, ch);
        else if (type == kTlsExtExtendedMasterSecret)
            badEms = !readExtendedMasterSecret(len, ch);
        return !badReneg && !badEms;
    });
    if (badReneg)
        return refuse("Error in renegotiate extension data.", kTlsAlertHandshakeFailure, alert, log);
    if (badEms)
        return refuse("The extended_master_secret extension is not empty.", kTlsAlertDecodeError, alert, log);
    if (repeated)
        return refuse("ClientHello names one extension type twice.", kTlsAlertDecodeError, alert, log);
    if (!walked)
        return refuse("Specific ClientHello extension length too long.", kTlsAlertIllegalParameter, alert, log);
    return true;
}

} // namespace

bool TlsProtocol::processClientHello(const unsigned char *body, uint32_t len, int32_t &alert, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "processClientHello");
    alert = kTlsAlertNone;
    if (!body || len == 0)
        return refuse("Zero-length ClientHello", kTlsAlertIllegalParameter, alert, log);
    Held<TlsClientHello> ch(TlsClientHello::createNew());
    if (!ch.get())
        return refuse("Out of memory.", kTlsAlertInternalError, alert, log);
    TlsWireReader r(body, len);
    const unsigned char *random = nullptr, *sid = nullptr, *suites = nullptr, *methods = nullptr;
    uint32_t major = 0, minor = 0, sidLen = 0, suitesLen = 0, methodsLen = 0;
    if (!r.u8(major) || !r.u8(minor) || !r.bytes(32, random))
        return refuse("ClientHello too short (1).", kTlsAlertIllegalParameter, alert, log);
    ch->m_majorVersion = int32_t(major);
    ch->m_minorVersion = int32_t(minor);
    ch->m_random.append(random, 32);
    if (r.atEnd())
        return refuse("ClientHello too short (2).", kTlsAlertIllegalParameter, alert, log);
    if (!r.vec(1, sid, sidLen) || sidLen > 32)
        return refuse("ClientHello too short (3).", kTlsAlertIllegalParameter, alert, log);
    ch->m_sessionId.append(sid, sidLen);
    if (r.remaining() < 2)
        return refuse("ClientHello too short (4).", kTlsAlertIllegalParameter, alert, log);
    // Two bytes per suite, at least one suite.
    if (!r.vec(2, suites, suitesLen) || suitesLen < 2 || (suitesLen & 1))
        return refuse("ClientHello too short (5).", kTlsAlertIllegalParameter, alert, log);
    ch->m_cipherSuites.append(suites, suitesLen);
    if (!r.vec(1, methods, methodsLen) || methodsLen == 0)
        return refuse("ClientHello too short (6).", kTlsAlertIllegalParameter, alert, log);
    ch->m_compressionMethods.append(methods, methodsLen);
    // Up to two stray bytes are no extension block.
    if (r.remaining() > 2 && !parseClientHelloExtensions(r, *ch.get(), alert, log))
        return false;
    // The signalling suite of RFC 5746 §3.3 stands for an empty renegotiation_info.
    if (ch->offersSuite(0x00, 0xFF))
        ch->m_renegotiationInfo = true;
    return queueParsed(*this, ch.take(), alert);
}

bool TlsProtocol::processClientKeyExchange(const unsigned char *body, uint32_t len, int32_t &alert, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "processClientKeyExchange");
    alert = kTlsAlertNone;
    if (!body || len <= 1)
        return refuse("Zero-length ClientKeyExchange message", kTlsAlertDecodeError, alert, log);
    // An EC point has a one-byte length, the RSA ciphertext and the DH value two.
    const bool ecdhe = m_cipherSuite.keyExchange == kTlsKxEcdheRsa || m_cipherSuite.keyExchange == kTlsKxEcdheEcdsa;
    TlsWireReader r(body, len);
    const unsigned char *data = nullptr;
    uint32_t n = 0;
    if (!r.vec(ecdhe ? 1 : 2, data, n) || !r.atEnd() || n == 0)
        return refuse("ClientKeyExchange length does not match its message.", kTlsAlertDecodeError, alert, log);
    return queueClientKeyExchange(data, n, alert, log);
}

bool TlsProtocol::processClientKeyExchangeSsl3(const unsigned char *body, uint32_t len, int32_t &alert,
                                               LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "processClientKeyExchangeSsl3");
    alert = kTlsAlertNone;
    if (!body || len <= 1)
        return refuse("Zero-length ClientKeyExchange message", kTlsAlertDecodeError, alert, log);
    return queueClientKeyExchange(body, len, alert, log);
}

bool TlsProtocol::queueClientKeyExchange(const unsigned char *data, uint32_t n, int32_t &alert, LogBase &log)
{
    Held<TlsClientKeyExchange> cke(TlsClientKeyExchange::createNew());
    if (!cke.get() || !cke->m_exchangeData.append(data, n))
        return refuse("Out of memory.", kTlsAlertInternalError, alert, log);
    return queueParsed(*this, cke.take(), alert);
}

bool TlsProtocol::processCertificateVerify(const unsigned char *body, uint32_t len, int32_t &alert, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "processCertificateVerify");
    alert = kTlsAlertNone;
    if (!body || len == 0)
        return refuse("Zero-length CertificateVerify message", kTlsAlertDecodeError, alert, log);
    Held<TlsCertificateVerify> cv(TlsCertificateVerify::createNew());
    if (!cv.get())
        return refuse("Out of memory.", kTlsAlertInternalError, alert, log);
    TlsWireReader r(body, len);
    if (m_majorVersion == 3 && m_minorVersion == 3) {
        uint32_t hash = 0, sig = 0;
        if (len < 4)
            return refuse("Certificate verify message too short (a)", kTlsAlertDecodeError, alert, log);
        r.u8(hash);
        r.u8(sig);
        cv->m_hashAlg = int32_t(hash);
        cv->m_sigAlg = int32_t(sig);
    }
    const unsigned char *signature = nullptr;
    uint32_t n = 0;
    if (!r.vec(2, signature, n) || !r.atEnd())
        return refuse(m_minorVersion == 3 ? "Invalid certificate verify signature length."
                                          : "Invalid signature length -- does not match message length + 2.",
                      kTlsAlertDecodeError, alert, log);
    cv->m_signature.append(signature, n);
    return queueParsed(*this, cv.take(), alert);
}

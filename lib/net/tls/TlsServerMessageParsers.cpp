// The handshake messages a client receives: each is checked against its
// wire form, kept in a message object and queued for the client handshake.
// Every length from the peer is bounds-checked.
#include <cstring>
#include <new>

#include "core/log/LogBase.h"
#include "net/tls/TlsCertificateMessages.h"
#include "net/tls/TlsHelloMessages.h"
#include "net/tls/TlsKeyExchangeMessages.h"
#include "net/tls/TlsParseSupport.h"
#include "net/tls/TlsProtocol.h"
#include "net/tls/TlsRecordProtection.h"
#include "net/tls/TlsSettings.h"
#include "net/tls/TlsWireReader.h"
#include "pki/x509/DistinguishedName.h"
#include "pki/x509/ZandrelX509.h"
#include "pki/x509/ZandrelX509Holder.h"

namespace {

// The extension block of a ServerHello: a 2-byte length that covers exactly the rest.
// An empty block (RFC 5246 §7.4.1.3 allows it) is the same as none.
bool parseServerHelloExtensions(TlsWireReader &r, TlsServerHello &sh, int32_t &alert, LogBase &log)
{
    // This read needs no check of its own: processServerHello comes here only with two or more
    // bytes left, as it refuses a remainder of one and skips the call when nothing is left.
    uint32_t total = 0;
    r.u16(total);
    if (total > r.remaining())
        return refuse("ServerHello extensions length too long.", kTlsAlertIllegalParameter, alert, log);
    if (total == 0)
        return r.atEnd() || refuse("ServerHello too long.", kTlsAlertIllegalParameter, alert, log);
    // An extension starts with a 2-byte type and a 2-byte length, so a block that is not empty
    // needs at least four bytes, even for one extension without data.
    if (total < 4)
        return refuse("ServerHello extensions length too short.", kTlsAlertIllegalParameter, alert, log);
    // Larger totals were refused above, so a mismatch here means bytes left over behind the block.
    // A total of 4 with 6 bytes remaining ends here.
    if (total != r.remaining())
        return refuse("ServerHello too long.", kTlsAlertIllegalParameter, alert, log);
    // The walk reports only success or failure, so these flags carry the cause out of the
    // callback. They must be tested before the plain walked result, or each of these faults would
    // be logged as a length error and sent with a different alert.
    bool badReneg = false, badEms = false, repeated = false;
    const bool walked = forEachExtension(r, repeated, [&](uint32_t type, const unsigned char *data, uint32_t len) {
        // A type not listed here changes nothing and lets the walk go on.
        if (type == kTlsExtStatusRequest)
            sh.m_statusRequest = true;
        else if (type == kTlsExtSignatureAlgorithms)
            sh.m_signatureAlgorithms = true;
        else if (type == kTlsExtRenegotiationInfo)
            badReneg = !readRenegotiationInfo(data, len, sh);
        else if (type == kTlsExtExtendedMasterSecret)
            badEms = !readExtendedMasterSecret(len, sh);
        return !badReneg && !badEms;
    });
    if (badReneg)
        return refuse("Error in renegotiate extension data.", kTlsAlertDecodeError, alert, log);
    if (badEms)
        return refuse("The extended_master_secret extension is not empty.", kTlsAlertDecodeError, alert, log);
    if (repeated)
        return refuse("ServerHello names one extension type twice.", kTlsAlertDecodeError, alert, log);
    if (!walked)
        return refuse("Specific ServerHello extension length too long.", kTlsAlertIllegalParameter, alert, log);
    if (!r.atEnd())
        return refuse("ServerHello too long.", kTlsAlertIllegalParameter, alert, log);
    return true;
}

} // namespace

// Copies the table row into m_cipherSuite, from which the later messages take their key exchange.
// An unknown id leaves the earlier suite in place and is only logged, since there is no alert
// parameter; processServerHello sets the alert. The lock is taken again while that caller holds
// it, so it must allow nesting.
bool TlsProtocol::setCipherSuiteById(unsigned char hi, unsigned char lo, LogBase &log)
{
    TlsProtocolLock lock(*this);
    const TlsCipherSuite *row = TlsCipherSuites::findById(hi, lo);
    if (!row) {
        log.logError("Did not find cipher suite!");
        const unsigned char id[2] = {hi, lo};
        log.logDataHexBytes("cipherSuiteId", id, 2);
        return false;
    }
    m_cipherSuite = *row;
    return true;
}

// Compares the parsed ServerHello with the ClientHello kept in m_clientHello, and passes it when
// none is kept. It changes no member and runs before processServerHello stores anything from the
// message, so a refused choice leaves the version and suite of the connection as they were.
bool TlsProtocol::checkServerChoice(const TlsServerHello &sh, int32_t &alert, LogBase &log)
{
    // RFC 5246 §7.4.1.3 and Appendix E.1: the server picks from what was offered.
    if (!m_clientHello)
        return true;
    // The minor number is compared under an equal major one. After an offer of 3,2 the answer 3,3
    // is refused, while 3,1 goes on to the next checks.
    if (sh.m_majorVersion == m_clientHello->m_majorVersion && sh.m_minorVersion > m_clientHello->m_minorVersion)
        return refuse("Server chose a version above the one offered.", kTlsAlertProtocolVersion, alert, log);
    if (!m_clientHello->offersSuite(sh.m_suiteHi, sh.m_suiteLo))
        return refuse("Server chose a cipher suite that was not offered.", kTlsAlertIllegalParameter, alert, log);
    if (sh.m_compressionMethod != 0)
        return refuse("Server chose a compression method other than null.", kTlsAlertIllegalParameter, alert, log);
    // RFC 5246 §7.4.1.4: no extension in a ServerHello that the client did not offer.
    if (sh.m_extendedMasterSecret && !m_clientHello->m_extendedMasterSecret)
        return refuse("Server sent extended_master_secret that was not offered.", kTlsAlertUnsupportedExtension,
                      alert, log);
    // An id without a table row passes this test, because setCipherSuiteById looks it up again
    // afterwards and reports the failure there.
    const TlsCipherSuite *row = TlsCipherSuites::findById(sh.m_suiteHi, sh.m_suiteLo);
    if (row && row->needsTls12() && !(sh.m_majorVersion == 3 && sh.m_minorVersion >= 3))
        return refuse("Server chose a TLS 1.2 cipher suite at an earlier version.", kTlsAlertIllegalParameter,
                      alert, log);
    return true;
}

// Reads the whole message into a TlsServerHello first, then checks the server's choice, and only
// then changes the connection's version and suite. The return value and the alert go together: on
// failure the alert names what to send.
bool TlsProtocol::processServerHello(const unsigned char *body, uint32_t len, int32_t &alert, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "processServerHello");
    alert = kTlsAlertNone;
    if (!body || len == 0)
        return refuse("Zero-length ServerHello", kTlsAlertIllegalParameter, alert, log);
    // The holder keeps ownership until take(), so the early returns below need no cleanup of their
    // own.
    Held<TlsServerHello> sh(TlsServerHello::createNew());
    // The settings must exist before the parse goes on, since the verbose log further down reads
    // the minimum RSA key size through m_tlsSettings.
    if (!sh.get() || !ensureTlsSettings())
        return refuse("Out of memory.", kTlsAlertInternalError, alert, log);
    TlsWireReader r(body, len);
    const unsigned char *random = nullptr, *sid = nullptr, *suite = nullptr;
    uint32_t major = 0, minor = 0, sidLen = 0, compression = 0;
    // With an empty session id the fixed part takes 2 + 32 + 1 + 2 + 1 = 38 bytes, and with the
    // longest one 70. The numbers in the error texts tell which read ran out.
    if (!r.u8(major) || !r.u8(minor) || !r.bytes(32, random))
        return refuse("ServerHello too short (1).", kTlsAlertIllegalParameter, alert, log);
    if (r.atEnd())
        return refuse("ServerHello too short (2).", kTlsAlertIllegalParameter, alert, log);
    // The length byte could announce up to 255 bytes, but a session id has at most 32, so 33 is
    // refused even when that many bytes are present.
    if (!r.vec(1, sid, sidLen) || sidLen > 32)
        return refuse("ServerHello too short (3).", kTlsAlertIllegalParameter, alert, log);
    if (!r.bytes(2, suite) || !r.u8(compression))
        return refuse("ServerHello too short (4).", kTlsAlertIllegalParameter, alert, log);
    sh->m_majorVersion = int32_t(major);
    sh->m_minorVersion = int32_t(minor);
    sh->m_random.append(random, 32);
    sh->m_sessionId.append(sid, sidLen);
    sh->m_suiteHi = suite[0];
    sh->m_suiteLo = suite[1];
    sh->m_compressionMethod = uint8_t(compression);
    // Nothing left means a hello without extensions, which is valid. A single byte cannot hold the
    // 2-byte block length, and refusing it here is what lets parseServerHelloExtensions read that
    // length unchecked.
    if (r.remaining() == 1)
        return refuse("ServerHello too long.", kTlsAlertIllegalParameter, alert, log);
    if (!r.atEnd() && !parseServerHelloExtensions(r, *sh.get(), alert, log))
        return false;
    if (!checkServerChoice(*sh.get(), alert, log))
        return false;
    // The version has to be stored before the next messages arrive: processCertificateRequest and
    // processServerKeyExchange choose the wire form they expect by it.
    m_majorVersion = sh->m_majorVersion;
    m_minorVersion = sh->m_minorVersion;
    const bool found = setCipherSuiteById(sh->m_suiteHi, sh->m_suiteLo, log);
    if (log.m_verboseLogging) {
        log.logData("negotiatedTlsVersion", _clsTls::negotiatedVersionName(m_majorVersion, m_minorVersion));
        log.logData("negotiatedCipherSuite", m_cipherSuite.name);
        log.logDataLong("minAcceptableRsaKeySize", m_tlsSettings->minRsaKeySize());
    }
    // The message is queued before the suite lookup is reported, so one with an unknown suite is
    // queued too. Callers must go by the return value, not by the queue.
    queueMessage(sh.take());
    if (!found)
        alert = kTlsAlertIllegalParameter;
    return found;
}

// The body is a 3-byte total followed by entries, each a 3-byte length and a DER certificate. A
// single certificate of 1000 bytes gives a total of 1003 and a body of 1006. One certificate that
// fails to parse refuses the whole message, and the holder drops those already read.
bool TlsProtocol::processIncomingCertificates(const unsigned char *body, uint32_t len, int32_t &alert, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "processIncomingCertificates");
    alert = kTlsAlertNone;
    if (!body || len <= 2)
        return refuse("Zero-length Certificate message", kTlsAlertDecodeError, alert, log);
    TlsWireReader r(body, len);
    uint32_t total = 0;
    // Because the total must match the rest exactly, the loop can run to the end of the reader
    // without counting bytes against it.
    if (!r.u24(total) || total != r.remaining())
        return refuse("Total certificate message length is incorrect.", kTlsAlertDecodeError, alert, log);
    Held<TlsCertificates> msg(TlsCertificates::createNew());
    if (!msg.get())
        return refuse("Out of memory.", kTlsAlertInternalError, alert, log);
    while (!r.atEnd()) {
        uint32_t n = 0;
        const unsigned char *der = nullptr;
        if (!r.u24(n))
            return refuse("Certificate message too short (1)", kTlsAlertDecodeError, alert, log);
        if (!r.bytes(n, der))
            return refuse("Certificate message too short (2)", kTlsAlertDecodeError, alert, log);
        ZandrelX509Holder *h = ZandrelX509Holder::createFromDer(der, n, log);
        if (!h)
            return refuse("Failed to parse a received certificate.", kTlsAlertBadCertificate, alert, log);
        // The list owns the certificate only once the append has succeeded; until then it belongs
        // to this loop and has to be deleted by hand.
        if (!msg->m_certs.appendObject(h)) {
            delete h;
            return refuse("Out of memory.", kTlsAlertInternalError, alert, log);
        }
    }
    // A body of three zero bytes is well formed and reaches this point with an empty list. It is
    // queued like a filled one, so a reader of the message must be ready for a count of zero.
    if (msg->numCertificates() == 0)
        log.logInfo("Warning, no certificates were received!");
    return queueParsed(*this, msg.take(), alert);
}

// Decides by the first byte alone. It takes no protocol lock because it touches no member, and it
// queues nothing.
bool TlsProtocol::processCertificateStatus(const unsigned char *body, uint32_t len, int32_t &alert, LogBase &log)
{
    LogContextExitor ctx(&log, "processCertificateStatus");
    alert = kTlsAlertNone;
    if (!body || len <= 2)
        return refuse("Invalid CertificateStatus message", kTlsAlertDecodeError, alert, log);
    // OCSP (1): accepted, neither kept nor checked.
    if (body[0] == 1)
        return true;
    log.logDataLong("statusType", body[0]);
    return refuse("Unrecognized CerticateStatusType", kTlsAlertDecodeError, alert, log);
}

namespace {

// The number in the log marks the check that failed, not a byte offset, so each call site needs
// its own.
bool requestTooShort(int32_t loc, int32_t &alert, LogBase &log)
{
    log.logDataLong("tooShortLoc", loc);
    return refuse("CertificateRequest message too short", kTlsAlertDecodeError, alert, log);
}

} // namespace

// Reads the certificate types, then at TLS 1.2 the signature and hash pairs, then the list of CA
// names. The version must be known by now, so the ServerHello has to be processed first.
bool TlsProtocol::processCertificateRequest(const unsigned char *body, uint32_t len, int32_t &alert, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "processCertificateRequest");
    alert = kTlsAlertNone;
    if (!body || len < 3)
        return refuse("Invalid CertificateRequest message", kTlsAlertDecodeError, alert, log);
    Held<TlsCertificateRequest> req(TlsCertificateRequest::createNew());
    if (!req.get())
        return refuse("Out of memory.", kTlsAlertInternalError, alert, log);
    TlsWireReader r(body, len);
    const unsigned char *types = nullptr;
    uint32_t numTypes = 0;
    // Types that use up the whole body are refused as well, since the length of the CA name list
    // must still follow.
    if (!r.vec(1, types, numTypes) || r.atEnd())
        return requestTooShort(1, alert, log);
    // Room for 4 types; more are read past.
    for (uint32_t i = 0; i < numTypes; ++i)
        req->addCertType(types[i]);
    if (r.remaining() < 2)
        return requestTooShort(22, alert, log);
    // Only TLS 1.2 puts this list on the wire. In the body 01 01 00 02 04 01 00 00 there is one
    // type, then one pair (4, 1), then an empty name list. Read as an older version, the 00 02
    // would be taken for the length of the names.
    if (m_majorVersion == 3 && m_minorVersion == 3) {
        const unsigned char *pairs = nullptr;
        uint32_t pairsLen = 0;
        // An odd length would leave half a pair, and two bytes must remain behind the pairs for
        // the length of the name list.
        if (!r.vec(2, pairs, pairsLen) || pairsLen % 2 != 0 || r.remaining() < 2)
            return requestTooShort(23, alert, log);
        // Room for 32 pairs: the first 32 are kept, the rest read past.
        for (uint32_t i = 0; i + 1 < pairsLen; i += 2)
            req->addSigHashPair(pairs[i], pairs[i + 1]);
    }
    uint32_t total = 0;
    if (!r.u16(total))
        return requestTooShort(2, alert, log);
    if (total != r.remaining()) {
        log.logDataLong("totalLen", int32_t(total));
        log.logDataLong("msgLen", int32_t(len));
        return requestTooShort(3, alert, log);
    }
    // A total of zero skips the loop, so a request that names no CA is valid and leaves m_caNames
    // empty.
    while (!r.atEnd()) {
        const unsigned char *dn = nullptr;
        uint32_t dnLen = 0;
        // Number 4 means there is no room for a name's length, number 5 that the name itself is
        // cut short.
        if (r.remaining() < 2)
            return requestTooShort(4, alert, log);
        if (!r.vec(2, dn, dnLen))
            return requestTooShort(5, alert, log);
        DataBuffer der;
        der.append(dn, dnLen);
        DistinguishedName name;
        XString text;
        // Names are kept as text, not as DER, so each must both decode and convert; a single
        // failure refuses the whole request.
        if (!name.loadDer(der, log) || !name.toDnString(text, log))
            return refuse("Invalid DistinguishedName DER", kTlsAlertDecodeError, alert, log);
        req->m_caNames.appendString(true, text.getUtf8Sb());
    }
    return queueParsed(*this, req.take(), alert);
}

namespace {

bool kxTooShort(int32_t &alert, LogBase &log)
{
    return refuse("ServerKeyExchange message too short", kTlsAlertDecodeError, alert, log);
}

// The TLS 1.2 SignatureAndHashAlgorithm and the signature, which must end the message exactly.
bool readKxSignature(TlsWireReader &r, bool tls12, TlsServerKeyExchange &kx, const char *lengthError, int32_t &alert,
                     LogBase &log)
{
    // Before TLS 1.2 the message carries no algorithm pair, so both values stay 0 and a reader of
    // the message has to take the algorithms from elsewhere.
    uint32_t hash = 0, sig = 0;
    if (tls12 && (!r.u8(hash) || !r.u8(sig)))
        return kxTooShort(alert, log);
    kx.m_hashAlg = int32_t(hash);
    kx.m_sigAlg = int32_t(sig);
    uint32_t sigLen = 0;
    if (!r.u16(sigLen))
        return kxTooShort(alert, log);
    if (sigLen != r.remaining()) {
        // The message length is not passed in, but what has been read plus what remains adds up to
        // it.
        log.logDataLong("msgLen", int32_t(r.offset() + r.remaining()));
        log.logDataLong("sigLen", int32_t(sigLen));
        return refuse(lengthError, kTlsAlertDecodeError, alert, log);
    }
    // The bytes are taken at the reader's position without advancing it, so this has to stay the
    // last read of the message.
    kx.m_signature.append(r.here(), sigLen);
    return true;
}

} // namespace

// Chooses the parser by the key exchange of the negotiated suite: ECDHE goes to processEcDheKx,
// DHE is read here, and any other kind is refused because this message does not belong to it.
bool TlsProtocol::processServerKeyExchange(const unsigned char *body, uint32_t len, int32_t &alert, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "processServerKeyExchange");
    alert = kTlsAlertNone;
    if (!body || len <= 2)
        return refuse("Invalid ServerKeyExchange message", kTlsAlertDecodeError, alert, log);
    // The ServerHello processed before has chosen the suite.
    if (m_cipherSuite.id == 0)
        return refuse("No server hello received yet.", kTlsAlertUnexpectedMessage, alert, log);
    if (!ensureTlsSettings())
        return refuse("Out of memory.", kTlsAlertInternalError, alert, log);
    // The names are stored before the body is parsed, so the settings show the negotiated version
    // and suite even when this message is then refused.
    m_tlsSettings->setNegotiated(_clsTls::negotiatedVersionName(m_majorVersion, m_minorVersion), m_cipherSuite.name);
    const int32_t kx = m_cipherSuite.keyExchange;
    if (kx == kTlsKxEcdheRsa || kx == kTlsKxEcdheEcdsa)
        return processEcDheKx(body, len, alert, log);
    if (kx != kTlsKxDheRsa && kx != kTlsKxDheDss)
        return refuse("Unexpected ServerKeyExchange message.", kTlsAlertUnexpectedMessage, alert, log);
    Held<TlsServerKeyExchange> msg(TlsServerKeyExchange::createNew());
    if (!msg.get())
        return refuse("Out of memory.", kTlsAlertInternalError, alert, log);
    TlsWireReader r(body, len);
    // The array follows the order on the wire, and swapping entries would store a value under the
    // wrong name without any error.
    DataBuffer *values[3] = {&msg->m_dhP, &msg->m_dhG, &msg->m_dhYs};
    for (DataBuffer *v : values) {
        const unsigned char *p = nullptr;
        uint32_t n = 0;
        if (!r.vec(2, p, n))
            return kxTooShort(alert, log);
        v->append(p, n);
    }
    // The signature covers these parameters as they were sent, so the raw bytes are kept beside
    // the split values. They must be taken before readKxSignature moves the offset. With values of
    // 256, 1 and 256 bytes the offset is 519, three 2-byte lengths included.
    msg->m_serverParams.append(body, r.offset());
    if (!readKxSignature(r, m_minorVersion == 3, *msg.get(), "Invalid signature length.", alert, log))
        return false;
    return queueParsed(*this, msg.take(), alert);
}

// Reads the curve type, the curve number, the server's point behind a 1-byte length, and the
// signature. With a point of 65 bytes the signed parameters take 1 + 2 + 1 + 65 = 69 bytes.
bool TlsProtocol::processEcDheKx(const unsigned char *body, uint32_t len, int32_t &alert, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "processEcDheKx");
    alert = kTlsAlertNone;
    if (!body || len == 0)
        return refuse("Zero length message.", kTlsAlertDecodeError, alert, log);
    TlsWireReader r(body, len);
    uint32_t curveType = 0, curve = 0;
    // The body is known to hold at least one byte, so this first read cannot run out.
    r.u8(curveType);
    if (curveType != 3)
        return refuse("Unsupported curve type.", kTlsAlertIllegalParameter, alert, log);
    if (!r.u16(curve))
        return kxTooShort(alert, log);
    if (curve != 23 && curve != 24 && curve != 25)
        return refuse("Unsupported named curve.", kTlsAlertIllegalParameter, alert, log);
    const unsigned char *point = nullptr;
    uint32_t pointLen = 0;
    if (!r.vec(1, point, pointLen) || pointLen == 0)
        return kxTooShort(alert, log);
    Held<TlsServerKeyExchange> msg(TlsServerKeyExchange::createNew());
    if (!msg.get())
        return refuse("Out of memory.", kTlsAlertInternalError, alert, log);
    msg->m_namedCurve = int32_t(curve);
    msg->m_ecPointLen = int32_t(pointLen);
    // The 1-byte length limits the copy to 255 bytes, and m_ecPoint must have room for that many.
    std::memcpy(msg->m_ecPoint, point, pointLen);
    msg->m_serverParams.append(body, r.offset());
    if (!readKxSignature(r, m_minorVersion == 3, *msg.get(), "Invalid ECDHE signature length.", alert, log))
        return false;
    // Marks the message as the elliptic-curve kind, with the point filled in and not the three DH
    // values. The DHE path leaves this field alone.
    msg->m_ecdhe = 1;
    return queueParsed(*this, msg.take(), alert);
}

// Only stores the verify data; it is not compared with anything here. The length limit comes
// first, so setVerifyData is not called with more than kMaxVerifyData bytes.
bool TlsProtocol::processFinished(const unsigned char *body, uint32_t len, int32_t &alert, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "processFinished");
    alert = kTlsAlertNone;
    if (!body || len == 0)
        return refuse("Zero-length Finished message", kTlsAlertDecodeError, alert, log);
    if (len > TlsFinished::kMaxVerifyData)
        return refuse("Finished message is too long", kTlsAlertDecodeError, alert, log);
    Held<TlsFinished> f(TlsFinished::createNew());
    if (!f.get() || !f->setVerifyData(body, len, log))
        return refuse("Out of memory.", kTlsAlertInternalError, alert, log);
    return queueParsed(*this, f.take(), alert);
}

// A missing chain and an empty one both count as 0, so the result does not tell them apart.
int32_t TlsProtocol::numServerCerts()
{
    TlsProtocolLock lock(*this);
    return m_serverCertificates ? m_serverCertificates->numCertificates() : 0;
}

// Valid indexes run from 0 to numServerCerts() - 1, and others give null. The range test and the
// access share one lock, so the chain cannot be replaced between them by code that takes it.
ZandrelX509 *TlsProtocol::getServerCert(int32_t index, LogBase &log)
{
    TlsProtocolLock lock(*this);
    if (!m_serverCertificates || index < 0 || index >= m_serverCertificates->numCertificates())
        return nullptr;
    return m_serverCertificates->getCertificate(index, log);
}

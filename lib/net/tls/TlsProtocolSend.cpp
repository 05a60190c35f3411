// What this side writes: handshake messages, ChangeCipherSpec, alerts and
// application data, each as records under the current write set. The lock
// is released around each socket write so that a reader on another thread
// can go on meanwhile.
#include <cstring>

#include "core/log/LogBase.h"
#include "crypto/hash/HashRegistry.h"
#include "net/socket/SocketDataReceiver.h"
#include "net/socket/SocketParams.h"
#include "net/socket/TlsEndpoint.h"
#include "net/tls/TlsCertificateMessages.h"
#include "net/tls/TlsHelloMessages.h"
#include "net/tls/TlsIncomingSummary.h"
#include "net/tls/TlsKeyDerivation.h"
#include "net/tls/TlsKeyExchangeMessages.h"
#include "net/tls/TlsProtocol.h"
#include "net/tls/TlsRecordIo.h"
#include "net/tls/TlsRecordProtection.h"
#include "net/tls/TlsSecurityParams.h"
#include "pki/api/SharedCertChain.h"

namespace {

// Raises short timeouts to three seconds: 1 to 2999 become 3000, so the 300 passed by
// sendFatalAlert becomes 3000, while 5000 stays. Zero is passed through unchanged.
uint32_t adjustTimeout(uint32_t ms) { return ms > 0 && ms < 3000 ? 3000 : ms; }

} // namespace

// Cuts msgs into records of at most kTlsMaxFragment bytes without regard to message borders: one
// byte more than the limit gives a full record and a one-byte record. An empty msgs writes nothing
// and succeeds. The transcript is not touched here, so callers append to m_handshakeMessages
// themselves.
bool TlsProtocol::sendHandshakeMessages(const DataBuffer &msgs, int32_t major, int32_t minor, TlsEndpoint &ep,
                                        uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "sendHandshakeMessages");
    timeoutMs = adjustTimeout(timeoutMs);
    // The first flight of a connection finds no parameter sets. The read set is made here as well,
    // because readIncomingMessages refuses to work without one.
    if (!m_currentWriteParams)
        m_currentWriteParams = TlsSecurityParams::createNew();
    if (!m_currentReadParams)
        m_currentReadParams = TlsSecurityParams::createNew();
    if (!m_currentWriteParams) {
        log.logError("No current output security params.");
        return false;
    }
    const unsigned char *p = msgs.getData();
    for (uint32_t at = 0, n = msgs.getSize(); at < n;) {
        const uint32_t chunk = n - at < kTlsMaxFragment ? n - at : kTlsMaxFragment;
        if (!writeRecord(p + at, chunk, kTlsRecordHandshake, major, minor, ep, timeoutMs, sp, log))
            return false;
        at += chunk;
    }
    return true;
}

// Writes or holds a single record. The caller must hold the lock and have checked that
// m_currentWriteParams is set, since it is dereferenced at once.
bool TlsProtocol::writeRecord(const unsigned char *data, uint32_t len, int32_t type, int32_t major, int32_t minor,
                              TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    TlsSecurityParams &params = *m_currentWriteParams;
    // A held record is sealed now and not at the flush. It therefore keeps the keys of the write
    // set in force at this moment, even if the set changes before the flight goes out, and
    // m_heldRecords is already in wire order.
    if (m_holdRecords) {
        if (!TlsRecordProtection::sealRecord(params, type, major, minor, data, len, log))
            return false;
        m_heldRecords.appendDb(params.m_recordOut);
        params.m_recordOut.clearData();
        return true;
    }
    TlsProtocolUnlock unlocked(*this);
    return TlsRecordIo::sendTlsRecord(params, data, len, type, major, minor, ep, false, timeoutMs, sp, log);
}

// From here on writeRecord collects instead of sending, until flushHeldRecords sends the
// collection or sendAlert throws it away.
void TlsProtocol::holdRecords()
{
    TlsProtocolLock lock(*this);
    m_holdRecords = true;
}

// Ends holding and sends what was collected in one write. With nothing held it still switches
// holding off and succeeds.
bool TlsProtocol::flushHeldRecords(TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    TlsProtocolLock lock(*this);
    m_holdRecords = false;
    if (m_heldRecords.isEmpty())
        return true;
    DataBuffer flight;
    // The bytes move to a local buffer while the lock is held, so the send below does not touch
    // m_heldRecords once other threads can run. After a failed send they are not put back.
    flight.takeDb(m_heldRecords);
    uint32_t sent = 0;
    bool ok;
    {
        TlsProtocolUnlock unlocked(*this);
        ok = ep.sendBytes(flight, flight.getSize(), false, adjustTimeout(timeoutMs), sent, log, sp);
    }
    // A short write counts as a failure even when sendBytes reports success, because the peer
    // would be left with a truncated record.
    if (!ok || sent != flight.getSize()) {
        log.logError("Failed to send TLS message.");
        return false;
    }
    return true;
}

// Sends a warning or fatal alert under the current write set, at once. This drops all records
// still held, also for a warning or a close-notify, so a flight that must arrive has to be flushed
// first.
bool TlsProtocol::sendAlert(int32_t level, int32_t description, TlsEndpoint &ep, uint32_t timeoutMs,
                            SocketParams &sp, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "sendAlert");
    if (!m_currentWriteParams) {
        log.logError("No current output security params.");
        return false;
    }
    timeoutMs = adjustTimeout(timeoutMs);
    // A flight cut short by the failure goes nowhere; the alert goes alone.
    m_holdRecords = false;
    m_heldRecords.secureClear();
    // The body is the level followed by the description: a fatal unexpected_message is the bytes 2
    // and 10.
    const unsigned char body[2] = {uint8_t(level), uint8_t(description)};
    return writeRecord(body, 2, kTlsRecordAlert, m_majorVersion, m_minorVersion, ep, timeoutMs, sp, log);
}

// Terminates the connection whether or not the alert could be written; the result tells only about
// the alert. Nothing can be sent to this peer afterwards.
bool TlsProtocol::sendFatalAlert(SocketParams &sp, int32_t description, TlsEndpoint &ep, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "sendFatalAlert");
    // Keeps the few bytes of the alert from waiting in TCP for more data just before the
    // connection is ended.
    ep.setTcpNoDelay(true, log);
    // A version not yet negotiated is sent as the one requested.
    const bool ok = sendAlert(kTlsAlertLevelFatal, description, ep, 300, sp, log);
    if (ep.isConnected(log))
        log.logInfo("Closing connection after sending fatal TLS alert.");
    ep.terminateConnection(300, nullptr, log);
    return ok;
}

// Sends only this side's close-notify. It neither waits for the peer's, which is the work of
// readCloseNotify, nor closes the socket.
bool TlsProtocol::sendCloseNotify(TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "sendCloseNotify");
    ep.setTcpNoDelay(true, log);
    return sendAlert(kTlsAlertLevelWarning, kTlsAlertCloseNotify, ep, timeoutMs, sp, log);
}

// Reads until the peer's close-notify has been counted. Other records on the way are processed as
// usual, so late application data is still stored. Each round gets the full timeoutMs, which means
// a peer that keeps sending can hold this call longer than that.
bool TlsProtocol::readCloseNotify(TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "readCloseNotify");
    TlsIncomingSummary sum;
    while (sum.m_numCloseNotify == 0) {
        if (!readIncomingMessages(ep, timeoutMs, sp, sum, log)) {
            // The last read may have counted the close-notify and still failed; what was waited
            // for has then arrived.
            if (sum.m_numCloseNotify != 0)
                return true;
            log.logError("Failed to read TLS close-notify");
            return false;
        }
    }
    return true;
}

// Success means that the record is sealed and held, not sent; sendFinished does the flush. The
// record takes the write set in force now, so the switch to the new keys belongs after this call
// and before sendFinished.
bool TlsProtocol::sendChangeCipherSpec(TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "sendChangeCipherSpec");
    if (!m_currentWriteParams) {
        log.logError("No current output security params.");
        return false;
    }
    // The Finished that always follows goes out in the same write.
    m_holdRecords = true;
    const unsigned char one = 1;
    return writeRecord(&one, 1, kTlsRecordChangeCipherSpec, m_majorVersion, m_minorVersion, ep,
                       adjustTimeout(timeoutMs), sp, log);
}

// Sends the hello already prepared in m_clientHello. When renegotiating, the verify data saved
// from the earlier handshake is passed to the builder, which is how secure renegotiation ties the
// new handshake to the old one.
bool TlsProtocol::sendClientHello(bool renegotiating, TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp,
                                  LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "sendClientHello");
    if (!m_clientHello) {
        log.logError("No client hello to send!");
        return false;
    }
    DataBuffer msg;
    if (!TlsClientHello_buildMessage(*m_clientHello, renegotiating, m_savedClientVerifyData, m_sniHostName,
                                     m_allowEcdhe, msg, log))
        return false;
    // The transcript takes the bare message without record headers, and before any answer can be
    // read, so that its order matches the order of the exchange. The other senders here do the
    // same.
    m_handshakeMessages.appendDb(msg);
    // A first hello goes out in a record of the highest version asked for.
    const int32_t major = renegotiating ? m_majorVersion : m_reqMajorVersion;
    const int32_t minor = renegotiating ? m_minorVersion : m_reqMinorVersion;
    return sendHandshakeMessages(msg, major, minor, ep, timeoutMs, sp, log);
}

bool TlsProtocol::sendClientKeyExchange(TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "sendClientKeyExchange");
    if (!m_clientKeyExchange) {
        log.logError("No ClientKeyExchange to send!");
        return false;
    }
    DataBuffer msg;
    // The encoding depends on both the protocol version and the kind of key exchange.
    if (!m_clientKeyExchange->serialize(m_minorVersion, m_keyExchangeKind, msg)) {
        log.logError("Unable to build client key exchange message.");
        return false;
    }
    m_handshakeMessages.appendDb(msg);
    // Marks the end of the transcript up to and including this message. Later messages are
    // appended behind it, so the marked part stays the same.
    m_clientKxTranscriptLen = m_handshakeMessages.getSize();
    return sendHandshakeMessages(msg, m_majorVersion, m_minorVersion, ep, timeoutMs, sp, log);
}

// Builds the message as handshake header, three-byte list length, then for each certificate a
// three-byte length and its DER bytes. Certificates of 1000 and 800 bytes give a list of 1806 (00
// 07 0E) and a body of 1809. It has no failing path, which is why sendClientCertificates ignores
// the result.
bool TlsProtocol::buildCertificatesMessage(SharedCertChain *chain, DataBuffer &out, LogBase &log)
{
    LogContextExitor ctx(&log, "buildCertificatesMessage");
    out.clearData();
    // A null chain counts as no certificates and gives a valid message with an empty list.
    const int32_t n = chain ? chain->getNumCerts() : 0;
    if (log.m_verboseLogging)
        log.logDataLong("numCerts", n);
    DataBuffer list, der;
    for (int32_t i = 0; i < n; ++i) {
        der.clearData();
        // A certificate that cannot be read or is empty is left out, and the rest of the chain is
        // still sent.
        if (!chain->getCertBinary(i, der, log) || der.isEmpty())
            continue;
        const uint32_t len = der.getSize();
        const unsigned char len3[3] = {uint8_t(len >> 16), uint8_t(len >> 8), uint8_t(len)};
        list.append(len3, 3);
        list.appendDb(der);
    }
    const uint32_t listLen = list.getSize();
    // The body is the list plus its own three-byte length field.
    tlsAppendHandshakeHeader(kTlsHsCertificate, listLen + 3, out);
    const unsigned char len3[3] = {uint8_t(listLen >> 16), uint8_t(listLen >> 8), uint8_t(listLen)};
    out.append(len3, 3);
    out.appendDb(list);
    return true;
}

// Without a chain this sends an empty certificate list, the way a TLS client answers a
// CertificateRequest when it has no certificate to offer.
bool TlsProtocol::sendClientCertificates(TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "sendClientCertificates");
    DataBuffer msg;
    buildCertificatesMessage(m_clientCertChain, msg, log);
    m_handshakeMessages.appendDb(msg);
    return sendHandshakeMessages(msg, m_majorVersion, m_minorVersion, ep, timeoutMs, sp, log);
}

// Computes the digest that a CertificateVerify signs, for the client that signs and the server
// that checks. out needs room for at least 36 bytes. In version 3.3 hashId is an output for the
// client but an input for the server; in older versions it is not used.
bool TlsProtocol::calcCertVerify(bool isClient, unsigned char *out, uint32_t &outLen, int32_t &hashId, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "calcCertVerify");
    outLen = 0;
    if (!out)
        return false;
    // The client hashes all of the transcript, so it must call this before appending its own
    // CertificateVerify. The server uses the length recorded earlier: with 2000 recorded and 2300
    // now held, only the first 2000 bytes are hashed.
    const uint32_t n = isClient ? m_handshakeMessages.getSize() : m_certVerifyTranscriptLen;
    if (n == 0 || n > m_handshakeMessages.getSize()) {
        log.logError("No handshake data for CertificateVerify hash.");
        return false;
    }
    const unsigned char *t = m_handshakeMessages.getData();
    if (m_minorVersion == 3) {
        if (isClient) {
            if (!m_certificateRequest) {
                log.logError("Cannot choose signature and hash algorithm; no server cert request message.");
                return false;
            }
            int32_t sig = 0;
            // The choice is drawn from what the server's CertificateRequest offers, which is why
            // that message is required above.
            if (!m_certificateRequest->chooseRsaSigHash(hashId, sig)) {
                log.logError("Failed to choose signature and hash algorithm for client cert verify -- no supported "
                             "algorithms available.");
                return false;
            }
        }
        // Never MD5: a colliding transcript would let a man in the middle sign in as the client.
        if (hashId == kHashSha1) {
            log.logInfo("using SHA1...");
        } else if (hashId == kHashSha256) {
            log.logInfo("using SHA256...");
        } else {
            log.logError("Unsupported hash algorithm chosen");
            return false;
        }
        _zdHash::doHashRaw(t, n, hashId, out);
        outLen = _zdHash::hashLen(hashId);
        return true;
    }
    // SSL 3.0 mixes the master secret into the hash, so the secret must be complete before this
    // call.
    if (m_minorVersion == 0) {
        if (m_masterSecret.getSize() != kTlsMasterSecretLen)
            return false;
        outLen = kTlsSsl3FinishedLen;
        return TlsKeyDerivation::ssl3HandshakeHash(m_masterSecret.getData(), t, n, nullptr, out);
    }
    // TLS 1.0 and 1.1 join two digests: 16 bytes of MD5, then 20 of SHA-1 at offset 16, 36 in all.
    _zdHash::doHashRaw(t, n, kHashMd5, out);
    _zdHash::doHashRaw(t, n, kHashSha1, out + 16);
    outLen = 36;
    return true;
}

// Sends the Finished prepared beforehand for the given side. It must follow sendChangeCipherSpec,
// whose held record goes out ahead of it; the flush runs only if the Finished itself was sealed.
bool TlsProtocol::sendFinished(bool isClient, TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "sendFinished");
    TlsFinished *f = isClient ? m_clientFinished : m_serverFinished;
    DataBuffer msg;
    if (!f || !f->serialize(msg)) {
        log.logError("No Finished message to send.");
        return false;
    }
    m_handshakeMessages.appendDb(msg);
    // The server's Finished ends a full handshake, the client's a resumed one.
    m_pushFirstAppData = isClient == m_sessionResumed;
    // The end of a flight: everything held goes out in one write.
    return sendHandshakeMessages(msg, m_majorVersion, m_minorVersion, ep, timeoutMs, sp, log) &&
           flushHeldRecords(ep, timeoutMs, sp, log);
}

// Sends data in chunks of at most kTlsMaxFragment and, between chunks, takes in what the peer
// sends. Null or empty data returns false. On false some chunks may already have gone out, so the
// call cannot simply be repeated from the start.
bool TlsProtocol::sendApplicationData(const unsigned char *data, uint32_t len, int32_t major, int32_t minor,
                                      TlsEndpoint &ep, bool noWait, uint32_t timeoutMs, SocketParams &sp,
                                      LogBase &log)
{
    TlsProtocolLock lock(*this);
    if (!m_currentWriteParams) {
        log.logError("No current output security params for sending application data.");
        return false;
    }
    if (!data || len == 0)
        return false;
    for (uint32_t at = 0; at < len;) {
        const uint32_t chunk = len - at < kTlsMaxFragment ? len - at : kTlsMaxFragment;
        bool ok;
        {
            // The lock is free only during the write of each chunk, which gives a reader on
            // another thread its turn.
            TlsProtocolUnlock unlocked(*this);
            ok = TlsRecordIo::sendTlsRecord(*m_currentWriteParams, data + at, chunk, kTlsRecordApplicationData, major,
                                            minor, ep, noWait, timeoutMs, sp, log);
        }
        if (!ok)
            return false;
        at += chunk;
        // The last chunk returns here, so data that fits in one chunk never leads to a read.
        if (at == len) {
            if (m_pushFirstAppData)
                ep.pushHeldBytes();
            // Works once per handshake. sendFinished sets it when this side ended the handshake: a
            // server after a full one (isClient and m_sessionResumed both false) or a client after
            // a resumed one (both true).
            m_pushFirstAppData = false;
            return true;
        }
        // During a long upload the peer's data goes to the waiting receiver;
        // a look that does not wait, since most peers answer only at the end.
        if (!sp.m_dataReceiver || !ep.waitForData(sp, log))
            continue;
        DataBuffer incoming;
        bool renegotiated = false;
        // The short timeout keeps the upload moving, and running into it is no error.
        // stopAfterReneg is true so that after a renegotiation the upload goes on instead of
        // waiting for data.
        if (!receiveApplicationData(ep, incoming, 10, true, renegotiated, sp, log) && sp.hasNonTimeoutError())
            return false;
        bool done = false;
        if (!incoming.isEmpty())
            sp.m_dataReceiver->handleReceivedData(incoming.getData(), incoming.getSize(), done, nullptr, log);
        // The receiver can end the upload early. The result is then false, the same as for a
        // failed send.
        if (done)
            return false;
    }
    return true;
}

// Sends under the negotiated version; the chunking, the reads between chunks and the false result
// for empty data are those of sendApplicationData.
bool TlsProtocol::sendAppData(const unsigned char *data, uint32_t len, TlsEndpoint &ep, bool noWait,
                              uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    TlsProtocolLock lock(*this);
    return sendApplicationData(data, len, m_majorVersion, m_minorVersion, ep, noWait, timeoutMs, sp, log);
}

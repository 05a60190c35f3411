// What the peer sends: records read one at a time, dispatched by content
// type, handshake messages to their parsers and into the queue, and
// application data to the caller.
#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "net/socket/SocketParams.h"
#include "net/socket/TlsEndpoint.h"
#include "net/tls/TlsHandshakeMessage.h"
#include "net/tls/TlsIncomingSummary.h"
#include "net/tls/TlsProtocol.h"
#include "net/tls/TlsRecordIo.h"
#include "net/tls/TlsRecordProtection.h"
#include "net/tls/TlsSecurityParams.h"

// Common exit for failures on the receive path. It always returns false, so callers can write "ok
// || failWithAlert(...)" and pass the result straight up. Handlers choose the alert and leave the
// sending to this call; kTlsAlertNone means fail without writing anything, which also leaves the
// connection open, since sendFatalAlert is what terminates it.
bool TlsProtocol::failWithAlert(int32_t alert, TlsEndpoint &ep, SocketParams &sp, LogBase &log)
{
    if (alert != kTlsAlertNone)
        sendFatalAlert(sp, alert, ep, log);
    return false;
}

// Handles one record already read into rec and counts it in sum. Those counts steer the callers:
// readIncomingMessages reads on until the total moves, and the loops above it look at single
// counters to see what arrived. A false result means that any alert chosen has already been sent.
bool TlsProtocol::processTlsRecord(TlsEndpoint &ep, SocketParams &sp, TlsRawRecord &rec, TlsIncomingSummary &sum,
                                   LogBase &log)
{
    TlsProtocolLock lock(*this);
    int32_t alert = kTlsAlertNone;
    switch (rec.m_contentType) {
    case kTlsRecordChangeCipherSpec: {
        // The result is kept so that the ChangeCipherSpec is counted even when it is refused.
        const bool ok = processChangeCipherSpec(rec, alert, log);
        ++sum.m_numCcs;
        return ok || failWithAlert(alert, ep, sp, log);
    }
    case kTlsRecordAlert:
        return processAlert(ep, rec, sum, alert, log) || failWithAlert(alert, ep, sp, log);
    case kTlsRecordHandshake:
        return processHandshakeRecord(ep, sp, rec, sum, log);
    case kTlsRecordApplicationData:
        // Until the peer's first Finished has been checked nothing vouches for
        // the data: anyone on the path could have written it.
        if (!m_peerFinishedVerified) {
            log.logError("Application data received before the handshake was finished.");
            return failWithAlert(kTlsAlertUnexpectedMessage, ep, sp, log);
        }
        (m_appDataTarget ? *m_appDataTarget : m_appData).appendDb(rec.m_fragment);
        // Counts records, not bytes: an empty fragment raises it too. That is why
        // receiveApplicationData tests the size of its buffer and not this counter.
        ++sum.m_numApp;
        return true;
    default:
        log.logError("Invalid TLS record type.");
        log.logDataLong("recordType", rec.m_contentType);
        return failWithAlert(kTlsAlertUnexpectedMessage, ep, sp, log);
    }
}

// Record and message boundaries are independent, so assembleHandshake calls the lambda for each
// message it can hand over, which may be several or none for one record. The lambda shares alert
// by reference; whichever step fails sets it, and it is sent once, after assembly has stopped.
bool TlsProtocol::processHandshakeRecord(TlsEndpoint &ep, SocketParams &sp, TlsRawRecord &rec,
                                         TlsIncomingSummary &sum, LogBase &log)
{
    TlsProtocolLock lock(*this);
    int32_t alert = kTlsAlertNone;
    const bool ok = assembleHandshake(
        rec,
        [&](int32_t type, const unsigned char *body, uint32_t len) {
            if (!processHandshakeMessage(type, body, len, alert, log))
                return false;
            // Reached only after the message was accepted, so a refused message is never counted.
            ++sum.m_numHandshake;
            return true;
        },
        alert, log);
    return ok || failWithAlert(alert, ep, sp, log);
}

namespace {

// Queues a message by its type alone, for messages whose body is not kept. The handshake code can
// then still see that the message came and where it stood in the order.
bool queuePlain(TlsProtocol &p, int32_t type)
{
    TlsHandshakeMessage *m = TlsHandshakeMessage::createNew();
    if (!m)
        return false;
    m->m_type = type;
    return p.queueMessage(m);
}

} // namespace

// Routes one complete message, without its header, to its parser. On false, alert says what to
// tell the peer; it is cleared on entry so that a value from an earlier message in the same record
// cannot be sent for this one.
bool TlsProtocol::processHandshakeMessage(int32_t type, const unsigned char *body, uint32_t len, int32_t &alert,
                                          LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "processHandshakeMessage");
    alert = kTlsAlertNone;
    switch (type) {
    case kTlsHsHelloRequest:
    case kTlsHsNewSessionTicket:
    case kTlsHsServerHelloDone:
    case kTlsHsCertificateUrl:
        // Set before the call to cover a failing queue. It stays set on success, where
        // processHandshakeRecord does not look at it.
        alert = kTlsAlertInternalError;
        return queuePlain(*this, type);
    case kTlsHsServerHello:
        return processServerHello(body, len, alert, log);
    case kTlsHsCertificate:
        return processIncomingCertificates(body, len, alert, log);
    case kTlsHsServerKeyExchange:
        return processServerKeyExchange(body, len, alert, log);
    case kTlsHsCertificateRequest:
        return processCertificateRequest(body, len, alert, log);
    case kTlsHsFinished:
        return processFinished(body, len, alert, log);
    case kTlsHsCertificateStatus:
        // The marker is queued before the body is parsed, so it stays in the queue even if
        // processCertificateStatus then refuses the body.
        if (!queuePlain(*this, type)) {
            alert = kTlsAlertInternalError;
            return false;
        }
        return processCertificateStatus(body, len, alert, log);
    case kTlsHsClientHello:
    case kTlsHsCertificateVerify:
    case kTlsHsClientKeyExchange:
        // One role check covers all three types, so the parsers below are reached only on a
        // server.
        if (!m_isServer) {
            log.logError("A client received a message only a server receives.");
            TlsHandshakeMessage::logType("handshakeType", type, log);
            alert = kTlsAlertUnexpectedMessage;
            return false;
        }
        if (type == kTlsHsClientHello)
            return processClientHello(body, len, alert, log);
        if (type == kTlsHsCertificateVerify)
            return processCertificateVerify(body, len, alert, log);
        // Version 3.0 is SSL 3.0, whose RSA ClientKeyExchange lacks the two-byte length that TLS
        // puts before the encrypted secret, so it needs its own parser.
        if (m_majorVersion == 3 && m_minorVersion == 0)
            return processClientKeyExchangeSsl3(body, len, alert, log);
        return processClientKeyExchange(body, len, alert, log);
    default:
        log.logError("Unexpected handshake message type.");
        log.logDataLong("handshakeType", type);
        alert = kTlsAlertUnexpectedMessage;
        return false;
    }
}

// Reads records until at least one thing has been counted in sum. A record that moves no counter,
// such as one from which no whole handshake message could be assembled, just leads to another
// read. timeoutMs is given in full to each record read, so the whole call can take longer.
bool TlsProtocol::readIncomingMessages(TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp,
                                       TlsIncomingSummary &sum, LogBase &log)
{
    TlsProtocolLock lock(*this);
    if (!m_currentReadParams) {
        log.logError("No incoming security params.");
        return false;
    }
    m_record.clear();
    // The caller may pass a summary that already holds counts, so progress is measured from here
    // and not from zero: entered with a total of 3, the loop ends at 4 or more.
    const int32_t before = sum.total();
    while (sum.total() == before) {
        // Fetched again for each record, because a ChangeCipherSpec just processed, or another
        // thread while the lock was released, may have changed the read set.
        TlsSecurityParams *params = m_currentReadParams;
        if (!params) {
            log.logError("No incoming security params.");
            return false;
        }
        int32_t alert = kTlsAlertNone;
        bool ok;
        {
            // The wait for the peer can be long; releasing the lock lets another thread send
            // meanwhile. It is taken again before the record is processed.
            TlsProtocolUnlock unlocked(*this);
            ok = TlsRecordIo::readTlsRecord(*params, ep, timeoutMs, sp, log, m_record, alert);
        }
        if (!ok)
            return failWithAlert(alert, ep, sp, log);
        if (m_record.m_ssl2Hello) {
            // Only a server's first hello may come in this form; its original bytes are the transcript's.
            if (!m_isServer || m_handshakeComplete || !m_handshakeMessages.isEmpty()) {
                log.logError("Unexpected SSL 2.0 ClientHello.");
                return failWithAlert(kTlsAlertUnexpectedMessage, ep, sp, log);
            }
            m_handshakeMessages.appendDb(params->m_headerIn);
        }
        if (!processTlsRecord(ep, sp, m_record, sum, log))
            return false;
    }
    return true;
}

// Succeeds as soon as sum holds a handshake message, or with untilCcs a ChangeCipherSpec. sum
// belongs to the caller and lives across calls: if one record brought two messages, m_numHandshake
// is 2 and the next call returns without reading, unless the caller has lowered the count.
bool TlsProtocol::readHandshakeMessages(TlsIncomingSummary &sum, bool untilCcs, TlsEndpoint &ep, SocketParams &sp,
                                        uint32_t timeoutMs, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "readHandshakeMessages");
    if (untilCcs && sum.m_numCcs > 0)
        return true;
    while (sum.m_numHandshake == 0) {
        if (!readIncomingMessages(ep, timeoutMs, sp, sum, log))
            return false;
        // A fatal alert can be read and counted with a true result, so it has to be looked for
        // separately.
        if (sum.m_numFatal > 0) {
            log.logError("Aborting handshake because of fatal alert.");
            return false;
        }
        if (untilCcs && sum.m_numCcs > 0)
            return true;
        // The untilCcs case has returned above, so a ChangeCipherSpec here came where a handshake
        // message was due.
        if (sum.m_numHandshake == 0 && sum.m_numCcs > 0) {
            log.logError("Unexpected ChangeCipherSpec.");
            return failWithAlert(kTlsAlertUnexpectedMessage, ep, sp, log);
        }
        // Application data during a handshake waits in m_appData; warnings are read past.
    }
    return true;
}

// Appends to out at least one new byte, unless close-notify or, with stopAfterReneg, a
// renegotiation ends the wait first; those also return true, so callers must check the size of out
// as well as the result.
bool TlsProtocol::receiveApplicationData(TlsEndpoint &ep, DataBuffer &out, uint32_t timeoutMs, bool stopAfterReneg,
                                         bool &renegotiated, SocketParams &sp, LogBase &log)
{
    TlsProtocolLock lock(*this);
    renegotiated = false;
    // Data kept from a handshake is handed over before close-notify is considered, so bytes that
    // came ahead of the close are not lost.
    if (!m_appData.isEmpty()) {
        out.appendDb(m_appData);
        m_appData.clearData();
        return true;
    }
    if (m_closeNotifyReceived) {
        log.logError("Already received close-notify.");
        ep.terminateConnection(50, nullptr, log);
        sp.m_connectionClosed = true;
        return false;
    }
    // out may already hold data. With 100 bytes in it on entry, the loop runs until the size is no
    // longer 100.
    const uint32_t startSize = out.getSize();
    const uint32_t startTick = PsdkWin32::tickCount();
    TlsIncomingSummary sum;
    // While this is set, processTlsRecord appends straight to out. The pointer must not outlive
    // the call, so the loop below leaves by break and not by return, to reach the reset at the
    // end.
    m_appDataTarget = &out;
    bool ok = true;
    while (ok && out.getSize() == startSize) {
        if (!readIncomingMessages(ep, timeoutMs, sp, sum, log)) {
            log.logError("Failed to receive more TLS application data.");
            sp.logSocketResults("tlsApp", log);
            if (sp.m_timedOut)
                log.logElapsedMs("elapsedMs", startTick);
            ok = false;
            break;
        }
        if (sum.m_numFatal > 0) {
            ok = false;
            break;
        }
        if (sum.m_numHandshake > 0 && hasQueuedMessages()) {
            // Cleared so that the same message is not answered again on the next round.
            sum.m_numHandshake = 0;
            if (!answerRenegotiation(ep, timeoutMs, renegotiated, sp, log)) {
                ok = false;
                break;
            }
            if (renegotiated && stopAfterReneg)
                break;
        }
        // ok stays true, with or without data. It is the next call that fails, once m_appData is
        // empty.
        if (m_closeNotifyReceived) {
            if (log.m_verboseLogging) {
                log.logInfo("Received close-notify.");
                if (out.getSize() > startSize)
                    log.logDataLong("szReceivedApplicationData", int32_t(out.getSize() - startSize));
                else
                    log.logInfo("Did not receive additional application data.");
            }
            break;
        }
    }
    m_appDataTarget = nullptr;
    return ok;
}

// Answers a handshake message that came between application data. True means the connection can go
// on, even if the renegotiation was refused; renegotiated tells whether new keys were really
// agreed.
bool TlsProtocol::answerRenegotiation(TlsEndpoint &ep, uint32_t timeoutMs, bool &renegotiated, SocketParams &sp,
                                      LogBase &log)
{
    TlsProtocolLock lock(*this);
    renegotiated = false;
    const int32_t head = headMessageType();
    if (head != kTlsHsHelloRequest && head != kTlsHsClientHello) {
        log.logError("Received unexpected handshake message when expecting application data..");
        clearHandshakeQueue();
        return failWithAlert(kTlsAlertUnexpectedMessage, ep, sp, log);
    }
    // Only a server gets here, since processHandshakeMessage refuses a ClientHello on a client.
    if (head == kTlsHsClientHello) {
        // The server's handshake takes the queued ClientHello; it refuses a
        // client that did not show secure renegotiation.
        if (!ensureTlsSettings())
            return false;
        m_renegotiating = true;
        const bool ok = serverHandshake(true, true, *m_tlsSettings, ep, timeoutMs, sp, nullptr, log);
        m_renegotiating = false;
        renegotiated = ok;
        return ok;
    }
    // The HelloRequest has to leave the queue on every path below, or it would still be at the
    // head when the next handshake message is looked for.
    if (TlsHandshakeMessage *m = dequeueType(head))
        m->release();
    if (m_isServer) {
        log.logError("A server received a HelloRequest.");
        return failWithAlert(kTlsAlertUnexpectedMessage, ep, sp, log);
    }
    if (!m_peerSecureRenegotiation) {
        // RFC 5746 §4.2: no renegotiation with a server that did not show the extension.
        log.logInfo("The server does not support secure renegotiation; its HelloRequest is refused.");
    } else if (ensureTlsSettings()) {
        // The renegotiation should run a full handshake and not resume the old session.
        sp.m_resumeSession = false;
        m_renegotiating = true;
        const bool ok = clientHandshake2(true, ep, *m_tlsSettings, timeoutMs, sp, log);
        m_renegotiating = false;
        renegotiated = ok;
        return ok;
    }
    // Refusing is a warning: the connection goes on under the current keys.
    return sendAlert(kTlsAlertLevelWarning, kTlsAlertNoRenegotiation, ep, 0, sp, log);
}

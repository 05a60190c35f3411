// The client side of a handshake: the hello, the server's flight, the key
// exchange, the two Finished messages, resumption of a saved session, and
// the bookkeeping of secure renegotiation (RFC 5746).
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "net/socket/HostnameResolve.h"
#include "net/socket/SocketParams.h"
#include "net/socket/TlsEndpoint.h"
#include "net/tls/TlsCertificateMessages.h"
#include "net/tls/TlsHelloMessages.h"
#include "net/tls/TlsIncomingSummary.h"
#include "net/tls/TlsKeyDerivation.h"
#include "net/tls/TlsKeyExchangeMessages.h"
#include "net/tls/TlsProtocol.h"
#include "net/tls/TlsRecordProtection.h"
#include "net/tls/TlsSecurityParams.h"
#include "net/tls/TlsSessionInfo.h"
#include "net/tls/TlsSettings.h"
#include "pki/api/SharedCertChain.h"
#include "pki/x509/ZandrelX509.h"

namespace {

// Why a handshake failed, in the caller's SocketParams.
enum : int32_t {
    // One code can stand for several failures: kFailBadMessage covers a message out of order, a
    // wrong renegotiation_info and a changed certificate alike. The log line tells them apart.
    kFailInternal = 100,
    kFailSendHello = 101,
    kFailBadMessage = 102,
    kFailReadFirst = 103,
    kFailPin = 104,
    kFailMajorVersion = 105,
    kFailVersion = 107,
    kFailReadLater = 109,
    kFailSendCert = 110,
    kFailSendKx = 111,
    kFailClientKey = 112,
    kFailSendCertVerify = 113,
    kFailSendCcs = 114,
    kFailSendFinished = 115,
    kFailServerFinished = 116,
};

void setReason(SocketParams &sp, int32_t code) { sp.m_connectFailReason = code; }
// Keeps a reason that a lower layer has already stored, since that one is nearer to the cause;
// setReason overwrites it.
void setReasonIfUnset(SocketParams &sp, int32_t code)
{
    if (sp.m_connectFailReason == 0)
        sp.m_connectFailReason = code;
}

// The slot takes over the caller's reference and adds none of its own. A caller that must keep its
// reference calls addRef first, as cacheClientCerts does. Null empties the slot.
template <class T> void replaceRef(T *&slot, T *taken)
{
    if (slot)
        slot->release();
    slot = taken;
}

// Equal lengths and bytes, in time that does not depend on where they differ.
bool sameBytes(const unsigned char *a, uint32_t aLen, const unsigned char *b, uint32_t bLen)
{
    // Only the contents are compared in constant time; a difference in length returns at once.
    if (aLen != bLen)
        return false;
    unsigned char diff = 0;
    // Differing bits are gathered and stay set: 0x0F against 0x0D leaves 0x02 in diff, whatever
    // follows. An early exit from the loop would show where the first difference is.
    for (uint32_t i = 0; i < aLen; ++i)
        diff |= uint8_t(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

// Turns a settings code into the version to request, the lowest one to accept, and whether the
// server must pick exactly the requested one; checkServerVersion enforces the last two. Under
// major version 3 the minor numbers 1, 2 and 3 mean TLS 1.0, 1.1 and 1.2.
void TlsProtocol::applyVersionSetting(int32_t code, LogBase &)
{
    TlsProtocolLock lock(*this);
    m_reqMajorVersion = 3;
    switch (code) {
    case 30: m_reqMinorVersion = 0; m_exactVersion = true; break;
    case 31: m_reqMinorVersion = 1; m_minMinorVersion = 1; m_exactVersion = true; break;
    case 32: m_reqMinorVersion = 2; m_minMinorVersion = 2; m_exactVersion = true; break;
    case 33: m_reqMinorVersion = 3; m_minMinorVersion = 3; m_exactVersion = true; break;
    case 100: m_reqMinorVersion = 1; m_minMinorVersion = 0; m_exactVersion = true; break;
    case 111: m_reqMinorVersion = 2; m_minMinorVersion = 1; m_exactVersion = true; break;
    // Requests TLS 1.2 with a floor of minor 1: a server that answers 3.1 is accepted, one that
    // answers 3.0 is refused.
    case 331: m_reqMinorVersion = 3; m_minMinorVersion = 1; m_exactVersion = false; break;
    case 332: m_reqMinorVersion = 3; m_minMinorVersion = 2; m_exactVersion = false; break;
    // The request and the floor are both 3, so only TLS 1.2 passes.
    case 333: m_reqMinorVersion = 3; m_minMinorVersion = 3; m_exactVersion = true; break;
    // SSL 3.0 only when asked for by name (RFC 7568).
    default: m_reqMinorVersion = 3; m_minMinorVersion = 1; m_exactVersion = false; break;
    }
}

// Gives up this object's reference only; a chain that others still hold lives on. It is logged
// first, while the reference is still held.
void TlsProtocol::clearClientCertChain(LogBase &log)
{
    TlsProtocolLock lock(*this);
    if (m_clientCertChain && log.m_verboseLogging) {
        log.logInfo("Clearing TLS client certificates.");
        m_clientCertChain->logCertChain(log);
    }
    // The cast is needed because the template cannot deduce its type from a bare nullptr.
    replaceRef(m_clientCertChain, static_cast<SharedCertChain *>(nullptr));
}

// Replaces the cached chain and holds a reference of its own, so the caller's stays with the
// caller. A null chain clears the cache.
void TlsProtocol::cacheClientCerts(SharedCertChain *chain, LogBase &log)
{
    TlsProtocolLock lock(*this);
    // Must come before replaceRef: when chain is the one already cached, releasing it first could
    // destroy it.
    if (chain)
        chain->addRef();
    replaceRef(m_clientCertChain, chain);
    if (!log.m_verboseLogging)
        return;
    if (chain) {
        log.logInfo("Cached TLS client certificates.");
        chain->logCertChain(log);
    } else {
        log.logInfo("Client cert chain is NULL.");
    }
}

// Looks at the key of the first certificate only, the one that sendClientCertVerify signs with. It
// reads the cached chain, so cacheClientCerts has to run first.
bool TlsProtocol::hasNonExportablePrivateKey(LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "hasNonExportablePrivateKey");
    if (!m_clientCertChain || m_clientCertChain->getNumCerts() == 0)
        return false;
    DataBuffer der;
    Certificate *cert = nullptr;
    bool notExportable = false;
    // A certificate without any key cannot sign at any version: it is no reason to offer less than TLS 1.2.
    return m_clientCertChain->getPrivateKey(0, der, &cert, notExportable, log) && notExportable;
}

// Reads the version members as they stand, so checkServerVersion calls it only after storing the
// server's choice.
void TlsProtocol::recordNegotiatedNames(_clsTls &settings)
{
    settings.setNegotiated(_clsTls::negotiatedVersionName(m_majorVersion, m_minorVersion), m_cipherSuite.name);
}

// Keeps what the next renegotiation has to prove: the verify data of both Finished messages and
// whether the peer sent renegotiation_info. The bytes are copied because the next handshake begins
// by releasing its predecessor's messages.
void TlsProtocol::saveSecureRenegInfo(bool isClient, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "saveSecureRenegInfo");
    // Cleared before the checks, so that an early return leaves no values of an older handshake
    // behind.
    m_peerSecureRenegotiation = false;
    m_savedClientVerifyData.secureClear();
    m_savedServerVerifyData.secureClear();
    if (!m_serverHello) {
        log.logError("Server hello message is missing.");
        return;
    }
    if (!m_clientHello) {
        log.logError("Client hello message is missing.");
        return;
    }
    // The peer's own hello counts: the server's when this side is the client, the client's when it
    // is the server.
    m_peerSecureRenegotiation = isClient ? m_serverHello->m_renegotiationInfo : m_clientHello->m_renegotiationInfo;
    if (m_clientFinished)
        m_savedClientVerifyData.append(m_clientFinished->m_verifyData, uint32_t(m_clientFinished->m_verifyDataLen));
    else
        log.logError("No client_finished message available.");
    if (m_serverFinished)
        m_savedServerVerifyData.append(m_serverFinished->m_verifyData, uint32_t(m_serverFinished->m_verifyDataLen));
    else
        log.logError("No server_finished message available.");
}

// Needs m_serverHello, so it runs after takeServerHello has succeeded. It only logs a mismatch;
// the caller sends the alert.
bool TlsProtocol::checkServerRenegotiationInfo(bool renegotiating, LogBase &log)
{
    // RFC 5746 §3.4 and §3.5: empty in a first handshake; in a renegotiation
    // the verify data of both Finished messages of the last handshake.
    const TlsServerHello &sh = *m_serverHello;
    // In a first handshake a missing extension is accepted, and so is an empty one; only content
    // is refused.
    if (!renegotiating) {
        if (sh.m_renegotiationInfo && !sh.m_renegotiatedConnection.isEmpty()) {
            log.logError("The server's renegotiation_info is not empty in a first handshake.");
            return false;
        }
        return true;
    }
    // The order is fixed, client data before server data. With 12 bytes from each Finished the
    // server must return exactly 24.
    DataBuffer expected;
    expected.appendDb(m_savedClientVerifyData);
    expected.appendDb(m_savedServerVerifyData);
    // The flag is tested separately because a missing extension must fail here even if both
    // buffers were empty and so compared equal.
    if (!sh.m_renegotiationInfo || !sameBytes(sh.m_renegotiatedConnection.getData(),
                                              sh.m_renegotiatedConnection.getSize(), expected.getData(),
                                              expected.getSize())) {
        log.logError("The server's renegotiation_info does not match the last handshake.");
        return false;
    }
    return true;
}

// Prepares the host name, client certificates, version range and settings, then lets
// clientHandshake2 run the exchange. If that fails, the handshake messages are released; after a
// success they stay.
bool TlsProtocol::clientHandshake(bool renegotiating, const StringBuffer &host, TlsEndpoint &ep, _clsTls &settings,
                                  uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    // Tested before the lock is taken, because the lock depends on it.
    if (!isValidCritSec())
        return false;
    // Several methods called from here take the same lock again, so it has to be one that its
    // holder can re-enter.
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "clientHandshake");
    m_minRsaKeySize = settings.minRsaKeySize();
    // Clears the names of an earlier connection, so that a handshake that fails before the version
    // check does not report them.
    settings.setNegotiated("", "");
    StringBuffer name(host.getString());
    name.trimWhitespace();
    if (name.isEmpty() || isDottedIpv4(name.getString()))
        m_sniHostName.clear();
    else if (!name.containsChar('*'))
        m_sniHostName.setString(name.getString());
    SharedCertChain *chain = settings.getClientCertChain();
    if (!chain && log.m_verboseLogging)
        log.logInfo("The client cert chain is NULL.");
    // Has to precede hasNonExportablePrivateKey, which examines the cached chain and not the local
    // one.
    cacheClientCerts(chain, log);
    int32_t versionCode = settings.tlsProtocolCode();
    // Code 0 has no case of its own in applyVersionSetting and takes the default there, which
    // requests TLS 1.2; it is therefore listed here too.
    const bool allowsTls12 = versionCode == 0 || versionCode == 33 || versionCode == 331 || versionCode == 332 ||
                             versionCode == 333;
    // A key the system's key store will not export signs only the MD5 || SHA-1 hash of TLS 1.1 and lower.
    if (allowsTls12 && chain && hasNonExportablePrivateKey(log)) {
        if (log.m_verboseLogging)
            log.logInfo("Using TLS 1.1 or lower because a private key is not exportable.");
        // signThroughKeyStore refuses TLS 1.2, so with the old code the handshake could settle on
        // 1.2 and then fail at the CertificateVerify. Code 111 requests minor version 2, TLS 1.1.
        versionCode = 111;
    }
    applyVersionSetting(versionCode, log);
    m_isServer = false;
    m_alertLevel = 0;
    m_alertDescription = 0;
    if (!ensureTlsSettings())
        return false;
    // Copied before the exchange starts, because later steps such as the RSA key size check in
    // signWithKeyDer read m_tlsSettings and not the caller's object.
    m_tlsSettings->copyTlsSettings(settings);
    const bool ok = clientHandshake2(renegotiating, ep, settings, timeoutMs, sp, log);
    if (!ok)
        releaseHandshakeMessages();
    return ok;
}

// Logs, alerts and stores the reason in one step. It returns false whatever the alert's outcome,
// so callers can return its result directly. A null error means the cause is already logged, and
// code 0 leaves the stored reason alone.
bool TlsProtocol::clientFail(const char *error, int32_t alert, int32_t code, TlsEndpoint &ep, SocketParams &sp,
                             LogBase &log)
{
    if (error)
        log.logError(error);
    // The alert's send starts with fresh result flags: the reason is stored after it.
    failWithAlert(alert, ep, sp, log);
    if (code)
        setReason(sp, code);
    return false;
}

// Reads more of the peer's messages into the queue and gives a failure the caller's code unless
// one is already stored. The same sum goes through the whole handshake, and whoever dequeues a
// message lowers its count.
bool TlsProtocol::readFlight(TlsIncomingSummary &sum, bool untilCcs, int32_t code, TlsEndpoint &ep,
                             uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    if (readHandshakeMessages(sum, untilCcs, ep, sp, timeoutMs, log))
        return true;
    setReasonIfUnset(sp, code);
    return false;
}

// Takes the ServerHello off the queue and makes it m_serverHello. One HelloRequest ahead of it is
// tolerated: it is dropped and the queue is read once more.
bool TlsProtocol::takeServerHello(TlsIncomingSummary &sum, TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp,
                                  LogBase &log)
{
    TlsServerHello *sh = dequeueServerHello();
    if (!sh && headIsHelloRequest()) {
        // The server asks for a renegotiation before the first one has finished.
        if (TlsHandshakeMessage *m = dequeueType(kTlsHsHelloRequest))
            m->release();
        // The guard keeps the count from going below zero.
        if (sum.m_numHandshake > 0)
            --sum.m_numHandshake;
        if (!readFlight(sum, false, kFailReadFirst, ep, timeoutMs, sp, log))
            return false;
        // If there is still no ServerHello, the server is answered with a no_renegotiation warning
        // and the handshake ends.
        sh = dequeueServerHello();
        if (!sh) {
            log.logInfo("Has waiting HELLO_REQUEST. The server is also trying to renegotiate;");
            sendAlert(kTlsAlertLevelWarning, kTlsAlertNoRenegotiation, ep, timeoutMs, sp, log);
            return false;
        }
    }
    if (!sh) {
        log.logError("Did not receive the ServerHello.");
        return false;
    }
    if (sum.m_numHandshake > 0)
        --sum.m_numHandshake;
    // The dequeued reference passes to the member, so sh is not released here.
    replaceRef(m_serverHello, sh);
    return true;
}

// Compares the server's choice with the limits set by applyVersionSetting and adopts it only when
// it passes. With code 332 the floor is 2, so an answer of 3.1 ends with kFailVersion.
bool TlsProtocol::checkServerVersion(_clsTls &settings, TlsEndpoint &ep, SocketParams &sp, LogBase &log)
{
    const TlsServerHello &sh = *m_serverHello;
    if (sh.m_majorVersion != 3)
        return clientFail("Unexpected major version number received from server.", kTlsAlertUnexpectedMessage,
                          kFailMajorVersion, ep, sp, log);
    if (m_exactVersion && sh.m_minorVersion != m_reqMinorVersion)
        return clientFail("Server did not choose the exact version of SSL/TLS that is required.",
                          kTlsAlertHandshakeFailure, kFailVersion, ep, sp, log);
    if (sh.m_minorVersion < m_minMinorVersion)
        return clientFail("Server did not choose a high enough version of SSL/TLS.", kTlsAlertHandshakeFailure,
                          kFailVersion, ep, sp, log);
    // Stored before the names are recorded, which are made from these two members.
    m_majorVersion = sh.m_majorVersion;
    m_minorVersion = sh.m_minorVersion;
    recordNegotiatedNames(settings);
    return true;
}

// Accepts the server's chain if it fits the earlier handshake and the pin set. The pin test here
// does not replace a check of the chain itself, which is not made in this method.
bool TlsProtocol::takeServerCertificate(_clsTls &settings, bool renegotiating, TlsEndpoint &ep, SocketParams &sp,
                                        LogBase &log)
{
    LogContextExitor ctx(&log, "handleServerCert");
    TlsCertificates *certs = dequeueCertificate();
    if (!certs)
        return clientFail("Expected server certificates, but did not receive it.", kTlsAlertUnexpectedMessage,
                          kFailBadMessage, ep, sp, log);
    // A renegotiation may not switch to a certificate nothing has verified.
    if (renegotiating && !sameLeaf(m_serverCertificates, certs, log)) {
        // The refused chain has not been stored, so its reference must be dropped here; the member
        // still holds the earlier chain.
        certs->release();
        return clientFail("The server presented another certificate in the renegotiation.",
                          kTlsAlertHandshakeFailure, kFailBadMessage, ep, sp, log);
    }
    // From here the member owns the chain, so the failure returns below have nothing to release.
    replaceRef(m_serverCertificates, certs);
    XString pins;
    settings.get_TlsPinSet(pins);
    // With no pins set, the chain is accepted at this point.
    if (pins.isEmpty())
        return true;
    // Only the leaf is matched, so a pin of an issuing certificate does not help. The pointer is
    // borrowed from the chain and is not released.
    ZandrelX509 *leaf = certs->numCertificates() > 0 ? certs->getCertificate(0, log) : nullptr;
    if (!leaf)
        return clientFail("No server certificate.", kTlsAlertHandshakeFailure, kFailBadMessage, ep, sp, log);
    if (!leaf->matchesPinSet(pins, log))
        return clientFail("Server certificate does not match any SPKI fingerprints in the TlsPinSet",
                          kTlsAlertHandshakeFailure, kFailPin, ep, sp, log);
    return true;
}

// Compares the DER bytes of the two leaf certificates; the rest of the chain may differ. A missing
// leaf on either side counts as different.
bool TlsProtocol::sameLeaf(TlsCertificates *before, TlsCertificates *now, LogBase &log)
{
    ZandrelX509 *a = before && before->numCertificates() > 0 ? before->getCertificate(0, log) : nullptr;
    ZandrelX509 *b = now && now->numCertificates() > 0 ? now->getCertificate(0, log) : nullptr;
    if (!a || !b)
        return false;
    DataBuffer da, db;
    a->getDer(da);
    b->getDer(db);
    // Two encodings that both came out empty are equal too, so emptiness is ruled out first.
    return !da.isEmpty() && da.equals(db);
}

// Accepts the messages in one fixed order, with each of those before ServerHelloDone optional. A
// message out of place fits no later test: if ServerKeyExchange follows CertificateRequest, it is
// still at the head when ServerHelloDone is expected, and the handshake fails.
bool TlsProtocol::readServerFlight(TlsIncomingSummary &sum, _clsTls &settings, bool renegotiating, TlsEndpoint &ep,
                                   uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    if (!readFlight(sum, false, kFailReadLater, ep, timeoutMs, sp, log))
        return false;
    if (headMessageType() == kTlsHsCertificate) {
        if (!takeServerCertificate(settings, renegotiating, ep, sp, log))
            return false;
        --sum.m_numHandshake;
        // The next test looks at the head of the queue, so the queue is filled again after each
        // message taken.
        if (!readFlight(sum, false, kFailReadLater, ep, timeoutMs, sp, log))
            return false;
    }
    if (headMessageType() == kTlsHsCertificateStatus) {
        // Removed so that the message behind it becomes the head; its content is not used here.
        if (TlsHandshakeMessage *m = dequeueType(kTlsHsCertificateStatus))
            m->release();
        --sum.m_numHandshake;
        if (!readFlight(sum, false, kFailReadLater, ep, timeoutMs, sp, log))
            return false;
    }
    if (headMessageType() == kTlsHsServerKeyExchange) {
        replaceRef(m_serverKeyExchange, dequeueServerKeyExchange());
        --sum.m_numHandshake;
        if (!readFlight(sum, false, kFailReadLater, ep, timeoutMs, sp, log))
            return false;
    }
    if (headMessageType() == kTlsHsCertificateRequest) {
        replaceRef(m_certificateRequest, dequeueCertificateRequest());
        --sum.m_numHandshake;
        if (!readFlight(sum, false, kFailReadLater, ep, timeoutMs, sp, log))
            return false;
    }
    if (headMessageType() != kTlsHsServerHelloDone) {
        log.logDataLong("nextHandshakeMessageType", headMessageType());
        return clientFail("Expected ServerHelloDone, but did not receive it.", kTlsAlertUnexpectedMessage,
                          kFailBadMessage, ep, sp, log);
    }
    if (sum.m_numHandshake != 1) {
        log.logError("Assertion failed: number of handshake messages remaining should be zero.");
        sum.logSummary(log);
    }
    replaceRef(m_serverHelloDone, dequeueType(kTlsHsServerHelloDone));
    --sum.m_numHandshake;
    // A key exchange that needs the server's certificate cannot go on without one.
    if (!m_serverCertificates)
        return clientFail("Expected server certificates, but did not receive it.", kTlsAlertUnexpectedMessage,
                          kFailBadMessage, ep, sp, log);
    return true;
}

// Checks that the server saw the same handshake and holds the same keys. It serves both the full
// and the resumed handshake; resumed selects the log text and the alert. The new read keys must
// already be in place, since the Finished arrives under them.
bool TlsProtocol::checkServerFinished(bool resumed, TlsEndpoint &ep, SocketParams &sp, LogBase &log)
{
    if (headMessageType() != kTlsHsFinished) {
        log.logDataLong("handshakeMessageType", headMessageType());
        return clientFail("Expected FINISHED message from server, but received something else.",
                          resumed ? kTlsAlertNone : kTlsAlertUnexpectedMessage, kFailBadMessage, ep, sp, log);
    }
    replaceRef(m_serverFinished, dequeueFinished());
    if (!m_serverFinished)
        return clientFail("Bad FINISHED message from server.", resumed ? kTlsAlertNone : kTlsAlertUnexpectedMessage,
                          kFailBadMessage, ep, sp, log);
    unsigned char expected[kTlsMaxVerifyDataLen];
    uint32_t n = 0;
    int32_t alert = kTlsAlertNone;
    if (!calcFinished(false, false, expected, n, alert, log))
        return clientFail("Failed to calculate expected FINISHED verify data.", alert, kFailInternal, ep, sp, log);
    // The length is part of the comparison, so a Finished cut short to a matching prefix is
    // refused.
    if (!sameBytes(m_serverFinished->m_verifyData, uint32_t(m_serverFinished->m_verifyDataLen), expected, n))
        return clientFail(resumed ? "Verify data in Server FINISHED message is invalid (1)."
                                  : "Verify data in Server FINISHED message is invalid (2).",
                          resumed ? kTlsAlertNone : kTlsAlertHandshakeFailure, kFailServerFinished, ep, sp,
                          log);
    // From here on the peer's data is vouched for.
    m_peerFinishedVerified = true;
    return true;
}

// Requires a cached chain, which clientHandshake2 tests before the call. When the key cannot be
// exported as DER, cert gives sendCertificateVerify its way to the key store.
bool TlsProtocol::sendClientCertVerify(TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    DataBuffer der;
    Certificate *cert = nullptr;
    bool notExportable = false;
    if (!m_clientCertChain->getPrivateKey(0, der, &cert, notExportable, log))
        return clientFail("Failed to get certificate's private key for sending the CertificateVerify",
                          kTlsAlertInternalError, kFailClientKey, ep, sp, log);
    if (!sendCertificateVerify(der, cert, ep, timeoutMs, sp, log)) {
        log.logError("Failed to send client certificate verify message.");
        setReasonIfUnset(sp, kFailSendCertVerify);
        return failWithAlert(kTlsAlertInternalError, ep, sp, log);
    }
    return true;
}

// Used by the full and the resumed handshake. The order matters: ChangeCipherSpec goes out under
// the old write parameters, and Finished is the first message under the new ones.
bool TlsProtocol::sendClientFinishedFlight(TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    if (!sendChangeCipherSpec(ep, timeoutMs, sp, log)) {
        log.logError("Failed to send ChangeCipherSpec");
        setReasonIfUnset(sp, kFailSendCcs);
        return false;
    }
    int32_t alert = kTlsAlertNone;
    // A resumed handshake has already derived its keys, because it had to read the server's
    // Finished first; here it only puts the write side to use.
    if (!m_sessionResumed && !deriveKeys(true, alert, log))
        return clientFail("Failed to derive keys.", alert, kFailInternal, ep, sp, log);
    // The pending set becomes the current one, so a new object must take its place or both members
    // would name the same parameters.
    setCurrentWriteParams(m_pendingWriteParams);
    m_pendingWriteParams = TlsSecurityParams::createNew();
    if (!buildFinished(true, alert, log))
        return clientFail("Failed to build client Finished message", alert, kFailInternal, ep, sp, log);
    if (!sendFinished(true, ep, timeoutMs, sp, log)) {
        log.logError("Failed to send client Finished message.");
        setReasonIfUnset(sp, kFailSendFinished);
        return false;
    }
    return true;
}

// Runs the exchange in protocol order: hello, version and extension checks, then either the short
// path of a resumed session or the server's flight, the client's flight and the server's Finished.
bool TlsProtocol::clientHandshake2(bool renegotiating, TlsEndpoint &ep, _clsTls &settings, uint32_t timeoutMs,
                                   SocketParams &sp, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "clientHandshake2");
    m_isServer = false;
    // A renegotiation keeps the certificate the first handshake showed, to compare.
    TlsCertificates *firstCerts = m_serverCertificates;
    if (renegotiating && firstCerts)
        firstCerts->addRef();
    releaseHandshakeMessages();
    m_serverCertificates = firstCerts;
    // Finished and CertificateVerify are computed over the messages of this handshake alone, so
    // the transcript is emptied before the hello is built.
    clearTranscript();
    m_closeNotifyReceived = false;
    // A value left from the last handshake would make the test for an early ChangeCipherSpec below
    // fail.
    m_ccsReceived = false;
    m_handshakeComplete = false;
    m_extendedMasterSecret = false;

    if (!buildClientHello(settings, sp, log))
        return clientFail("Failed to build ClientHello", kTlsAlertInternalError, kFailInternal, ep, sp, log);
    if (!sendClientHello(renegotiating, ep, timeoutMs, sp, log)) {
        log.logError("Failed to send ClientHello");
        setReasonIfUnset(sp, kFailSendHello);
        return false;
    }
    TlsIncomingSummary sum;
    if (!readFlight(sum, false, kFailReadFirst, ep, timeoutMs, sp, log) ||
        !takeServerHello(sum, ep, timeoutMs, sp, log) || !checkServerVersion(settings, ep, sp, log))
        return false;
    if (!checkServerRenegotiationInfo(renegotiating, log))
        return clientFail(nullptr, kTlsAlertHandshakeFailure, kFailBadMessage, ep, sp, log);
    // Must precede the resumption test, which compares the agreed kind of master secret with that
    // of the saved session.
    agreeExtendedMasterSecret();

    // The server shows that it resumes by returning the saved session id. An empty id does not
    // count, and a renegotiation always runs the full exchange.
    if (!renegotiating && sp.m_resumeSession && sp.m_tlsSession && !m_serverHello->m_sessionId.isEmpty() &&
        m_serverHello->m_sessionId.equals(sp.m_tlsSession->m_sessionId)) {
        // RFC 7627 §5.3: a session resumes only with the kind of master secret it was made with.
        if (m_extendedMasterSecret != sp.m_tlsSession->m_extendedMasterSecret)
            return clientFail(m_extendedMasterSecret ? "The server resumed a session without extended master secret "
                                                       "with the extension."
                                                     : "The server resumed a session with extended master secret "
                                                       "without the extension.",
                              kTlsAlertHandshakeFailure, kFailBadMessage, ep, sp, log);
        m_sessionResumed = true;
        bool needFull = false;
        if (!finishClientHandshakeForReuse(sum, ep, settings, timeoutMs, sp, needFull, log))
            return false;
        if (!needFull)
            return true;
        // The server returned the id but sent no ChangeCipherSpec. Only a Certificate at the head
        // shows that it has gone on with a full handshake.
        if (headMessageType() != kTlsHsCertificate)
            return clientFail(nullptr, kTlsAlertUnexpectedMessage, kFailBadMessage, ep, sp, log);
        log.logInfo("Server sent certificates.  Apparently it is not going to re-use the session.");
        // Reset so that sendClientFinishedFlight derives keys from the new master secret.
        m_sessionResumed = false;
    }
    if (!renegotiating) {
        if (m_serverCertificates)
            m_serverCertificates->release();
        m_serverCertificates = nullptr;
    }
    if (!readServerFlight(sum, settings, renegotiating, ep, timeoutMs, sp, log))
        return false;

    // The client's flight, from its Certificate to its Finished, goes out in one write.
    holdRecords();
    // A request is answered even without a client chain, with an empty certificate list; the
    // server decides whether to go on.
    if (m_certificateRequest && !sendClientCertificates(ep, timeoutMs, sp, log)) {
        log.logError(m_clientCertChain ? "Failed to send client certificate." : "Failed to send 0-length certificate.");
        setReasonIfUnset(sp, kFailSendCert);
        return false;
    }
    if (!buildClientKeyExchange(log))
        return clientFail("Failed to build ClientKeyExchange", kTlsAlertInternalError, kFailInternal, ep, sp, log);
    if (!sendClientKeyExchange(ep, timeoutMs, sp, log)) {
        log.logError("Failed to send ClientKeyExchange");
        setReasonIfUnset(sp, kFailSendKx);
        return false;
    }
    // With an extended master secret the hash covers the handshake up to and including
    // ClientKeyExchange (RFC 7627), so this step cannot move ahead of the send.
    if (!computeMasterSecret(log))
        return clientFail(nullptr, kTlsAlertInternalError, kFailInternal, ep, sp, log);
    // A proof of possession is due only when a certificate was sent; after an empty list it is
    // left out.
    if (m_certificateRequest && m_clientCertChain && m_clientCertChain->getNumCerts() > 0 &&
        !sendClientCertVerify(ep, timeoutMs, sp, log))
        return false;
    if (!sendClientFinishedFlight(ep, timeoutMs, sp, log))
        return false;
    // In a full handshake the server changes its keys after the client's Finished, so a
    // ChangeCipherSpec that is already here came too early.
    if (m_ccsReceived)
        return clientFail("Should not have received the ChangeCipherSpec yet...", kTlsAlertUnexpectedMessage,
                          kFailInternal, ep, sp, log);
    if (!readFlight(sum, true, kFailReadLater, ep, timeoutMs, sp, log))
        return false;
    if (!m_ccsReceived)
        return clientFail("Did not receive the expected ChangeCipherSpec (3)", kTlsAlertUnexpectedMessage,
                          kFailBadMessage, ep, sp, log);
    // The server's Finished is protected with the new keys, so the switch has to come between its
    // ChangeCipherSpec and the next read.
    setCurrentReadParams(m_pendingReadParams);
    m_pendingReadParams = TlsSecurityParams::createNew();
    if (!readFlight(sum, false, kFailReadLater, ep, timeoutMs, sp, log) || !checkServerFinished(false, ep, sp, log))
        return false;
    if (hasQueuedMessages())
        logHandshakeQueue(log);
    // Runs while both Finished messages are still held, as it copies their verify data.
    saveSecureRenegInfo(true, log);
    m_handshakeComplete = true;
    return true;
}

// The short handshake reverses the order of the full one: the server's ChangeCipherSpec and
// Finished come first, then the client's. Returning true with needFullHandshake set means nothing
// was resumed and the caller must carry on with the full exchange.
bool TlsProtocol::finishClientHandshakeForReuse(TlsIncomingSummary &sum, TlsEndpoint &ep, _clsTls &,
                                                uint32_t timeoutMs, SocketParams &sp, bool &needFullHandshake,
                                                LogBase &log)
{
    LogContextExitor ctx(&log, "finishClientHandshakeForReuse");
    needFullHandshake = false;
    if (!sp.m_tlsSession)
        return clientFail("No session info.", kTlsAlertNone, kFailInternal, ep, sp, log);
    // A resuming server sends no certificates, so those of the saved session stand in for them.
    replaceRef(m_serverCertificates, sp.m_tlsSession->getServerCerts());
    // The ChangeCipherSpec may have been read together with the ServerHello; another read is made
    // only if it was not.
    if (!m_ccsReceived && !readFlight(sum, true, kFailReadLater, ep, timeoutMs, sp, log))
        return false;
    if (!m_ccsReceived) {
        setReason(sp, kFailBadMessage);
        needFullHandshake = true;
        return true;
    }
    // The saved master secret replaces the key exchange. The buffer is marked secure before the
    // secret is copied in.
    m_masterSecret.secureClear();
    m_masterSecret.setSecure(true);
    m_masterSecret.appendDb(sp.m_tlsSession->m_masterSecret);
    int32_t alert = kTlsAlertNone;
    // Prepares both directions at once: the read side is used just below, the write side later in
    // sendClientFinishedFlight.
    if (!deriveKeys(true, alert, log))
        return clientFail("Failed to derive keys.", kTlsAlertNone, kFailInternal, ep, sp, log);
    setCurrentReadParams(m_pendingReadParams);
    m_pendingReadParams = TlsSecurityParams::createNew();
    // The client's Finished goes out only after the server's has been verified.
    if (!readFlight(sum, false, kFailReadLater, ep, timeoutMs, sp, log) || !checkServerFinished(true, ep, sp, log))
        return false;
    if (!sendClientFinishedFlight(ep, timeoutMs, sp, log))
        return false;
    saveSecureRenegInfo(true, log);
    m_handshakeComplete = true;
    return true;
}

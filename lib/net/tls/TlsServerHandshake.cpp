// The server handshake of SSL 3.0 to TLS 1.2: the client's hello, the
// server's flight, the client's certificate, key exchange and
// CertificateVerify, then the Finished messages both ways. Renegotiation
// follows RFC 5746: only with a client that showed secure renegotiation, and
// only when it proves the previous handshake's verify data.
#include <new>

#include "core/log/LogBase.h"
#include "core/platform/ByteOrder.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/rsa/Pkcs1.h"
#include "crypto/rsa/Rsa2.h"
#include "crypto/rsa/RsaKey.h"
#include "net/socket/SocketParams.h"
#include "net/tls/TlsCertificateMessages.h"
#include "net/tls/TlsHelloMessages.h"
#include "net/tls/TlsIncomingSummary.h"
#include "net/tls/TlsKeyExchangeMessages.h"
#include "net/tls/TlsProtocol.h"
#include "net/tls/TlsRecordProtection.h"
#include "net/tls/TlsSecurityParams.h"
#include "net/tls/TlsSettings.h"
#include "pki/api/SharedCertChain.h"
#include "pki/x509/ZandrelX509.h"
#include "text/ZdStringTable.h"

namespace {

// Equal length and bytes, the bytes compared in constant time.
bool sameBytes(const unsigned char *a, uint32_t aLen, const unsigned char *b, uint32_t bLen)
{
    // The length test must come first, because the comparison reads aLen bytes from both sides.
    return aLen == bLen && zandrel::crypto::constantTimeEqual(a, b, aLen);
}

} // namespace

// Ends a failed step: logs, passes the alert on and records the failure code. It returns false in
// every case, so callers can return its result directly. A code of 0 leaves the choice to the
// caller further up: svrReadClientHello passes 0, and serverHandshake2 then records 119. With
// conditional set, a reason that is already there wins over the new code, so the more specific
// cause from a lower layer survives.
bool TlsProtocol::serverFail(const char *error, int32_t alert, int32_t code, bool conditional, TlsEndpoint &ep,
                             SocketParams &sp, LogBase &log)
{
    if (error)
        log.logError(error);
    // The alert's send clears the result flags: the code goes in after it.
    const int32_t before = sp.m_connectFailReason;
    failWithAlert(alert, ep, sp, log);
    sp.m_connectFailReason = before;
    if (code && (!conditional || before == 0)) {
        sp.m_connectFailReason = code;
        sp.m_connectFailed = true;
    }
    return false;
}

// Entry point for a first handshake and for both kinds of renegotiation. It prepares the
// certificate chain, version limits and settings, then leaves the message exchange to
// serverHandshake2. A HelloRequest goes out only when the server itself starts a renegotiation,
// that is, with renegotiate true and clientStarted false.
bool TlsProtocol::serverHandshake(bool renegotiate, bool clientStarted, _clsTls &settings, TlsEndpoint &ep,
                                  uint32_t timeoutMs, SocketParams &sp, SharedCertChain *chain, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "serverHandshake");
    // A null chain keeps the one already held, which is what initiateRenegotiate relies on. The
    // new chain gets its reference before the old one is released.
    if (chain && chain != m_serverCertChain) {
        chain->addRef();
        if (m_serverCertChain)
            m_serverCertChain->release();
        m_serverCertChain = chain;
    }
    // Clears the names of an earlier handshake, so that a failure does not leave them standing as
    // the result of this one.
    settings.setNegotiated("", "");
    applyVersionSetting(settings.tlsProtocolCode(), log);
    m_isServer = true;
    // The caller's settings become the connection's own, so that every check
    // and a later renegotiation use them.
    if (!ensureTlsSettings())
        return serverFail(nullptr, kTlsAlertNone, 100, false, ep, sp, log);
    // The caller may pass the connection's own settings object, and then there is nothing to copy.
    if (&settings != m_tlsSettings)
        m_tlsSettings->copyTlsSettings(settings);
    const bool ok = serverHandshake2(renegotiate, renegotiate && !clientStarted, ep, settings, timeoutMs, sp, log);
    // Runs after success and failure alike, so the transcript of this handshake does not stay
    // behind.
    clearTranscript();
    return ok;
}

bool TlsProtocol::initiateRenegotiate(TlsEndpoint &ep, _clsTls &settings, uint32_t timeoutMs, LogBase &log,
                                      SocketParams &sp)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "initiateRenegotiate");
    // RFC 5746 §4.2 and §4.4: never with a peer that did not show the extension.
    if (!m_handshakeComplete || !m_peerSecureRenegotiation) {
        log.logError("The peer does not support secure renegotiation.");
        return false;
    }
    // The false for clientStarted makes serverHandshake ask for a new ClientHello, and the null
    // chain keeps the current certificates.
    if (m_isServer)
        return serverHandshake(true, false, settings, ep, timeoutMs, sp, nullptr, log);
    const StringBuffer keepName("*");
    return clientHandshake(true, keepName, ep, settings, timeoutMs, sp, log);
}

// Runs the handshake in its fixed order: reset the state, read the ClientHello, choose the
// version, build the ServerHello, send the flight, read the client's flight and exchange Finished.
// Each step uses what the one before it stored in the members, so the order cannot change.
bool TlsProtocol::serverHandshake2(bool renegotiate, bool sendHelloRequest, TlsEndpoint &ep, _clsTls &settings,
                                   uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "serverHandshake2");
    m_isServer = true;
    // Stays false until finishServerHandshake is through. After a failed renegotiation
    // initiateRenegotiate therefore refuses to start another.
    m_handshakeComplete = false;
    m_alertLevel = 0;
    m_alertDescription = 0;
    releaseHandshakeMessages();
    // A ClientHello already queued (a renegotiation the client started) keeps its transcript bytes.
    if (headMessageType() != kTlsHsClientHello)
        clearTranscript();
    m_closeNotifyReceived = false;
    // A flag left over from the previous handshake would make svrReadClientHello refuse the new
    // hello, and could later pass for the ChangeCipherSpec of this one.
    m_ccsReceived = false;
    m_extendedMasterSecret = false;
    if (sendHelloRequest) {
        DataBuffer hello;
        // HelloRequest is type 0 with a zero length, hence four zero bytes. It is not added to
        // m_handshakeMessages, since TLS leaves it out of the handshake hashes.
        hello.appendCharN(0, 4);
        if (!sendHandshakeMessages(hello, m_majorVersion, m_minorVersion, ep, timeoutMs, sp, log))
            return serverFail("Failed to send HelloRequest.", kTlsAlertNone, 0, false, ep, sp, log);
    }
    // A reason set while reading is kept; 119 is recorded only when there is none.
    if (!svrReadClientHello(!renegotiate, ep, timeoutMs, sp, log))
        return serverFail("Failed to receive ClientHello.", kTlsAlertNone, 119, true, ep, sp, log);
    // The version has to be settled before buildServerHello, which copies it into the message.
    if (!svrChooseProtocolVersion(ep, sp, log))
        return serverFail("Unable to agree on a TLS protocol version.", kTlsAlertNone, 117, false, ep, sp, log);
    if (!buildServerHello(settings, log))
        return serverFail(nullptr, kTlsAlertInternalError, 118, false, ep, sp, log);
    if (!ensureTlsSettings())
        return serverFail(nullptr, kTlsAlertInternalError, 100, false, ep, sp, log);
    recordNegotiatedNames(settings);
    // sendServerFlight has already reported its own failure, so no second call to serverFail is
    // made.
    if (!sendServerFlight(ep, timeoutMs, sp, log))
        return false;
    return readClientFlight(ep, settings, timeoutMs, sp, log) && finishServerHandshake(ep, timeoutMs, sp, log);
}

bool TlsProtocol::sendServerFlight(TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    DataBuffer flight;
    if (!compileToServerHelloDone(flight, log))
        return serverFail(nullptr, kTlsAlertInternalError, 100, false, ep, sp, log);
    // The client hashes these same bytes for its Finished, so they must enter the transcript
    // exactly as sent and before any client reply is handled.
    m_handshakeMessages.appendDb(flight);
    const bool sent = sendHandshakeMessages(flight, m_majorVersion, m_minorVersion, ep, timeoutMs, sp, log);
    flight.secureClear();
    return sent || serverFail(nullptr, kTlsAlertNone, 120, true, ep, sp, log);
}

// Accepts the client's messages in one order only: Certificate if asked for, ClientKeyExchange,
// CertificateVerify if a certificate came, then ChangeCipherSpec. Each round looks at the type at
// the head of the queue, lets a handler take that message off, and reads on. The Finished message
// is left to finishServerHandshake, because it arrives under the new keys.
bool TlsProtocol::readClientFlight(TlsEndpoint &ep, _clsTls &settings, uint32_t timeoutMs, SocketParams &sp,
                                   LogBase &log)
{
    TlsIncomingSummary sum;
    if (!readHandshakeMessages(sum, false, ep, sp, timeoutMs, log))
        return serverFail(nullptr, kTlsAlertNone, 109, true, ep, sp, log);
    const bool wantCert = m_acceptableCaNames && m_acceptableCaNames->numStrings() > 0;
    if (headMessageType() == kTlsHsCertificate) {
        // A client may send its certificate only when asked (RFC 5246 §7.4.6).
        if (!wantCert)
            return serverFail("The client sent a certificate that was not asked for.", kTlsAlertUnexpectedMessage,
                              121, false, ep, sp, log);
        LogContextExitor cctx(&log, "handleClientCert");
        if (!svrProcessCertificate(ep, settings, sp, log))
            return serverFail(nullptr, kTlsAlertNone, 121, false, ep, sp, log);
        // The handler took one message off the queue, so the count passed to the next read has to
        // drop by one as well.
        --sum.m_numHandshake;
        if (!readHandshakeMessages(sum, false, ep, sp, timeoutMs, log))
            return serverFail(nullptr, kTlsAlertNone, 109, true, ep, sp, log);
    }
    // Asking for a certificate makes it mandatory: without one the handshake ends here, even if a
    // well-formed ClientKeyExchange is next.
    if (wantCert && !m_clientCertificates)
        return serverFail("The server requires a valid client cert, but the client provided none.",
                          kTlsAlertHandshakeFailure, 121, false, ep, sp, log);
    if (headMessageType() != kTlsHsClientKeyExchange)
        return serverFail("Expected to receive the ClientKeyExchange message.", kTlsAlertUnexpectedMessage, 102,
                          false, ep, sp, log);
    // This also computes the master secret, which must exist before finishServerHandshake derives
    // the keys.
    if (!svrProcessClientKeyExchange(ep, sp, log))
        return serverFail(nullptr, kTlsAlertNone, 123, false, ep, sp, log);
    --sum.m_numHandshake;
    // The true marks the points where a ChangeCipherSpec may come next in place of a handshake
    // message. The queue can thus be empty after a successful read.
    if (!readHandshakeMessages(sum, true, ep, sp, timeoutMs, log))
        return serverFail(nullptr, kTlsAlertNone, 109, true, ep, sp, log);
    // A chain object with no certificates in it does not count: there is no key whose possession
    // could be proved.
    const bool sentCert = m_clientCertificates && m_clientCertificates->numCertificates() > 0;
    if (hasQueuedMessages()) {
        // A CertificateVerify without a certificate is refused too, as there would be no public
        // key to check it with.
        if (headMessageType() != kTlsHsCertificateVerify || !sentCert)
            return serverFail("Expected the client's CertificateVerify or nothing.", kTlsAlertUnexpectedMessage, 102,
                              false, ep, sp, log);
        if (!svrProcessCertificateVerify(ep, sp, log))
            return serverFail(nullptr, kTlsAlertNone, 124, false, ep, sp, log);
        --sum.m_numHandshake;
        if (!readHandshakeMessages(sum, true, ep, sp, timeoutMs, log))
            return serverFail(nullptr, kTlsAlertNone, 109, true, ep, sp, log);
    } else if (sentCert) {
        // Anyone holding a copy of a certificate could send it: the signature proves the key.
        return serverFail("The client sent a certificate but no CertificateVerify.", kTlsAlertHandshakeFailure, 124,
                          false, ep, sp, log);
    }
    // finishServerHandshake switches to the new read keys next, which is right only once the
    // client has announced its own switch.
    if (!m_ccsReceived)
        return serverFail("Did not receive the expected ChangeCipherSpec", kTlsAlertUnexpectedMessage, 102, false,
                          ep, sp, log);
    return true;
}

// Changes each direction at its own moment. The read side switches first, because the client's
// Finished is already protected with the new keys. Only when that message has been verified does
// the server send its ChangeCipherSpec, switch the write side and send its own Finished.
bool TlsProtocol::finishServerHandshake(TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    int32_t alert = kTlsAlertNone;
    if (!deriveKeys(false, alert, log))
        return serverFail("Failed to derive keys.", alert, 100, false, ep, sp, log);
    // The pending set becomes the current one. The pointer is then replaced without a release, and
    // a fresh set stands ready for the next handshake.
    setCurrentReadParams(m_pendingReadParams);
    m_pendingReadParams = TlsSecurityParams::createNew();
    TlsIncomingSummary sum;
    if (!readHandshakeMessages(sum, false, ep, sp, timeoutMs, log))
        return serverFail("Failed to read the HANDSHAKE_FINISHED message.", kTlsAlertNone, 109, true, ep, sp, log);
    if (headMessageType() != kTlsHsFinished) {
        log.logDataLong("handshakeMessageType", headMessageType());
        return serverFail("Expected FINISHED message from client, but received something else.",
                          kTlsAlertUnexpectedMessage, 102, false, ep, sp, log);
    }
    // A renegotiation may still hold the Finished of the handshake before, so it is released
    // before the pointer is overwritten.
    if (m_clientFinished)
        m_clientFinished->release();
    m_clientFinished = dequeueFinished();
    unsigned char expected[TlsFinished::kMaxVerifyData];
    uint32_t expectedLen = 0;
    if (!m_clientFinished || !calcFinished(false, true, expected, expectedLen, alert, log))
        return serverFail("Failed to calculate expected FINISHED verify data.", alert, 100, false, ep, sp, log);
    // This check shows that both sides saw the same handshake and hold the same master secret. A
    // changed message or a wrong key gives different verify data and ends the handshake.
    if (!sameBytes(expected, expectedLen, m_clientFinished->m_verifyData, uint32_t(m_clientFinished->m_verifyDataLen)))
        return serverFail("Verify data in client FINISHED message is invalid.", kTlsAlertHandshakeFailure, 116, false,
                          ep, sp, log);
    m_peerFinishedVerified = true;
    // Has to go out before the write parameters change: the ChangeCipherSpec still travels under
    // the old protection, and the Finished is the first record under the new one.
    if (!sendChangeCipherSpec(ep, timeoutMs, sp, log))
        return serverFail("Failed to send ChangeCipherSpec", kTlsAlertNone, 114, true, ep, sp, log);
    setCurrentWriteParams(m_pendingWriteParams);
    m_pendingWriteParams = TlsSecurityParams::createNew();
    if (!buildFinished(false, alert, log))
        return serverFail("Failed to build server Finished message", alert, 100, false, ep, sp, log);
    if (!sendFinished(false, ep, timeoutMs, sp, log))
        return serverFail("Failed to send server Finished message.", kTlsAlertNone, 114, true, ep, sp, log);
    // Set only now, with the client's Finished verified and the server's own sent.
    m_handshakeComplete = true;
    saveSecureRenegInfo(false, log);
    return true;
}

// Takes the ClientHello and applies the renegotiation rules to it. Its failures carry code 0, so
// that serverHandshake2 supplies the result code.
bool TlsProtocol::svrReadClientHello(bool initialHandshake, TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp,
                                     LogBase &log)
{
    LogContextExitor ctx(&log, "svrReadClientHello");
    // When the client starts a renegotiation its hello is already queued. Reading again would wait
    // for a message that has come.
    if (headMessageType() != kTlsHsClientHello) {
        TlsIncomingSummary sum;
        if (!readHandshakeMessages(sum, false, ep, sp, timeoutMs, log))
            return false;
    }
    if (m_ccsReceived)
        return serverFail("Received ChangeCipherSpec while trying to read ClientHello.", kTlsAlertUnexpectedMessage,
                          0, false, ep, sp, log);
    m_clientHello = dequeueClientHello();
    if (!m_clientHello)
        return serverFail("Expected ClientHello but did not receive it.", kTlsAlertUnexpectedMessage, 0, false, ep,
                          sp, log);
    const DataBuffer &reneg = m_clientHello->m_renegotiatedConnection;
    // RFC 5746 §3.6 and §3.7.
    if (initialHandshake) {
        if (!reneg.isEmpty())
            return serverFail("The client's renegotiation_info is not empty in a first handshake.",
                              kTlsAlertHandshakeFailure, 0, false, ep, sp, log);
        return true;
    }
    // Both are needed: the flag kept on the connection and the extension in this new hello.
    if (!m_peerSecureRenegotiation || !m_clientHello->m_renegotiationInfo) {
        log.logInfo("Client does not support the secure renegotiation_info extension.");
        return serverFail("Renegotiation is refused without secure renegotiation.", kTlsAlertHandshakeFailure, 0,
                          false, ep, sp, log);
    }
    // The client has to repeat the verify data of its last Finished, which ties this hello to the
    // connection it arrived on. With 12 bytes saved, an empty value already fails on length.
    if (!sameBytes(reneg.getData(), reneg.getSize(), m_savedClientVerifyData.getData(),
                   m_savedClientVerifyData.getSize())) {
        log.logDataLong("receivedVerifyDataSize", int32_t(reneg.getSize()));
        return serverFail("Client renegotiation verify data does not match.", kTlsAlertHandshakeFailure, 0, false, ep,
                          sp, log);
    }
    log.logInfo("Client renegotiation verify data is correct.");
    return true;
}

// Picks the highest version both sides allow, working on the minor number: 0 is SSL 3.0 and 3 is
// TLS 1.2. With a range of 1 to 3, a client offering 2 gets 2, one offering 4 is lowered to 3, and
// one offering 0 is refused.
bool TlsProtocol::svrChooseProtocolVersion(TlsEndpoint &ep, SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(&log, "svrChooseProtocolVersion");
    if (!m_clientHello)
        return serverFail("No ClientHello available.", kTlsAlertInternalError, 0, false, ep, sp, log);
    if (m_clientHello->m_majorVersion != 3)
        return serverFail("Unexpected SSL/TLS major version number.", kTlsAlertHandshakeFailure, 0, false, ep, sp,
                          log);
    const int32_t clientMinor = m_clientHello->m_minorVersion;
    // SSL 3.0 only when the settings name it (RFC 7568): a range starts at TLS 1.0.
    const int32_t lowest = m_exactVersion ? m_reqMinorVersion : (m_minMinorVersion > 1 ? m_minMinorVersion : 1);
    if (clientMinor < lowest) {
        log.logDataLong(m_exactVersion ? "reqMinorVersion" : "minMinorVersion", lowest);
        log.logDataLong("clientMaxMinorVersion", clientMinor);
        return serverFail("Server requires higher TLS version than what client can accept.",
                          kTlsAlertHandshakeFailure, 0, false, ep, sp, log);
    }
    m_majorVersion = 3;
    // With an exact version the client's number has only to reach it: a client offering 3 gets 2
    // when 2 is required.
    m_minorVersion = m_exactVersion ? m_reqMinorVersion : clientMinor;
    // A version range with an upper bound: never above the highest allowed.
    if (m_minorVersion > m_reqMinorVersion)
        m_minorVersion = m_reqMinorVersion;
    return true;
}

bool TlsProtocol::svrProcessCertificate(TlsEndpoint &ep, _clsTls &settings, SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(&log, "svrProcessCertificate");
    if (m_clientCertificates)
        m_clientCertificates->release();
    m_clientCertificates = dequeueCertificate();
    if (!m_clientCertificates)
        return serverFail("Expected Certificates, but did not receive it..", kTlsAlertUnexpectedMessage, 0, false, ep,
                          sp, log);
    // The chain is already stored when it is validated, so a false result must end the handshake,
    // as readClientFlight makes sure.
    if (!validateCerts(*m_clientCertificates, true, settings.getSystemCerts(), log))
        return serverFail("Client certificate not verified.", kTlsAlertUnsupportedCertificate, 0, false, ep, sp, log);
    return true;
}

bool TlsProtocol::svrProcessClientKeyExchange(TlsEndpoint &ep, SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(&log, "svrProcessClientKeyExchange");
    if (!m_clientHello)
        return serverFail("Cannot process the ClientKeyExchange without a previous ClientHello.",
                          kTlsAlertUnexpectedMessage, 0, false, ep, sp, log);
    if (m_clientKeyExchange)
        m_clientKeyExchange->release();
    m_clientKeyExchange = dequeueClientKeyExchange();
    if (!m_clientKeyExchange)
        return serverFail("Expected ClientKeyExchange, but did not receive it..", kTlsAlertUnexpectedMessage, 0,
                          false, ep, sp, log);
    int32_t alert = kTlsAlertNone;
    // computeServerPreMaster picks the alert that fits its failure. The master secret is computed
    // from its result, so it comes second.
    if (!computeServerPreMaster(alert, log))
        return serverFail(nullptr, alert, 0, false, ep, sp, log);
    if (!computeMasterSecret(log))
        return serverFail(nullptr, kTlsAlertInternalError, 0, false, ep, sp, log);
    return true;
}

bool TlsProtocol::svrProcessCertificateVerify(TlsEndpoint &ep, SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(&log, "svrProcessCertificateVerify");
    TlsHandshakeMessage *m = dequeueCertificateVerify();
    if (!m)
        return serverFail("Expected CertifificateVerify, but did not receive it..", kTlsAlertUnexpectedMessage, 0,
                          false, ep, sp, log);
    // The cast holds because readClientFlight has checked that the head message is a
    // CertificateVerify.
    auto *cv = static_cast<TlsCertificateVerify *>(m);
    // The check has many exits; keeping it in a method of its own leaves one place where the
    // message is released.
    const bool ok = checkCertificateVerify(*cv, ep, sp, log);
    m->release();
    return ok;
}

// Proves that the client holds the private key of the certificate it sent: the expected handshake
// hash is computed here and checked against the signature with the certificate's public key.
bool TlsProtocol::checkCertificateVerify(const TlsCertificateVerify &cv, TlsEndpoint &ep, SocketParams &sp,
                                         LogBase &log)
{
    const bool tls12 = m_majorVersion == 3 && m_minorVersion == 3;
    // Stays 0 before TLS 1.2, where the message names no algorithm and the protocol version fixes
    // the hash.
    int32_t hashId = 0;
    if (tls12) {
        // Only the pairs the CertificateRequest listed: SHA-256 or SHA-1 with RSA.
        if (cv.m_sigAlg != 1 || (cv.m_hashAlg != 4 && cv.m_hashAlg != 2)) {
            log.logDataLong("unsupportedHashAlg", cv.m_hashAlg);
            return serverFail("The CertificateVerify names a pair that was not offered.", kTlsAlertIllegalParameter, 0,
                              false, ep, sp, log);
        }
        hashId = cv.m_hashAlg == 4 ? kHashSha256 : kHashSha1;
    }
    // Large enough for the 32 bytes of SHA-256 and for the 36 bytes of MD5 and SHA-1 together used
    // before TLS 1.2.
    unsigned char expected[64];
    uint32_t expectedLen = 0;
    if (!calcCertVerify(false, expected, expectedLen, hashId, log))
        return serverFail("Failed to calculate the certificate verify message.", kTlsAlertInternalError, 0, false, ep,
                          sp, log);
    if (!m_clientCertificates)
        return serverFail("Unable to check CertificateVerify message: did not receive client certificate.",
                          kTlsAlertUnexpectedMessage, 0, false, ep, sp, log);
    // The client's own certificate comes first in the chain, and its key is the one that signed.
    ZandrelX509 *leaf = m_clientCertificates->getCertificate(0, log);
    if (!leaf)
        return serverFail("Unable to check CertificateVerify message: no client certificate.",
                          kTlsAlertCertificateUnknown, 0, false, ep, sp, log);
    const std::shared_ptr<const rsa_key> key = leaf->rsaPublicKey(log);
    if (!key)
        return serverFail("Non-RSA keys not supported.", kTlsAlertCertificateUnknown, 0, false, ep, sp, log);
    // The key size rule of the settings is applied before the signature is looked at, so a key it
    // rejects fails even with a correct signature.
    if (!ensureTlsSettings() || !m_tlsSettings->checkRsaKeySize(int32_t(key->get_ModulusBitLen()), log))
        return serverFail(nullptr, kTlsAlertInsufficientSecurity, 0, false, ep, sp, log);
    DataBuffer sig, hash;
    sig.appendDb(cv.m_signature);
    hash.append(expected, expectedLen);
    // Two results are kept apart: ran tells whether the signature could be decoded, valid whether
    // it matches the hash. Both must be true.
    bool valid = false;
    // TLS 1.2: the whole block is compared with the DigestInfo of the hash, algorithm included.
    const bool ran = tls12 ? Rsa2::verifyHash(sig, hash, kRsaPadPkcs15, valid, *key, log)
                           : Rsa2::verifySslSig(sig, hash, valid, *key, log);
    if (!ran)
        return serverFail("Failed to decode CertificateVerify signature.", kTlsAlertBadCertificate, 0, false, ep, sp,
                          log);
    if (!valid)
        return serverFail("CertificateVerify signature is invalid.", kTlsAlertBadCertificate, 0, false, ep, sp, log);
    return true;
}

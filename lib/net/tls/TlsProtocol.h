// The engine state of one TLS connection, client or server: versions, the
// negotiated suite, the messages and transcript of the current handshake,
// the secrets, and the four record-protection sets (pending and current, one
// per direction). The object is its own recursive lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArrayRc.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/objects/ZandrelObject.h"
#include "core/strings/StringBuffer.h"
#include "net/tls/TlsCipherSuite.h"
#include "net/tls/TlsRawRecord.h"

class Certificate;
class ExtIntArray;
class LogBase;
class SharedCertChain;
class SocketParams;
class TlsCertificateRequest;
class TlsCertificateVerify;
class TlsCertificates;
class TlsClientHello;
class TlsClientKeyExchange;
class TlsFinished;
class TlsEndpoint;
class TlsHandshakeMessage;
class TlsIncomingSummary;
class TlsSecurityParams;
class TlsServerHello;
class TlsServerKeyExchange;
class TlsSessionInfo;
class SystemCerts;
class ZandrelX509;
class ZandrelDh;
class _clsTls;
class _zdEccKey;
class _zdPublicKey;
class _zdStringTable;

class TlsProtocol : public ZandrelCritSec, public ZandrelObject {
public:
    TlsProtocol();
    ~TlsProtocol() override;
    TlsProtocol(const TlsProtocol &) = delete;
    TlsProtocol &operator=(const TlsProtocol &) = delete;

    // Drops the handshake's messages, secrets and parameter sets; with
    // newParams creates fresh sets, with resetCaNames drops (and, with both,
    // recreates) the acceptable CA names. Versions, suite, transcript and the
    // saved verify data stay.
    void resetState(bool newParams, bool resetCaNames, LogBase &log);
    // The repair step before a handshake: fresh sets when a current one is missing.
    void ensureSecurityParams(LogBase &log);
    // False, and the corrupt-object hook, for each existing set whose tag is wrong; logs nothing.
    bool checkParamTags();
    // Installs a set (handed over, normally the pending one, whose slot is
    // then empty) as current, counting from 0.
    void setCurrentWriteParams(TlsSecurityParams *params);
    void setCurrentReadParams(TlsSecurityParams *params);
    void releaseHandshakeMessages();
    // An empty transcript, with no message's end marked in it.
    void clearTranscript()
    {
        m_handshakeMessages.clearData();
        m_certVerifyTranscriptLen = 0;
        m_finishedTranscriptLen = 0;
        m_clientKxTranscriptLen = 0;
    }

    // Receives each whole handshake message (type, body); false stops the record.
    using HandshakeDispatch = std::function<bool(int32_t type, const unsigned char *body, uint32_t len)>;
    // Cuts the content of a handshake record, after what an earlier record left
    // over, into whole messages: each enters the transcript (HelloRequest and a
    // converted SSL 2.0 hello excepted) and goes to dispatch; an incomplete one
    // waits in m_partialHandshake. A message announced above 256 KiB, or an empty
    // one of a type that needs a body, is refused (alert decode_error).
    bool assembleHandshake(const TlsRawRecord &record, const HandshakeDispatch &dispatch, int32_t &alert,
                           LogBase &log);

    // --- Secrets and Finished (alert names the alert the caller sends on failure, or 0) ---
    const unsigned char *getClientRandom() const;
    const unsigned char *getServerRandom(LogBase &log) const;
    // With an extended master secret agreed, over the session hash of the transcript through the
    // ClientKeyExchange (RFC 7627 §4); otherwise over the two randoms.
    bool computeMasterSecret(LogBase &log);
    // Whether both hellos carry extended_master_secret at TLS 1.0 or later; kept for this handshake.
    void agreeExtendedMasterSecret();
    bool deriveKeys(bool isClient, int32_t &alert, LogBase &log);
    // The verify data of the client's (clientSender) or the server's Finished.
    // wholeTranscript false stops at m_finishedTranscriptLen when that is set:
    // the transcript as it was before the peer's Finished arrived.
    bool calcFinished(bool wholeTranscript, bool clientSender, unsigned char *out, uint32_t &outLen,
                      int32_t &alert, LogBase &log);
    // A new Finished of this side over the whole transcript.
    bool buildFinished(bool isClient, int32_t &alert, LogBase &log);
    // False when there is no ServerHello (the rest is stored all the same).
    bool saveSessionInfo(TlsSessionInfo &info);

    // --- Sending records and handshake messages (TlsProtocolSend.cpp) ---
    // A timeout of 1..2,999 ms is raised to 3,000; 0 stays 0.
    bool sendHandshakeMessages(const DataBuffer &msgs, int32_t major, int32_t minor, TlsEndpoint &ep,
                               uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    bool sendAlert(int32_t level, int32_t description, TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp,
                   LogBase &log);
    // Best effort: the connection is closed afterwards whatever the send did.
    bool sendFatalAlert(SocketParams &sp, int32_t description, TlsEndpoint &ep, LogBase &log);
    bool sendCloseNotify(TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    bool readCloseNotify(TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    bool sendChangeCipherSpec(TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    bool sendClientHello(bool renegotiating, TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    bool sendClientKeyExchange(TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    bool sendClientCertificates(TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    // The Certificate message of a chain (leaf first); null or empty gives an empty list.
    static bool buildCertificatesMessage(SharedCertChain *chain, DataBuffer &out, LogBase &log);
    // The client's RSA signature over the transcript: with keyDer, or (empty keyDer)
    // through the key container of cert, whose key cannot be exported.
    bool sendCertificateVerify(const DataBuffer &keyDer, Certificate *cert, TlsEndpoint &ep, uint32_t timeoutMs,
                               SocketParams &sp, LogBase &log);
    bool signWithKeyDer(const DataBuffer &keyDer, bool tls12, const unsigned char *hash, uint32_t hashLen,
                        int32_t hashId, DataBuffer &sig, LogBase &log);
    bool signThroughKeyStore(Certificate &cert, bool tls12, const unsigned char *hash, uint32_t hashLen,
                             DataBuffer &sig, LogBase &log);
    // The hash a CertificateVerify signs; the client chooses hashId (TLS 1.2), the server passes it in.
    bool calcCertVerify(bool isClient, unsigned char *out, uint32_t &outLen, int32_t &hashId, LogBase &log);
    // From here to the next Finished, records are sealed and kept: a flight
    // goes out in one write (no wait on delayed acknowledgements between its records).
    void holdRecords();
    bool flushHeldRecords(TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    // This side's Finished, built by buildFinished, into the transcript and out with what was held.
    bool sendFinished(bool isClient, TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    // Application data as records of at most 16,384 bytes under the given version.
    bool sendApplicationData(const unsigned char *data, uint32_t len, int32_t major, int32_t minor, TlsEndpoint &ep,
                             bool noWait, uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    // The same under the negotiated version, holding the lock.
    bool sendAppData(const unsigned char *data, uint32_t len, TlsEndpoint &ep, bool noWait, uint32_t timeoutMs,
                     SocketParams &sp, LogBase &log);

    // --- Reading and dispatching records (TlsProtocolReceive.cpp) ---
    // Sends the alert a failed step named (0: none) and returns false.
    bool failWithAlert(int32_t alert, TlsEndpoint &ep, SocketParams &sp, LogBase &log);
    bool processTlsRecord(TlsEndpoint &ep, SocketParams &sp, TlsRawRecord &rec, TlsIncomingSummary &sum,
                          LogBase &log);
    bool processHandshakeRecord(TlsEndpoint &ep, SocketParams &sp, TlsRawRecord &rec, TlsIncomingSummary &sum,
                                LogBase &log);
    bool processHandshakeMessage(int32_t type, const unsigned char *body, uint32_t len, int32_t &alert,
                                 LogBase &log);
    // Reads and processes records until the summary's total grows.
    bool readIncomingMessages(TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp, TlsIncomingSummary &sum,
                              LogBase &log);
    // Until a handshake message is queued (or, with untilCcs, a ChangeCipherSpec arrived).
    bool readHandshakeMessages(TlsIncomingSummary &sum, bool untilCcs, TlsEndpoint &ep, SocketParams &sp,
                               uint32_t timeoutMs, LogBase &log);
    // Appends the next application data to out, answering the peer's renegotiation requests.
    bool receiveApplicationData(TlsEndpoint &ep, DataBuffer &out, uint32_t timeoutMs, bool stopAfterReneg,
                                bool &renegotiated, SocketParams &sp, LogBase &log);
    // The queue's head while application data was expected: a renegotiation request is run or
    // refused (warning no_renegotiation); any other message ends the connection.
    bool answerRenegotiation(TlsEndpoint &ep, uint32_t timeoutMs, bool &renegotiated, SocketParams &sp,
                             LogBase &log);

    // --- The queue of received handshake messages (TlsHandshakeQueue.cpp) ---
    // Takes over the caller's reference.
    bool queueMessage(TlsHandshakeMessage *msg);
    // -1 when empty.
    int32_t headMessageType();
    bool hasQueuedMessages();
    bool headIsHelloRequest();
    // The head when it has this type, with the queue's reference; else null.
    TlsHandshakeMessage *dequeueType(int32_t type);
    TlsServerHello *dequeueServerHello();
    TlsClientHello *dequeueClientHello();
    TlsCertificates *dequeueCertificate();
    TlsServerKeyExchange *dequeueServerKeyExchange();
    TlsCertificateRequest *dequeueCertificateRequest();
    TlsFinished *dequeueFinished();
    TlsClientKeyExchange *dequeueClientKeyExchange();
    TlsHandshakeMessage *dequeueCertificateVerify();
    TlsHandshakeMessage *dequeueAny(LogBase &log);
    void logHandshakeQueue(LogBase &log);
    void clearHandshakeQueue();

    // --- Records and messages a client receives (TlsRecordProcessors.cpp, TlsServerMessageParsers.cpp) ---
    bool processChangeCipherSpec(const TlsRawRecord &rec, int32_t &alert, LogBase &log);
    bool processAlert(TlsEndpoint &ep, const TlsRawRecord &rec, TlsIncomingSummary &sum, int32_t &alert,
                      LogBase &log);
    static void logTlsAlert(int32_t level, int32_t description, LogBase &log);
    // A ServerHello must choose from the ClientHello's offer: no higher version, an offered suite, null
    // compression, a TLS 1.2 suite only at TLS 1.2, and extended_master_secret only when offered.
    bool checkServerChoice(const TlsServerHello &sh, int32_t &alert, LogBase &log);
    bool processServerHello(const unsigned char *body, uint32_t len, int32_t &alert, LogBase &log);
    bool processIncomingCertificates(const unsigned char *body, uint32_t len, int32_t &alert, LogBase &log);
    bool processCertificateStatus(const unsigned char *body, uint32_t len, int32_t &alert, LogBase &log);
    bool processCertificateRequest(const unsigned char *body, uint32_t len, int32_t &alert, LogBase &log);
    bool processServerKeyExchange(const unsigned char *body, uint32_t len, int32_t &alert, LogBase &log);
    bool processEcDheKx(const unsigned char *body, uint32_t len, int32_t &alert, LogBase &log);
    bool processFinished(const unsigned char *body, uint32_t len, int32_t &alert, LogBase &log);
    // 4 bytes of time and 28 random bytes.
    static bool createRandom(DataBuffer &out, LogBase &log);
    bool setCipherSuiteById(unsigned char hi, unsigned char lo, LogBase &log);
    int32_t numServerCerts();
    ZandrelX509 *getServerCert(int32_t index, LogBase &log);

    // --- Hellos and the suite offers (TlsClientHelloBuilder.cpp, TlsSuiteChoice.cpp) ---
    bool buildClientHello(_clsTls &settings, SocketParams &sp, LogBase &log);
    void offerSuitesByCipher(int32_t cipher, int32_t keyLen, const char *name, ExtIntArray &offered, LogBase &log);
    void offerSuitesByMode(int32_t mode, ExtIntArray &offered, LogBase &log);
    // A row the offer filters let through for the requested version and the allow flags.
    bool suitePassesOfferFilters(const TlsCipherSuite &row) const;
    // Server: takes the row when the ClientHello offers it and the negotiated version allows it.
    bool chooseSuiteIfOffered(const TlsCipherSuite &row, LogBase &log);
    bool chooseSuiteByCipher(int32_t cipher, int32_t keyLen, LogBase &log);
    // The connection's own settings, created on demand with m_minRsaKeySize.
    bool ensureTlsSettings();

    // --- Key exchange, client side (TlsKeyExchange.cpp) ---
    // Builds m_clientKeyExchange and m_preMasterSecret by the messages
    // received: no ServerKeyExchange gives RSA, an ECDHE one ECDHE, else DHE.
    bool buildClientKeyExchange(LogBase &log);
    bool buildClientKeyExchangeRsa(LogBase &log);
    bool buildClientKeyExchangeDh(LogBase &log);
    bool buildClientKeyExchangeECDHE(LogBase &log);
    // The DER SubjectPublicKeyInfo of the server's first certificate.
    bool getServerCertPublicKey(DataBuffer &out, LogBase &log);
    bool verifyServerKeyExchange(LogBase &log);
    // The hash a ServerKeyExchange signature covers (sigAlg 1 RSA, 2 DSA, 3 ECDSA).
    bool composeVerifyData(int32_t sigAlg, DataBuffer &out, LogBase &log);
    static bool namedCurveName(int32_t curveId, StringBuffer &out);

    // --- Server handshake (TlsServerHandshake.cpp); failures leave a reason in sp.m_connectFailReason ---
    // chain (may be null: keep the one held) is the server's, its first
    // certificate carrying the private key. The settings are copied into the
    // connection's own.
    bool serverHandshake(bool renegotiate, bool clientStarted, _clsTls &settings, TlsEndpoint &ep, uint32_t timeoutMs,
                         SocketParams &sp, SharedCertChain *chain, LogBase &log);
    bool serverHandshake2(bool renegotiate, bool sendHelloRequest, TlsEndpoint &ep, _clsTls &settings,
                          uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    bool svrReadClientHello(bool initialHandshake, TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp,
                            LogBase &log);
    bool svrChooseProtocolVersion(TlsEndpoint &ep, SocketParams &sp, LogBase &log);
    // The client's chain, its intermediates also from the settings' certificate sources.
    bool svrProcessCertificate(TlsEndpoint &ep, _clsTls &settings, SocketParams &sp, LogBase &log);
    bool svrProcessClientKeyExchange(TlsEndpoint &ep, SocketParams &sp, LogBase &log);
    bool svrProcessCertificateVerify(TlsEndpoint &ep, SocketParams &sp, LogBase &log);
    // A new handshake on an established connection, only with a peer that
    // showed secure renegotiation: a server sends a HelloRequest first, a
    // client keeps the server's name.
    bool initiateRenegotiate(TlsEndpoint &ep, _clsTls &settings, uint32_t timeoutMs, LogBase &log, SocketParams &sp);
    // The ServerHello object (TlsServerHelloBuilder.cpp): a random and the suite chosen.
    bool buildServerHello(_clsTls &settings, LogBase &log);
    // The server's flight (TlsServerFlight.cpp), appended to out.
    bool compileToServerHelloDone(DataBuffer &out, LogBase &log);
    bool compileServerHello(DataBuffer &out, LogBase &log);

    // --- Messages a server receives (TlsClientMessageParsers.cpp) ---
    bool processClientHello(const unsigned char *body, uint32_t len, int32_t &alert, LogBase &log);
    // TLS: the exchange data after its length prefix, which must cover the rest exactly.
    bool processClientKeyExchange(const unsigned char *body, uint32_t len, int32_t &alert, LogBase &log);
    // SSL 3.0: the whole body is the encrypted pre-master secret.
    bool processClientKeyExchangeSsl3(const unsigned char *body, uint32_t len, int32_t &alert, LogBase &log);
    bool processCertificateVerify(const unsigned char *body, uint32_t len, int32_t &alert, LogBase &log);

    // --- Certificate chains (TlsCertVerifier.cpp) ---
    // The chain must reach a trust anchor this side holds, through CA
    // certificates, all within their dates, the leaf meant for its role; for
    // a client's chain the anchor must be one of m_acceptableCaNames (when
    // any). sources (may be null) lends intermediates, never an anchor.
    // Issuers found are appended to the chain.
    bool validateServerCerts(SystemCerts *sources, LogBase &log);
    bool validateCerts(TlsCertificates &chain, bool clientChain, SystemCerts *sources, LogBase &log);

    // --- Key exchange, server side (TlsKeyExchangeServer.cpp) ---
    // Append a signed ServerKeyExchange message (new m_eccKey or m_dh).
    bool addServerEcDheEx(DataBuffer &out, LogBase &log);
    bool addServerDheEx(DataBuffer &out, LogBase &log);
    // Signs m_serverKeyExchange's parameters with the server's RSA key and
    // appends the whole message.
    bool signServerKeyExchange(DataBuffer &out, LogBase &log);
    // The pre-master secret from m_clientKeyExchange by the suite's key
    // exchange. An RSA secret that does not decrypt is replaced by random
    // bytes without telling (the Finished fails later); alert is set only
    // for the failures that end the handshake at once.
    bool computeServerPreMaster(int32_t &alert, LogBase &log);

    // --- Client handshake (TlsClientHandshake.cpp); failures leave a reason in sp.m_connectFailReason ---
    bool clientHandshake(bool renegotiating, const StringBuffer &host, TlsEndpoint &ep, _clsTls &settings,
                         uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    bool clientHandshake2(bool renegotiating, TlsEndpoint &ep, _clsTls &settings, uint32_t timeoutMs,
                          SocketParams &sp, LogBase &log);
    bool finishClientHandshakeForReuse(TlsIncomingSummary &sum, TlsEndpoint &ep, _clsTls &settings,
                                       uint32_t timeoutMs, SocketParams &sp, bool &needFullHandshake, LogBase &log);
    // Versions asked for and accepted by a protocol-version code of the settings.
    void applyVersionSetting(int32_t code, LogBase &log);
    void cacheClientCerts(SharedCertChain *chain, LogBase &log);
    void clearClientCertChain(LogBase &log);
    // The first client certificate's key is held by a key container that will not export it.
    bool hasNonExportablePrivateKey(LogBase &log);
    void recordNegotiatedNames(_clsTls &settings);
    void saveSecureRenegInfo(bool isClient, LogBase &log);
    bool isSessionResumed() const { return m_sessionResumed; }

    bool m_closeNotifyReceived = false;
    int32_t m_reqMajorVersion = 3;
    int32_t m_reqMinorVersion = 3;
    bool m_exactVersion = false;
    int32_t m_minMinorVersion = 0;
    int32_t m_majorVersion = 0;
    int32_t m_minorVersion = 0;
    TlsCipherSuite m_cipherSuite;
    bool m_renegotiating = false;
    bool m_allowDhe = true;
    bool m_allowEcdhe = true;
    bool m_allowGcm = true;
    StringBuffer m_sniHostName;
    int32_t m_minRsaKeySize = 512;
    _clsTls *m_tlsSettings = nullptr;
    SharedCertChain *m_serverCertChain = nullptr;
    bool m_isServer = false;
    ZandrelDh *m_dh = nullptr;
    _zdEccKey *m_eccKey = nullptr;
    int32_t m_alertLevel = 0;
    int32_t m_alertDescription = 0;
    TlsSecurityParams *m_pendingReadParams = nullptr;
    TlsSecurityParams *m_pendingWriteParams = nullptr;
    bool m_sessionResumed = false;
    // Client side: the chain presented when the server asks (one reference held).
    SharedCertChain *m_clientCertChain = nullptr;
    DataBuffer m_preMasterSecret;
    bool m_preMasterIsRsa = true;
    DataBuffer m_masterSecret;
    DataBuffer m_handshakeMessages;
    uint32_t m_certVerifyTranscriptLen = 0;
    uint32_t m_finishedTranscriptLen = 0;
    // The transcript through the ClientKeyExchange: what the extended master secret covers.
    uint32_t m_clientKxTranscriptLen = 0;
    bool m_extendedMasterSecret = false;
    bool m_peerSecureRenegotiation = false;
    DataBuffer m_savedClientVerifyData;
    DataBuffer m_savedServerVerifyData;
    _zdStringTable *m_acceptableCaNames = nullptr;
    TlsServerHello *m_serverHello = nullptr;
    TlsHandshakeMessage *m_serverHelloDone = nullptr;
    TlsCertificates *m_serverCertificates = nullptr;
    TlsCertificateRequest *m_certificateRequest = nullptr;
    TlsServerKeyExchange *m_serverKeyExchange = nullptr;
    TlsFinished *m_serverFinished = nullptr;
    TlsCertificates *m_clientCertificates = nullptr;
    TlsClientHello *m_clientHello = nullptr;
    int32_t m_keyExchangeKind = 1;
    TlsClientKeyExchange *m_clientKeyExchange = nullptr;
    TlsFinished *m_clientFinished = nullptr;
    bool m_handshakeComplete = false;
    // The peer's Finished of the first handshake has been verified: application data is accepted from then on.
    bool m_peerFinishedVerified = false;
    TlsSecurityParams *m_currentReadParams = nullptr;
    TlsSecurityParams *m_currentWriteParams = nullptr;
    DataBuffer m_partialHandshake;
    ExtPtrArrayRc m_handshakeQueue;
    DataBuffer m_appData;
    DataBuffer *m_appDataTarget = nullptr;
    bool m_ccsReceived = false;
    uint8_t m_ccsValue = 0;
    TlsRawRecord m_record;

private:
    friend class TlsProtocolLock;
    friend class TlsProtocolUnlock;
    // How many times the holding thread has entered the lock (through TlsProtocolLock).
    int32_t m_lockDepth = 0;

    // The server's RSA private key from the first certificate of
    // m_serverCertChain, of the minimum size (parsed once for all
    // connections while the key stays the same); alert tells which failure.
    bool serverRsaKey(std::shared_ptr<const _zdPublicKey> &key, bool forDecryption, int32_t &alert, LogBase &log);
    bool serverRsaPreMaster(int32_t &alert, LogBase &log);
    // One record under the current write set: sent, or kept while records are held.
    bool writeRecord(const unsigned char *data, uint32_t len, int32_t type, int32_t major, int32_t minor,
                     TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    bool m_holdRecords = false;
    DataBuffer m_heldRecords;
    // Our Finished ended the handshake and is not yet acknowledged: Nagle's
    // algorithm would hold the first application data behind it until the
    // peer's delayed acknowledgement.
    bool m_pushFirstAppData = false;
    bool clientFail(const char *error, int32_t alert, int32_t code, TlsEndpoint &ep, SocketParams &sp,
                    LogBase &log);
    bool readFlight(TlsIncomingSummary &sum, bool untilCcs, int32_t code, TlsEndpoint &ep, uint32_t timeoutMs,
                    SocketParams &sp, LogBase &log);
    bool takeServerHello(TlsIncomingSummary &sum, TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp,
                         LogBase &log);
    bool checkServerVersion(_clsTls &settings, TlsEndpoint &ep, SocketParams &sp, LogBase &log);
    bool checkServerRenegotiationInfo(bool renegotiating, LogBase &log);
    bool takeServerCertificate(_clsTls &settings, bool renegotiating, TlsEndpoint &ep, SocketParams &sp,
                               LogBase &log);
    static bool sameLeaf(TlsCertificates *before, TlsCertificates *now, LogBase &log);
    bool readServerFlight(TlsIncomingSummary &sum, _clsTls &settings, bool renegotiating, TlsEndpoint &ep,
                          uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    bool checkServerFinished(bool resumed, TlsEndpoint &ep, SocketParams &sp, LogBase &log);
    // The first client certificate's key, then the CertificateVerify made with it.
    bool sendClientCertVerify(TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    bool sendClientFinishedFlight(TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    bool queueClientKeyExchange(const unsigned char *data, uint32_t n, int32_t &alert, LogBase &log);
    // Logs the error, records the code (a conditional one only when none is
    // set yet), sends the alert (none for 0) and returns false.
    bool serverFail(const char *error, int32_t alert, int32_t code, bool conditional, TlsEndpoint &ep,
                    SocketParams &sp, LogBase &log);
    bool sendServerFlight(TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    bool readClientFlight(TlsEndpoint &ep, _clsTls &settings, uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    bool finishServerHandshake(TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    bool checkCertificateVerify(const TlsCertificateVerify &cv, TlsEndpoint &ep, SocketParams &sp, LogBase &log);
    bool chooseServerSuite(_clsTls &settings, LogBase &log);
    void installCurrent(TlsSecurityParams *&current, TlsSecurityParams *&pending, TlsSecurityParams *params);
    void createParams();
    void deleteParams();
};

// The connection's lock. It counts how deep the holder is, so that a socket
// operation can let go of every level at once and another thread (a sender
// while this one waits for input) can take it meanwhile.
class TlsProtocolLock {
public:
    explicit TlsProtocolLock(TlsProtocol &p) : m_p(p)
    {
        m_p.enter();
        ++m_p.m_lockDepth;
    }
    ~TlsProtocolLock()
    {
        --m_p.m_lockDepth;
        m_p.leave();
    }
    TlsProtocolLock(const TlsProtocolLock &) = delete;
    TlsProtocolLock &operator=(const TlsProtocolLock &) = delete;

private:
    TlsProtocol &m_p;
};

// Inside a TlsProtocolLock: leaves every level for the length of a scope.
class TlsProtocolUnlock {
public:
    explicit TlsProtocolUnlock(TlsProtocol &p) : m_p(p), m_depth(p.m_lockDepth)
    {
        m_p.m_lockDepth = 0;
        for (int32_t i = 0; i < m_depth; ++i)
            m_p.leave();
    }
    ~TlsProtocolUnlock()
    {
        for (int32_t i = 0; i < m_depth; ++i)
            m_p.enter();
        m_p.m_lockDepth = m_depth;
    }
    TlsProtocolUnlock(const TlsProtocolUnlock &) = delete;
    TlsProtocolUnlock &operator=(const TlsProtocolUnlock &) = delete;

private:
    TlsProtocol &m_p;
    int32_t m_depth;
};

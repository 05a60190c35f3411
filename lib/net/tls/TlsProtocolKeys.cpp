// The connection's secrets: master secret, key installation, Finished verify
// data and the saved session.
#include <cstring>

#include "core/log/LogBase.h"
#include "core/platform/ByteOrder.h"
#include "crypto/rng/ZandrelRand.h"
#include "net/tls/TlsCertificateMessages.h"
#include "net/tls/TlsHelloMessages.h"
#include "net/tls/TlsKeyDerivation.h"
#include "net/tls/TlsKeyExchangeMessages.h"
#include "net/tls/TlsProtocol.h"
#include "net/tls/TlsRecordProtection.h"
#include "net/tls/TlsSecurityParams.h"
#include "net/tls/TlsSessionInfo.h"

using zandrel::crypto::secureZero;

namespace {

// Gives null both for a missing hello and for a random of the wrong size, so callers need only one
// test. The bytes belong to the hello and must not be used after it is released.
const unsigned char *random32(const TlsHello *hello)
{
    return hello && hello->m_random.getSize() == kTlsRandomLen ? hello->m_random.getData() : nullptr;
}

// An RSA pre-master secret must be 48 bytes starting with the ClientHello's
// version; any other is replaced by a random one, chosen without a branch
// on which (RFC 5246 §7.4.7.1), so the handshake fails only at the Finished.
void checkRsaPreMaster(DataBuffer &pre, const TlsClientHello &hello)
{
    unsigned char fallback[kTlsMasterSecretLen], chosen[kTlsMasterSecretLen] = {};
    // Drawn before the secret is looked at, so a good secret and a bad one of the right length
    // cost the same work.
    ZandrelRand::genRandomRaw(kTlsMasterSecretLen, fallback);
    // These two bytes serve twice: they make the fallback well formed, and they are the expected
    // version that the secret's first two bytes are compared with below.
    fallback[0] = uint8_t(hello.m_majorVersion);
    fallback[1] = uint8_t(hello.m_minorVersion);
    const uint32_t n = pre.getSize();
    const unsigned char *p = pre.getData();
    // All ones when the secret is good; its length is the only branch, and it hides nothing.
    uint8_t good = n == kTlsMasterSecretLen ? 0xFF : 0;
    if (good) {
        // A match yields 1, and 0 - 1 as a byte is 0xFF, which keeps the mask; a mismatch yields 0
        // and clears it. With version 3,3, a first byte of 3 leaves good at 0xFF, while 2 makes it
        // 0x00 for the rest of the function.
        good &= uint8_t(0 - uint8_t((p[0] ^ fallback[0]) == 0));
        good &= uint8_t(0 - uint8_t((p[1] ^ fallback[1]) == 0));
        // Every byte of both candidates is read whatever the mask: 0xFF picks p[i], 0x00 picks
        // fallback[i].
        for (uint32_t i = 0; i < kTlsMasterSecretLen; ++i)
            chosen[i] = uint8_t((p[i] & good) | (fallback[i] & ~good));
    } else {
        std::memcpy(chosen, fallback, sizeof chosen);
    }
    // p points into this buffer, so it is cleared only once the choice has been copied out.
    // Clearing first also keeps the append from lengthening the old secret.
    pre.secureClear();
    pre.append(chosen, sizeof chosen);
    secureZero(fallback, sizeof fallback);
    secureZero(chosen, sizeof chosen);
}

} // namespace

const unsigned char *TlsProtocol::getClientRandom() const { return random32(m_clientHello); }

const unsigned char *TlsProtocol::getServerRandom(LogBase &log) const
{
    if (!m_serverHello) {
        log.logError("ServerHello is missing.");
        return nullptr;
    }
    if (m_serverHello->m_random.getSize() != kTlsRandomLen) {
        log.logError("Server random is not 32 bytes.");
        log.logDataLong("serverRandomSize", int32_t(m_serverHello->m_random.getSize()));
        return nullptr;
    }
    return m_serverHello->m_random.getData();
}

// Turns m_preMasterSecret into m_masterSecret, which deriveKeys and calcFinished then require at
// its full length. Both hellos must be present, and agreeExtendedMasterSecret must have run
// before, because its flag selects the derivation.
bool TlsProtocol::computeMasterSecret(LogBase &log)
{
    TlsProtocolLock lock(*this);
    if (!m_serverHello) {
        log.logError("Cannot compute master secret without ServerHello.");
        return false;
    }
    if (!m_clientHello) {
        log.logError("Cannot compute master secret without ClientHello.");
        return false;
    }
    const unsigned char *cr = getClientRandom();
    if (!cr) {
        log.logError("Failed to get client random data for computing master secret.");
        return false;
    }
    const unsigned char *sr = getServerRandom(log);
    if (!sr) {
        log.logError("Failed to get server random data for computing master secret.");
        return false;
    }
    // A resumed session keeps the master secret it already has. The checks above still apply to
    // it, since deriveKeys mixes this handshake's randoms into the keys.
    if (m_sessionResumed)
        return true;
    if (m_preMasterIsRsa)
        checkRsaPreMaster(m_preMasterSecret, *m_clientHello);
    unsigned char master[kTlsMasterSecretLen];
    const bool sha384 = m_cipherSuite.prfIsSha384();
    // Fetched only after checkRsaPreMaster, which may have rewritten the buffer.
    const unsigned char *pre = m_preMasterSecret.getData();
    const uint32_t preLen = m_preMasterSecret.getSize();
    // A transcript mark of 0 means no ClientKeyExchange was recorded. That, or a mark past the
    // transcript's end, fails the derivation instead of falling back to the one over the randoms,
    // which the peer would not share.
    const bool ok =
        m_extendedMasterSecret
            ? m_clientKxTranscriptLen != 0 && m_clientKxTranscriptLen <= m_handshakeMessages.getSize() &&
                  TlsKeyDerivation::extendedMasterSecret(m_minorVersion, sha384, pre, preLen,
                                                         m_handshakeMessages.getData(), m_clientKxTranscriptLen, master)
            : TlsKeyDerivation::masterSecret(m_minorVersion, sha384, pre, preLen, cr, sr, master);
    // Wiped whether or not the derivation worked, so another attempt needs a new key exchange.
    m_preMasterSecret.secureClear();
    if (!ok) {
        log.logError("Failed to compute the master secret.");
        return false;
    }
    // Replaced only on success; after a failure the earlier master secret is still in place.
    m_masterSecret.secureClear();
    m_masterSecret.setSecure(true);
    m_masterSecret.append(master, sizeof master);
    secureZero(master, sizeof master);
    return true;
}

// Call it once both hellos are stored and the version is negotiated. The flag is computed afresh
// each time, so a renegotiation does not inherit the previous answer, and a missing hello gives
// false.
void TlsProtocol::agreeExtendedMasterSecret()
{
    TlsProtocolLock lock(*this);
    m_extendedMasterSecret = m_clientHello && m_serverHello && m_clientHello->m_extendedMasterSecret &&
                             m_serverHello->m_extendedMasterSecret && m_majorVersion == 3 && m_minorVersion >= 1;
}

// Expands the master secret and both randoms into a key block and loads it into the pending sets.
// The current sets stay untouched, so records keep their present protection until a pending set is
// installed as current.
bool TlsProtocol::deriveKeys(bool isClient, int32_t &alert, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "derive_keys");
    alert = kTlsAlertInternalError;
    const unsigned char *cr = getClientRandom();
    if (!cr) {
        log.logError("Failed to get client random data for deriving keys.");
        return false;
    }
    const unsigned char *sr = getServerRandom(log);
    if (!sr) {
        log.logError("Failed to get server random data for deriving keys.");
        return false;
    }
    // At minor version 0 a missing master secret passes here but is stopped by the size test
    // below, with the internal error alert.
    if (m_minorVersion != 0 && m_masterSecret.getSize() != kTlsMasterSecretLen) {
        log.logError("Master secret not set.");
        alert = kTlsAlertIllegalParameter;
        return false;
    }
    if (!m_pendingReadParams || !m_pendingWriteParams)
        return false;
    unsigned char block[kTlsKeyBlockLen];
    // Each step runs only if the one before succeeded. When the read set fails, the write set
    // already holds new keys, so the pending sets are usable only if this returns true.
    bool ok = m_masterSecret.getSize() == kTlsMasterSecretLen &&
              TlsKeyDerivation::keyBlock(m_minorVersion, m_cipherSuite.prfIsSha384(), m_masterSecret.getData(), cr,
                                         sr, block);
    // The client writes with the client's pieces and reads with the server's; a server the other way round.
    ok = ok &&
         m_pendingWriteParams->installKeys(m_cipherSuite, TlsKeyDerivation::directionKeys(m_cipherSuite, block, isClient),
                                           true, log) &&
         m_pendingReadParams->installKeys(m_cipherSuite, TlsKeyDerivation::directionKeys(m_cipherSuite, block, !isClient),
                                          false, log);
    secureZero(block, sizeof block);
    if (ok)
        alert = kTlsAlertNone;
    return ok;
}

bool TlsProtocol::calcFinished(bool wholeTranscript, bool clientSender, unsigned char *out, uint32_t &outLen,
                               int32_t &alert, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "calc_finished");
    alert = kTlsAlertInternalError;
    outLen = 0;
    if (!out)
        return false;
    if (m_masterSecret.getSize() != kTlsMasterSecretLen) {
        log.logError("Master secret is not ready.");
        alert = kTlsAlertIllegalParameter;
        return false;
    }
    // The peer's Finished is already in the transcript when it is checked, yet its verify data
    // cannot cover itself. With 1,000 bytes held and the mark at 900, the hash covers 900; a mark
    // of 0 leaves all 1,000.
    uint32_t n = m_handshakeMessages.getSize();
    if (!wholeTranscript && m_finishedTranscriptLen != 0 && m_finishedTranscriptLen < n)
        n = m_finishedTranscriptLen;
    if (!TlsKeyDerivation::verifyData(m_minorVersion, m_cipherSuite, m_masterSecret.getData(),
                                      m_handshakeMessages.getData(), n, clientSender, out, outLen))
        return false;
    alert = kTlsAlertNone;
    return true;
}

// Must run before this Finished is added to the transcript, because calcFinished is asked for the
// whole of it.
bool TlsProtocol::buildFinished(bool isClient, int32_t &alert, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "buildFinished");
    // A reference to the member itself, so the old message is released and its pointer overwritten
    // in place; if creation fails the member is null, not dangling.
    TlsFinished *&slot = isClient ? m_clientFinished : m_serverFinished;
    if (slot)
        slot->release();
    slot = TlsFinished::createNew();
    alert = kTlsAlertInternalError;
    if (!slot)
        return false;
    unsigned char vd[kTlsMaxVerifyDataLen];
    uint32_t n = 0;
    const bool ok = calcFinished(true, isClient, vd, n, alert, log) && slot->setVerifyData(vd, n, log);
    secureZero(vd, sizeof vd);
    return ok;
}

// Clears info first, as the secret and session id are appended and would otherwise follow old
// bytes. The extended flag is stored with the secret because RFC 7627 makes resumption depend on
// it.
bool TlsProtocol::saveSessionInfo(TlsSessionInfo &info)
{
    TlsProtocolLock lock(*this);
    info.clearSessionInfo();
    info.setServerCerts(m_serverCertificates);
    info.m_masterSecret.appendDb(m_masterSecret);
    info.m_extendedMasterSecret = m_extendedMasterSecret;
    if (!m_serverHello)
        return false;
    info.m_sessionId.appendDb(m_serverHello->m_sessionId);
    return true;
}

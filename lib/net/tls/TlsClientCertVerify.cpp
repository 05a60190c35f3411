// The client's proof that it holds the key of the certificate it sent: an
// RSA signature over the transcript (SHA-256, else SHA-1 in TLS 1.2; MD5 ‖
// SHA-1 before; never MD5 alone), with the key itself or through the key
// container that holds a key it will not export.
#include "core/log/LogBase.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/rsa/Pkcs1.h"
#include "crypto/rsa/Rsa2.h"
#include "crypto/rsa/RsaKey.h"
#include "net/tls/TlsHelloMessages.h"
#include "net/tls/TlsProtocol.h"
#include "net/tls/TlsSettings.h"
#include "pki/capi/ZdMsCrypto.h"
#include "pki/keys/ZdPublicKey.h"
#include "pki/x509/Certificate.h"

namespace {

// The TLS 1.2 hash codes of RFC 5246 §7.4.1.4.1.
int32_t tlsHashCode(int32_t hashId) { return hashId == kHashSha256 ? 4 : 2; }

} // namespace

bool TlsProtocol::signWithKeyDer(const DataBuffer &keyDer, bool tls12, const unsigned char *hash, uint32_t hashLen,
                                 int32_t hashId, DataBuffer &sig, LogBase &log)
{
    _zdPublicKey key;
    if (!key.loadAnyDer(keyDer, log) || !key.isRsa() || !key.getRsaKey()->isPrivate()) {
        log.logError("Invalid RSA DER private key.");
        return false;
    }
    if (!ensureTlsSettings()) {
        log.logError("TLS options failure.");
        return false;
    }
    const rsa_key &rsa = *key.getRsaKey();
    if (!m_tlsSettings->checkRsaKeySize(int32_t(rsa.get_ModulusBitLen()), log)) {
        log.logError("RSA key size verification failure.");
        return false;
    }
    const bool signedOk = tls12 ? Rsa2::padAndSignHash(hash, hashLen, kRsaPadPkcs15, hashId, rsa, 1, false, sig, log)
                                : Rsa2::signSslSig(hash, hashLen, rsa, sig, log);
    if (!signedOk)
        log.logError("Failed to RSA sign.");
    return signedOk;
}

// The container signs only the 36-byte MD5 || SHA-1 hash, so not in TLS 1.2:
// the client handshake keeps such keys to TLS 1.1 and lower.
bool TlsProtocol::signThroughKeyStore(Certificate &cert, bool tls12, const unsigned char *hash, uint32_t hashLen,
                                      DataBuffer &sig, LogBase &log)
{
    if (tls12) {
        log.logError("CertificateVerify using TLS 1.2 with MS Crypto API is not supported.  Use TLS 1.1 or lower.");
        return false;
    }
    DataBuffer hash36;
    hash36.append(hash, hashLen);
    if (_zdMsCrypto::msRsaSignHash(cert, false, hash36, sig, log) ||
        _zdMsCrypto::msRsaSignHash(cert, true, hash36, sig, log))
        return true;
    log.logError("Failed to RSA sign via MS Crypto API.");
    return false;
}

bool TlsProtocol::sendCertificateVerify(const DataBuffer &keyDer, Certificate *cert, TlsEndpoint &ep,
                                        uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "sendCertificateVerify");
    if (log.m_verboseLogging)
        log.logInfo("Sending ClientCertVerify message...");
    if (keyDer.isEmpty() && !cert) {
        log.logError("No private key was provided for the client certificate.");
        return false;
    }
    if (!m_serverHello) {
        log.logError("No ServerHello available for sending ClientCertVerify");
        return false;
    }
    unsigned char hash[36];
    uint32_t hashLen = 0;
    int32_t hashId = 0;
    if (!calcCertVerify(true, hash, hashLen, hashId, log)) {
        log.logError("Failed to calculate the cert verify hash.");
        return false;
    }
    const bool tls12 = m_minorVersion == 3;
    DataBuffer sig;
    if (keyDer.isEmpty() ? !signThroughKeyStore(*cert, tls12, hash, hashLen, sig, log)
                         : !signWithKeyDer(keyDer, tls12, hash, hashLen, hashId, sig, log))
        return false;
    if (log.m_verboseLogging)
        log.logDataLong("signatureSize", int32_t(sig.getSize()));
    DataBuffer body;
    if (tls12) {
        body.appendChar(uint8_t(tlsHashCode(hashId)));
        body.appendChar(1);
    }
    body.appendUint16Be(uint16_t(sig.getSize()));
    body.appendDb(sig);
    DataBuffer msg;
    tlsAppendHandshakeHeader(kTlsHsCertificateVerify, body.getSize(), msg);
    msg.appendDb(body);
    m_handshakeMessages.appendDb(msg);
    return sendHandshakeMessages(msg, m_majorVersion, m_minorVersion, ep, timeoutMs, sp, log);
}

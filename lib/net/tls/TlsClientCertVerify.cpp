// The client's proof that it holds the key of the certificate it sent: an
// RSA signature over the transcript (SHA-256, else SHA-1 in TLS 1.2; MD5 ‖
// SHA-1 before; never MD5 alone).
#include "core/log/LogBase.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/rsa/Pkcs1.h"
#include "crypto/rsa/Rsa2.h"
#include "crypto/rsa/RsaKey.h"
#include "net/tls/TlsHelloMessages.h"
#include "net/tls/TlsProtocol.h"
#include "net/tls/TlsSettings.h"
#include "pki/api/SharedCertChain.h"
#include "pki/keys/ZdPublicKey.h"
#include "pki/x509/Certificate.h"

namespace {

// The TLS 1.2 hash codes of RFC 5246 §7.4.1.4.1.
int32_t tlsHashCode(int32_t hashId) { return hashId == kHashSha256 ? 4 : 2; }

} // namespace

bool TlsProtocol::sendCertificateVerify(TlsEndpoint &ep, uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "sendCertificateVerify");
    if (!m_serverHello) {
        log.logError("No ServerHello available for sending ClientCertVerify");
        return false;
    }
    Certificate *cert = m_clientCertChain ? m_clientCertChain->getCertificate(0, log) : nullptr;
    DataBuffer der;
    der.setSecure(true);
    if (!cert || !cert->getPrivateKeyDer(der, log) || der.isEmpty()) {
        log.logError("No private key was provided for the client certificate.");
        return false;
    }
    unsigned char hash[36];
    uint32_t hashLen = 0;
    int32_t hashId = 0;
    if (!calcCertVerify(true, hash, hashLen, hashId, log)) {
        log.logError("Failed to calculate the cert verify hash.");
        return false;
    }
    _zdPublicKey key;
    if (!key.loadAnyDer(der, log) || !key.isRsa() || !key.getRsaKey()->isPrivate()) {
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
    const bool tls12 = m_minorVersion == 3;
    DataBuffer sig;
    const bool signedOk = tls12 ? Rsa2::padAndSignHash(hash, hashLen, kRsaPadPkcs15, hashId, rsa, 1, false, sig, log)
                                : Rsa2::signSslSig(hash, hashLen, rsa, sig, log);
    if (!signedOk) {
        log.logError("Failed to RSA sign.");
        return false;
    }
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

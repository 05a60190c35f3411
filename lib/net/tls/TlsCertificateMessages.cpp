/*
 * Holds the certificate-related handshake messages: a list of certificates, a certificate
 * request's types and hash/signature pairs, and the verify message's factory. Pairs are stored
 * through addSigHashPair in the order of the calls, and chooseRsaSigHash later searches them for
 * one to sign with. Certificates are looked up by index through ZandrelX509Holder, and a failed
 * lookup yields null.
 */
#include "net/tls/TlsCertificateMessages.h"

#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "pki/x509/ZandrelX509.h"
#include "pki/x509/ZandrelX509Holder.h"

namespace {

// Wire codes of RFC 5246 §7.4.1.4.1.
constexpr int32_t kWireHashSha1 = 2;
constexpr int32_t kWireHashSha256 = 4;
constexpr int32_t kWireSigRsa = 1;

} // namespace

TlsCertificates::TlsCertificates() : TlsHandshakeMessage(kTlsHsCertificate) { m_certs.setOwnsItems(true); }

TlsCertificates *TlsCertificates::createNew() { return tlsCreateHeld<TlsCertificates>(); }

// The pointer comes without a new reference: a caller that keeps it, as validateCerts does for its
// path, must call addRef first.
ZandrelX509 *TlsCertificates::getCertificate(int32_t index, LogBase &log) const
{
    ZandrelX509 *x = ZandrelX509Holder::x509At(m_certs, index);
    if (!x)
        log.logError("Certificate not available in TlsCertificates object.");
    return x;
}

void TlsCertificates::logCertificates(LogBase &log) const
{
    LogContextExitor all(&log, "certificates");
    for (int32_t i = 0; i < m_certs.getSize(); ++i) {
        ZandrelX509 *x = ZandrelX509Holder::x509At(m_certs, i);
        // An entry that yields no certificate is skipped silently, where getCertificate would log
        // an error.
        if (!x)
            continue;
        LogContextExitor one(&log, "certificate");
        XString cn, serial, issuer;
        x->getSubjectCN(cn, log);
        x->getSerialNumber(serial);
        x->getIssuerCN(issuer, log);
        log.logDataXString("CN", cn);
        log.logDataXString("SerialNumber", serial);
        log.logDataXString("IssuerCN", issuer);
    }
}

TlsCertificateRequest *TlsCertificateRequest::createNew() { return tlsCreateHeld<TlsCertificateRequest>(); }

bool TlsCertificateRequest::addCertType(int32_t type)
{
    // When the array is full the type is dropped and the stored ones stay as they are.
    if (m_numCertTypes >= kMaxCertTypes)
        return false;
    m_certTypes[m_numCertTypes++] = type;
    return true;
}

bool TlsCertificateRequest::addSigHashPair(int32_t hashAlg, int32_t sigAlg)
{
    if (m_numSigHashPairs >= kMaxSigHashPairs)
        return false;
    // The two arrays are parallel: one index describes one pair.
    m_hashAlgs[m_numSigHashPairs] = hashAlg;
    m_sigAlgs[m_numSigHashPairs] = sigAlg;
    ++m_numSigHashPairs;
    return true;
}

bool TlsCertificateRequest::chooseRsaSigHash(int32_t &hashId, int32_t &sigId) const
{
    // MD5 is never chosen: a colliding transcript would let a man in the middle sign in as the client.
    static const struct {
        int32_t wire, library;
    } kPreference[] = {{kWireHashSha256, 7}, {kWireHashSha1, 1}};
    // The outer loop follows our preference, so the order of the stored pairs doesn't matter: with
    // (2,1) then (4,1) stored, the SHA-256 pair wins and hashId is 7.
    for (const auto &want : kPreference) {
        for (int32_t i = 0; i < m_numSigHashPairs; ++i) {
            if (m_sigAlgs[i] == kWireSigRsa && m_hashAlgs[i] == want.wire) {
                hashId = want.library;
                sigId = kWireSigRsa;
                return true;
            }
        }
    }
    // Without a usable RSA pair both outputs are zeroed, so no stale ids remain.
    hashId = 0;
    sigId = 0;
    return false;
}

TlsCertificateVerify *TlsCertificateVerify::createNew() { return tlsCreateHeld<TlsCertificateVerify>(); }

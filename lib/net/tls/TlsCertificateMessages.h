// The certificate messages: the chain of a Certificate message, a
// CertificateRequest with the room it has, and a CertificateVerify.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "net/tls/TlsHandshakeMessage.h"
#include "text/ZdStringTable.h"

class LogBase;
class ZandrelX509;

class TlsCertificates : public TlsHandshakeMessage {
public:
    TlsCertificates();
    static TlsCertificates *createNew();

    int32_t numCertificates() const { return m_certs.getSize(); }
    // The certificate at index (leaf first), without a new reference; null, logged, when there is none.
    ZandrelX509 *getCertificate(int32_t index, LogBase &log) const;
    void logCertificates(LogBase &log) const;

    // Owning list of ZandrelX509Holder in message order.
    ExtPtrArray m_certs;
};

class TlsCertificateRequest : public TlsHandshakeMessage {
public:
    static constexpr int32_t kMaxCertTypes = 4;
    static constexpr int32_t kMaxSigHashPairs = 32;

    TlsCertificateRequest() : TlsHandshakeMessage(kTlsHsCertificateRequest) {}
    static TlsCertificateRequest *createNew();

    // Keep a certificate type or a pair while there is room; false (nothing kept) once full.
    bool addCertType(int32_t type);
    bool addSigHashPair(int32_t hashAlg, int32_t sigAlg);
    // The hash of the client's RSA CertificateVerify: SHA-256 when offered, else SHA-1, never MD5.
    // Library hash id and signature id 1 (RSA); false and zeros when no pair fits.
    bool chooseRsaSigHash(int32_t &hashId, int32_t &sigId) const;

    int32_t m_numCertTypes = 0;
    int32_t m_certTypes[kMaxCertTypes] = {};
    int32_t m_numSigHashPairs = 0;
    int32_t m_sigAlgs[kMaxSigHashPairs] = {};
    int32_t m_hashAlgs[kMaxSigHashPairs] = {};
    _zdStringTable m_caNames;
};

class TlsCertificateVerify : public TlsHandshakeMessage {
public:
    TlsCertificateVerify() : TlsHandshakeMessage(kTlsHsCertificateVerify) {}
    static TlsCertificateVerify *createNew();

    DataBuffer m_signature;
    // The TLS 1.2 SignatureAndHashAlgorithm; 0 before TLS 1.2.
    int32_t m_hashAlg = 0;
    int32_t m_sigAlg = 0;
};

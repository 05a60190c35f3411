// PKCS#7 work and raw signatures handed to the CryptoAPI message and hash
// functions, with keys held by the system's key containers. All static.
#pragma once

#include <cstdint>

#include "pki/capi/Advapi32.h"

class Certificate;
class CertificateHolder;
class CryptoSettings2;
class DataBuffer;
class ExtPtrArray;
class LogBase;
class MsCertificate;
class SystemCerts;
namespace zandrel { class StringBuffer; }

class _zdMsCrypto {
public:
    virtual ~_zdMsCrypto() = default;

    // The TLS client's signature over MD5 || SHA-1 (36 bytes) with the
    // certificate's key container; sig most significant byte first.
    static bool msRsaSignHash(Certificate &cert, bool machineKeyset, const DataBuffer &hash, DataBuffer &sig,
                              LogBase &log);

    // --- Signed data through CryptoAPI (MsSignature.cpp) ---
    // A SignedData by the certificate's key container, its chain included.
    static bool msCryptoSignature(Certificate &cert, bool bDetached, SystemCerts &systemCerts,
                                  const unsigned char *data, uint32_t dataLen, int hashId, DataBuffer &out,
                                  LogBase &log);
    // Signer certificates found are appended (new CertificateHolder entries the caller owns).
    static bool msVerifySignature(CryptoSettings2 &settings, DataBuffer &signedData, DataBuffer &content,
                                  ExtPtrArray &signerCerts, LogBase &log);
    static bool msVerifyDetachedSignature(CryptoSettings2 &settings, DataBuffer &signature, const unsigned char *data,
                                          uint32_t dataLen, ExtPtrArray &signerCerts, LogBase &log);

    // An EnvelopedData for the recipients (CertificateHolder entries) with the
    // provider's first cipher; out replaced only on success (MsEncrypt.cpp).
    static bool msEncrypt(CryptoSettings2 &settings, const unsigned char *data, uint32_t dataLen, DataBuffer &out,
                          ExtPtrArray &recipients, LogBase &log);

    // --- Enveloped data opened by CryptoAPI (MsDecrypt.cpp) ---
    // The one-call path, then the step-by-step one; outCert (may be null)
    // receives the recipient's certificate of the one-call path.
    static bool msDecrypt(DataBuffer &der, DataBuffer &out, CertificateHolder **outCert, LogBase &log);
    static bool msDecryptInner(DataBuffer &der, DataBuffer &out, CertificateHolder **outCert, LogBase &log);
    static bool msDecryptInnerAlt(DataBuffer &der, DataBuffer &out, CertificateHolder **outCert, LogBase &log);

private:
    // The certificate's context with its key container and provider names; null
    // (logged "Failed to get MsCertificate.") without one.
    static MsCertificate *keyedContext(Certificate &cert, zandrel::StringBuffer &container,
                                       zandrel::StringBuffer &provider, LogBase &log);
};

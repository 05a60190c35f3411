// The certificate source of one object: its repository first, then the
// process-wide trusted roots. The system stores come through the CryptoAPI
// bridge, which this build does not have: their look-ups find nothing.
// Reference counted from 0; certificates handed out are borrowed.
#pragma once

#include <cstdint>

#include "core/objects/RefCountedObject.h"
#include "pki/certstore/CertRepository.h"

class Certificate;
class CertificateHolder;
class Pkcs12;
class DataBuffer;
class ExtPtrArray;
class LogBase;
class XString;
class ZandrelX509;

class SystemCerts : public RefCountedObject {
public:
    static constexpr uint32_t kValidTag = 0x522B9CF2;

    ~SystemCerts() override;
    SystemCerts(const SystemCerts &) = delete;
    SystemCerts &operator=(const SystemCerts &) = delete;

    static SystemCerts *create();
    bool isValidObject() const { return m_tag == kValidTag; }

    // --- Adding ---
    bool addCertificate_2(Certificate *cert, LogBase &log);
    bool addCertDer(const DataBuffer &der, LogBase &log);
    bool mergeSysCerts(SystemCerts &other, LogBase &log);
    // Every certificate of the container (SystemCertsPfx.cpp); outHolder, when
    // given, gets a new holder of the first with a private key, else of the first.
    bool addPkcs12(Pkcs12 &pfx, CertificateHolder **outHolder, LogBase &log);
    // Loads the PFX with the password (null: no MAC check) and adds it as above.
    bool addPfxSource(const DataBuffer &pfxDer, const char *passwordUtf8, CertificateHolder **outHolder,
                      LogBase &log);

    // --- Look-ups ---
    Certificate *findCertificate(const char *serialHex, const char *issuerCn, const char *issuerDn, LogBase &log);
    ZandrelX509 *findX509(const char *serialHex, const char *issuerCn, const char *issuerDn, LogBase &log);
    Certificate *findBySubjectDN(XString &dnValues, XString &dnWithNames, bool noKeyAccess, LogBase &log);
    ZandrelX509 *findBySubjectDN_x509(XString &dnValues, XString &dnWithNames, bool noKeyAccess, LogBase &log);
    Certificate *findByEmailAddr(XString &email, bool noKeyAccess, LogBase &log);
    Certificate *findBySubjectKeyId(const char *keyIdBase64, LogBase &log);
    bool addFromTrustedRootsBySubjectDN(const char *dnValues, LogBase &log);

    // --- Private keys (SystemCertsKeys.cpp): the key kept with a certificate ---
    // The key DER (marked secure) and, when certDer is given, the certificate's
    // DER; notExportable reports a key that exists but cannot be exported.
    bool findPrivateKey(const char *serialHex, const char *issuerCn, const char *issuerDn, DataBuffer &keyDer,
                        DataBuffer *certDer, bool &notExportable, LogBase &log);
    bool findPrivateKeyBySubjectKeyId(const char *keyIdBase64, DataBuffer &keyDer, DataBuffer *certDer,
                                      bool &notExportable, LogBase &log);
    void logContents(LogBase &log);

    // --- Chains (holders appended to chain, the start first) ---
    // False on an abort (too long, a bad signature, a loop); reachedRoot tells
    // whether the last certificate is self-issued.
    bool buildCertChain(Certificate *start, bool unused, bool skipSignatureCheck, ExtPtrArray &chain,
                        bool &reachedRoot, LogBase &log);
    Certificate *sysCertsFindIssuer(Certificate *cert, bool noKeyAccess, LogBase &log);
    Certificate *checkReplaceCaCert(const char *keyIdBase64, Certificate *cert, LogBase &log);

    CertRepository &repository() { return m_repository; }

private:
    SystemCerts() = default;

    uint32_t m_tag = kValidTag;
    CertRepository m_repository;
};

// The mix-in base of every object that finds certificates: one reference to its own source.
class SystemCertsHolder {
public:
    SystemCertsHolder();
    virtual ~SystemCertsHolder();
    SystemCertsHolder(const SystemCertsHolder &) = delete;
    SystemCertsHolder &operator=(const SystemCertsHolder &) = delete;

    SystemCerts *getSystemCerts() const { return m_sysCerts; }
    void setSystemCerts(SystemCerts *sysCerts);
    void resetSystemCerts();
    bool mergeFrom(SystemCertsHolder &other, LogBase &log);

private:
    SystemCerts *m_sysCerts;
};

// The certificate source of one object: its repository first, then the
// process-wide trusted roots, then the system stores of the current user and
// the local machine (SystemCertsMsStores.cpp), opened on first need.
// Reference counted from 0; certificates handed out are borrowed.
#pragma once

#include <cstdint>

#include "core/objects/RefCountedObject.h"
#include "pki/certstore/CertRepository.h"

class Certificate;
class CertificateStore;
class MsCertificate;
class CertificateHolder;
class CertMgr;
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
    // Every certificate of the vault, with the key the vault keeps for it; always true.
    bool addCertVault(CertMgr &vault, LogBase &log);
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

    // --- The system stores (SystemCertsMsStores.cpp) ---
    MsCertificate *msFindMsCertBySerialAndIssuerCN(const char *serialHex, const char *issuer, LogBase &log);
    bool msAddCertBySerialAndIssuerCN(const char *serialHex, const char *issuer, bool noKeyAccess,
                                      XString &dnValues, XString &dnWithNames, LogBase &log);
    bool msFindCertBySubjectKeyId(bool rootsOnly, const char *keyIdBase64, bool noKeyAccess, LogBase &log);
    bool msFindIssuer(Certificate *cert, bool noKeyAccess, LogBase &log);
    bool msAddIssuer1(Certificate *cert, bool noKeyAccess, LogBase &log);
    bool msAddIssuer2(Certificate *cert, bool noKeyAccess, LogBase &log);
    bool msFindByCommonName(XString &commonName, bool noKeyAccess, XString &dnValues, XString &dnWithNames,
                            LogBase &log);
    bool msAddBySubjectPart(const char *part, XString &value, bool noKeyAccess, LogBase &log);
    bool msFindByEmail(XString &email, bool noKeyAccess, LogBase &log);
    // Takes over ms (null is refused).
    bool msAddCert(MsCertificate *ms, bool noKeyAccess, XString &dnValues, XString &dnWithNames, LogBase &log);

private:
    SystemCerts() = default;
    bool openMyStores(LogBase &log);
    bool openAddressBookStores(LogBase &log);
    bool openCaStores(LogBase &log);
    bool openRootStores(LogBase &log);
    void closeStores();
    // The store in slot 0..7 (user MY, machine MY, user and machine ADDRESSBOOK, CA, ROOT), its
    // pair opened first when needed; null when it does not open.
    CertificateStore *msStore(int slot, LogBase &log);

    uint32_t m_tag = kValidTag;
    CertRepository m_repository;
    CertificateStore *m_userMyStore = nullptr;
    CertificateStore *m_machineMyStore = nullptr;
    CertificateStore *m_userAddressBookStore = nullptr;
    CertificateStore *m_machineAddressBookStore = nullptr;
    CertificateStore *m_userCaStore = nullptr;
    CertificateStore *m_machineCaStore = nullptr;
    CertificateStore *m_userRootStore = nullptr;
    CertificateStore *m_machineRootStore = nullptr;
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
    // The vault's certificates into this object's source; false without either.
    bool useCertVault(CertMgr *vault, LogBase &log);

private:
    SystemCerts *m_sysCerts;
};

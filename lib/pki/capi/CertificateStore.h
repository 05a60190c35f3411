// One CryptoAPI certificate store and where it came from (a system or
// registry store of the current user or the local machine, a file, memory); its searches are in
// CertificateStoreSearch.cpp. Every certificate handed out is a new
// MsCertificate owning its context; the caller deletes it.
#pragma once

#include <cstdint>

#include "core/objects/ZandrelObject.h"
#include "core/strings/StringBuffer.h"
#include "pki/capi/CapiTypes.h"

class DataBuffer;
class ExtPtrArray;
class LogBase;
class MsCertificate;
class XString;

class CertificateStore : public ZandrelObject {
public:
    ~CertificateStore() override;
    CertificateStore(const CertificateStore &) = delete;
    CertificateStore &operator=(const CertificateStore &) = delete;

    // --- Openers (null on failure, the Windows error logged) ---
    static CertificateStore *openCertStore(bool localMachine, const wchar_t *name, bool readOnly, LogBase &log);
    static CertificateStore *openUserMyStore(bool readOnly, LogBase &log);
    static CertificateStore *openMachineMyStore(bool readOnly, LogBase &log);
    static CertificateStore *openMachineAuthRootStore(bool readOnly, LogBase &log);
    // Registry-provider stores on a key path ("/" between components) of the
    // local machine or the current user (CertificateStoreRegistry.cpp).
    static CertificateStore *openMachineRegistryStore(const char *keyPath, bool readOnly, LogBase &log);
    static CertificateStore *openUserRegistryStore(const char *keyPath, bool readOnly, LogBase &log);
    static CertificateStore *openOrCreateMachineRegistryStore(const char *keyPath, LogBase &log);
    static CertificateStore *openOrCreateUserRegistryStore(const char *keyPath, LogBase &log);
    // The library's own store, "Software/Zandrel/SystemCertificates" of the local machine.
    static CertificateStore *openOrCreateLibraryStore(LogBase &log);
    static CertificateStore *openLibraryStore(bool readOnly, LogBase &log);
    static CertificateStore *openFileStore(const char *path, bool readOnly, LogBase &log);
    static CertificateStore *createFileStore(const char *path, LogBase &log);
    static CertificateStore *openMemoryStore(LogBase &log);

    CertificateStore *duplicate();
    void closeStore();

    bool isFileBacked() const { return m_isFileStore; }
    bool isSystemOrRegistry() const { return m_isSystemStore; }
    void getFilePath(StringBuffer &out) const { out.appendSb(m_filePath); }
    void getHiveName(StringBuffer &out) const { out.appendSb(m_hiveName); }
    capi::HCERTSTORE getStoreHandle() const { return m_hStore; }

    // --- Certificates ---
    int32_t getNumCerts() const;
    void getAllCerts(ExtPtrArray &out) const;
    MsCertificate *getCertAt(int32_t index) const;
    void logCertificates(LogBase &log) const;
    MsCertificate *getSubjectCert(const capi::CERT_INFO *info) const;
    capi::PCCERT_CONTEXT getSubjectCertContext(const capi::CERT_INFO *info) const;

    // --- Changes ---
    bool addEncodedCertificateUtf8(const char *path, LogBase &log);
    bool csAddCertificate(MsCertificate *cert, LogBase &log);
    bool addCertWithPrivateKey(MsCertificate *cert, XString &containerName, bool machineKeyset, LogBase &log);
    bool removeCertificate(MsCertificate *cert, LogBase &log);
    bool saveCertStore(LogBase &log);

    // --- Searches (CertificateStoreSearch.cpp) ---
    MsCertificate *findCertBySerialAndIssuerCN(const char *serialHex, const char *issuer, LogBase &log);
    MsCertificate *findCertBySerialAndIssuerDN(const char *serialHex, const char *issuerDn, LogBase &log);
    MsCertificate *findBySerialNumber(const char *serialHex);
    MsCertificate *findBySubjectUniqueId(const unsigned char *bytes, uint32_t n);
    MsCertificate *findBySha1Thumbprint(const char *thumbprintHex);
    MsCertificate *findCertBySubjectPart(const char *part, XString &value, bool otherPass, bool secureEmailOnly,
                                         LogBase &log);
    MsCertificate *findBySubjectPart(const char *part, XString &value, LogBase &log);
    MsCertificate *findByCommonName(XString &value, LogBase &log);
    MsCertificate *findByOrganization(XString &value, LogBase &log);
    MsCertificate *findByEmailAddress(XString &address, LogBase &log);
    MsCertificate *findByAnySubjectPart(XString &value, LogBase &log);
    MsCertificate *findCertByRfc822Name(XString &address, bool otherPass, bool secureEmailOnly, LogBase &log);
    MsCertificate *findCertForSecureEmail(XString &address, LogBase &log);
    MsCertificate *emailCertAt(int32_t index, int32_t &count, LogBase &log);
    MsCertificate *findCertBySubjectKeyId(const char *keyIdBase64, bool preferSelfIssuedKey, LogBase &log);
    MsCertificate *findCertByCnAndKeyId(XString &commonName, const DataBuffer &keyId, bool allowSelfIssued,
                                        LogBase &log);
    MsCertificate *msFindIssuer(MsCertificate &cert, LogBase &log);

private:
    explicit CertificateStore(capi::HCERTSTORE h) : m_hStore(h) {}
    static CertificateStore *create(capi::HCERTSTORE h);
    // A new object on an opened handle; null (the Windows error logged) for none.
    static CertificateStore *adopt(capi::HCERTSTORE h, LogBase &log);
    static CertificateStore *openFile(const char *path, DWORD flags, LogBase &log);
    // A registry store on the key path; create makes missing keys. The key is closed afterwards.
    static CertificateStore *openRegistry(bool machine, const char *keyPath, bool readOnly, bool create,
                                          LogBase &log);
    // A new MsCertificate taking over ctx (freed when none can be made).
    static MsCertificate *wrap(capi::PCCERT_CONTEXT ctx);

    capi::HCERTSTORE m_hStore = nullptr;
    bool m_isFileStore = false;
    StringBuffer m_filePath;
    bool m_hasFile = false; // the file was opened by this object; a duplicate has none
    bool m_isSystemStore = false;
    StringBuffer m_hiveName;
    bool m_isMemoryStore = false;
};

// The XML certificate vault: certificates (with their private keys, kept
// encrypted under the vault password) as one XML document, and look-up
// tables by subject DN, serial number and issuer CN, e-mail address and
// subject key identifier, rebuilt from the document when it is loaded.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/containers/ZdHashMap.h"
#include "core/objects/RefCountedObject.h"
#include "core/objects/ZandrelObject.h"
#include "crypto/cipher/SecureData.h"

class Certificate;
class CertificateHolder;
class ClsXml;
class LogBase;
class Pkcs12;
class XString;
class ZandrelX509;

class CertMgr : public RefCountedObject {
public:
    ~CertMgr() override;
    CertMgr(const CertMgr &) = delete;
    CertMgr &operator=(const CertMgr &) = delete;

    // A new, empty vault with one reference, or null.
    static CertMgr *create();
    // The password a new vault starts with: $ZANDREL_VAULT_PASSWORD when set
    // (read once), else "vantoro", which stored vaults were written under.
    static const char *defaultVaultPassword();

    // --- Password and persistence (CertMgr.cpp) ---
    // Re-encrypts every stored key under the new password; null is ignored.
    bool setVaultPassword(const char *password, LogBase &log);
    void getVaultPassword(StringBuffer &out);
    bool loadXml(const StringBuffer &xml, LogBase &log);
    bool loadXmlFile(XString &path, LogBase &log);
    bool saveXml(XString &path, LogBase &log);
    bool getXml(XString &out, LogBase &log);
    bool initializeHashMaps(LogBase &log);

    // --- Import (CertMgrImport.cpp) ---
    bool importCertificate(Certificate *cert, LogBase &log);
    bool importPfxData(const DataBuffer &pfx, const char *password, CertificateHolder **outHolder, bool &outFlag,
                       LogBase &log);
    bool importPfxFile(XString &path, const char *password, CertificateHolder **outHolder, bool &outFlag,
                       LogBase &log);
    bool importPkcs12(Pkcs12 &pfx, const char *password, CertificateHolder **outHolder, bool &outFlag, LogBase &log);
    bool importPemFile(XString &pathOrPem, const char *password, CertificateHolder **outHolder, LogBase &log);

    // --- Look-ups (CertMgrLookup.cpp); holders are new and the caller's ---
    int32_t getNumCerts();
    CertificateHolder *getCertHolder(int32_t index, LogBase &log);
    CertificateHolder *certHolderBySubjectDN(const char *subjectDn, LogBase &log);
    bool getCertDerAndKey(int32_t index, DataBuffer &der, DataBuffer &keyDer, LogBase &log);
    bool getCertDerAndKeyBySubjectDN(const char *subjectDn, DataBuffer &der, DataBuffer &keyDer, LogBase &log);
    bool getCertDerBySubjectDN(const char *subjectDn, DataBuffer &der, LogBase &log);
    bool getCertDerBySerialIssuer(const char *serialHex, const char *issuerCn, DataBuffer &der, LogBase &log);
    bool getCertDerBySubjectKeyId(const char *keyId, DataBuffer &der, LogBase &log);
    bool findCertA(const char *serialHex, const char *issuerCn, StringBuffer &xml, LogBase &log);
    bool findCertXmlBySubjectKeyId(const char *keyId, StringBuffer &xml, LogBase &log);
    CertificateHolder *findCertByEmailAddress(const char *email, LogBase &log);
    CertificateHolder *findIssuer(Certificate &cert, LogBase &log);
    bool findPrivateKey(const char *serialHex, const char *issuerCn, DataBuffer &keyDer, LogBase &log);
    bool findPrivateKeyX509(ZandrelX509 &x509, DataBuffer &keyDer, LogBase &log);
    bool findPrivateKeyBySubjectDN(const char *subjectDn, DataBuffer &keyDer, LogBase &log);
    bool findPrivateKeyBySubjectKeyId(const char *keyId, DataBuffer &keyDer, LogBase &log);
    CertificateHolder *findBySubjectPart_iter(const char *partName, XString &value, LogBase &log);
    CertificateHolder *findBySerial_iter(XString &serialHex, LogBase &log);
    CertificateHolder *findByThumbprint_iter(XString &thumbprintHex, LogBase &log);
    // Logs the serial number and issuer CN of every PFX certificate that has a key.
    void certsWithPrivateKeys(LogBase &log);

private:
    CertMgr();
    bool makeDocument();
    void clearTables();
    // Key DER under the vault password, as one-line base64 (and back; the padding is checked).
    bool encryptKey(const DataBuffer &keyDer, StringBuffer &out, LogBase &log);
    bool decryptKey(const StringBuffer &b64, DataBuffer &keyDer, LogBase &log);
    bool reEncryptKeys(ClsXml &node, const StringBuffer &oldPassword, const StringBuffer &newPassword, int &failed,
                       LogBase &log);

    // Import (CertMgrImport.cpp).
    ClsXml *newPfxEntry(LogBase &log);
    bool importZandrelX509(ClsXml &parent, ZandrelX509 &x509, ExtPtrArray &keys, const DataBuffer *keyDer,
                           LogBase &log);
    bool alreadyStored(ClsXml &cert, ZandrelX509 &x509, LogBase &log);
    bool hashCert(ClsXml &cert, LogBase &log);
    bool hashPfx(ClsXml &pfx, LogBase &log);
    bool hashCert2(ClsXml &cert, const StringBuffer &xml, LogBase &log);
    static bool certKeyOf(ClsXml &cert, StringBuffer &key, LogBase &log);

    // Look-ups (CertMgrLookup.cpp).
    bool findPrivateKeyInner(const char *certKey, DataBuffer &keyDer, LogBase &log);
    bool certXmlByKey(const char *certKey, StringBuffer &xml);
    static bool extractCertDer(const StringBuffer &xml, DataBuffer &der, LogBase &log);
    CertificateHolder *holderWithKey(const DataBuffer &der, const char *certKey, LogBase &log);
    CertificateHolder *holderByKey(const char *certKey, LogBase &log);

    DataBuffer m_memKey;
    ClsXml *m_doc = nullptr;
    // The certificate key of every certificate entered, in the order entered:
    // the index order of getCertHolder (renewed certificates of one subject count apart).
    ExtPtrArray m_certKeys;
    _zdHashMap m_subjectDn{521};
    _zdHashMap m_issuer{521};
    _zdHashMap m_email{521};
    _zdHashMap m_certs{521};
    _zdHashMap m_keys{521};
    zdSecureString m_password;
};

// One reference to a vault, or none.
class CertMgrHolder : public ZandrelObject {
public:
    CertMgrHolder() = default;
    ~CertMgrHolder() override;
    CertMgrHolder(const CertMgrHolder &) = delete;
    CertMgrHolder &operator=(const CertMgrHolder &) = delete;

    CertMgr *getCertMgr() const { return m_mgr; }
    CertMgr *getOrCreateCertMgr();
    void setCertMgr(CertMgr *mgr);

private:
    CertMgr *m_mgr = nullptr;
};

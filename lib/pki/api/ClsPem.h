// The PEM object and the PEM reader the key loaders and the PFX object use:
// private keys (each with its bag attributes), public keys, certificates and
// certificate requests read from PEM text, bare base64 key DER and P7B.
// Every certificate read also goes to the object's source.
#pragma once

#include <cstdint>

#include "core/containers/ExtPtrArray.h"
#include "core/objects/ClsBase.h"
#include "core/strings/XString.h"
#include "pki/certstore/SystemCerts.h"

class ClsCert;
class ClsCertChain;
class ClsJavaKeyStore;
class ClsPfx;
class ClsPrivateKey;
class ClsPublicKey;
class DataBuffer;
class ProgressEvent;
class ProgressMonitor;
class ProgressMonitorHolder;
class UnshroudedKey2;
class _zdPublicKey;

class ClsPem : public ClsBase, public SystemCertsHolder {
public:
    static constexpr int32_t kClassId = 36;

    ClsPem();
    ~ClsPem() override = default;
    static ClsPem *createNewCls();

    // --- Public (ClsPem.cpp) ---
    // The optional event sink sees the load's progress and can stop it between items.
    bool LoadPem(XString &text, XString &password, ProgressEvent *progress = nullptr);
    bool LoadPemFile(XString &path, XString &password, ProgressEvent *progress = nullptr);
    bool LoadP7b(DataBuffer &der, ProgressEvent *progress = nullptr);
    bool LoadP7bFile(XString &path, ProgressEvent *progress = nullptr);
    bool Clear();
    bool get_AppendOnLoad();
    void put_AppendOnLoad(bool on);
    int32_t get_PrivateKeyCount();
    int32_t get_PublicKeyCount();
    int32_t get_CertCount();
    int32_t get_CsrCount();
    ClsCert *GetCert(int32_t index);
    ClsPrivateKey *GetPrivateKey(int32_t index);
    ClsPublicKey *GetPublicKey(int32_t index);
    bool GetEncodedItem(XString &itemType, XString &itemSubType, XString &encoding, int32_t index, XString &out);
    bool AddPublicKey(ClsPublicKey &key);
    bool AddPrivateKey(ClsPrivateKey &key);
    bool AddPrivateKey2(ClsPrivateKey &key, ClsCertChain &chain);
    bool AddCert(ClsCert &cert, bool includeChain);
    bool RemoveCert(int32_t index);
    bool RemovePrivateKey(int32_t index);
    ClsPfx *ToPfx();
    // A new key store (chains need not reach a root): the keys with their
    // chains, or without keys the certificates as trusted entries; null on failure.
    ClsJavaKeyStore *ToJks(XString &alias, XString &password);
    ClsPrivateKey *getClsPrivateKey(int32_t index, LogBase &log);
    ClsPublicKey *getClsPublicKey(int32_t index, LogBase &log);
    bool getEncodedItem(const char *itemType, const char *itemSubType, const char *encoding, int32_t index,
                        XString &out, LogBase &log);
    bool addPrivateKey(ClsPrivateKey &key, LogBase &log);
    bool addPrivateKey2(ClsPrivateKey &key, ClsCertChain &chain, LogBase &log);
    // One more holder of the certificate; it also joins the object's source.
    bool addCertificate(Certificate *cert, LogBase &log);
    // Writing (ClsPemWrite.cpp)
    bool ToPem(XString &out);
    bool ToPemEx(bool extendedAttrs, bool noKeys, bool noCerts, bool noCaCerts, XString &encryptAlg,
                 XString &password, XString &out);
    bool AddItem(XString &type, XString &encoding, XString &data);
    void get_PrivateKeyForm(XString &out);
    void put_PrivateKeyForm(XString &form);
    void get_PublicKeyForm(XString &out);
    void put_PublicKeyForm(XString &form);
    bool toPem(bool extendedAttrs, bool noKeys, bool noCerts, bool noCaCerts, XString &encryptAlg, XString &password,
               XString &out, LogBase &log);
    bool addItem(const char *type, const char *encoding, const char *data, LogBase &log);
    // ", CN=" becomes "/CN=", and so the first separator before each known name.
    static void dnToSlashForm(StringBuffer &dn);
    // A key's PEM (after its attribute blocks with extendedAttrs), encrypted when alg (lower case) names a cipher.
    static bool writePrivateKey(UnshroudedKey2 &entry, bool extendedAttrs, bool traditional, const StringBuffer &alg,
                                XString &password, StringBuffer &out, LogBase &log);
    // A certificate's PEM, after its attribute block and subject and issuer lines with extendedAttrs.
    static bool writeCertificate(Certificate &cert, bool extendedAttrs, StringBuffer &out, LogBase &log);

    // --- Reading (ClsPemRead.cpp) ---
    bool loadPem(XString &text, XString &password, ProgressMonitor *progress, LogBase &log);
    bool loadP7b(const DataBuffer &der, ProgressMonitor *progress, LogBase &log);
    bool clearItems();

    // --- Keys for the key loaders ---
    bool loadPrivateKey(int32_t index, _zdPublicKey &out, LogBase &log);
    bool loadPublicKey(int32_t index, _zdPublicKey &out, LogBase &log);
    bool getFirstValidPublicKey(_zdPublicKey &out, LogBase &log);
    bool getFirstValidPrivateKey(_zdPublicKey &out, LogBase &log);
    UnshroudedKey2 *getPrivateKey(int32_t index);
    // What the key loaders read PEM through: the first usable private key (or,
    // without wantPrivate, the first public key, else the first private key's).
    static bool loadFirstKey(const char *text, XString &password, bool wantPrivate, _zdPublicKey &out, LogBase &log);
    Certificate *certAt(int32_t index, LogBase &log);
    // The chain of the certificate whose public key is the key's, built from the object's source; new, or null.
    ClsCertChain *getPrivateKeyChain(int32_t index, LogBase &log);

private:
    // The monitor of one load, made only when the caller gave a sink.
    ProgressMonitorHolder callMonitor(ProgressEvent *progress);
    bool addPemItem(const StringBuffer &label, const StringBuffer &body, const char *bagAttrs, const char *keyAttrs,
                    XString &password, LogBase &log);
    bool addPrivateKeyItem(const StringBuffer &body, const char *bagAttrs, const char *keyAttrs, XString &password,
                           LogBase &log);
    bool addCertItem(const StringBuffer &body, const char *bagAttrs, LogBase &log);
    bool addCertDer(const DataBuffer &der, LogBase &log);
    bool addChain(ClsCertChain &chain, LogBase &log);
    static bool removeEntry(ExtPtrArray &list, int32_t index);

    bool loadP7bInner(const DataBuffer &der, ProgressMonitor *progress, LogBase &log);
    bool loadBareKeyDer(XString &text, LogBase &log);
    static bool decryptPem(const StringBuffer &body, XString &password, DataBuffer &out, LogBase &log);
    static bool parseDekInfo(StringBuffer &body, XString &cipher, DataBuffer &iv, DataBuffer &encrypted, LogBase &log);

    bool m_appendOnLoad = false;
    ExtPtrArray m_privateKeys; // UnshroudedKey2
    ExtPtrArray m_publicKeys;  // UnshroudedKey2 holding a public key
    ExtPtrArray m_certs;       // CertificateHolder
    ExtPtrArraySb m_csrs;
    XString m_publicKeyForm;
    XString m_privateKeyForm;
};

// The PFX object: one PKCS#12 container, loaded from bytes, a file or
// encoded text; its certificates and keys handed out as new objects. Every
// certificate that enters the content also goes to the object's source, so
// that chains can be built from them.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/objects/ClsBase.h"
#include "crypto/cipher/SecureData.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/containers/Pkcs12.h"

class ClsCert;
class ClsCertChain;
class ClsJavaKeyStore;
class ClsPem;
class UnshroudedKey2;
class ClsPrivateKey;
class ClsXmlCertVault;
class XString;

class ClsPfx : public ClsBase, public SystemCertsHolder {
public:
    static constexpr int32_t kClassId = 15;

    ClsPfx();
    ~ClsPfx() override;
    static ClsPfx *createNewCls();

    // --- Loading ---
    bool LoadPfxBytes(DataBuffer &bytes, XString &password);
    bool LoadPfxFile(XString &path, XString &password);
    bool LoadPfxEncoded(XString &text, XString &encoding, XString &password);
    // Every private key of the PEM with its chain; at least one key is needed.
    bool LoadPem(XString &text, XString &password);
    bool loadClsPem(ClsPem &pem, LogBase &log);
    // Adds the vault's certificates, with their keys, to this object's source.
    bool UseCertVault(ClsXmlCertVault &vault);

    // --- Writing and adding (ClsPfxWrite.cpp) ---
    bool ToBinary(XString &password, DataBuffer &out);
    bool ToFile(XString &password, XString &path);
    bool ToEncodedString(XString &password, XString &encoding, XString &out);
    bool AddPrivateKey(ClsPrivateKey &key, ClsCertChain &chain);
    // The certificate with its private key, and with its chain when asked.
    bool AddCert(ClsCert &cert, bool includeChain);
    bool addCert(ClsCert &cert, bool includeChain, bool mustReachRoot, LogBase &log);
    bool ToPem(XString &out);
    // A new key store holding this object's keys (the first under alias), or null.
    ClsJavaKeyStore *ToJavaKeyStore(XString &alias, XString &password);
    bool ToPemEx(bool extendedAttrs, bool noKeys, bool noCerts, bool noCaCerts, XString &encryptAlg,
                 XString &password, XString &out);
    bool pfxToPem(bool extendedAttrs, bool noKeys, bool noCerts, bool noCaCerts, XString &encryptAlg,
                  XString &password, XString &out, LogBase &log);
    bool pfxToDb(XString &password, DataBuffer &out, LogBase &log);
    bool addPfxPrivateKey(ClsPrivateKey &key, ClsCertChain &chain, LogBase &log);
    // Takes the key (deleted on failure); the chain's first certificate is the key's.
    bool addUnshroudedKey(UnshroudedKey2 *key, ClsCertChain &chain, LogBase &log);

    // --- Content; the objects handed out are new and the caller's ---
    int32_t get_NumCerts();
    int32_t get_NumPrivateKeys();
    ClsCert *GetCert(int32_t index);
    ClsPrivateKey *GetPrivateKey(int32_t index);
    ClsCert *getCert(int32_t index, LogBase &log);
    ClsPrivateKey *pfxGetPrivateKey(int32_t index, LogBase &log);
    void addCertsToSystemCerts(int32_t first, LogBase &log);
    Pkcs12 &getPkcs12() { return m_pkcs12; }
    // The password of the last successful PFX load (kept encrypted in memory); out is marked secure.
    void getPfxPassword(XString &out);

private:
    bool loadPfx(DataBuffer &bytes, XString &password, LogBase &log);

    zdSecureString m_secret;
    Pkcs12 m_pkcs12;
    DataBuffer m_secretKey;
};

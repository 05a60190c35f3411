// The private-key API class: one key of any algorithm, loaded from and
// written to the DER, PEM, XML, JWK and (later) encrypted forms.
#pragma once

#include <cstdint>

#include "core/objects/ClsBase.h"
#include "core/strings/XString.h"
#include "pki/keys/ZdPublicKey.h"

class ClsPublicKey;

class ClsPrivateKey : public ClsBase {
public:
    static constexpr int32_t kClassId = 16;

    ClsPrivateKey();
    ~ClsPrivateKey() override = default;
    static ClsPrivateKey *createNewCls() { return new ClsPrivateKey(); }

    // --- Internal ---
    bool copyKeyTo(_zdPublicKey &out, LogBase &log);
    // The traditional DER (PKCS#1 for RSA) in a secure buffer.
    bool getPkcs1Der(DataBuffer &out, LogBase &log);
    bool loadAnyDer(const DataBuffer &der, LogBase &log);
    bool loadFromKey(const _zdPublicKey &key, LogBase &log);
    bool loadJwk(XString &json, LogBase &log);
    bool getJwk(XString &out, LogBase &log);
    // Format 3: password-protected PKCS#8 (a key-store entry's key); else plain DER.
    bool loadPrivateKey(const DataBuffer &bytes, const XString &password, int format, LogBase &log);
    bool toJksProtectedKey(const XString &password, DataBuffer &out, LogBase &log);
    // Plain or encrypted DER; the password opens encrypted PKCS#8.
    bool loadAnyDerPw(const DataBuffer &der, XString &password, LogBase &log);
    // Encrypted PKCS#8 under the Pkcs8Cipher property's cipher.
    bool getEncryptedPkcs8(XString &password, DataBuffer &out, LogBase &log);
    bool getEncryptedPkcs8Pem(XString &password, StringBuffer &out, LogBase &log);

    // --- Properties ---
    int32_t get_BitLength();
    void get_KeyType(XString &out);
    void get_Pkcs8Cipher(XString &out);
    void put_Pkcs8Cipher(XString &name);

    // --- Loading ---
    bool LoadPkcs1(DataBuffer &der);
    bool LoadPkcs8(DataBuffer &der);
    bool LoadRsaDer(DataBuffer &der);
    bool LoadXml(XString &xml);
    bool LoadJwk(XString &json);
    bool LoadPkcs1File(XString &path);
    bool LoadPkcs8File(XString &path);
    bool LoadRsaDerFile(XString &path);
    bool LoadXmlFile(XString &path);
    bool LoadPem(XString &text);
    bool LoadPemFile(XString &path);
    bool LoadEncryptedPem(XString &text, XString &password);
    bool LoadEncryptedPemFile(XString &path, XString &password);
    bool LoadPkcs8Encrypted(DataBuffer &der, XString &password);
    bool LoadPkcs8EncryptedFile(XString &path, XString &password);
    bool LoadPvk(DataBuffer &bytes, XString &password);
    bool LoadPvkFile(XString &path, XString &password);

    // --- Writing ---
    bool GetPkcs1(DataBuffer &out);
    bool GetPkcs8(DataBuffer &out);
    bool GetRsaDer(DataBuffer &out);
    bool GetPkcs1Pem(XString &out);
    bool GetPkcs8Pem(XString &out);
    bool GetRsaPem(XString &out);
    bool GetXml(XString &out);
    bool GetJwk(XString &out);
    bool GetPkcs1ENC(XString &encoding, XString &out);
    bool GetPkcs8ENC(XString &encoding, XString &out);
    bool GetJwkThumbprint(XString &hashAlg, XString &out);
    bool GetPkcs8Encrypted(XString &password, DataBuffer &out);
    bool GetPkcs8EncryptedPem(XString &password, XString &out);
    bool GetPkcs8EncryptedENC(XString &encoding, XString &password, XString &out);
    bool SavePemFile(XString &path);
    bool SavePkcs1File(XString &path);
    bool SavePkcs8File(XString &path);
    bool SavePkcs8PemFile(XString &path);
    bool SaveRsaDerFile(XString &path);
    bool SaveRsaPemFile(XString &path);
    bool SaveXmlFile(XString &path);
    bool SavePkcs8EncryptedFile(XString &password, XString &path);
    bool SavePkcs8EncryptedPemFile(XString &password, XString &path);

    // A new public-key object, or null with "No private key is loaded."
    ClsPublicKey *GetPublicKey();

private:
    // The method frame: lock, context, and the result logged at the end.
    bool finish(bool ok);
    bool loadDerMethod(const char *name, DataBuffer &der);
    bool loadFileMethod(const char *name, XString &path, bool xml);
    bool getDerMethod(const char *name, bool traditional, DataBuffer &out);
    bool getPemMethod(const char *name, bool traditional, XString &out);
    bool getEncMethod(const char *name, bool traditional, XString &encoding, XString &out);
    bool saveDerMethod(const char *name, bool traditional, XString &path);
    bool savePemMethod(const char *name, bool traditional, XString &path);
    bool loadPemText(const char *text, XString &password, LogBase &log);
    // path null: textOrPath is the PEM text.
    bool loadPemMethod(const char *name, XString *path, XString &textOrPath, XString &password);
    // A PVK file's key (read by CryptoAPI in a context that keeps nothing) replaces the held one.
    bool loadPvk(const DataBuffer &pvk, XString &password, LogBase &log);
    // Replaces the held key with loaded's when it holds a private key.
    bool acceptLoaded(_zdPublicKey &loaded, LogBase &log);
    bool loadXmlText(const StringBuffer &xml, LogBase &log);

    _zdPublicKey m_key;
    XString m_pkcs8Cipher;
};

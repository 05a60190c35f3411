// The public private key: a narrow wrapper over one ClsPrivateKey, an RSA,
// DSA or EC key moved between PEM (plain and password-protected), PKCS#1,
// PKCS#8 (plain and encrypted), RSA DER, PVK, XML and JWK, in memory, text
// and files. Passwords are read into copies wiped at the end of the call.
// Without a live key object every member answers false, 0, null or nothing.
// Char forms are null when their method fails.
#pragma once

#include "api/ZdMultiByteBase.h"

class ClsPrivateKey;
class ZdByteData;
class ZdPublicKey;

class ZdPrivateKey : public ZdMultiByteBase {
public:
    // Holds a new key object without a key.
    ZdPrivateKey();
    ~ZdPrivateKey() override = default;

    static ZdPrivateKey *createNew();
    // Adopts the object's reference; null or the held one changes nothing.
    void attachImpl(ClsPrivateKey *impl);
    // Does nothing for a key; kept for the frame.
    void resetContent();

    // --- Properties (the last-call flag is not touched) ---
    int get_BitLength();
    // "rsa", "dsa", "ecc", or "empty" without a key.
    void get_KeyType(ZdString &out);
    const char *keyType();
    // The cipher of the encrypted PKCS#8 outputs, "3des" at first; not checked when set.
    void get_Pkcs8Cipher(ZdString &out);
    const char *pkcs8Cipher();
    void put_Pkcs8Cipher(const char *name);

    // --- Loading ---
    bool LoadPem(const char *text);
    bool LoadXml(const char *xml);
    bool LoadJwk(const char *json);
    bool LoadPemFile(const char *path);
    bool LoadPkcs1File(const char *path);
    bool LoadPkcs8File(const char *path);
    bool LoadRsaDerFile(const char *path);
    bool LoadXmlFile(const char *path);
    bool LoadPkcs1(ZdByteData &der);
    bool LoadPkcs8(ZdByteData &der);
    bool LoadRsaDer(ZdByteData &der);
    bool LoadPkcs8Encrypted(ZdByteData &der, const char *password);
    bool LoadPvk(ZdByteData &bytes, const char *password);
    bool LoadEncryptedPem(const char *pem, const char *password);
    bool LoadEncryptedPemFile(const char *path, const char *password);
    bool LoadPkcs8EncryptedFile(const char *path, const char *password);
    bool LoadPvkFile(const char *path, const char *password);

    // --- Binary forms ---
    bool GetPkcs1(ZdByteData &out);
    bool GetPkcs8(ZdByteData &out);
    bool GetRsaDer(ZdByteData &out);
    bool GetPkcs8Encrypted(const char *password, ZdByteData &out);

    // --- Text forms ---
    bool GetJwk(ZdString &out);
    const char *getJwk();
    const char *jwk();
    bool GetPkcs1Pem(ZdString &out);
    const char *getPkcs1Pem();
    const char *pkcs1Pem();
    bool GetPkcs8Pem(ZdString &out);
    const char *getPkcs8Pem();
    const char *pkcs8Pem();
    bool GetRsaPem(ZdString &out);
    const char *getRsaPem();
    const char *rsaPem();
    bool GetXml(ZdString &out);
    const char *getXml();
    const char *xml();
    // The DER in a binary-to-text encoding ("base64", "hex", ...).
    bool GetPkcs1ENC(const char *encoding, ZdString &out);
    const char *getPkcs1ENC(const char *encoding);
    const char *pkcs1ENC(const char *encoding);
    bool GetPkcs8ENC(const char *encoding, ZdString &out);
    const char *getPkcs8ENC(const char *encoding);
    const char *pkcs8ENC(const char *encoding);
    // Base64url of the JWK thumbprint with the named hash.
    bool GetJwkThumbprint(const char *hashAlg, ZdString &out);
    const char *getJwkThumbprint(const char *hashAlg);
    const char *jwkThumbprint(const char *hashAlg);
    bool GetPkcs8EncryptedPem(const char *password, ZdString &out);
    const char *getPkcs8EncryptedPem(const char *password);
    const char *pkcs8EncryptedPem(const char *password);
    bool GetPkcs8EncryptedENC(const char *encoding, const char *password, ZdString &out);
    const char *getPkcs8EncryptedENC(const char *encoding, const char *password);
    const char *pkcs8EncryptedENC(const char *encoding, const char *password);

    // --- Files ---
    bool SavePemFile(const char *path);
    bool SavePkcs1File(const char *path);
    bool SavePkcs8File(const char *path);
    bool SavePkcs8PemFile(const char *path);
    bool SaveRsaDerFile(const char *path);
    bool SaveRsaPemFile(const char *path);
    bool SaveXmlFile(const char *path);
    bool SavePkcs8EncryptedFile(const char *password, const char *path);
    bool SavePkcs8EncryptedPemFile(const char *password, const char *path);

    // A new public key of this key (the caller's), or null without a key.
    ZdPublicKey *GetPublicKey();
};

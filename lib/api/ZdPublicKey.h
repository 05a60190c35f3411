// The public public key: a narrow wrapper over one ClsPublicKey, an RSA, DSA
// or EC public key read from and written to PEM, DER (PKCS#1 or
// SubjectPublicKeyInfo, as preferPkcs1 asks for an RSA key), the OpenSSL
// forms, RSA DER, XML and JWK. Without a live key object every member answers
// false, 0, null or nothing. Char forms are null when their method fails.
#pragma once

#include "api/ZdMultiByteBase.h"

class ClsPublicKey;
class ZdByteData;

class ZdPublicKey : public ZdMultiByteBase {
public:
    // Holds a new key object without a key.
    ZdPublicKey();
    ~ZdPublicKey() override = default;

    static ZdPublicKey *createNew();
    // Adopts the object's reference; null or the held one changes nothing.
    void attachImpl(ClsPublicKey *impl);
    // Does nothing for a key; kept for the frame.
    void resetContent();

    // --- Properties (the last-call flag is not touched) ---
    int get_BitLength();
    // "rsa", "dsa", "ecc", or "empty" without a key.
    void get_KeyType(ZdString &out);
    const char *keyType();

    // --- Loading ---
    bool LoadBase64(const char *text);
    bool LoadFromString(const char *text);
    bool LoadOpenSslPem(const char *text);
    bool LoadXml(const char *xml);
    // Leaves the last-call flag false whatever it answers.
    bool LoadPkcs1Pem(const char *text);
    bool LoadFromFile(const char *path);
    bool LoadOpenSslDerFile(const char *path);
    bool LoadOpenSslPemFile(const char *path);
    bool LoadRsaDerFile(const char *path);
    bool LoadXmlFile(const char *path);
    bool LoadFromBinary(ZdByteData &der);
    bool LoadOpenSslDer(ZdByteData &der);
    bool LoadRsaDer(ZdByteData &der);

    // --- Binary forms ---
    bool GetDer(bool preferPkcs1, ZdByteData &out);
    bool GetOpenSslDer(ZdByteData &out);
    bool GetRsaDer(ZdByteData &out);

    // --- Text forms ---
    bool GetPem(bool preferPkcs1, ZdString &out);
    const char *getPem(bool preferPkcs1);
    const char *pem(bool preferPkcs1);
    bool GetEncoded(bool preferPkcs1, const char *encoding, ZdString &out);
    const char *getEncoded(bool preferPkcs1, const char *encoding);
    const char *encoded(bool preferPkcs1, const char *encoding);
    bool GetOpenSslPem(ZdString &out);
    const char *getOpenSslPem();
    const char *openSslPem();
    bool GetXml(ZdString &out);
    const char *getXml();
    const char *xml();
    bool GetJwk(ZdString &out);
    const char *getJwk();
    const char *jwk();
    bool GetPkcs1ENC(const char *encoding, ZdString &out);
    const char *getPkcs1ENC(const char *encoding);
    const char *pkcs1ENC(const char *encoding);
    bool GetPkcs8ENC(const char *encoding, ZdString &out);
    const char *getPkcs8ENC(const char *encoding);
    const char *pkcs8ENC(const char *encoding);
    bool GetJwkThumbprint(const char *hashAlg, ZdString &out);
    const char *getJwkThumbprint(const char *hashAlg);
    const char *jwkThumbprint(const char *hashAlg);

    // --- Files ---
    bool SaveDerFile(bool preferPkcs1, const char *path);
    bool SavePemFile(bool preferPkcs1, const char *path);
    bool SaveOpenSslDerFile(const char *path);
    bool SaveOpenSslPemFile(const char *path);
    bool SaveRsaDerFile(const char *path);
    bool SaveXmlFile(const char *path);
};

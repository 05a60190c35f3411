// The public-key API class: one public key of any algorithm, read from the
// DER, XML, SSH text and JWK forms and written as DER, PEM, XML and JWK.
#pragma once

#include <cstdint>

#include "core/objects/ClsBase.h"
#include "core/strings/XString.h"
#include "pki/keys/ZdPublicKey.h"

class ClsPublicKey : public ClsBase {
public:
    static constexpr int32_t kClassId = 17;

    ClsPublicKey();
    ~ClsPublicKey() override = default;
    static ClsPublicKey *createNewCls() { return new ClsPublicKey(); }

    // --- Internal ---
    // PKCS#1 for RSA, SubjectPublicKeyInfo for the others.
    bool getKeyDer(DataBuffer &out, LogBase &log);
    bool loadAnyDer(const DataBuffer &der, LogBase &log);
    // The public part of the key.
    bool loadFromKey(const _zdPublicKey &key, LogBase &log);
    const _zdPublicKey &key() const { return m_key; }

    int32_t get_BitLength();
    void get_KeyType(XString &out);

    // --- Loading ---
    bool LoadBase64(XString &text);
    // PEM, SSH public-key text, XML, JWK or base64 of DER, told apart by their first characters.
    bool LoadFromString(XString &text);
    // As LoadFromString, and binary DER.
    bool LoadFromFile(XString &path);
    bool LoadXml(XString &xml);
    bool LoadFromBinary(DataBuffer &der);
    bool LoadOpenSslDer(DataBuffer &der);
    bool LoadRsaDer(DataBuffer &der);
    bool LoadOpenSslDerFile(XString &path);
    bool LoadRsaDerFile(XString &path);
    bool LoadXmlFile(XString &path);
    bool LoadOpenSslPem(XString &text);
    bool LoadPkcs1Pem(XString &text);
    bool LoadOpenSslPemFile(XString &path);

    // --- Writing: preferPkcs1 gives RSA PKCS#1, else SubjectPublicKeyInfo ---
    bool GetDer(bool preferPkcs1, DataBuffer &out);
    bool GetPem(bool preferPkcs1, XString &out);
    bool GetEncoded(bool preferPkcs1, XString &encoding, XString &out);
    bool SaveDerFile(bool preferPkcs1, XString &path);
    bool SavePemFile(bool preferPkcs1, XString &path);
    bool GetOpenSslDer(DataBuffer &out);
    bool GetRsaDer(DataBuffer &out);
    bool GetOpenSslPem(XString &out);
    bool GetXml(XString &out);
    bool GetJwk(XString &out);
    bool GetPkcs1ENC(XString &encoding, XString &out);
    bool GetPkcs8ENC(XString &encoding, XString &out);
    bool GetJwkThumbprint(XString &hashAlg, XString &out);
    bool SaveOpenSslDerFile(XString &path);
    bool SaveOpenSslPemFile(XString &path);
    bool SaveRsaDerFile(XString &path);
    bool SaveXmlFile(XString &path);

private:
    bool finish(bool ok);
    bool acceptLoaded(_zdPublicKey &loaded, LogBase &log);
    bool loadText(const StringBuffer &text, LogBase &log);
    bool loadBytes(const DataBuffer &bytes, LogBase &log);
    bool loadDerMethod(const char *name, DataBuffer &der);
    bool loadFileMethod(const char *name, XString &path);
    bool getDerMethod(const char *name, bool pkcs1, DataBuffer &out);
    bool getPemMethod(const char *name, bool pkcs1, XString &out);
    bool getEncMethod(const char *name, bool pkcs1, XString &encoding, XString &out);
    bool saveDerMethod(const char *name, bool pkcs1, XString &path);
    bool savePemMethod(const char *name, bool pkcs1, XString &path);
    bool loadPemMethod(const char *name, XString &text);

    _zdPublicKey m_key;
};

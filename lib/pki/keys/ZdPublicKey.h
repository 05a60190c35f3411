// The key holder of every algorithm: at most one RSA, DSA or EC key, with
// its loaders and writers for the DER, PEM, XML, SSH and JWK forms.
#pragma once

#include <cstdint>

#include "crypto/CoreTypes.h"

class Asn1;
class dsa_key;
class rsa_key;
class _zdEccKey;
class _zdKeyBase;

class _zdPublicKey {
public:
    _zdPublicKey() = default;
    virtual ~_zdPublicKey();
    _zdPublicKey(const _zdPublicKey &) = delete;
    _zdPublicKey &operator=(const _zdPublicKey &) = delete;

    static _zdPublicKey *createNewPublicKey() { return new _zdPublicKey(); }

    // --- Holder basics (ZdPublicKey.cpp) ---
    void clearPublicKey();
    bool isEmpty() const { return !m_rsa && !m_dsa && !m_ecc; }
    bool isPrivateKey() const;
    bool isRsa() const { return m_rsa != nullptr; }
    bool isDsa() const { return m_dsa != nullptr; }
    bool isEcc() const { return m_ecc != nullptr; }
    rsa_key *getRsaKey() const { return m_rsa; }
    dsa_key *getDsaKey() const { return m_dsa; }
    _zdEccKey *getEccKey() const { return m_ecc; }
    // 1 RSA, 2 DSA, 3 ECC: the held key is replaced by a new empty one.
    bool createKeyOfType(int type);
    // Deep copy, private parts included; an empty source empties this one.
    bool copyFromPublicKey(const _zdPublicKey &source, LogBase &log);
    bool copyRsaKeyTo(rsa_key &out) const;
    bool copyDsaKeyTo(dsa_key &out) const;
    // Modulus bits, P bits, or the curve's field size; 0 when empty.
    uint32_t getBitLength() const;
    // Null text: true; else the held key reads the "Key Attributes" block.
    bool setKeyAttributes(const char *text, LogBase &log);
    bool keyAttributesText(StringBuffer &out, LogBase &log) const;

    // --- DER forms (PublicKeyDer.cpp) ---
    bool loadAnyDer(const DataBuffer &der, LogBase &log);
    bool loadAnyAsn(Asn1 &top, LogBase &log);
    bool loadAnyDerPw(const DataBuffer &der, const XString &password, LogBase &log);
    // RSA: PKCS#1 RSAPublicKey with pkcs1, else SubjectPublicKeyInfo; others SPKI.
    bool toPubKeyDer(bool pkcs1, DataBuffer &out, LogBase &log) const;
    // The traditional form (PKCS#1, DSA SEQUENCE, RFC 5915) or PKCS#8.
    bool toPrivKeyDer(bool traditional, DataBuffer &out, LogBase &log) const;

    // --- PEM (PublicKeyPem.cpp) ---
    bool toPublicKeyPem(bool pkcs1, StringBuffer &out, LogBase &log) const;
    bool toPrivateKeyPem(bool traditional, StringBuffer &out, LogBase &log) const;
    // A private key as toPrivateKeyPem (flag = traditional), else the public PEM (flag = PKCS#1).
    bool toPem(bool flag, StringBuffer &out, LogBase &log) const;
    bool toPrivateKeyEncryptedPem(bool traditional, const XString &password, int cipherId, int keyBits, int ivLen,
                                  StringBuffer &out, LogBase &log) const;
    // PKCS#8 encrypted with PBES2 (PBKDF2 with HMAC-SHA-1, 2048 iterations) under the cipher.
    bool toEncryptedPkcs8Der(const XString &password, int cipherId, int keyBits, int ivLen, DataBuffer &out,
                             LogBase &log) const;
    bool toEncryptedPkcs8Pem(const XString &password, int cipherId, int keyBits, int ivLen, StringBuffer &out,
                             LogBase &log) const;
    // The PEM BytesToKey key (MD5) of the password and the first 8 IV bytes, keyLen bytes.
    static bool setOpenSshPassword(const XString &password, const DataBuffer &iv, uint32_t keyLen, DataBuffer &key,
                                   LogBase &log);
    // "aes128"/"aes192"/"aes256": cipher 2, 16-byte IV; "", "3des", "des3": cipher 7, 192 bits, 8-byte IV.
    static bool pkcs8EncryptionParams(const char *name, int &cipherId, int &keyBits, int &ivLen, LogBase &log);

    // --- SSH (PublicKeySsh.cpp) ---
    // SSH public-key text: an OpenSSH line or an RFC 4716 block.
    bool loadPem(bool flag, const char *text, LogBase &log);
    bool getSshFingerprint(StringBuffer &out) const;
    bool getKeyIdBase64(StringBuffer &out, LogBase &log) const;

    // --- XML (PublicKeyXml.cpp) ---
    bool loadAnyXml(const StringBuffer &xml, LogBase &log);
    bool toPubKeyXml(StringBuffer &out, LogBase &log) const;
    bool toPrivKeyXml(StringBuffer &out, LogBase &log) const;

    // --- JWK (PublicKeyJwk.cpp) ---
    // An RSA or EC JWK, public or private (RFC 7517, 7518); other members such as "kid" are ignored.
    bool loadJwk(const StringBuffer &text, LogBase &log);
    // The key's JWK members, compact; the private ones with withPrivate. No JWK form for DSA.
    bool toJwk(bool withPrivate, StringBuffer &out, LogBase &log) const;
    // RFC 7638: base64url of the named hash of the required public members.
    bool getJwkThumbprint(const char *hashName, StringBuffer &out, LogBase &log) const;

    // Moves other's key here (this one's is deleted); other is left empty.
    void takeKeyFrom(_zdPublicKey &other);
    // Holds a new EC public key: the X9.63 point on the named curve; the held key stays on failure.
    bool loadEccPublic(const char *curveName, const DataBuffer &point, LogBase &log);
    // Takes ownership of the key, replacing the held one.
    void holdRsa(rsa_key *key);
    void holdDsa(dsa_key *key);
    void holdEcc(_zdEccKey *key);

private:
    _zdKeyBase *heldKey() const;

    rsa_key *m_rsa = nullptr;
    dsa_key *m_dsa = nullptr;
    _zdEccKey *m_ecc = nullptr;
};

// PKCS#8 private keys (RFC 5208, 8018): plain and password-encrypted
// PrivateKeyInfo into a key holder, PBES2 encryption with PBKDF2, and the
// JKS key protection (a SHA-1 key stream over the UTF-16BE password).
#pragma once

#include <cstdint>

class Asn1;
class DataBuffer;
class LogBase;
class XString;
class _zdPublicKey;

class Pkcs8 {
public:
    virtual ~Pkcs8() = default;

    // A hostile file could ask for billions of rounds; writers use a few thousand.
    static constexpr int kMaxIterations = 1000000;

    // PBES2 with a random 8-byte salt and IV of ivLen bytes, 2048 iterations.
    static bool getPkcs8Encrypted(const DataBuffer &pkcs8Der, XString &password, int cipherId, int keyBits,
                                  int ivLen, DataBuffer &out, LogBase &log);
    static bool encapsulatePbes2(const DataBuffer &pkcs8Der, const char *passwordAnsi, int cipherId, int keyBits,
                                 int rc2Bits, const DataBuffer &iv, const DataBuffer &salt, int iterations,
                                 DataBuffer &out, LogBase &log);
    static bool encapsulateJks(const DataBuffer &pkcs8Der, XString &password, DataBuffer &out, LogBase &log);
    // Protected form: 20-byte salt, plaintext XOR key stream, 20-byte check.
    static bool jksEncrypt(XString &password, const DataBuffer &plain, DataBuffer &out, LogBase &log);
    static bool jksDecrypt(XString &password, const DataBuffer &protectedKey, DataBuffer &out, LogBase &log);

    // Two children and the first a SEQUENCE (the encryption algorithm).
    static bool isEncryptedPkcs8(Asn1 &top);
    // The key is emptied first, so a failure leaves it empty.
    static bool pkcs8DerToKey(const DataBuffer &der, XString &password, _zdPublicKey &key, LogBase &log);
    static bool pkcs8AsnToKey(Asn1 &top, XString &password, _zdPublicKey &key, LogBase &log);

private:
    static bool iterationsAccepted(int iterations, LogBase &log);
    static bool decryptPbes2(Asn1 &top, Asn1 &params, XString &password, DataBuffer &out, LogBase &log);
    static bool decryptOlder(Asn1 &top, const char *oid, Asn1 *params, XString &password, DataBuffer &out,
                             LogBase &log);
};

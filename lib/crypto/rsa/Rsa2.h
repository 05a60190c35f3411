// RSA operations (RFC 8017): the public and private primitives and the
// signature and encryption schemes of the library's callers. Every operation
// returns false on failure with its reason in the log. Signatures and
// ciphertexts are big-endian, little-endian only on request. Private-key
// operations use CRT with blinding and constant-time exponentiation.
#pragma once

#include <cstdint>

#include "crypto/CoreTypes.h"

class rsa_key;
class mp_int;

class Rsa2 {
public:
    virtual ~Rsa2() = default;

    // --- Primitives on k-byte big-endian blocks (k = the modulus length) ---
    // Refuses input that is not exactly k bytes or whose value is not below n.
    static bool publicOp(const unsigned char *in, uint32_t n, const rsa_key &key, DataBuffer &out, LogBase &log);
    static bool privateOp(const unsigned char *in, uint32_t n, const rsa_key &key, DataBuffer &out, LogBase &log);

    // --- Signatures ---
    // padding 1: the recovered bytes (a DigestInfo) of a type-1 block to out;
    // padding 3: RSASSA-PSS verification of hash with hashId, the verdict as result.
    static bool unsignSslSig(const unsigned char *sig, uint32_t sigLen, const unsigned char *hash, uint32_t hashLen,
                             const rsa_key &key, int padding, int hashId, DataBuffer &out, LogBase &log);
    // The TLS form: padding 1, no hash.
    static bool unsignSslSig(const DataBuffer &sig, const rsa_key &key, DataBuffer &out, LogBase &log);
    // RSASSA-PSS; mgfHashId and saltLen as Pkcs1::verifyPss takes them.
    static bool verifyRsaPss(const unsigned char *sig, uint32_t sigLen, const unsigned char *hash, uint32_t hashLen,
                             int hashId, const rsa_key &key, LogBase &log, int mgfHashId = 0, int saltLen = -1);
    // Type-1 padding over the bytes as given (no DigestInfo added).
    static bool signSslSig(const unsigned char *bytes, uint32_t n, const rsa_key &key, DataBuffer &out, LogBase &log);
    // RSASSA-PSS with a random salt of min(hLen, emLen - hLen - 2) bytes.
    static bool signPss(const unsigned char *hash, uint32_t hashLen, const rsa_key &key, int hashId, DataBuffer &out,
                        LogBase &log);
    // EMSA-PKCS1-v1_5 with the DigestInfo of hashId; keyKind 1 = private;
    // littleEndian reverses the signature bytes.
    static bool padAndSignHash(const unsigned char *hash, uint32_t hashLen, int padding, int hashId,
                               const rsa_key &key, int keyKind, bool littleEndian, DataBuffer &out, LogBase &log);
    // True when the signature decoded to exactly expected's length; valid tells whether it matched.
    static bool verifySslSig(const DataBuffer &sig, const DataBuffer &expected, bool &valid, const rsa_key &key,
                             LogBase &log);
    // PKCS#1 v1.5 verification of a hash (MD5, SHA-1, SHA-256, SHA-384 or
    // SHA-512, by its length): true when the check ran, valid tells.
    static bool verifyHash(const DataBuffer &sig, const DataBuffer &hash, int padding, bool &valid,
                           const rsa_key &key, LogBase &log);
    static bool verifyHashSsh(const unsigned char *sig, uint32_t sigLen, const unsigned char *hash, uint32_t hashLen,
                              bool &valid, const rsa_key &key, LogBase &log);

    // --- Encryption ---
    // v1.5 type 2 (padding 1) or OAEP with SHA-1 (padding 2); output exactly the modulus length.
    static bool encryptPadded(const unsigned char *data, uint32_t n, int padding, const rsa_key &key,
                              bool littleEndian, DataBuffer &out, LogBase &log);
    // The ciphertext must be the modulus length (one or two missing leading
    // zero bytes are restored). Unpadding runs in constant time; every
    // padding failure gives the same false.
    static bool decryptPadded(const DataBuffer &cipher, const DataBuffer *label, int padding, const rsa_key &key,
                              bool littleEndian, DataBuffer &out, LogBase &log);
    static bool encryptOaep(const unsigned char *data, uint32_t n, int hashId, const rsa_key &key, DataBuffer &out,
                            LogBase &log);
    static bool decryptOaep(const DataBuffer &cipher, int hashId, const rsa_key &key, DataBuffer &out, LogBase &log);
    // Loads the private key DER; OAEP (empty label, MGF1 with oaepHashId) or v1.5 type 2.
    // (Defined with the DER code, lib/pki/keys.)
    static bool decryptWithDerKey(const DataBuffer &der, bool oaep, int oaepHashId, const DataBuffer &in,
                                  DataBuffer &out, LogBase &log);
    // Loads the SubjectPublicKeyInfo; v1.5 type 2 or OAEP with hashId. (lib/pki/keys.)
    static bool simpleEncrypt(const DataBuffer &spkiDer, int hashId, bool pkcs15, const DataBuffer &data,
                              DataBuffer &out, LogBase &log);

    // --- Keys ---
    // e, d, n = p*q, dP, dQ, InverseQ, P, Q; the private flag. True.
    static bool completePrivateKey(const mp_int &p, const mp_int &q, uint32_t e, const mp_int &d, const mp_int &qInv,
                                   rsa_key &key);
    // The primes of n from e and d (NIST SP 800-56B appendix C.2), p > q; false when none is found.
    static bool recoverPrimes(const mp_int &n, const mp_int &e, const mp_int &d, mp_int &p, mp_int &q);
    // Probable primes (FIPS 186-5 B.3.3 style); e odd and above 2 (65537 by default).
    static bool generateKey(uint32_t bits, uint32_t e, rsa_key &key, LogBase &log);
    // "ssh-rsa <bits> <md5 of the public blob>" (defined with the SSH blobs, lib/net/ssh).
    static bool sshFingerprint(const rsa_key &key, StringBuffer &out);
};

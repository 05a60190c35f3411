// PKCS#5 v2.0 (RFC 8018): PBKDF1, PBKDF2, PBES1, PBES2 (with AES key wrap as
// cipher id 333) and the Java extension's PBEWithMD5AndTripleDES.
#pragma once

#include <cstdint>

#include "crypto/CoreTypes.h"

class Pkcs5 {
public:
    virtual ~Pkcs5() = default;

    // The key derivations fail for an unknown hash name; PBKDF2 also for an
    // iteration count below 1.
    static bool Pbkdf1(const char *password, const char *hashName, const DataBuffer &salt, int iterations,
                       int keyLen, DataBuffer &out, LogBase &log);
    static bool Pbkdf2(const DataBuffer &password, const char *hashName, const DataBuffer &salt, int iterations,
                       int keyLen, DataBuffer &out, LogBase &log);
    static bool Pbkdf2Password(const char *password, const char *hashName, const DataBuffer &salt, int iterations,
                               int keyLen, DataBuffer &out, LogBase &log);
    // Appends block number blockNo of PBKDF2 (all hashLen bytes). False, with
    // nothing appended, for a count of 0 or one above INT32_MAX (a negative
    // count cast).
    static bool pbkdf2Block(const unsigned char *password, uint32_t passwordLen, const unsigned char *salt,
                            uint32_t saltLen, uint32_t iterations, uint32_t blockNo, int hashId, uint32_t keyLen,
                            DataBuffer &out);

    static bool Pbes1Decrypt(const char *password, const char *hashName, int cipherId, int keyLenUnused,
                             const DataBuffer &salt, int iterations, DataBuffer &in, DataBuffer &out, LogBase &log);
    static bool Pbes1Encrypt(const char *password, const char *hashName, int cipherId, const DataBuffer &salt,
                             int iterations, DataBuffer &in, DataBuffer &out, LogBase &log);
    static bool Pbes2Decrypt(const char *password, const char *hashName, int cipherId, int keyBits, int rc2Bits,
                             const DataBuffer &salt, int iterations, const DataBuffer &iv, DataBuffer &in,
                             DataBuffer &out, LogBase &log);
    static bool Pbes2Encrypt(const char *password, const char *hashName, int cipherId, int keyBits, int rc2Bits,
                             const DataBuffer &salt, int iterations, const DataBuffer &iv, DataBuffer &in,
                             DataBuffer &out, LogBase &log);
    // Encrypts when encrypt is true; the salt must be 8 bytes and the count positive.
    static bool PBEWithMD5AndTripleDES_decrypt(bool encrypt, const char *password, const DataBuffer &salt,
                                               int iterations, DataBuffer &in, DataBuffer &out, LogBase &log);

private:
    static bool pbes1(bool encrypt, const char *password, const char *hashName, int cipherId, const DataBuffer &salt,
                      int iterations, DataBuffer &in, DataBuffer &out, LogBase &log);
    static bool pbes2(bool encrypt, const char *password, const char *hashName, int cipherId, int keyBits,
                      int rc2Bits, const DataBuffer &salt, int iterations, const DataBuffer &iv, DataBuffer &in,
                      DataBuffer &out, LogBase &log);
};

// ARC4 (the RC4 key schedule and generator), cipher id 9: a stateless cipher
// whose generator lives in the context.
#pragma once

#include "crypto/cipher/Crypt.h"

class _zdCryptArc4 : public _zdCrypt {
public:
    _zdCryptArc4();
    static _zdCryptArc4 *createNewObject();

    // Keys the context's generator from n = key length in bits / 8 bytes
    // (1..256); false without a context or when the key holds fewer bytes.
    bool initCrypt(bool encrypting, _zdSymSettings &settings, _zdCryptContext *ctx, LogBase &log) override;
    bool encryptStream(_zdCryptContext *ctx, const unsigned char *bytes, uint32_t length, DataBuffer &out,
                       LogBase &log) override;
    bool decryptStream(_zdCryptContext *ctx, const unsigned char *bytes, uint32_t length, DataBuffer &out,
                       LogBase &log) override;

    static void keySetup(_zdArc4Context &c, const unsigned char *key, uint32_t n);
    // XORs the next key-stream bytes over the bytes in place.
    static void generate(_zdArc4Context &c, unsigned char *bytes, uint32_t n);
    static void discard1536(_zdArc4Context &c);
};

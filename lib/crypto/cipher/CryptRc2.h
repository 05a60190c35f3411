// RC2 (RFC 2268), cipher id 8: 64-bit blocks, a key of 1 to 128 bytes and a
// separate effective key length in bits.
#pragma once

#include "crypto/cipher/Crypt.h"

class _zdCryptRc2 : public _zdCrypt {
public:
    _zdCryptRc2();
    ~_zdCryptRc2() override;
    static _zdCryptRc2 *createNewObject();

    bool initCrypt(bool encrypting, _zdSymSettings &settings, _zdCryptContext *ctx, LogBase &log) override;
    void encryptBlock(const unsigned char *in, unsigned char *out) override;
    void decryptBlock(const unsigned char *in, unsigned char *out) override;

    // Clamps the lengths (T to 1..128 bytes, T1 to 1..1024 bits) and expands the
    // key; false when the key holds fewer than T bytes.
    bool setKey(const DataBuffer &key, int keyBytes, int effectiveBits);
    // RFC 2268 section 2; false for a key length above 128.
    bool expandKey(const unsigned char *key, uint32_t keyBytes, uint32_t effectiveBits);

private:
    uint16_t m_K[64];
};

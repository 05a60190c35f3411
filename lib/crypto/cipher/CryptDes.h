// DES (FIPS 46-3) and two- and three-key triple DES (SP 800-67), cipher ids 7 and 777.
#pragma once

#include "crypto/cipher/Crypt.h"

class _zdCryptDes : public _zdCrypt {
public:
    _zdCryptDes();
    ~_zdCryptDes() override;
    static _zdCryptDes *createNewObject();

    // The key length in bits picks the variant: 168 and above three-key, 112 to
    // 167 two-key triple DES, below 112 single DES. False when the key holds
    // fewer bytes than the variant needs.
    bool initCrypt(bool encrypting, _zdSymSettings &settings, _zdCryptContext *ctx, LogBase &log) override;
    void encryptBlock(const unsigned char *in, unsigned char *out) override;
    void decryptBlock(const unsigned char *in, unsigned char *out) override;

private:
    void crypt(const uint32_t *schedule, const unsigned char *in, unsigned char *out) const;

    // Per DES key 16 rounds of two words: the eight 6-bit subkey pieces, four per word.
    uint32_t m_encKeys[96];
    uint32_t m_decKeys[96];
    int32_t m_triple;
};

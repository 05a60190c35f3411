// Twofish as its authors published it, cipher id 4: 128-bit blocks, 16 rounds,
// keys of 128, 192 or 256 bits.
#pragma once

#include "crypto/cipher/Crypt.h"

class _zdCryptTwofish : public _zdCrypt {
public:
    _zdCryptTwofish();
    ~_zdCryptTwofish() override;
    static _zdCryptTwofish *createNewObject();

    // False, keeping the earlier key, when the key holds fewer bytes than the
    // key length needs or the length is not 128, 192 or 256 bits.
    bool initCrypt(bool encrypting, _zdSymSettings &settings, _zdCryptContext *ctx, LogBase &log) override;
    void encryptBlock(const unsigned char *in, unsigned char *out) override;
    void decryptBlock(const unsigned char *in, unsigned char *out) override;

private:
    uint32_t g0(uint32_t x) const;

    // Entry x of column c: the MDS column c times key-dependent S-box c of x.
    uint32_t m_sbox[4][256];
    uint32_t m_K[40];
};

// 8 key bytes times the RS matrix: one word of the S vector.
int twofishRsMultiply(const unsigned char *in8, unsigned char *out4);
// The h function over k key words (odd = 0 takes the even words, 1 the odd ones).
int twofishH(const unsigned char *in4, unsigned char *out4, const unsigned char *key, int k, int odd);
// 4 bytes times the MDS matrix.
int twofishMdsMultiply(const unsigned char *in4, unsigned char *out4);

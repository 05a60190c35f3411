// ChaCha20 (RFC 8439) as cipher ids 12 and 444, and the ChaCha20-Poly1305
// AEAD of RFC 8439 section 2.8 as cipher mode 7.
#pragma once

#include "crypto/cipher/Crypt.h"
#include "crypto/mac/Poly1305.h"

class _zdCryptChaCha : public _zdCrypt {
public:
    _zdCryptChaCha();
    ~_zdCryptChaCha() override;
    static _zdCryptChaCha *createNewObject();

    // Keys the context's state: a 32- or 16-byte key and a nonce of at least 12 bytes.
    bool initCrypt(bool encrypting, _zdSymSettings &settings, _zdCryptContext *ctx, LogBase &log) override;
    bool encryptStream(_zdCryptContext *ctx, const unsigned char *bytes, uint32_t length, DataBuffer &out,
                       LogBase &log) override;
    bool decryptStream(_zdCryptContext *ctx, const unsigned char *bytes, uint32_t length, DataBuffer &out,
                       LogBase &log) override;
    bool aead_encrypt_setup(_zdCryptContext *ctx, _zdSymSettings &settings, LogBase &log) override;
    bool aead_encrypt_finalize(_zdCryptContext *ctx, _zdSymSettings &settings, LogBase &log) override;
    bool aead_decrypt_setup(_zdCryptContext *ctx, _zdSymSettings &settings, LogBase &log) override;
    // True when m_authTag holds exactly the computed tag (compared in constant time).
    bool aead_decrypt_finalize(_zdCryptContext *ctx, _zdSymSettings &settings, LogBase &log) override;

    // The "expand 32-byte k" constant and the key words, without settings.
    static void chachaKeySetup32(_zdCryptContext &ctx, const unsigned char *key32);
    // Words 12..14 zero, word 15 the number with its bytes big-endian.
    static void chachaSetSequenceNonce(_zdCryptContext &ctx, uint32_t n);

private:
    bool cryptStream(bool encrypting, _zdCryptContext *ctx, const unsigned char *bytes, uint32_t length,
                     DataBuffer &out);
    uint32_t stitchedBlocks(bool encrypting, uint32_t *state, const unsigned char *in, unsigned char *out,
                            uint32_t blocks);
    bool aeadSetup(_zdSymSettings &settings, LogBase &log);
    bool computeAeadTag(_zdSymSettings &settings, unsigned char *out16);

    bool m_aeadActive;
    uint64_t m_aeadCount;
    _zdPoly1305 m_poly;
};

// AES (FIPS 197) as cipher id 2 of the framework, with AES key wrap (RFC 3394)
// and the one-call AES-GCM encryption of key data.
#pragma once

#include "crypto/kernels/AesKernel.h"
#include "crypto/cipher/Crypt.h"

class _zdCryptAes2 : public _zdCrypt {
public:
    _zdCryptAes2();
    ~_zdCryptAes2() override;
    static _zdCryptAes2 *createNewObject();

    // Snaps the settings' key length to 128, 192 or 256 and builds both
    // schedules; false when the key holds fewer bytes than that length needs.
    bool initCrypt(bool encrypting, _zdSymSettings &settings, _zdCryptContext *ctx, LogBase &log) override;
    void encryptBlock(const unsigned char *in, unsigned char *out) override;
    void decryptBlock(const unsigned char *in, unsigned char *out) override;
    void emptyHook(void *) override {}
    const zandrel::crypto::AesSchedule *aesSchedule() const override { return &m_schedule; }

    static bool aesKeyWrap(const DataBuffer &kek, const DataBuffer &keyData, DataBuffer &out, LogBase &log);
    static bool aesKeyUnwrap(const DataBuffer &kek, const DataBuffer &wrapped, DataBuffer &out, LogBase &log);
    static bool aesGcmKeyWrap(const DataBuffer &key, const DataBuffer &iv, const DataBuffer &aad,
                              const DataBuffer &plain, DataBuffer &outCipher, DataBuffer &outTag, LogBase &log);
    static bool aesGcmDecrypt(const DataBuffer &key, const DataBuffer &iv, const DataBuffer &aad,
                              const DataBuffer &cipher, const DataBuffer &expectedTag, DataBuffer &outPlain,
                              LogBase &log);

private:
    zandrel::crypto::AesSchedule m_schedule;
};

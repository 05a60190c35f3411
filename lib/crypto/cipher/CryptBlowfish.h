// Blowfish: cipher id 6 as published (big-endian halves) and cipher id 3, the
// library's older variant that reads and writes the halves little-endian.
#pragma once

#include "crypto/cipher/Crypt.h"

// The key schedule and rounds both variants share.
class _zdBlowfishBase : public _zdCrypt {
public:
    ~_zdBlowfishBase() override;

    // n = key length in bits / 8 must be 1..64 and the key must hold n bytes.
    bool initCrypt(bool encrypting, _zdSymSettings &settings, _zdCryptContext *ctx, LogBase &log) override;
    void encipherWords(uint32_t &l, uint32_t &r) const;
    void decipherWords(uint32_t &l, uint32_t &r) const;

protected:
    _zdBlowfishBase() = default;
    virtual bool usesCounterMode() const = 0;

private:
    uint32_t F(uint32_t x) const;

    uint32_t m_P[18] = {};
    uint32_t m_S[1024] = {};
};

class _zdCryptBlowfish : public _zdBlowfishBase {
public:
    _zdCryptBlowfish();
    static _zdCryptBlowfish *createNewObject();
    void encryptBlock(const unsigned char *in, unsigned char *out) override;
    void decryptBlock(const unsigned char *in, unsigned char *out) override;

protected:
    bool usesCounterMode() const override { return true; }
};

class _zdCryptOldBlowfish : public _zdBlowfishBase {
public:
    _zdCryptOldBlowfish();
    static _zdCryptOldBlowfish *createNewObject();
    void encryptBlock(const unsigned char *in, unsigned char *out) override;
    void decryptBlock(const unsigned char *in, unsigned char *out) override;

protected:
    // Cipher id 3 always runs in ECB.
    bool usesCounterMode() const override { return false; }
};

/*
 * Turns a key into the Blowfish subkeys and S-boxes and runs the sixteen Feistel rounds for two
 * ciphers that differ in byte order and counter use. initCrypt must succeed before any block is
 * crypted, since the round methods read only m_P and m_S. Each block method loads its eight bytes
 * as two words, passes them through the shared rounds and stores them in the same byte order.
 */
#include "crypto/cipher/CryptBlowfish.h"

#include <cstring>
#include <new>

#include "core/log/LogBase.h"
#include "crypto/cipher/BlowfishTables.h"
#include "core/platform/ByteOrder.h"

using namespace zandrel::crypto;

_zdBlowfishBase::~_zdBlowfishBase()
{
    secureZero(m_P, sizeof m_P);
    secureZero(m_S, sizeof m_S);
}

inline uint32_t _zdBlowfishBase::F(uint32_t x) const
{
    // m_S is four boxes of 256 entries laid end to end, one per byte of x. The sums wrap modulo
    // 2^32, as the cipher needs.
    return ((m_S[x >> 24] + m_S[256 + ((x >> 16) & 255)]) ^ m_S[512 + ((x >> 8) & 255)]) + m_S[768 + (x & 255)];
}

void _zdBlowfishBase::encipherWords(uint32_t &l, uint32_t &r) const
{
    uint32_t L = l, R = r;
    for (int i = 0; i < 16; i += 2) {
        // Two rounds per pass with L and R trading roles, so no swap is needed inside the loop;
        // the crossed stores at the end undo the last one.
        L ^= m_P[i];
        R ^= F(L);
        R ^= m_P[i + 1];
        L ^= F(R);
    }
    l = R ^ m_P[17];
    r = L ^ m_P[16];
}

void _zdBlowfishBase::decipherWords(uint32_t &l, uint32_t &r) const
{
    uint32_t L = l, R = r;
    // The same rounds with the subkeys taken from 17 down to 0.
    for (int i = 17; i > 1; i -= 2) {
        L ^= m_P[i];
        R ^= F(L);
        R ^= m_P[i - 1];
        L ^= F(R);
    }
    l = R ^ m_P[0];
    r = L ^ m_P[1];
}

bool _zdBlowfishBase::initCrypt(bool, _zdSymSettings &settings, _zdCryptContext *ctx, LogBase &log)
{
    LogContextExitor ctxLog(log, "initCrypt_blowfish");
    int n = settings.m_keyLength / 8;
    if (n < 1 || n > 64 || settings.m_secretKey.getSize() < uint32_t(n)) {
        log.logError("Not enough key material for blowfish.");
        log.logDataLong("keyLengthBits", settings.m_keyLength);
        log.logDataLong("keyBytes", int32_t(settings.m_secretKey.getSize()));
        return false;
    }
    const unsigned char *key = settings.m_secretKey.getData();
    // Starting from the initial tables keeps an earlier key out of the new schedule.
    std::memcpy(m_P, blowfishInitialP(), sizeof m_P);
    std::memcpy(m_S, blowfishInitialS(), sizeof m_S);
    int p = 0;
    for (int i = 0; i < 18; ++i) {
        uint32_t w = 0;
        // The key repeats over the 72 bytes drawn: with n = 5, word 0 takes bytes 0 1 2 3 and word
        // 1 takes 4 0 1 2.
        for (int k = 0; k < 4; ++k)
            w = (w << 8) | key[(p + k) % n];
        m_P[i] ^= w;
        p = (p + 4) % n;
    }
    uint32_t L = 0, R = 0;
    for (int i = 0; i < 18; i += 2) {
        // Each output replaces two entries and is the next input, and the rounds already read the
        // replaced entries, so the order is fixed. L and R carry on into the S-box loop.
        encipherWords(L, R);
        m_P[i] = L;
        m_P[i + 1] = R;
    }
    for (int i = 0; i < 1024; i += 2) {
        encipherWords(L, R);
        m_S[i] = L;
        m_S[i + 1] = R;
    }
    if (usesCounterMode())
        loadCtrCounter(settings, ctx);
    return true;
}

_zdCryptBlowfish::_zdCryptBlowfish()
{
    m_algorithmId = kCipherBlowfish;
    m_name.setString("blowfish2");
    m_blockSize = 8;
    m_segmentUnit = 8;
}

_zdCryptBlowfish *_zdCryptBlowfish::createNewObject() { return new (std::nothrow) _zdCryptBlowfish(); }

void _zdCryptBlowfish::encryptBlock(const unsigned char *in, unsigned char *out)
{
    uint32_t l = load32be(in), r = load32be(in + 4);
    encipherWords(l, r);
    store32be(out, l);
    store32be(out + 4, r);
}

void _zdCryptBlowfish::decryptBlock(const unsigned char *in, unsigned char *out)
{
    uint32_t l = load32be(in), r = load32be(in + 4);
    decipherWords(l, r);
    store32be(out, l);
    store32be(out + 4, r);
}

_zdCryptOldBlowfish::_zdCryptOldBlowfish()
{
    m_algorithmId = kCipherOldBlowfish;
    m_name.setString("blowfish");
    m_blockSize = 8;
    m_segmentUnit = 8;
}

_zdCryptOldBlowfish *_zdCryptOldBlowfish::createNewObject() { return new (std::nothrow) _zdCryptOldBlowfish(); }

void _zdCryptOldBlowfish::encryptBlock(const unsigned char *in, unsigned char *out)
{
    // Bytes 01 02 03 04 load as 0x04030201 here, but as 0x01020304 in the big-endian variant.
    uint32_t l = load32le(in), r = load32le(in + 4);
    encipherWords(l, r);
    store32le(out, l);
    store32le(out + 4, r);
}

void _zdCryptOldBlowfish::decryptBlock(const unsigned char *in, unsigned char *out)
{
    uint32_t l = load32le(in), r = load32le(in + 4);
    decipherWords(l, r);
    store32le(out, l);
    store32le(out + 4, r);
}

/*
 * Runs ARC4 with its whole state, a 256-entry table and two indices, in the context rather than in
 * the cipher object. initCrypt must key that state first; each stream call then continues where
 * the last one stopped, so data may be split anywhere but must stay in order.
 */
#include "crypto/cipher/CryptArc4.h"

#include <new>

#include "core/log/LogBase.h"

_zdCryptArc4::_zdCryptArc4()
{
    m_algorithmId = kCipherArc4;
    m_name.setString("arc4");
    m_blockSize = 1;
    m_segmentUnit = 1;
}

_zdCryptArc4 *_zdCryptArc4::createNewObject() { return new (std::nothrow) _zdCryptArc4(); }

// n must be at least 1, which initCrypt ensures, as p wraps only on reaching n. A 5-byte key is
// reused from its first byte at k = 5.
void _zdCryptArc4::keySetup(_zdArc4Context &c, const unsigned char *key, uint32_t n)
{
    for (uint32_t k = 0; k < 256; ++k)
        c.m_S[k] = k;
    uint32_t j = 0, p = 0;
    for (uint32_t k = 0; k < 256; ++k) {
        j = (j + c.m_S[k] + key[p]) & 255;
        uint32_t t = c.m_S[k];
        c.m_S[k] = c.m_S[j];
        c.m_S[j] = t;
        if (++p == n)
            p = 0;
    }
    c.m_i = c.m_j = 0;
}

void _zdCryptArc4::generate(_zdArc4Context &c, unsigned char *bytes, uint32_t n)
{
    uint32_t i = c.m_i, j = c.m_j;
    uint32_t *S = c.m_S;
    for (uint32_t k = 0; k < n; ++k) {
        i = (i + 1) & 255;
        uint32_t si = S[i];
        j = (j + si) & 255;
        uint32_t sj = S[j];
        S[i] = sj;
        S[j] = si;
        // The swap leaves si + sj unchanged, but the table must be read after it.
        bytes[k] ^= (unsigned char)S[(si + sj) & 255];
    }
    c.m_i = i;
    c.m_j = j;
}

void _zdCryptArc4::discard1536(_zdArc4Context &c)
{
    // Zero bytes turn into plain key stream, which is dropped. As 1536 is 6 * 256, i returns to 0
    // while j and the table have moved on.
    unsigned char drop[1536] = {};
    generate(c, drop, sizeof drop);
}

bool _zdCryptArc4::initCrypt(bool, _zdSymSettings &settings, _zdCryptContext *ctx, LogBase &log)
{
    LogContextExitor ctxLog(log, "initCrypt_arc4");
    if (!ctx) {
        log.logError("ARC4 needs context for initialization.");
        return false;
    }
    ctx->m_arc4.reset();
    // Whole bytes only: 47 bits give 5, and fewer than 8 bits still use one byte.
    uint32_t n = uint32_t(settings.m_keyLength) / 8;
    if (n > 256)
        n = 256;
    if (n == 0)
        n = 1;
    if (settings.m_secretKey.getSize() < n) {
        log.logError("Not enough key material for ARC4.");
        return false;
    }
    keySetup(ctx->m_arc4, settings.m_secretKey.getData(), n);
    if (settings.m_arc4Drop1536)
        discard1536(ctx->m_arc4);
    return true;
}

bool _zdCryptArc4::encryptStream(_zdCryptContext *ctx, const unsigned char *bytes, uint32_t length, DataBuffer &out,
                                 LogBase &)
{
    if (length == 0)
        return true;
    if (!bytes || !ctx)
        return false;
    // The input is copied behind what out already holds and changed there, so the caller's bytes
    // stay as they were.
    uint32_t start = out.getSize();
    if (!out.append(bytes, length))
        return false;
    generate(ctx->m_arc4, out.getData() + start, length);
    return true;
}

// XOR with the same key stream restores the plaintext.
bool _zdCryptArc4::decryptStream(_zdCryptContext *ctx, const unsigned char *bytes, uint32_t length, DataBuffer &out,
                                 LogBase &log)
{
    return encryptStream(ctx, bytes, length, out, log);
}

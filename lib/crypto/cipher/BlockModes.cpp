// CBC, ECB, CFB, OFB and CTR (SP 800-38A) over any block cipher's two block
// primitives, with the AES bulk kernels where the cipher is AES.
#include <cstring>

#include "core/log/LogBase.h"
#include "crypto/kernels/AesKernel.h"
#include "crypto/cipher/Crypt.h"

using namespace zandrel::crypto;

namespace {

inline void xorBlock(unsigned char *out, const unsigned char *a, const unsigned char *b, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        out[i] = a[i] ^ b[i];
}

// Adds one to a big-endian counter of n bytes, wrapping modulo 2^(8n).
inline void incrementBigEndian(unsigned char *c, uint32_t n)
{
    for (uint32_t i = n; i-- > 0;)
        if (++c[i] != 0)
            break;
}

} // namespace

unsigned char *_zdCrypt::blockOutput(const unsigned char *bytes, uint32_t length, const char *nullText,
                                     const char *allocText, DataBuffer &out, LogBase &log)
{
    if (!bytes) {
        log.logError(nullText);
        return nullptr;
    }
    if (length % m_blockSize) {
        log.logError("Input not a multiple of the cipher block size.");
        return nullptr;
    }
    unsigned char *dst = out.getAppendPtr(length + 32);
    if (!dst)
        log.logError(allocText);
    return dst;
}

bool _zdCrypt::encryptCbc(_zdCryptContext *ctx, const unsigned char *bytes, uint32_t length, DataBuffer &out,
                          LogBase &log)
{
    if (length == 0)
        return true;
    if (!bytes) {
        log.logError("NULL passed to CBC encryptor");
        return false;
    }
    if (m_blockSize < 2)
        return encryptStream(ctx, bytes, length, out, log);
    unsigned char *dst = blockOutput(bytes, length, "NULL passed to CBC encryptor",
                                     "Unable to allocate CBC encrypt output buffer.", out, log);
    if (!dst)
        return false;
    uint32_t b = m_blockSize;
    if (const AesSchedule *ks = aesSchedule()) {
        aesCbcEncrypt(*ks, ctx->m_chainBlock, bytes, dst, length / 16);
    } else {
        for (uint32_t i = 0; i < length; i += b) {
            unsigned char x[16];
            xorBlock(x, bytes + i, ctx->m_chainBlock, b);
            encryptBlock(x, dst + i);
            std::memcpy(ctx->m_chainBlock, dst + i, b);
        }
    }
    out.addToSize(length);
    return true;
}

bool _zdCrypt::decryptCbc(_zdCryptContext *ctx, const unsigned char *bytes, uint32_t length, DataBuffer &out,
                          LogBase &log)
{
    if (length == 0)
        return true;
    if (!bytes) {
        log.logError("NULL passed to CBC decryptor");
        return false;
    }
    if (m_blockSize < 2)
        return decryptStream(ctx, bytes, length, out, log);
    unsigned char *dst = blockOutput(bytes, length, "NULL passed to CBC decryptor",
                                     "Unable to allocate CBC decrypt output buffer.", out, log);
    if (!dst)
        return false;
    uint32_t b = m_blockSize;
    if (const AesSchedule *ks = aesSchedule()) {
        aesCbcDecrypt(*ks, ctx->m_chainBlock, bytes, dst, length / 16);
    } else {
        for (uint32_t i = 0; i < length; i += b) {
            unsigned char p[16];
            decryptBlock(bytes + i, p);
            xorBlock(dst + i, p, ctx->m_chainBlock, b);
            std::memcpy(ctx->m_chainBlock, bytes + i, b);
        }
    }
    out.addToSize(length);
    return true;
}

bool _zdCrypt::encryptEcb(const unsigned char *bytes, uint32_t length, DataBuffer &out, LogBase &log)
{
    if (length == 0)
        return true;
    unsigned char *dst = blockOutput(bytes, length, "NULL passed to ECB encryptor",
                                     "Unable to allocate ECB encrypt output buffer.", out, log);
    if (!dst)
        return false;
    if (const AesSchedule *ks = aesSchedule())
        aesEcbEncrypt(*ks, bytes, dst, length / 16);
    else
        for (uint32_t i = 0; i < length; i += m_blockSize)
            encryptBlock(bytes + i, dst + i);
    out.addToSize(length);
    return true;
}

bool _zdCrypt::decryptEcb(const unsigned char *bytes, uint32_t length, DataBuffer &out, LogBase &log)
{
    if (length == 0)
        return true;
    unsigned char *dst = blockOutput(bytes, length, "NULL passed to ECB decryptor",
                                     "Unable to allocate ECB decrypt output buffer.", out, log);
    if (!dst)
        return false;
    if (const AesSchedule *ks = aesSchedule())
        aesEcbDecrypt(*ks, bytes, dst, length / 16);
    else
        for (uint32_t i = 0; i < length; i += m_blockSize)
            decryptBlock(bytes + i, dst + i);
    out.addToSize(length);
    return true;
}

// CFB with full-block feedback: C = P xor E(previous C); both directions use E.
bool _zdCrypt::encryptCfb(_zdCryptContext *ctx, const unsigned char *bytes, uint32_t length, DataBuffer &out,
                          LogBase &log)
{
    if (length == 0)
        return true;
    if (!bytes) {
        log.logError("NULL passed to CFB encryptor");
        return false;
    }
    if (m_blockSize < 2)
        return encryptStream(ctx, bytes, length, out, log);
    unsigned char *dst = blockOutput(bytes, length, "NULL passed to CFB encryptor",
                                     "Unable to allocate CFB encrypt output buffer.", out, log);
    if (!dst)
        return false;
    uint32_t b = m_blockSize;
    for (uint32_t i = 0; i < length; i += b) {
        unsigned char k[16];
        encryptBlock(ctx->m_chainBlock, k);
        xorBlock(dst + i, bytes + i, k, b);
        std::memcpy(ctx->m_chainBlock, dst + i, b);
    }
    out.addToSize(length);
    return true;
}

bool _zdCrypt::decryptCfb(_zdCryptContext *ctx, const unsigned char *bytes, uint32_t length, DataBuffer &out,
                          LogBase &log)
{
    if (length == 0)
        return true;
    if (!bytes) {
        log.logError("NULL passed to CFB decryptor");
        return false;
    }
    if (m_blockSize < 2)
        return decryptStream(ctx, bytes, length, out, log);
    unsigned char *dst = blockOutput(bytes, length, "NULL passed to CFB decryptor",
                                     "Unable to allocate CFB decrypt output buffer.", out, log);
    if (!dst)
        return false;
    uint32_t b = m_blockSize;
    for (uint32_t i = 0; i < length; i += b) {
        unsigned char k[16], c[16];
        std::memcpy(c, bytes + i, b);
        encryptBlock(ctx->m_chainBlock, k);
        xorBlock(dst + i, c, k, b);
        std::memcpy(ctx->m_chainBlock, c, b);
    }
    out.addToSize(length);
    return true;
}

bool _zdCrypt::encryptOfb(_zdCryptContext *ctx, const unsigned char *bytes, uint32_t length, DataBuffer &out,
                          LogBase &log)
{
    if (length == 0)
        return true;
    if (!bytes) {
        log.logError("NULL passed to OFB encryptor");
        return false;
    }
    if (m_blockSize < 2)
        return encryptStream(ctx, bytes, length, out, log);
    unsigned char *dst = blockOutput(bytes, length, "NULL passed to OFB encryptor",
                                     "Unable to allocate OFB encrypt output buffer.", out, log);
    if (!dst)
        return false;
    uint32_t b = m_blockSize;
    for (uint32_t i = 0; i < length; i += b) {
        encryptBlock(ctx->m_chainBlock, ctx->m_chainBlock);
        xorBlock(dst + i, bytes + i, ctx->m_chainBlock, b);
    }
    out.addToSize(length);
    return true;
}

bool _zdCrypt::decryptOfb(_zdCryptContext *ctx, const unsigned char *bytes, uint32_t length, DataBuffer &out,
                          LogBase &log)
{
    if (length == 0)
        return true;
    if (!bytes) {
        log.logError("NULL passed to OFB decryptor");
        return false;
    }
    if (m_blockSize < 2)
        return decryptStream(ctx, bytes, length, out, log);
    return encryptOfb(ctx, bytes, length, out, log);
}

bool _zdCrypt::ctrCrypt(_zdCryptContext *ctx, const unsigned char *bytes, uint32_t length, DataBuffer &out,
                        LogBase &log)
{
    if (!bytes || length == 0)
        return true;
    unsigned char *dst = out.getAppendPtr(length + 32);
    if (!dst) {
        log.logError("Unable to allocate CTR mode output buffer.");
        return false;
    }
    CtrModeContext &c = ctx->m_ctr;
    uint32_t b = m_blockSize;
    uint32_t i = 0;
    // Finish a key-stream block that an earlier call started.
    for (; i < length && c.m_pos != 0; ++i) {
        dst[i] = bytes[i] ^ c.m_keyStream[c.m_pos];
        c.m_pos = int32_t((uint32_t(c.m_pos) + 1) % b);
    }
    uint32_t blocks = (length - i) / b;
    if (blocks) {
        if (const AesSchedule *ks = aesSchedule()) {
            aesCtrBlocks(*ks, c.m_counter, false, bytes + i, dst + i, blocks);
        } else {
            for (uint32_t k = 0; k < blocks; ++k) {
                encryptBlock(c.m_counter, c.m_keyStream);
                incrementBigEndian(c.m_counter, b);
                xorBlock(dst + i + k * b, bytes + i + k * b, c.m_keyStream, b);
            }
        }
        i += blocks * b;
    }
    if (i < length) {
        encryptBlock(c.m_counter, c.m_keyStream);
        incrementBigEndian(c.m_counter, b);
        for (; i < length; ++i)
            dst[i] = bytes[i] ^ c.m_keyStream[c.m_pos++];
    }
    out.addToSize(length);
    return true;
}

void _zdCrypt::xorCtrLittleEndian(unsigned char *bytes, uint32_t length, unsigned char *counter, uint32_t counterLen,
                                  unsigned char keyStream[16], uint32_t *pos)
{
    if (!bytes || !counter || !keyStream || !pos)
        return;
    for (uint32_t i = 0; i < length; ++i) {
        if (*pos == 16) {
            for (uint32_t k = 0; k < counterLen; ++k)
                if (++counter[k] != 0)
                    break;
            encryptBlock(counter, keyStream);
            *pos = 0;
        }
        bytes[i] ^= keyStream[(*pos)++];
    }
}

// Galois/Counter Mode (SP 800-38D) for the framework's 16-byte block ciphers.
#include <cstddef>
#include <cstring>

#include "core/log/LogBase.h"
#include "crypto/kernels/AesKernel.h"
#include "core/platform/ByteOrder.h"
#include "core/platform/CpuFeatures.h"
#include "crypto/cipher/Crypt.h"

using namespace zandrel::crypto;

namespace {

inline void xor16(unsigned char *x, const unsigned char *b)
{
    for (int i = 0; i < 16; ++i)
        x[i] ^= b[i];
}

// GCM counts in the last four bytes of the counter block, big-endian.
inline void incrementY(unsigned char *Y) { store32be(Y + 12, load32be(Y + 12) + 1); }

} // namespace

// Callers XOR the data into X first; this only multiplies by H. ghashBlocksClmul XORs a block in
// before it multiplies, so a zero block leaves X as it stands.
void _zdCrypt::gcm_mult_h(_zdGcmState &g, unsigned char *X)
{
    static const unsigned char zero[16] = {};
    if (g.m_carryLess)
        ghashBlocksClmul(g.m_hPowers, X, zero, 1);
    else
        ghashMulTable(g.m_table, X);
}

// The counter moves before it is encrypted, so m_Y is the counter of the block now in m_buf. The
// first call yields Y0 + 1, which leaves Y0 itself for masking the tag.
void _zdCrypt::gcmNextKeyStream(_zdGcmState &g)
{
    incrementY(g.m_Y);
    encryptBlock(g.m_Y, g.m_buf);
}

// Full blocks are hashed into m_X, with m_aadBits counting IV bits for now. The rest waits in
// m_buf, so the IV may come in several calls.
bool _zdCrypt::gcm_add_iv(_zdGcmState &g, const unsigned char *iv, uint32_t ivLen, LogBase &log)
{
    if (ivLen == 0) {
        log.logError("GCM needs an IV.");
        return false;
    }
    if (g.m_phase != 0) {
        log.logError("Not in IV mode.");
        return false;
    }
    if (g.m_bufLen > 15) {
        log.logError("buflen error.");
        return false;
    }
    // Exactly 12 bytes stay unhashed in m_buf for the direct counter form. Past 12 the flag is
    // needed because the remainder alone misleads: a 28-byte IV hashes 16 bytes and leaves 12 in
    // m_buf.
    if (ivLen + g.m_bufLen > 12)
        g.m_ivMode = 1;
    uint32_t i = 0;
    for (; g.m_bufLen == 0 && ivLen - i >= 16; i += 16) {
        xor16(g.m_X, iv + i);
        gcm_mult_h(g, g.m_X);
        g.m_aadBits += 128;
    }
    for (; i < ivLen; ++i) {
        g.m_buf[g.m_bufLen++] = iv[i];
        if (g.m_bufLen == 16) {
            xor16(g.m_X, g.m_buf);
            gcm_mult_h(g, g.m_X);
            g.m_aadBits += 128;
            g.m_bufLen = 0;
            std::memset(g.m_buf, 0, 16);
        }
    }
    return true;
}

bool _zdCrypt::gcm_add_aad(_zdGcmState &g, const DataBuffer &aad, LogBase &log)
{
    if (g.m_bufLen > 16) {
        log.logError("Internal error.");
        return false;
    }
    // The first call ends the IV phase, so it is needed even with empty AAD. An 8-byte IV sets no
    // flag but is hashed too. A 20-byte IV arrives with 4 bytes buffered and 128 bits counted; the
    // count becomes 160 and fills the last 8 bytes of the length block.
    if (g.m_phase == 0) {
        if (g.m_ivMode || g.m_bufLen != 12) {
            for (uint32_t k = 0; k < g.m_bufLen; ++k)
                g.m_X[k] ^= g.m_buf[k];
            if (g.m_bufLen) {
                g.m_aadBits += uint64_t(g.m_bufLen) * 8;
                gcm_mult_h(g, g.m_X);
            }
            unsigned char lenBlock[16] = {};
            store64be(lenBlock + 8, g.m_aadBits);
            xor16(g.m_X, lenBlock);
            gcm_mult_h(g, g.m_X);
            std::memcpy(g.m_Y, g.m_X, 16);
            std::memset(g.m_X, 0, 16);
        } else {
            std::memcpy(g.m_Y, g.m_buf, 12);
            store32be(g.m_Y + 12, 1);
        }
        std::memcpy(g.m_Y0, g.m_Y, 16);
        // These fields served the IV until here and must be zero before they count AAD.
        std::memset(g.m_buf, 0, 16);
        g.m_bufLen = 0;
        g.m_aadBits = 0;
        g.m_phase = 1;
    }
    if (g.m_phase != 1 || g.m_bufLen >= 16) {
        log.logError("Internal error 2");
        return false;
    }
    const unsigned char *p = aad.getData();
    uint32_t n = aad.getSize(), i = 0;
    // Whole blocks can be hashed only when no partial block is pending in m_X. For 37 bytes the
    // carry-less path takes 2 blocks and the last 5 bytes go through the loop below.
    if (g.m_bufLen == 0) {
        if (g.m_carryLess && n >= 16) {
            ghashBlocksClmul(g.m_hPowers, g.m_X, p, n / 16);
            g.m_aadBits += uint64_t(n / 16) * 128;
            i = n - n % 16;
        }
        for (; n - i >= 16; i += 16) {
            xor16(g.m_X, p + i);
            gcm_mult_h(g, g.m_X);
            g.m_aadBits += 128;
        }
    }
    // Leftover bytes go straight into m_X with m_bufLen as the position. Their multiplication and
    // bit count wait until the block fills or gcm_process closes it, so AAD split over calls
    // hashes as one run.
    for (; i < n; ++i) {
        g.m_X[g.m_bufLen++] ^= p[i];
        if (g.m_bufLen == 16) {
            gcm_mult_h(g, g.m_X);
            g.m_aadBits += 128;
            g.m_bufLen = 0;
        }
    }
    return true;
}

bool _zdCrypt::gcmSetup(_zdCryptContext *ctx, _zdSymSettings &settings, bool encrypting, LogBase &log)
{
    if (m_blockSize != 16 || !ctx) {
        log.logError("Incompatible encryption algorithm");
        return false;
    }
    // gcm_done takes the tag length from this buffer, so an emptied one gives 16 bytes. For
    // decryption it holds the expected tag and must survive.
    if (encrypting)
        settings.m_authTag.clearData();
    _zdGcmState &g = ctx->m_gcm;
    gcm_init(g);
    return gcm_add_iv(g, settings.m_iv.getData(), settings.ivLength(), log) && gcm_add_aad(g, settings.m_aad, log);
}

// The hash subkey and its multiplication table (or its powers for the
// carry-less multiply), with every other field back at the IV phase.
void _zdCrypt::gcm_init(_zdGcmState &g)
{
    // Only the fields declared before m_table are zeroed; a new field that must start at zero
    // belongs ahead of it.
    std::memset(&g, 0, offsetof(_zdGcmState, m_table));
    static const unsigned char zero[16] = {};
    encryptBlock(zero, g.m_H);
    g.m_carryLess = cpuHas(kCpuPclmul | kCpuSsse3);
    if (g.m_carryLess)
        ghashPowersClmul(g.m_H, g.m_hPowers);
    else
        ghashBuildTable(g.m_H, g.m_table);
}

bool _zdCrypt::gcm_encrypt_setup(_zdCryptContext *ctx, _zdSymSettings &settings, LogBase &log)
{
    return gcmSetup(ctx, settings, true, log);
}

bool _zdCrypt::gcm_decrypt_setup(_zdCryptContext *ctx, _zdSymSettings &settings, LogBase &log)
{
    return gcmSetup(ctx, settings, false, log);
}

bool _zdCrypt::gcm_process(bool encrypting, _zdCryptContext *ctx, _zdSymSettings &, const unsigned char *bytes,
                           uint32_t length, DataBuffer &out, LogBase &log)
{
    if (!bytes && length) {
        log.logError("NULL input.");
        return false;
    }
    unsigned char *dst = out.getAppendPtr(length + 32);
    if (!dst) {
        log.logError("Unable to allocate GCM output buffer.");
        return false;
    }
    _zdGcmState &g = ctx->m_gcm;
    if (g.m_bufLen > 16)
        return false;
    // The first call closes the AAD, its partial block counting as zero-padded. gcm_done accepts
    // phase 2 only, so empty text needs a call with length 0. From here m_bufLen counts the used
    // bytes of m_buf.
    if (g.m_phase == 1) {
        if (g.m_bufLen) {
            g.m_aadBits += uint64_t(g.m_bufLen) * 8;
            gcm_mult_h(g, g.m_X);
        }
        gcmNextKeyStream(g);
        g.m_bufLen = 0;
        g.m_phase = 2;
    }
    if (g.m_phase != 2)
        return false;
    const AesSchedule *ks = aesSchedule();
    bool fused = ks && g.m_carryLess && cpuHas(kCpuAesNi | kCpuPclmul | kCpuSsse3);
    // With VAES the counter mode outruns the fused pass; GHASH then follows
    // it over pieces small enough to stay in the first-level cache.
    bool wide = fused && (cpuHas(kCpuVaes512 | kCpuSse41) || cpuHas(kCpuVaes256 | kCpuSse41));
    auto ghash = cpuHas(kCpuVpclmul512)   ? ghashBlocksVclmul
                 : cpuHas(kCpuVpclmul256) ? ghashBlocksVclmul256
                                          : ghashBlocksClmul;
    uint32_t i = 0;
    while (i < length) {
        // A used-up block is closed only when another byte follows, so m_bufLen can stay 16
        // between calls; gcm_done then closes it.
        if (g.m_bufLen == 16) {
            g.m_textBits += 128;
            gcm_mult_h(g, g.m_X);
            gcmNextKeyStream(g);
            g.m_bufLen = 0;
        }
        // Block paths need a block boundary. With 5 keystream bytes used and 40 bytes to go, 11 go
        // singly, then 1 block, then 13 singly.
        uint32_t blocks = g.m_bufLen == 0 ? (length - i) / 16 : 0;
        if (blocks && wide) {
            blocks = blocks < 256 ? blocks : 256;
            // GHASH runs over ciphertext: the input when decrypting, hashed before the counter
            // pass can overwrite it in place, and the output when encrypting.
            if (!encrypting)
                ghash(g.m_hPowers, g.m_X, bytes + i, blocks);
            aesCtrBlocks(*ks, g.m_Y, true, bytes + i, dst + i, blocks);
            if (encrypting)
                ghash(g.m_hPowers, g.m_X, dst + i, blocks);
            // m_buf held the keystream of the first block just done, so it is refilled for the
            // counter m_Y has reached.
            encryptBlock(g.m_Y, g.m_buf);
            g.m_textBits += uint64_t(blocks) * 128;
            i += blocks * 16;
            continue;
        }
        if (blocks && fused) {
            // The counter block m_Y is the first one used; the kernel leaves it past the last.
            aesGcmBlocksNi(*ks, g.m_hPowers, g.m_X, g.m_Y, bytes + i, dst + i, blocks, encrypting);
            encryptBlock(g.m_Y, g.m_buf);
            g.m_textBits += uint64_t(blocks) * 128;
            i += blocks * 16;
            continue;
        }
        for (; blocks; --blocks, i += 16) {
            const unsigned char *c = encrypting ? dst + i : bytes + i;
            unsigned char ct[16];
            std::memcpy(ct, bytes + i, 16);
            for (int k = 0; k < 16; ++k)
                dst[i + k] = bytes[i + k] ^ g.m_buf[k];
            xor16(g.m_X, encrypting ? c : ct);
            gcm_mult_h(g, g.m_X);
            g.m_textBits += 128;
            gcmNextKeyStream(g);
        }
        if (i < length && g.m_bufLen < 16) {
            unsigned char in = bytes[i];
            unsigned char o = in ^ g.m_buf[g.m_bufLen];
            dst[i] = o;
            g.m_X[g.m_bufLen] ^= encrypting ? o : in;
            ++g.m_bufLen;
            ++i;
        }
    }
    // Decrypted bytes are appended before the tag is checked, so the caller must hold them back
    // until gcm_decrypt_finalize returns true.
    out.addToSize(length);
    return true;
}

bool _zdCrypt::gcm_done(_zdCryptContext *ctx, _zdSymSettings &settings, bool encrypting, LogBase &log)
{
    if (m_blockSize != 16 || !ctx) {
        log.logError("Incompatible encryption algorithm");
        return false;
    }
    _zdGcmState &g = ctx->m_gcm;
    if (g.m_bufLen > 16) {
        log.logError("invalid GCM buflen");
        return false;
    }
    if (g.m_phase != 2) {
        log.logError("invalid GCM mode");
        return false;
    }
    if (g.m_bufLen) {
        g.m_textBits += uint64_t(g.m_bufLen) * 8;
        gcm_mult_h(g, g.m_X);
    }
    unsigned char lenBlock[16];
    store64be(lenBlock, g.m_aadBits);
    store64be(lenBlock + 8, g.m_textBits);
    xor16(g.m_X, lenBlock);
    gcm_mult_h(g, g.m_X);
    unsigned char tag[16];
    encryptBlock(g.m_Y0, tag);
    xor16(tag, g.m_X);
    uint32_t L = settings.m_authTag.getSize();
    // The tag size is held to 12 to 16 bytes: 0 or 20 becomes 16, 8 becomes 12, 13 stays.
    L = L == 0 ? 16 : L > 16 ? 16 : L < 12 ? 12 : L;
    if (encrypting) {
        settings.m_authTag.clearData();
        return settings.m_authTag.append(tag, L);
    }
    // The size test rejects an empty or 8-byte tag, since L is then 16 or 12, and keeps the
    // comparison from reading past a short one.
    bool match = settings.m_authTag.getSize() == L && constantTimeEqual(settings.m_authTag.getData(), tag, L);
    if (!match) {
        // The computed tag is not logged: it would be a valid tag for the forged data.
        log.logError("GCM decrypt authentication tag not equal to the expected value.");
        log.logDataHex("expectedTag", settings.m_authTag);
    }
    secureZero(tag, sizeof tag);
    return match;
}

bool _zdCrypt::gcm_encrypt_finalize(_zdCryptContext *ctx, _zdSymSettings &settings, LogBase &log)
{
    return gcm_done(ctx, settings, true, log);
}

bool _zdCrypt::gcm_decrypt_finalize(_zdCryptContext *ctx, _zdSymSettings &settings, LogBase &log)
{
    return gcm_done(ctx, settings, false, log);
}

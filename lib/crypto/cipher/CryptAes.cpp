/*
 * Ties the AES block kernels to the cipher framework and builds key wrap and one-call GCM on top
 * of them. initCrypt has to fill the object's key schedule before a block is processed, since both
 * block routines take their key from it alone. The static functions each create their own cipher
 * and settings, so no key state passes from one call to the next. Key wrap drives the block
 * routines directly, while the GCM pair goes through the base class's setup, segment and finalize
 * steps, in that order.
 */
#include "crypto/cipher/CryptAes.h"

#include <cstring>
#include <memory>
#include <new>

#include "core/log/LogBase.h"
#include "core/platform/ByteOrder.h"

using namespace zandrel::crypto;

_zdCryptAes2::_zdCryptAes2()
{
    m_algorithmId = kCipherAes;
    m_name.setString("aes");
    m_blockSize = 16;
    m_segmentUnit = 16;
    std::memset(&m_schedule, 0, sizeof m_schedule);
    m_schedule.rounds = 14;
}

// Round keys reveal the AES key, so they are wiped with the object.
_zdCryptAes2::~_zdCryptAes2() { secureZero(&m_schedule, sizeof m_schedule); }

_zdCryptAes2 *_zdCryptAes2::createNewObject() { return new (std::nothrow) _zdCryptAes2(); }

bool _zdCryptAes2::initCrypt(bool, _zdSymSettings &settings, _zdCryptContext *ctx, LogBase &log)
{
    LogContextExitor ctxLog(log, "initCrypt_aes2");
    // Rounds up to the next AES size and caps at 256: 100 gives 128, 129 gives 192, 512 gives 256.
    // The result is written back, so the settings show the length really used.
    int bits = settings.m_keyLength < 129 ? 128 : settings.m_keyLength < 193 ? 192 : 256;
    settings.m_keyLength = bits;
    // Tests against the rounded length: a 20-byte key declared as 160 bits becomes 192 and fails,
    // as 24 bytes are needed.
    if (settings.m_secretKey.getSize() < uint32_t(bits / 8)) {
        log.logError("AES key is shorter than the key length.");
        log.logDataLong("keyLengthBits", bits);
        log.logDataLong("keyBytes", int32_t(settings.m_secretKey.getSize()));
        return false;
    }
    aesSetKey(m_schedule, settings.m_secretKey.getData(), bits);
    // Key wrap arrives here with a null ctx, which works because it runs in ECB mode and the
    // counter belongs to the CTR modes.
    loadCtrCounter(settings, ctx);
    return true;
}

// Key wrap passes the same buffer as in and out, so the kernel must keep allowing that.
void _zdCryptAes2::encryptBlock(const unsigned char *in, unsigned char *out) { aesEncryptBlock(m_schedule, in, out); }

void _zdCryptAes2::decryptBlock(const unsigned char *in, unsigned char *out) { aesDecryptBlock(m_schedule, in, out); }

namespace {

// An AES object keyed with the KEK for key wrap (ECB, no padding).
bool keyForWrap(_zdCryptAes2 &aes, _zdSymSettings &s, const DataBuffer &kek, bool encrypting, LogBase &log)
{
    // The settings serve only initCrypt here, as the wrap loops call the block routines
    // themselves. They must be fresh, because the KEK is appended to m_secretKey.
    s.m_cipherMode = kModeEcb;
    s.m_paddingScheme = 3;
    s.m_secretKey.appendDb(kek);
    s.m_keyLength = int32_t(kek.getSize() * 8);
    return aes.initCrypt(encrypting, s, nullptr, log);
}

// Start value of A when wrapping, and the value unwrapping must arrive at again; this is the only
// integrity check of the format.
const unsigned char kWrapIv[8] = {0xA6, 0xA6, 0xA6, 0xA6, 0xA6, 0xA6, 0xA6, 0xA6};

} // namespace

// Works in place on out, laid out as the 8-byte A followed by n key blocks, so the result is 8
// bytes longer than the key: 16 bytes become 24.
bool _zdCryptAes2::aesKeyWrap(const DataBuffer &kek, const DataBuffer &keyData, DataBuffer &out, LogBase &log)
{
    out.clearData();
    _zdCryptAes2 aes;
    _zdSymSettings s;
    if (!keyForWrap(aes, s, kek, true, log))
        return false;
    uint32_t len = keyData.getSize();
    if (len == 0 || len % 8) {
        log.logError("Key data must be a multiple of 8 bytes in length.");
        log.logDataLong("keyDataLen", int32_t(len));
        return false;
    }
    out.setSecure(true);
    out.append(kWrapIv, 8);
    out.appendDb(keyData);
    // Also catches a failed append, whose result is not tested above, before the loop writes
    // through pointers into out.
    if (out.getSize() != len + 8) {
        log.logError("Output is not the expected size.");
        log.logDataLong("outNumBytes", int32_t(out.getSize()));
        return false;
    }
    unsigned char *A = out.getData(), B[16];
    uint32_t n = len / 8;
    for (uint32_t j = 0; j < 6; ++j)
        for (uint32_t i = 1; i <= n; ++i) {
            unsigned char *R = out.getData() + 8 * i;
            std::memcpy(B, A, 8);
            std::memcpy(B + 8, R, 8);
            aes.encryptBlock(B, B);
            // The step number runs on across the rounds: with n = 2 it goes from 1 to 12. It is
            // mixed in big-endian, and the cast keeps the product in 64 bits.
            store64be(A, load64be(B) ^ (uint64_t(n) * j + i));
            std::memcpy(R, B + 8, 8);
        }
    secureZero(B, sizeof B);
    return true;
}

bool _zdCryptAes2::aesKeyUnwrap(const DataBuffer &kek, const DataBuffer &wrapped, DataBuffer &out, LogBase &log)
{
    out.clearData();
    _zdCryptAes2 aes;
    _zdSymSettings s;
    if (!keyForWrap(aes, s, kek, false, log))
        return false;
    uint32_t len = wrapped.getSize();
    if (len < 16 || len % 8) {
        log.logError("Key data must be a multiple of 8 bytes in length.");
        log.logDataLong("keyDataLen", int32_t(len));
        return false;
    }
    // One block of the input is A, so 24 wrapped bytes hold n = 2 key blocks.
    uint32_t n = len / 8 - 1;
    unsigned char A[8], B[16];
    std::memcpy(A, wrapped.getData(), 8);
    out.setSecure(true);
    out.append(wrapped.getData() + 8, len - 8);
    if (out.getSize() != 8 * n) {
        log.logError("Output is not the expected size.");
        log.logDataLong("outNumBytes", int32_t(out.getSize()));
        return false;
    }
    // Undoes the wrap steps in exact reverse, so with n = 2 the step number falls from 12 to 1 and
    // is removed before the block is decrypted.
    for (uint32_t j = 6; j-- > 0;)
        for (uint32_t i = n; i >= 1; --i) {
            unsigned char *R = out.getData() + 8 * (i - 1);
            store64be(B, load64be(A) ^ (uint64_t(n) * j + i));
            std::memcpy(B + 8, R, 8);
            aes.decryptBlock(B, B);
            std::memcpy(A, B, 8);
            std::memcpy(R, B + 8, 8);
        }
    secureZero(B, sizeof B);
    // Damaged wrapped data ends up here just as a wrong KEK does.
    if (!constantTimeEqual(A, kWrapIv, 8)) {
        log.logError("KEK is not the correct key.");
        return false;
    }
    return true;
}

namespace {

// Expects fresh settings, since key and AAD are appended.
void gcmSettings(_zdSymSettings &s, const DataBuffer &key, const DataBuffer &iv, const DataBuffer &aad)
{
    s.m_cipherMode = kModeGcm;
    s.m_paddingScheme = 3;
    s.setIv(iv);
    s.m_secretKey.appendDb(key);
    s.m_keyLength = int32_t(key.getSize() * 8);
    s.m_aad.appendDb(aad);
}

} // namespace

bool _zdCryptAes2::aesGcmKeyWrap(const DataBuffer &key, const DataBuffer &iv, const DataBuffer &aad,
                                 const DataBuffer &plain, DataBuffer &outCipher, DataBuffer &outTag, LogBase &log)
{
    outCipher.clearData();
    outTag.clearData();
    _zdCryptAes2 aes;
    _zdSymSettings s;
    gcmSettings(s, key, iv, aad);
    std::unique_ptr<_zdCryptContext> ctx(new (std::nothrow) _zdCryptContext());
    if (!ctx || !aes.initCrypt(true, s, ctx.get(), log))
        return false;
    // Needs the keyed cipher, because GCM derives its hash key by encrypting a block.
    if (!aes.gcm_encrypt_setup(ctx.get(), s, log)) {
        log.logError("gcm_encrypt_setup failed.");
        return false;
    }
    if (!aes.encryptSegment(ctx.get(), s, plain.getData(), plain.getSize(), outCipher, log)) {
        log.logError("AES GCM encryption failed.");
        return false;
    }
    if (!aes.gcm_encrypt_finalize(ctx.get(), s, log)) {
        log.logError("AES GCM key wrap finalize failed.");
        return false;
    }
    // The tag is left in the settings by finalize; only a full-length one is handed out.
    if (s.m_authTag.getSize() != 16) {
        log.logError("GCM auth tag is not 16 bytes.");
        return false;
    }
    return outTag.appendDb(s.m_authTag);
}

bool _zdCryptAes2::aesGcmDecrypt(const DataBuffer &key, const DataBuffer &iv, const DataBuffer &aad,
                                 const DataBuffer &cipher, const DataBuffer &expectedTag, DataBuffer &outPlain,
                                 LogBase &log)
{
    LogContextExitor ctxLog(log, "aesGcmDecrypt");
    outPlain.clearData();
    if (expectedTag.getSize() == 0) {
        log.logError("Expected auth tag is empty.");
        return false;
    }
    _zdCryptAes2 aes;
    _zdSymSettings s;
    gcmSettings(s, key, iv, aad);
    // Has to be in place before finalize, which has no other source for the expected tag.
    s.m_authTag.appendDb(expectedTag);
    std::unique_ptr<_zdCryptContext> ctx(new (std::nothrow) _zdCryptContext());
    if (!ctx || !aes.initCrypt(false, s, ctx.get(), log))
        return false;
    if (!aes.gcm_decrypt_setup(ctx.get(), s, log)) {
        log.logError("gcm_decrypt_setup failed.");
        return false;
    }
    if (!aes.decryptSegment(ctx.get(), s, cipher.getData(), cipher.getSize(), outPlain, log)) {
        log.logError("AES GCM decryption failed.");
        return false;
    }
    // outPlain is already filled at this point, so its content counts only when the function
    // returns true.
    if (!aes.gcm_decrypt_finalize(ctx.get(), s, log)) {
        log.logError("AES GCM decrypt finalize failed.");
        return false;
    }
    return true;
}

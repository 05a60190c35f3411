#include "crypto/cipher/Crypt.h"

#include <memory>
#include <new>

#include "core/log/LogBase.h"
#include "core/platform/ByteOrder.h"
#include "crypto/cipher/CipherPadding.h"
#include "crypto/cipher/CryptAes.h"
#include "crypto/cipher/CryptArc4.h"
#include "crypto/cipher/CryptBlowfish.h"
#include "crypto/cipher/CryptChaCha.h"
#include "crypto/cipher/CryptDes.h"
#include "crypto/cipher/CryptRc2.h"
#include "crypto/cipher/CryptTwofish.h"

using namespace zandrel::crypto;

_zdCrypt::_zdCrypt() : m_algorithmId(0), m_blockSize(16), m_segmentUnit(16) {}
_zdCrypt::~_zdCrypt() = default;

bool _zdCrypt::initCrypt(bool, _zdSymSettings &, _zdCryptContext *, LogBase &) { return true; }
void _zdCrypt::encryptBlock(const unsigned char *, unsigned char *) {}
void _zdCrypt::decryptBlock(const unsigned char *, unsigned char *) {}
bool _zdCrypt::encryptStream(_zdCryptContext *, const unsigned char *, uint32_t, DataBuffer &, LogBase &) { return false; }
bool _zdCrypt::decryptStream(_zdCryptContext *, const unsigned char *, uint32_t, DataBuffer &, LogBase &) { return false; }
void _zdCrypt::emptyHook(void *) {}
bool _zdCrypt::aead_encrypt_setup(_zdCryptContext *, _zdSymSettings &, LogBase &) { return false; }
bool _zdCrypt::aead_encrypt_finalize(_zdCryptContext *, _zdSymSettings &, LogBase &) { return false; }
bool _zdCrypt::aead_decrypt_setup(_zdCryptContext *, _zdSymSettings &, LogBase &) { return false; }
bool _zdCrypt::aead_decrypt_finalize(_zdCryptContext *, _zdSymSettings &, LogBase &) { return false; }

_zdCryptNone::_zdCryptNone()
{
    m_algorithmId = kCipherNone;
    m_name.setString("none");
    m_blockSize = 1;
    m_segmentUnit = 1;
}

_zdCrypt *_zdCrypt::createNewCrypt(int id)
{
    _zdCrypt *c = nullptr;
    switch (id) {
    case kCipherAes: c = new (std::nothrow) _zdCryptAes2(); break;
    case kCipherOldBlowfish: c = _zdCryptOldBlowfish::createNewObject(); break;
    case kCipherTwofish: c = new (std::nothrow) _zdCryptTwofish(); break;
    case kCipherNone: c = new (std::nothrow) _zdCryptNone(); break;
    case kCipherBlowfish: c = _zdCryptBlowfish::createNewObject(); break;
    case kCipherDes:
    case kCipherDesAlias: c = new (std::nothrow) _zdCryptDes(); break;
    case kCipherRc2: c = new (std::nothrow) _zdCryptRc2(); break;
    case kCipherArc4: c = new (std::nothrow) _zdCryptArc4(); break;
    case kCipherChaCha:
    case kCipherChaChaAlias: c = new (std::nothrow) _zdCryptChaCha(); break;
    default: return nullptr;
    }
    if (c)
        c->m_algorithmId = id;
    return c;
}

void _zdCrypt::loadCtrCounter(_zdSymSettings &settings, _zdCryptContext *ctx)
{
    if (ctx && (settings.m_cipherMode == kModeCtr || settings.m_cipherMode == kModeCtrReserved))
        ctx->m_ctr.init(settings.m_iv.getData(), settings.m_iv.getSize(), m_blockSize);
}

bool _zdCrypt::usesPadding(const _zdSymSettings &settings) const
{
    if (m_blockSize < 2 || m_algorithmId == kCipherArc4 || m_algorithmId == kCipherChaCha ||
        m_algorithmId == kCipherChaChaAlias || m_algorithmId == kCipherNone)
        return false;
    int mode = settings.m_cipherMode;
    return mode != kModeCfb && mode != kModeCtr && mode != kModeCtrReserved && mode != kModeOfb;
}

bool _zdCrypt::encryptSegment(_zdCryptContext *ctx, _zdSymSettings &settings, const unsigned char *bytes,
                              uint32_t length, DataBuffer &out, LogBase &log)
{
    return runSegment(true, ctx, settings, bytes, length, out, log);
}

bool _zdCrypt::decryptSegment(_zdCryptContext *ctx, _zdSymSettings &settings, const unsigned char *bytes,
                              uint32_t length, DataBuffer &out, LogBase &log)
{
    return runSegment(false, ctx, settings, bytes, length, out, log);
}

bool _zdCrypt::runSegment(bool encrypting, _zdCryptContext *ctx, _zdSymSettings &settings,
                          const unsigned char *bytes, uint32_t length, DataBuffer &out, LogBase &log)
{
    if ((!bytes || !length) && !settings.isAeadMode())
        return true;
    if (m_algorithmId == kCipherNone)
        return out.append(bytes, length);
    if (m_blockSize <= 1) {
        if (!ctx) {
            log.logError(encrypting ? "Context missing for stream encryption."
                                    : "Context missing for stream decryption.");
            return false;
        }
        return encrypting ? encryptStream(ctx, bytes, length, out, log) : decryptStream(ctx, bytes, length, out, log);
    }
    if (settings.m_cipherMode == kModeEcb || isOldBlowfish())
        return encrypting ? encryptEcb(bytes, length, out, log) : decryptEcb(bytes, length, out, log);
    if (!ctx) {
        log.logError("No context for cipher mode");
        return false;
    }
    switch (settings.m_cipherMode) {
    case kModeCbc:
        return encrypting ? encryptCbc(ctx, bytes, length, out, log) : decryptCbc(ctx, bytes, length, out, log);
    case kModeCtr: return ctrCrypt(ctx, bytes, length, out, log);
    case kModeCfb:
        return encrypting ? encryptCfb(ctx, bytes, length, out, log) : decryptCfb(ctx, bytes, length, out, log);
    case kModeOfb:
        return encrypting ? encryptOfb(ctx, bytes, length, out, log) : decryptOfb(ctx, bytes, length, out, log);
    case kModeGcm: return gcm_process(encrypting, ctx, settings, bytes, length, out, log);
    default:
        log.logError(encrypting ? "No valid cipher mode found for encryption."
                                : "No valid cipher mode found for decryption.");
        return false;
    }
}

bool _zdCrypt::zeroFillLastBlock(_zdSymSettings &settings, DataBuffer &in, LogBase &log)
{
    // The older Blowfish runs its blocks in ECB whatever the mode: the fill of a
    // partial block would be enciphered with it and cut away as ciphertext.
    if (isOldBlowfish() && settings.isCfbOrOfb() && in.getSize() % m_blockSize != 0) {
        log.logError("Blowfish (cipher id 3) always runs ECB: in CFB or OFB mode the data must be a multiple "
                     "of 8 bytes.");
        log.logDataUint32("numBytes", in.getSize());
        return false;
    }
    return appendPadding(in, 3, m_blockSize);
}

// Pads in place for a padded mode (old-Blowfish rule included), or zero-fills
// CFB/OFB input to a whole block. False when random padding cannot be had, or
// when the cipher cannot take a partial block in CFB/OFB (logged).
bool _zdCrypt::padInput(_zdSymSettings &settings, DataBuffer &in, LogBase &log)
{
    if (settings.isAeadMode())
        return true;
    if (settings.isCfbOrOfb())
        return zeroFillLastBlock(settings, in, log);
    if (!usesPadding(settings))
        return true;
    int scheme = settings.m_paddingScheme;
    uint32_t b = m_blockSize;
    if (isOldBlowfish() && (scheme == 0 || scheme == 1) && in.getSize() % 8 == 0)
        b = 16;
    return appendPadding(in, scheme, b);
}

bool _zdCrypt::unpadOutput(_zdSymSettings &settings, DataBuffer &out, uint32_t start, LogBase &log)
{
    if (!usesPadding(settings) || settings.isAeadMode() || out.getSize() <= start)
        return true;
    uint32_t n = out.getSize() - start, pad = 0;
    uint32_t maxPad = isOldBlowfish() ? 16 : (m_blockSize == 8 ? 8 : 16);
    if (!checkedPaddingLength(out.getData() + start, n, settings.m_paddingScheme, maxPad, pad, log)) {
        secureZero(out.getData() + start, n);
        out.shorten(n);
        return false;
    }
    out.shorten(pad);
    return true;
}

namespace {

// Puts the caller's input back to its length on entry whatever the outcome.
class InputRestorer {
public:
    explicit InputRestorer(DataBuffer &in) : m_in(in), m_size(in.getSize()) {}
    ~InputRestorer()
    {
        if (m_in.getSize() > m_size)
            m_in.shorten(m_in.getSize() - m_size);
    }
    uint32_t size() const { return m_size; }

private:
    DataBuffer &m_in;
    uint32_t m_size;
};

} // namespace

// The one-shot path of the stream ciphers: the whole input through the stream
// operation, inside the AEAD set-up and finalize in mode 7.
bool _zdCrypt::streamAll(bool encrypting, _zdCryptContext *ctx, _zdSymSettings &settings, DataBuffer &in,
                         DataBuffer &out, LogBase &log)
{
    bool aead = settings.m_cipherMode == kModeChaChaPoly;
    if (!initCrypt(encrypting, settings, ctx, log))
        return false;
    if (aead && !(encrypting ? aead_encrypt_setup(ctx, settings, log) : aead_decrypt_setup(ctx, settings, log))) {
        log.logError(encrypting ? "stream aead_encrypt_setup failed." : "stream aead_decrypt_setup failed.");
        return false;
    }
    if (!(encrypting ? encryptStream(ctx, in.getData(), in.getSize(), out, log)
                     : decryptStream(ctx, in.getData(), in.getSize(), out, log)))
        return false;
    if (aead && !(encrypting ? aead_encrypt_finalize(ctx, settings, log) : aead_decrypt_finalize(ctx, settings, log))) {
        log.logError(encrypting ? "stream aead_encrypt_finalize failed." : "stream aead_decrypt_finalize failed.");
        return false;
    }
    return true;
}

bool _zdCrypt::encryptAll(_zdSymSettings &settings, DataBuffer &in, DataBuffer &out, LogBase &log)
{
    return cryptAll(true, settings, in, out, log);
}

bool _zdCrypt::decryptAll(_zdSymSettings &settings, DataBuffer &in, DataBuffer &out, LogBase &log)
{
    return cryptAll(false, settings, in, out, log);
}

bool _zdCrypt::cryptAll(bool encrypting, _zdSymSettings &settings, DataBuffer &in, DataBuffer &out, LogBase &log)
{
    if (in.getSize() == 0 && !settings.isAeadMode())
        return true;
    if (m_algorithmId == kCipherNone)
        return out.appendDb(in);
    std::unique_ptr<_zdCryptContext> ctx(new (std::nothrow) _zdCryptContext());
    if (!ctx)
        return false;
    if (m_blockSize < 2)
        return streamAll(encrypting, ctx.get(), settings, in, out, log);
    return encrypting ? encryptBlocksAll(ctx.get(), settings, in, out, log)
                      : decryptBlocksAll(ctx.get(), settings, in, out, log);
}

bool _zdCrypt::encryptBlocksAll(_zdCryptContext *ctx, _zdSymSettings &settings, DataBuffer &in, DataBuffer &out,
                                LogBase &log)
{
    int mode = settings.m_cipherMode;
    InputRestorer restore(in);
    uint32_t outStart = out.getSize();
    if (!padInput(settings, in, log))
        return false;
    ctx->loadIv(m_blockSize, settings);
    if (!initCrypt(true, settings, ctx, log))
        return false;
    if (mode == kModeGcm && !gcm_encrypt_setup(ctx, settings, log)) {
        log.logError("gcm_encrypt_setup failed.");
        return false;
    }
    if (mode == kModeChaChaPoly && !aead_encrypt_setup(ctx, settings, log)) {
        log.logError("aead_encrypt_setup failed.");
        return false;
    }
    if ((in.getSize() || settings.isAeadMode()) &&
        !encryptSegment(ctx, settings, in.getData(), in.getSize(), out, log)) {
        log.logError("encrypt segment failed.");
        return false;
    }
    if (mode == kModeGcm && !gcm_encrypt_finalize(ctx, settings, log)) {
        log.logError("gcm_encrypt_finalize failed.");
        return false;
    }
    if (mode == kModeChaChaPoly) {
        if (!aead_encrypt_finalize(ctx, settings, log)) {
            log.logError("aead_encrypt_finalize failed.");
            return false;
        }
        out.appendDb(settings.m_authTag);
    }
    if (settings.isCfbOrOfb())
        out.shorten(out.getSize() - outStart - restore.size());
    return true;
}

bool _zdCrypt::decryptBlocksAll(_zdCryptContext *ctx, _zdSymSettings &settings, DataBuffer &in, DataBuffer &out,
                                LogBase &log)
{
    int mode = settings.m_cipherMode;
    ctx->loadIv(m_blockSize, settings);
    if (!initCrypt(false, settings, ctx, log)) {
        log.logError("initCrypt failed.");
        return false;
    }
    InputRestorer restore(in);
    uint32_t outStart = out.getSize();
    if (settings.isCfbOrOfb() && !zeroFillLastBlock(settings, in, log))
        return false;
    if (mode == kModeGcm && !gcm_decrypt_setup(ctx, settings, log))
        return false;
    bool ok = true;
    if ((in.getSize() || settings.isAeadMode()) &&
        !decryptSegment(ctx, settings, in.getData(), in.getSize(), out, log)) {
        log.logError("decryptSegment failed.");
        ok = false;
    }
    if (mode == kModeGcm)
        return gcm_decrypt_finalize(ctx, settings, log) && ok;
    if (settings.isCfbOrOfb()) {
        uint32_t produced = out.getSize() - outStart;
        if (produced > restore.size())
            out.shorten(produced - restore.size());
        return ok;
    }
    return ok && unpadOutput(settings, out, outStart, log);
}

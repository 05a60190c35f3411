/*
 * XORs the ChaCha20 key stream over data and, once an AEAD setup has run, feeds the ciphertext to
 * Poly1305. The key, block counter and nonce live in the context's sixteen state words, while the
 * running MAC and its byte count live in the cipher object. For the AEAD, the setup comes before
 * the stream calls, because it starts the MAC, and the finalize call comes last, because it adds
 * the padding and lengths that close the tag.
 */
#include "crypto/cipher/CryptChaCha.h"

#include <cstring>
#include <new>

#include "core/log/LogBase.h"
#include "core/platform/ByteOrder.h"
#include "core/platform/CpuFeatures.h"
#include "crypto/kernels/ChaCha20Kernel.h"
#include "crypto/kernels/Poly1305Scalar.h"

using namespace zandrel::crypto;

namespace {

const char kSigma[] = "expand 32-byte k";
const char kTau[] = "expand 16-byte k";

// Fills words 0..11 and leaves the counter and nonce words alone. A 16-byte key is used twice, so
// words 8..11 repeat words 4..7, and the constant differs with the key size.
void keySetup(uint32_t *state, const unsigned char *key, uint32_t keyBytes)
{
    const char *c = keyBytes == 32 ? kSigma : kTau;
    for (int i = 0; i < 4; ++i)
        state[i] = load32le(reinterpret_cast<const unsigned char *>(c) + 4 * i);
    for (int i = 0; i < 8; ++i)
        state[4 + i] = load32le(key + 4 * ((keyBytes == 32 ? i : i % 4)));
}

void ivSetup(uint32_t *state, const unsigned char *iv, uint32_t counter)
{
    state[12] = counter;
    for (int i = 0; i < 3; ++i)
        state[13 + i] = load32le(iv + 4 * i);
}

const unsigned char kZeros[16] = {};

} // namespace

_zdCryptChaCha::_zdCryptChaCha() : m_aeadActive(false), m_aeadCount(0)
{
    m_algorithmId = kCipherChaCha;
    m_name.setString("chacha20");
    m_blockSize = 1;
    // 64 is the key-stream block. As cryptStream drops the rest of a partial block, a message
    // split over calls matches the unsplit result only if each piece but the last is a multiple of
    // 64 bytes.
    m_segmentUnit = 64;
}

_zdCryptChaCha::~_zdCryptChaCha() = default;

_zdCryptChaCha *_zdCryptChaCha::createNewObject() { return new (std::nothrow) _zdCryptChaCha(); }

void _zdCryptChaCha::chachaKeySetup32(_zdCryptContext &ctx, const unsigned char *key32)
{
    keySetup(ctx.m_chachaState, key32, 32);
}

// Zeroing word 12 also restarts the block counter, while the key words stay, so one key setup
// serves many numbers. For n = 1 the bytes are 00 00 00 01 and word 15 becomes 0x01000000.
void _zdCryptChaCha::chachaSetSequenceNonce(_zdCryptContext &ctx, uint32_t n)
{
    ctx.m_chachaState[12] = ctx.m_chachaState[13] = ctx.m_chachaState[14] = 0;
    unsigned char be[4];
    store32be(be, n);
    ctx.m_chachaState[15] = load32le(be);
}

bool _zdCryptChaCha::initCrypt(bool, _zdSymSettings &settings, _zdCryptContext *ctx, LogBase &log)
{
    // Block 0 of the key stream goes to the Poly1305 key in aeadSetup, so the data starts at block
    // 1. aeadSetup writes 0 to this same setting, but as it is set again here before ivSetup reads
    // it, the two may run in either order.
    if (settings.m_cipherMode == kModeChaChaPoly)
        settings.m_initialCount = 1;
    if (!ctx) {
        log.logError("chacha20 needs context for initialization.");
        return false;
    }
    uint32_t keyBytes = settings.m_secretKey.getSize();
    if (keyBytes != 32 && keyBytes != 16) {
        log.logError("ChaCha20 needs 256-bit or 128-bit secret key.");
        return false;
    }
    // The nonce as given must have 12 bytes: the IV setter's zero padding does not count.
    if (settings.ivLength() < 12) {
        log.logError("ChaCha20 needs an 12-byte IV.");
        return false;
    }
    keySetup(ctx->m_chachaState, settings.m_secretKey.getData(), keyBytes);
    ivSetup(ctx->m_chachaState, settings.m_iv.getData(), settings.m_initialCount);
    return true;
}

bool _zdCryptChaCha::cryptStream(bool encrypting, _zdCryptContext *ctx, const unsigned char *bytes, uint32_t length,
                                 DataBuffer &out)
{
    // Empty input succeeds before the pointer checks, so null bytes with length 0 are accepted.
    if (length == 0)
        return true;
    if (!bytes || !ctx)
        return false;
    unsigned char *dst = out.getAppendPtr(length);
    if (!dst)
        return false;
    uint32_t *state = ctx->m_chachaState;
    // A length of 200 gives three full blocks and a tail of 8 bytes.
    uint32_t full = length / 64, tail = length % 64;
    // Whole groups of blocks with Poly1305 woven in, where that body runs.
    const uint32_t stitched = m_aeadActive ? stitchedBlocks(encrypting, state, bytes, dst, full) : 0;
    // The MAC covers ciphertext. When decrypting that is the input, so it can be absorbed now;
    // when encrypting it exists only after the XOR, hence the second update below. The count takes
    // in the stitched bytes too, as the tag needs the total.
    if (m_aeadActive) {
        m_aeadCount += length;
        if (!encrypting)
            m_poly.update(bytes + 64 * stitched, length - 64 * stitched);
    }
    chacha20Blocks(state, bytes + 64 * stitched, dst + 64 * stitched, full - stitched);
    if (tail) {
        // The rest of this key-stream block is discarded: the next call starts a new block.
        unsigned char block[64] = {};
        // Only the tail is copied in and out, since neither buffer is sure to hold a whole block
        // there. The rest of the block ends up as bare key stream, which is why it is wiped.
        std::memcpy(block, bytes + 64 * full, tail);
        chacha20Blocks(state, block, block, 1);
        std::memcpy(dst + 64 * full, block, tail);
        secureZero(block, sizeof block);
    }
    if (m_aeadActive && encrypting)
        m_poly.update(dst + 64 * stitched, length - 64 * stitched);
    out.addToSize(length);
    return true;
}

// The AVX2 key stream with Poly1305 in scalar code between its rounds, over
// the groups of eight blocks whose counter stays in word 12; the number of
// blocks done, their ciphertext absorbed. Encrypting, each group absorbs the
// one before it, and the last is absorbed after.
uint32_t _zdCryptChaCha::stitchedBlocks(bool encrypting, uint32_t *state, const unsigned char *in, unsigned char *out,
                                        uint32_t blocks)
{
#if defined(__x86_64__)
    // Blocks left before the 32-bit counter wraps: a counter of 0xFFFFFFF0 leaves 16, so at most
    // two groups are taken. The sum is done in 64 bits because a counter of 0 leaves 2^32.
    const uint64_t room = 0x100000000ull - state[12];
    uint32_t groups = blocks / 8;
    if (room < uint64_t(groups) * 8)
        groups = uint32_t(room / 8);
    // Returning 0 leaves the whole range to the plain path in cryptStream, so giving up here costs
    // speed but not correctness.
    Poly1305Scalar poly;
    // The AVX-512 bodies stay as they are where they run.
    if (groups < 2 || cpuHas(kCpuAvx512) || !cpuHas(kCpuAvx2 | kCpuBmi2) || !m_poly.saveScalar(poly))
        return 0;
    // With three groups, the first call makes group 0, the second makes groups 1 and 2 while
    // absorbing 0 and 1, and the update below absorbs group 2. One group is 8 * 64 = 512 bytes.
    if (encrypting) {
        chacha20Blocks8Avx2(state, in, out, 1);
        chacha20Poly1305Blocks8Avx2(state, in + 512, out + 512, groups - 1, poly, out);
    } else {
        chacha20Poly1305Blocks8Avx2(state, in, out, groups, poly, in);
    }
    // The scalar state must go back before m_poly is used again, or the groups absorbed above
    // would be missing from the tag.
    m_poly.restoreScalar(poly);
    if (encrypting)
        m_poly.update(out + 512 * (groups - 1), 512);
    // The groups used up the counter range exactly, so the carry out of word 12 is added to word
    // 13 by hand.
    if (uint64_t(groups) * 8 == room)
        ++state[13];
    return groups * 8;
#else
    (void)encrypting, (void)state, (void)in, (void)out, (void)blocks;
    return 0;
#endif
}

bool _zdCryptChaCha::encryptStream(_zdCryptContext *ctx, const unsigned char *bytes, uint32_t length,
                                   DataBuffer &out, LogBase &)
{
    return cryptStream(true, ctx, bytes, length, out);
}

bool _zdCryptChaCha::decryptStream(_zdCryptContext *ctx, const unsigned char *bytes, uint32_t length,
                                   DataBuffer &out, LogBase &)
{
    return cryptStream(false, ctx, bytes, length, out);
}

// Starts the MAC: derives its one-time key from key-stream block 0, then absorbs the padded AAD.
// It works on a local state, so the context's counter does not move.
bool _zdCryptChaCha::aeadSetup(_zdSymSettings &settings, LogBase &log)
{
    if (settings.m_keyLength != 256 || settings.m_secretKey.getSize() != 32) {
        log.logError("chacha20_poly1305_aead key must be 256-bits.");
        return false;
    }
    settings.m_initialCount = 0;
    if (settings.ivLength() < 12) {
        log.logError("initAeadState failed.");
        log.logDataLong("secretKeySize", int32_t(settings.m_secretKey.getSize()));
        log.logDataLong("ivSize", int32_t(settings.ivLength()));
        return false;
    }
    uint32_t state[16];
    keySetup(state, settings.m_secretKey.getData(), 32);
    ivSetup(state, settings.m_iv.getData(), 0);
    unsigned char block0[64];
    chacha20Blocks(state, nullptr, block0, 1);
    m_poly.init(block0);
    secureZero(block0, sizeof block0);
    secureZero(state, sizeof state);
    uint32_t aadLen = settings.m_aad.getSize();
    m_poly.update(settings.m_aad.getData(), aadLen);
    // Zeros fill the AAD to a multiple of 16: 20 bytes get 12 more, 32 get none.
    if (aadLen % 16)
        m_poly.update(kZeros, 16 - aadLen % 16);
    m_aeadActive = true;
    m_aeadCount = 0;
    return true;
}

bool _zdCryptChaCha::aead_encrypt_setup(_zdCryptContext *, _zdSymSettings &settings, LogBase &log)
{
    return aeadSetup(settings, log);
}

bool _zdCryptChaCha::aead_decrypt_setup(_zdCryptContext *, _zdSymSettings &settings, LogBase &log)
{
    return aeadSetup(settings, log);
}

// Closes the MAC with the data's zero padding and a block of two 64-bit little-endian lengths, AAD
// first. It changes the running MAC, so it can be used once per aeadSetup.
bool _zdCryptChaCha::computeAeadTag(_zdSymSettings &settings, unsigned char *out16)
{
    if (!out16)
        return false;
    if (m_aeadCount % 16)
        m_poly.update(kZeros, uint32_t(16 - m_aeadCount % 16));
    unsigned char lengths[16];
    store64le(lengths, settings.m_aad.getSize());
    store64le(lengths + 8, m_aeadCount);
    m_poly.update(lengths, 16);
    return m_poly.finish(out16);
}

bool _zdCryptChaCha::aead_encrypt_finalize(_zdCryptContext *, _zdSymSettings &settings, LogBase &)
{
    unsigned char tag[16];
    // Clearing first means that a failure leaves no earlier tag behind.
    settings.m_authTag.clearData();
    return computeAeadTag(settings, tag) && settings.m_authTag.append(tag, 16);
}

// decryptStream has already appended the plaintext by the time the tag is checked, so a caller
// must discard that output when this returns false.
bool _zdCryptChaCha::aead_decrypt_finalize(_zdCryptContext *, _zdSymSettings &settings, LogBase &log)
{
    unsigned char tag[16];
    if (!computeAeadTag(settings, tag))
        return false;
    // The size test comes first, so a shorter tag is refused before 16 bytes of it are read.
    bool match = settings.m_authTag.getSize() == 16 && constantTimeEqual(settings.m_authTag.getData(), tag, 16);
    if (!match) {
        // The computed tag is not logged: it would be a valid tag for the forged data.
        log.logError("AEAD chacha20_poly1305 decrypt authentication tag not equal to the expected value.");
        log.logDataHex("expectedTag", settings.m_authTag);
    }
    return match;
}

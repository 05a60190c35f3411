/*
 * Runs RC2 on 8-byte blocks held as four 16-bit little-endian words. initCrypt has setKey bring
 * the key length and effective bits into range, and expandKey then fills the 64 words of m_K.
 * encryptBlock uses those words from first to last and decryptBlock from last to first, undoing
 * each step in reverse. A block call needs a successful initCrypt before it.
 */
#include "crypto/cipher/CryptRc2.h"

#include <new>

#include "core/log/LogBase.h"
#include "core/platform/ByteOrder.h"

using namespace zandrel::crypto;

namespace {

const unsigned char kPiTable[256] = {
    0xd9, 0x78, 0xf9, 0xc4, 0x19, 0xdd, 0xb5, 0xed, 0x28, 0xe9, 0xfd, 0x79, 0x4a, 0xa0, 0xd8, 0x9d, 0xc6, 0x7e, 0x37,
    0x83, 0x2b, 0x76, 0x53, 0x8e, 0x62, 0x4c, 0x64, 0x88, 0x44, 0x8b, 0xfb, 0xa2, 0x17, 0x9a, 0x59, 0xf5, 0x87, 0xb3,
    0x4f, 0x13, 0x61, 0x45, 0x6d, 0x8d, 0x09, 0x81, 0x7d, 0x32, 0xbd, 0x8f, 0x40, 0xeb, 0x86, 0xb7, 0x7b, 0x0b, 0xf0,
    0x95, 0x21, 0x22, 0x5c, 0x6b, 0x4e, 0x82, 0x54, 0xd6, 0x65, 0x93, 0xce, 0x60, 0xb2, 0x1c, 0x73, 0x56, 0xc0, 0x14,
    0xa7, 0x8c, 0xf1, 0xdc, 0x12, 0x75, 0xca, 0x1f, 0x3b, 0xbe, 0xe4, 0xd1, 0x42, 0x3d, 0xd4, 0x30, 0xa3, 0x3c, 0xb6,
    0x26, 0x6f, 0xbf, 0x0e, 0xda, 0x46, 0x69, 0x07, 0x57, 0x27, 0xf2, 0x1d, 0x9b, 0xbc, 0x94, 0x43, 0x03, 0xf8, 0x11,
    0xc7, 0xf6, 0x90, 0xef, 0x3e, 0xe7, 0x06, 0xc3, 0xd5, 0x2f, 0xc8, 0x66, 0x1e, 0xd7, 0x08, 0xe8, 0xea, 0xde, 0x80,
    0x52, 0xee, 0xf7, 0x84, 0xaa, 0x72, 0xac, 0x35, 0x4d, 0x6a, 0x2a, 0x96, 0x1a, 0xd2, 0x71, 0x5a, 0x15, 0x49, 0x74,
    0x4b, 0x9f, 0xd0, 0x5e, 0x04, 0x18, 0xa4, 0xec, 0xc2, 0xe0, 0x41, 0x6e, 0x0f, 0x51, 0xcb, 0xcc, 0x24, 0x91, 0xaf,
    0x50, 0xa1, 0xf4, 0x70, 0x39, 0x99, 0x7c, 0x3a, 0x85, 0x23, 0xb8, 0xb4, 0x7a, 0xfc, 0x02, 0x36, 0x5b, 0x25, 0x55,
    0x97, 0x31, 0x2d, 0x5d, 0xfa, 0x98, 0xe3, 0x8a, 0x92, 0xae, 0x05, 0xdf, 0x29, 0x10, 0x67, 0x6c, 0xba, 0xc9, 0xd3,
    0x00, 0xe6, 0xcf, 0xe1, 0x9e, 0xa8, 0x2c, 0x63, 0x16, 0x01, 0x3f, 0x58, 0xe2, 0x89, 0xa9, 0x0d, 0x38, 0x34, 0x1b,
    0xab, 0x33, 0xff, 0xb0, 0xbb, 0x48, 0x0c, 0x5f, 0xb9, 0xb1, 0xcd, 0x2e, 0xc5, 0xf3, 0xdb, 0x47, 0xe5, 0xa5, 0x9c,
    0x77, 0x0a, 0xa6, 0x20, 0x68, 0xfe, 0x7f, 0xc1, 0xad,
};

// The shifts work on promoted ints, and the cast drops the bits pushed above 16.
inline uint16_t rol16(uint16_t x, int n) { return uint16_t((x << n) | (x >> (16 - n))); }
inline uint16_t ror16(uint16_t x, int n) { return uint16_t((x >> n) | (x << (16 - n))); }

const int kRot[4] = {1, 2, 3, 5};

} // namespace

_zdCryptRc2::_zdCryptRc2() : m_K{}
{
    m_algorithmId = kCipherRc2;
    m_name.setString("rc2");
    m_blockSize = 8;
    m_segmentUnit = 8;
}

_zdCryptRc2::~_zdCryptRc2() { secureZero(m_K, sizeof m_K); }

_zdCryptRc2 *_zdCryptRc2::createNewObject() { return new (std::nothrow) _zdCryptRc2(); }

bool _zdCryptRc2::initCrypt(bool, _zdSymSettings &settings, _zdCryptContext *ctx, LogBase &log)
{
    LogContextExitor ctxLog(log, "initCrypt_rc2");
    // This runs before the key check, so it happens even when the key is refused.
    loadCtrCounter(settings, ctx);
    if (!setKey(settings.m_secretKey, settings.m_keyLength / 8, settings.m_rc2EffectiveKeyLen)) {
        log.logError("Not enough key material for RC2.");
        return false;
    }
    return true;
}

// Clamps before it checks: a length over 128 counts as 128, and 0 counts as 1, so an empty key is
// refused. Effective bits of 0 or above 1024 become 1024. Bytes past T are ignored.
bool _zdCryptRc2::setKey(const DataBuffer &key, int keyBytes, int effectiveBits)
{
    uint32_t T = uint32_t(keyBytes);
    if (T > 128)
        T = 128;
    if (T == 0)
        T = 1;
    uint32_t T1 = uint32_t(effectiveBits);
    if (T1 == 0 || T1 > 1024)
        T1 = 1024;
    if (key.getSize() < T)
        return false;
    return expandKey(key.getData(), T, T1);
}

// T must be at least 1, because the fill below reads L[i - 1] and L[i - T]; setKey sees to that.
bool _zdCryptRc2::expandKey(const unsigned char *key, uint32_t T, uint32_t T1)
{
    if (T > 128)
        return false;
    unsigned char L[128];
    for (uint32_t i = 0; i < T; ++i)
        L[i] = key[i];
    for (uint32_t i = T; i < 128; ++i)
        L[i] = kPiTable[(L[i - 1] + L[i - T]) & 255];
    // Cuts the key down to T1 effective bits: T1 = 63 gives T8 = 8 and TM = 127, so one bit of
    // L[120] is dropped. The loop below then rebuilds all earlier bytes from the last T8, so
    // nothing beyond those bits reaches m_K.
    uint32_t T8 = (T1 + 7) / 8;
    unsigned char TM = (unsigned char)(255 >> (8 * T8 - T1));
    L[128 - T8] = kPiTable[L[128 - T8] & TM];
    // The index is signed because it ends at -1; with T8 = 128 it starts there and the loop does
    // not run.
    for (int i = int(127 - T8); i >= 0; --i)
        L[i] = kPiTable[L[i + 1] ^ L[i + T8]];
    for (int i = 0; i < 64; ++i)
        m_K[i] = uint16_t(L[2 * i] | (L[2 * i + 1] << 8));
    secureZero(L, sizeof L);
    return true;
}

void _zdCryptRc2::encryptBlock(const unsigned char *in, unsigned char *out)
{
    uint16_t R[4];
    for (int i = 0; i < 4; ++i)
        R[i] = uint16_t(in[2 * i] | (in[2 * i + 1] << 8));
    int j = 0;
    // One mixing round. Where a has a 1 bit the bit of b is added, elsewhere that of c. R changes
    // in place, so later words see the new values of earlier ones, and decryption depends on that
    // order.
    auto mix = [&] {
        for (int i = 0; i < 4; ++i) {
            uint16_t a = R[(i + 3) & 3], b = R[(i + 2) & 3], c = R[(i + 1) & 3];
            R[i] = rol16(uint16_t(R[i] + m_K[j++] + (a & b) + (~a & c)), kRot[i]);
        }
    };
    // The low six bits of the word before pick one of the 64 key words, so the choice depends on
    // the data.
    auto mash = [&] {
        for (int i = 0; i < 4; ++i)
            R[i] = uint16_t(R[i] + m_K[R[(i + 3) & 3] & 63]);
    };
    // 5 + 6 + 5 = 16 mixing rounds of four key words each use m_K exactly once, taking j from 0 to
    // 64.
    for (int r = 0; r < 5; ++r) mix();
    mash();
    for (int r = 0; r < 6; ++r) mix();
    mash();
    for (int r = 0; r < 5; ++r) mix();
    for (int i = 0; i < 4; ++i) {
        out[2 * i] = (unsigned char)R[i];
        out[2 * i + 1] = (unsigned char)(R[i] >> 8);
    }
}

void _zdCryptRc2::decryptBlock(const unsigned char *in, unsigned char *out)
{
    uint16_t R[4];
    for (int i = 0; i < 4; ++i)
        R[i] = uint16_t(in[2 * i] | (in[2 * i + 1] << 8));
    int j = 63;
    // Undoes mix from word 3 down to 0, so that the other words hold what they held when word i
    // was encrypted. The rotation came last there, so it is undone first here.
    auto rmix = [&] {
        for (int i = 3; i >= 0; --i) {
            uint16_t a = R[(i + 3) & 3], b = R[(i + 2) & 3], c = R[(i + 1) & 3];
            R[i] = uint16_t(ror16(R[i], kRot[i]) - m_K[j--] - (a & b) - (~a & c));
        }
    };
    // Also runs downwards, so that R[i - 1] still picks the key word that was added; word 0 goes
    // last and uses the restored word 3.
    auto rmash = [&] {
        for (int i = 3; i >= 0; --i)
            R[i] = uint16_t(R[i] - m_K[R[(i + 3) & 3] & 63]);
    };
    for (int r = 0; r < 5; ++r) rmix();
    rmash();
    for (int r = 0; r < 6; ++r) rmix();
    rmash();
    for (int r = 0; r < 5; ++r) rmix();
    for (int i = 0; i < 4; ++i) {
        out[2 * i] = (unsigned char)R[i];
        out[2 * i + 1] = (unsigned char)(R[i] >> 8);
    }
}

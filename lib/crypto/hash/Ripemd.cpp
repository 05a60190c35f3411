#include "crypto/hash/Ripemd.h"

#include <cstring>
#include <new>
#include <utility>

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"
#include "core/platform/ByteOrder.h"
#include "crypto/hash/MdBlockBuffer.h"
#include "crypto/hash/StreamDigest.h"

using namespace zandrel::crypto;

namespace {

const uint8_t kLeftWord[80] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8, 9, 10, 11, 12, 13, 14, 15, 7,  4,  13, 1,  10, 6,  15, 3,  12, 0, 9,
    5,  2,  14, 11, 8,  3,  10, 14, 4, 9, 15, 8,  1,  2,  7,  0,  6,  13, 11, 5,  12, 1,  9,  11, 10, 0, 8,
    12, 4,  13, 3,  7,  15, 14, 5,  6, 2, 4,  0,  5,  9,  7,  12, 2,  10, 14, 1,  3,  8,  11, 6,  15, 13};
const uint8_t kRightWord[80] = {
    5,  14, 7,  0,  9, 2,  11, 4,  13, 6,  15, 8,  1,  10, 3,  12, 6,  11, 3,  7, 0,  13, 5,  10, 14, 15, 8,
    12, 4,  9,  1,  2, 15, 5,  1,  3,  7,  14, 6,  9,  11, 8,  12, 2,  10, 0,  4, 13, 8,  6,  4,  1,  3,  11,
    15, 0,  5,  12, 2, 13, 9,  7,  10, 14, 12, 15, 10, 4,  1,  5,  8,  7,  6,  2, 13, 14, 0,  3,  9,  11};
const uint8_t kLeftShift[80] = {
    11, 14, 15, 12, 5,  8,  7,  9,  11, 13, 14, 15, 6,  7,  9,  8,  7,  6,  8,  13, 11, 9,  7,  15, 7,  12, 15,
    9,  11, 7,  13, 12, 11, 13, 6,  7,  14, 9,  13, 15, 14, 8,  13, 6,  5,  12, 7,  5,  11, 12, 14, 15, 14, 15,
    9,  8,  9,  14, 5,  6,  8,  6,  5,  12, 9,  15, 5,  11, 6,  8,  13, 12, 5,  12, 13, 14, 11, 8,  5,  6};
const uint8_t kRightShift[80] = {
    8,  9,  9,  11, 13, 15, 15, 5,  7,  7,  8,  11, 14, 14, 12, 6,  9,  13, 15, 7,  12, 8,  9,  11, 7,  7,  12,
    7,  6,  15, 13, 11, 9,  7,  15, 11, 8,  6,  6,  14, 12, 13, 5,  14, 13, 13, 7,  5,  15, 5,  8,  11, 14, 14,
    6,  14, 6,  9,  12, 9,  12, 5,  15, 8,  8,  5,  12, 9,  12, 5,  14, 6,  8,  13, 6,  5,  15, 13, 11, 11};
const uint32_t kLeftK[5] = {0x00000000, 0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xA953FD4E};
const uint32_t kRightK5[5] = {0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x7A6D76E9, 0x00000000};
const uint32_t kRightK4[4] = {0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x00000000};

inline uint32_t f(int j, uint32_t x, uint32_t y, uint32_t z)
{
    switch (j) {
    case 0: return x ^ y ^ z;
    case 1: return (x & y) | (~x & z);
    case 2: return (x | ~y) ^ z;
    case 3: return (x & z) | (y & ~z);
    default: return x ^ (y | ~z);
    }
}

// Five rounds with five words a..e per line (RIPEMD-160 and -320).
struct Line5 {
    uint32_t w[5];
    void step(uint32_t fx, uint32_t x, uint32_t k, int s)
    {
        uint32_t t = rotl32(w[0] + fx + x + k, s) + w[4];
        w[0] = w[4];
        w[4] = w[3];
        w[3] = rotl32(w[2], 10);
        w[2] = w[1];
        w[1] = t;
    }
};

// Four rounds with four words a..d per line (RIPEMD-128 and -256).
struct Line4 {
    uint32_t w[4];
    void step(uint32_t fx, uint32_t x, uint32_t k, int s)
    {
        uint32_t t = rotl32(w[0] + fx + x + k, s);
        w[0] = w[3];
        w[3] = w[2];
        w[2] = w[1];
        w[1] = t;
    }
};

template <int Bits> void compress(uint32_t *h, const uint8_t *p)
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = load32le(p + 4 * i);
    constexpr bool five = Bits == 160 || Bits == 320;
    constexpr bool wide = Bits == 256 || Bits == 320;
    constexpr int rounds = five ? 5 : 4;
    using Line = std::conditional_t<five, Line5, Line4>;
    constexpr int n = five ? 5 : 4;
    Line L, R;
    std::memcpy(L.w, h, sizeof L.w);
    std::memcpy(R.w, wide ? h + n : h, sizeof R.w);
    for (int j = 0; j < rounds; ++j) {
        for (int i = 16 * j; i < 16 * j + 16; ++i) {
            L.step(f(j, L.w[1], L.w[2], L.w[3]), x[kLeftWord[i]], kLeftK[j], kLeftShift[i]);
            R.step(f(rounds - 1 - j, R.w[1], R.w[2], R.w[3]), x[kRightWord[i]], five ? kRightK5[j] : kRightK4[j],
                   kRightShift[i]);
        }
        if constexpr (Bits == 256) {
            std::swap(L.w[j], R.w[j]); // after round j the lines trade word j: A, B, C, D
        } else if constexpr (Bits == 320) {
            static const int trade[5] = {1, 3, 0, 2, 4}; // B, D, A, C, E
            std::swap(L.w[trade[j]], R.w[trade[j]]);
        }
    }
    const uint32_t *l = L.w, *r = R.w;
    if constexpr (wide) {
        for (int i = 0; i < n; ++i) {
            h[i] += l[i];
            h[n + i] += r[i];
        }
    } else {
        // h[i] = h[i+1] + left[i+2] + right[i+3], indexes taken modulo n.
        uint32_t t = h[1] + l[2] + r[3];
        for (int i = 1; i < n - 1; ++i)
            h[i] = h[i + 1] + l[(i + 2) % n] + r[(i + 3) % n];
        h[n - 1] = h[0] + l[(n + 1) % n] + r[(n + 2) % n];
        h[0] = t;
    }
}

const uint32_t kInit[10] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0,
                            0x76543210, 0xFEDCBA98, 0x89ABCDEF, 0x01234567, 0x3C2D1E0F};

} // namespace

template <int Bits> void RipemdDigest<Bits>::initialize()
{
    if constexpr (Bits == 256) {
        std::memcpy(m_h, kInit, 16);
        std::memcpy(m_h + 4, kInit + 5, 16);
    } else {
        std::memcpy(m_h, kInit, sizeof m_h);
    }
    m_bitCount = 0;
    m_fill = 0;
}

template <int Bits> void RipemdDigest<Bits>::transform(const unsigned char *blocks, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        compress<Bits>(m_h, blocks + 64 * i);
    m_bitCount += uint64_t(n) * 512;
}

template <int Bits> void RipemdDigest<Bits>::update(const void *bytes, uint32_t length)
{
    if (!bytes || !length)
        return;
    m_fill = uint32_t(mdAbsorb<64>(m_block, m_fill, static_cast<const uint8_t *>(bytes), length,
                                   [this](const uint8_t *p, size_t n) { transform(p, n); }));
}

template <int Bits> void RipemdDigest<Bits>::final(unsigned char *out)
{
    if (!out)
        return;
    m_bitCount += uint64_t(m_fill) * 8;
    uint64_t bits = m_bitCount;
    mdPad<64>(m_block, m_fill, 8, [bits](uint8_t *p) { store64le(p, bits); },
              [this](const uint8_t *p, size_t n) {
                  for (size_t i = 0; i < n; ++i)
                      compress<Bits>(m_h, p + 64 * i);
              });
    m_fill = 56;
    for (int i = 0; i < kWords; ++i)
        store32le(out + 4 * i, m_h[i]);
}

template <int Bits> void RipemdDigest<Bits>::digestBytes(const void *bytes, uint32_t length, unsigned char *out)
{
    initialize();
    update(bytes, length);
    final(out);
}

template <int Bits> void RipemdDigest<Bits>::digestString(const StringBuffer &s, unsigned char *out)
{
    digestBytes(s.getString(), s.getSize(), out);
}

template <int Bits> void RipemdDigest<Bits>::digestData(const DataBuffer &db, unsigned char *out)
{
    digestBytes(db.getData(), db.getSize(), out);
}

template <int Bits>
bool RipemdDigest<Bits>::digestDataSource(DataSource &source, ProgressMonitor *monitor, LogBase &log,
                                          unsigned char *out, DataBuffer *copyTo)
{
    static const char *const abortText = Bits == 128   ? "RIPEMD128 aborted by application"
                                         : Bits == 160 ? "RIPEMD160 aborted by application"
                                         : Bits == 256 ? "RIPEMD256 aborted by application"
                                                       : "RIPEMD320 aborted by application";
    if (!out)
        return false;
    initialize();
    bool ok = digestSourceChunks(source, monitor, log, copyTo, abortText,
                                 [this](const unsigned char *p, uint32_t n) { update(p, n); });
    final(out);
    return ok;
}

template class RipemdDigest<128>;
template class RipemdDigest<160>;
template class RipemdDigest<256>;
template class RipemdDigest<320>;

Ripemd128 *Ripemd128::createNew() { return new (std::nothrow) Ripemd128(); }
Ripemd160 *Ripemd160::createNew() { return new (std::nothrow) Ripemd160(); }
Ripemd256 *Ripemd256::createNew() { return new (std::nothrow) Ripemd256(); }
Ripemd320 *Ripemd320::createNew() { return new (std::nothrow) Ripemd320(); }

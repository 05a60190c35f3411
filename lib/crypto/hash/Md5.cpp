#include "crypto/hash/Md5.h"

#include <new>

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"
#include "core/platform/ByteOrder.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/hash/MdBlockBuffer.h"
#include "crypto/hash/StreamDigest.h"

using namespace zandrel::crypto;

namespace {

inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return y ^ (z & (x ^ y)); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

#define MD5_STEP(f, a, b, c, d, k, s, t)                                                                     \
    a += f(b, c, d) + x[k] + t;                                                                              \
    a = rotl32(a, s) + b;

void compressBlocks(uint32_t st[4], const uint8_t *p, size_t nblocks)
{
    uint32_t A = st[0], B = st[1], C = st[2], D = st[3];
    while (nblocks--) {
        uint32_t x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = load32le(p + 4 * i);
        uint32_t a = A, b = B, c = C, d = D;
        MD5_STEP(F, a, b, c, d, 0, 7, 0xd76aa478) MD5_STEP(F, d, a, b, c, 1, 12, 0xe8c7b756)
        MD5_STEP(F, c, d, a, b, 2, 17, 0x242070db) MD5_STEP(F, b, c, d, a, 3, 22, 0xc1bdceee)
        MD5_STEP(F, a, b, c, d, 4, 7, 0xf57c0faf) MD5_STEP(F, d, a, b, c, 5, 12, 0x4787c62a)
        MD5_STEP(F, c, d, a, b, 6, 17, 0xa8304613) MD5_STEP(F, b, c, d, a, 7, 22, 0xfd469501)
        MD5_STEP(F, a, b, c, d, 8, 7, 0x698098d8) MD5_STEP(F, d, a, b, c, 9, 12, 0x8b44f7af)
        MD5_STEP(F, c, d, a, b, 10, 17, 0xffff5bb1) MD5_STEP(F, b, c, d, a, 11, 22, 0x895cd7be)
        MD5_STEP(F, a, b, c, d, 12, 7, 0x6b901122) MD5_STEP(F, d, a, b, c, 13, 12, 0xfd987193)
        MD5_STEP(F, c, d, a, b, 14, 17, 0xa679438e) MD5_STEP(F, b, c, d, a, 15, 22, 0x49b40821)

        MD5_STEP(G, a, b, c, d, 1, 5, 0xf61e2562) MD5_STEP(G, d, a, b, c, 6, 9, 0xc040b340)
        MD5_STEP(G, c, d, a, b, 11, 14, 0x265e5a51) MD5_STEP(G, b, c, d, a, 0, 20, 0xe9b6c7aa)
        MD5_STEP(G, a, b, c, d, 5, 5, 0xd62f105d) MD5_STEP(G, d, a, b, c, 10, 9, 0x02441453)
        MD5_STEP(G, c, d, a, b, 15, 14, 0xd8a1e681) MD5_STEP(G, b, c, d, a, 4, 20, 0xe7d3fbc8)
        MD5_STEP(G, a, b, c, d, 9, 5, 0x21e1cde6) MD5_STEP(G, d, a, b, c, 14, 9, 0xc33707d6)
        MD5_STEP(G, c, d, a, b, 3, 14, 0xf4d50d87) MD5_STEP(G, b, c, d, a, 8, 20, 0x455a14ed)
        MD5_STEP(G, a, b, c, d, 13, 5, 0xa9e3e905) MD5_STEP(G, d, a, b, c, 2, 9, 0xfcefa3f8)
        MD5_STEP(G, c, d, a, b, 7, 14, 0x676f02d9) MD5_STEP(G, b, c, d, a, 12, 20, 0x8d2a4c8a)

        MD5_STEP(H, a, b, c, d, 5, 4, 0xfffa3942) MD5_STEP(H, d, a, b, c, 8, 11, 0x8771f681)
        MD5_STEP(H, c, d, a, b, 11, 16, 0x6d9d6122) MD5_STEP(H, b, c, d, a, 14, 23, 0xfde5380c)
        MD5_STEP(H, a, b, c, d, 1, 4, 0xa4beea44) MD5_STEP(H, d, a, b, c, 4, 11, 0x4bdecfa9)
        MD5_STEP(H, c, d, a, b, 7, 16, 0xf6bb4b60) MD5_STEP(H, b, c, d, a, 10, 23, 0xbebfbc70)
        MD5_STEP(H, a, b, c, d, 13, 4, 0x289b7ec6) MD5_STEP(H, d, a, b, c, 0, 11, 0xeaa127fa)
        MD5_STEP(H, c, d, a, b, 3, 16, 0xd4ef3085) MD5_STEP(H, b, c, d, a, 6, 23, 0x04881d05)
        MD5_STEP(H, a, b, c, d, 9, 4, 0xd9d4d039) MD5_STEP(H, d, a, b, c, 12, 11, 0xe6db99e5)
        MD5_STEP(H, c, d, a, b, 15, 16, 0x1fa27cf8) MD5_STEP(H, b, c, d, a, 2, 23, 0xc4ac5665)

        MD5_STEP(I, a, b, c, d, 0, 6, 0xf4292244) MD5_STEP(I, d, a, b, c, 7, 10, 0x432aff97)
        MD5_STEP(I, c, d, a, b, 14, 15, 0xab9423a7) MD5_STEP(I, b, c, d, a, 5, 21, 0xfc93a039)
        MD5_STEP(I, a, b, c, d, 12, 6, 0x655b59c3) MD5_STEP(I, d, a, b, c, 3, 10, 0x8f0ccc92)
        MD5_STEP(I, c, d, a, b, 10, 15, 0xffeff47d) MD5_STEP(I, b, c, d, a, 1, 21, 0x85845dd1)
        MD5_STEP(I, a, b, c, d, 8, 6, 0x6fa87e4f) MD5_STEP(I, d, a, b, c, 15, 10, 0xfe2ce6e0)
        MD5_STEP(I, c, d, a, b, 6, 15, 0xa3014314) MD5_STEP(I, b, c, d, a, 13, 21, 0x4e0811a1)
        MD5_STEP(I, a, b, c, d, 4, 6, 0xf7537e82) MD5_STEP(I, d, a, b, c, 11, 10, 0xbd3af235)
        MD5_STEP(I, c, d, a, b, 2, 15, 0x2ad7d2bb) MD5_STEP(I, b, c, d, a, 9, 21, 0xeb86d391)
        A += a;
        B += b;
        C += c;
        D += d;
        p += 64;
    }
    st[0] = A;
    st[1] = B;
    st[2] = C;
    st[3] = D;
}

#undef MD5_STEP

} // namespace

_zdMd5::_zdMd5() { initialize(); }
_zdMd5::~_zdMd5() = default;

_zdMd5 *_zdMd5::createNew() { return new (std::nothrow) _zdMd5(); }

void _zdMd5::copyStateFrom(const _zdMd5 &other)
{
    std::memcpy(m_state, other.m_state, sizeof m_state);
    std::memcpy(m_count, other.m_count, sizeof m_count);
    std::memcpy(m_block, other.m_block, sizeof m_block);
}

void _zdMd5::initialize()
{
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    m_count[0] = m_count[1] = 0;
}

void _zdMd5::transform(uint32_t state[4], const unsigned char *block) { compressBlocks(state, block, 1); }

void _zdMd5::update(const void *bytes, uint32_t length)
{
    md45Update(m_count, m_block, bytes, length, [this](const uint8_t *p, size_t n) { compressBlocks(m_state, p, n); });
}

void _zdMd5::final(unsigned char *out)
{
    md45Final(m_state, m_count, m_block, out, [this](const uint8_t *p, size_t n) { compressBlocks(m_state, p, n); });
}

void _zdMd5::digestBytes(const void *bytes, uint32_t length, unsigned char *out)
{
    initialize();
    update(bytes, length);
    final(out);
}

void _zdMd5::digestString(const StringBuffer &s, unsigned char *out) { digestBytes(s.getString(), s.getSize(), out); }

void _zdMd5::digestData(const DataBuffer &db, unsigned char *out) { digestBytes(db.getData(), db.getSize(), out); }

void _zdMd5::digestBufferSet(const _zdBufferSet &set, unsigned char *out) { _zdHash::hashBufferSet(set, kHashMd5, out); }

bool _zdMd5::digestDataSource(DataSource &source, ProgressMonitor *monitor, LogBase &log, unsigned char *out,
                              DataBuffer *copyTo)
{
    if (!out)
        return false;
    initialize();
    bool ok = digestSourceChunks(source, monitor, log, copyTo, "Digest MD5 aborted by application",
                                 [this](const unsigned char *p, uint32_t n) { update(p, n); });
    final(out);
    return ok;
}

void _zdMd5::toLowerHex(const unsigned char *bytes, int length, StringBuffer &out)
{
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < length; ++i) {
        out.appendChar(digits[bytes[i] >> 4]);
        out.appendChar(digits[bytes[i] & 15]);
    }
}

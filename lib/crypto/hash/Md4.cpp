#include "crypto/hash/Md4.h"

#include <new>

#include "core/buffers/DataBuffer.h"
#include "core/strings/XString.h"
#include "core/platform/ByteOrder.h"
#include "crypto/hash/MdBlockBuffer.h"
#include "crypto/hash/StreamDigest.h"

using namespace zandrel::crypto;

namespace {

void compressBlocks(uint32_t st[4], const uint8_t *p, size_t nblocks)
{
    while (nblocks--) {
        uint32_t x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = load32le(p + 4 * i);
        uint32_t a = st[0], b = st[1], c = st[2], d = st[3];
        auto F = [](uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); };
        auto G = [](uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (z & (x | y)); };
        auto H = [](uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; };
        static const int r1[4] = {3, 7, 11, 19}, r2[4] = {3, 5, 9, 13}, r3[4] = {3, 9, 11, 15};
        static const int o2[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
        static const int o3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
        uint32_t *v[4] = {&a, &d, &c, &b};
        for (int i = 0; i < 16; ++i) {
            uint32_t &t = *v[i & 3];
            uint32_t &u = *v[(i + 3) & 3], &w = *v[(i + 2) & 3], &y = *v[(i + 1) & 3];
            t = rotl32(t + F(u, w, y) + x[i], r1[i & 3]);
        }
        for (int i = 0; i < 16; ++i) {
            uint32_t &t = *v[i & 3];
            uint32_t &u = *v[(i + 3) & 3], &w = *v[(i + 2) & 3], &y = *v[(i + 1) & 3];
            t = rotl32(t + G(u, w, y) + x[o2[i]] + 0x5A827999, r2[i & 3]);
        }
        for (int i = 0; i < 16; ++i) {
            uint32_t &t = *v[i & 3];
            uint32_t &u = *v[(i + 3) & 3], &w = *v[(i + 2) & 3], &y = *v[(i + 1) & 3];
            t = rotl32(t + H(u, w, y) + x[o3[i]] + 0x6ED9EBA1, r3[i & 3]);
        }
        st[0] += a;
        st[1] += b;
        st[2] += c;
        st[3] += d;
        secureZero(x, sizeof x);
        p += 64;
    }
}

} // namespace

_zdMd4::_zdMd4() { initialize(); }
_zdMd4::~_zdMd4() = default;

_zdMd4 *_zdMd4::createNew() { return new (std::nothrow) _zdMd4(); }

void _zdMd4::initialize()
{
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    m_count[0] = m_count[1] = 0;
}

void _zdMd4::transform(uint32_t state[4], const unsigned char *block) { compressBlocks(state, block, 1); }

void _zdMd4::update(const void *bytes, uint32_t length)
{
    md45Update(m_count, m_block, bytes, length, [this](const uint8_t *p, size_t n) { compressBlocks(m_state, p, n); });
}

void _zdMd4::final(unsigned char *out)
{
    md45Final(m_state, m_count, m_block, out, [this](const uint8_t *p, size_t n) { compressBlocks(m_state, p, n); });
}

void _zdMd4::digestData(const DataBuffer &in, unsigned char *out)
{
    if (!out)
        return;
    initialize();
    update(in.getData(), in.getSize());
    final(out);
}

void _zdMd4::appendDigest(const DataBuffer &in, DataBuffer &out)
{
    unsigned char d[16];
    initialize();
    update(in.getData(), in.getSize());
    final(d);
    out.append(d, 16);
}

void _zdMd4::digestUtf16(XString &text, DataBuffer &out)
{
    DataBuffer units;
    text.getUtf16Le(false, units);
    appendDigest(units, out);
}

bool _zdMd4::md4DataSource(DataSource &source, ProgressMonitor *monitor, LogBase &log, unsigned char *out,
                           DataBuffer *copyTo)
{
    if (!out)
        return false;
    initialize();
    bool ok = digestSourceChunks(source, monitor, log, copyTo, "MD4 aborted by application",
                                 [this](const unsigned char *p, uint32_t n) { update(p, n); });
    final(out);
    return ok;
}

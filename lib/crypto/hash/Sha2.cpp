/*
 * Computes SHA-1, SHA-256, SHA-384 and SHA-512 in one class, with m_bits choosing the path. Sizes
 * up to 256 use m_h32 and m_count32 with 64-byte blocks, larger ones m_h64 and m_count64 with
 * 128-byte blocks, and both paths share m_block. The number of waiting bytes is not stored but
 * read from the low bits of the message's bit count. The constructor and final() both call
 * reset(), so a state of a known size is ready for a message at once.
 */
#include "crypto/hash/Sha2.h"

#include <cstring>
#include <new>

#include "core/buffers/DataBuffer.h"
#include "core/platform/ByteOrder.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/hash/MdBlockBuffer.h"
#include "crypto/kernels/Sha1Kernel.h"
#include "crypto/kernels/Sha256Kernel.h"
#include "crypto/kernels/Sha512Kernel.h"
#include "crypto/hash/StreamDigest.h"

using namespace zandrel::crypto;

namespace {

// The same words that _zdSha1::initialize() loads, so the 160-bit size starts as SHA-1 does.
const uint32_t kInit160[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
const uint32_t kInit256[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                              0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
// SHA-384 runs the SHA-512 rounds; this start and the shorter output in final64() set it apart.
const uint64_t kInit384[8] = {0xcbbb9d5dc1059ed8ULL, 0x629a292a367cd507ULL, 0x9159015a3070dd17ULL,
                              0x152fecd8f70e5939ULL, 0x67332667ffc00b31ULL, 0x8eb44a8768581511ULL,
                              0xdb0c2e0d64f98fa7ULL, 0x47b5481dbefa4fa4ULL};
const uint64_t kInit512[8] = {0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL,
                              0xa54ff53a5f1d36f1ULL, 0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL,
                              0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL};

} // namespace

_zdSha2::_zdSha2(int bits) : m_bits(bits), m_h32{}, m_count32{}, m_h64{}, m_count64{}, m_block{} { reset(); }

_zdSha2::~_zdSha2() = default;

_zdSha2 *_zdSha2::createSha2(int bits) { return new (std::nothrow) _zdSha2(bits); }

uint32_t _zdSha2::digestLength() const
{
    switch (m_bits) {
    case 160: return 20;
    case 256: return 32;
    case 384: return 48;
    case 512: return 64;
    default: return 0;
    }
}

void _zdSha2::reset()
{
    // m_block is not cleared, because a zero count already means that no bytes wait in it. Size
    // 160 sets five of the eight words, the ones final32() writes out for it.
    switch (m_bits) {
    case 160: std::memcpy(m_h32, kInit160, sizeof kInit160); break;
    case 256: std::memcpy(m_h32, kInit256, sizeof kInit256); break;
    case 384: std::memcpy(m_h64, kInit384, sizeof kInit384); break;
    case 512: std::memcpy(m_h64, kInit512, sizeof kInit512); break;
    default: return;
    }
    m_count32[0] = m_count32[1] = 0;
    m_count64[0] = m_count64[1] = 0;
}

_zdSha2 *_zdSha2::clone() const
{
    // Size 0 matches no case in reset(), so no starting words are loaded just to be overwritten
    // below. m_block has to be copied as well, since the count says how many of its bytes still
    // wait. The caller owns the copy.
    _zdSha2 *c = createSha2(0);
    if (!c)
        return nullptr;
    c->m_bits = m_bits;
    std::memcpy(c->m_h32, m_h32, sizeof m_h32);
    std::memcpy(c->m_count32, m_count32, sizeof m_count32);
    std::memcpy(c->m_h64, m_h64, sizeof m_h64);
    std::memcpy(c->m_count64, m_count64, sizeof m_count64);
    std::memcpy(c->m_block, m_block, sizeof m_block);
    return c;
}

// These three run one block straight into the chaining words, past m_block and the counters, so
// the length that final() pads with does not include it.
void _zdSha2::transformSha1(const unsigned char *block) { sha1Compress(m_h32, block, 1); }
void _zdSha2::transformSha256(const unsigned char *block) { sha256Compress(m_h32, block, 1); }
void _zdSha2::transformSha512(const unsigned char *block) { sha512Compress(m_h64, block, 1); }

void _zdSha2::update(const void *data, uint32_t len)
{
    if (!data || !len)
        return;
    if (isLong())
        update64(static_cast<const unsigned char *>(data), len);
    else
        update32(static_cast<const unsigned char *>(data), len);
}

void _zdSha2::update32(const unsigned char *p, uint32_t len)
{
    // Must be read before the count moves. A count of 800 bits is 100 bytes, and 100 & 63 gives 36
    // bytes waiting.
    size_t fill = (m_count32[0] >> 3) & 63;
    // The count is 64 bits in two halves. len << 3 drops the top three bits of len, which len >>
    // 29 adds to the high half; a sum below the old low half means a carry. For len 0x20000000 the
    // shift gives 0 and the high half gains 1.
    uint32_t low = m_count32[0] + (len << 3);
    if (low < m_count32[0])
        ++m_count32[1];
    m_count32[0] = low;
    m_count32[1] += len >> 29;
    bool sha1 = m_bits == 160;
    mdAbsorb<64>(m_block, fill, p, len, [this, sha1](const uint8_t *b, size_t n) {
        if (sha1)
            sha1Compress(m_h32, b, n);
        else
            sha256Compress(m_h32, b, n);
    });
}

void _zdSha2::update64(const unsigned char *p, uint32_t len)
{
    size_t fill = (m_count64[0] >> 3) & 127;
    uint64_t before = m_count64[0];
    // len is widened before the shift, so no bits are lost and the carry test alone feeds the high
    // half.
    m_count64[0] += uint64_t(len) << 3;
    if (m_count64[0] < before)
        ++m_count64[1];
    mdAbsorb<128>(m_block, fill, p, len, [this](const uint8_t *b, size_t n) { sha512Compress(m_h64, b, n); });
}

void _zdSha2::final32(unsigned char *out)
{
    size_t fill = (m_count32[0] >> 3) & 63;
    uint32_t hi = m_count32[1], lo = m_count32[0];
    bool sha1 = m_bits == 160;
    // Padding needs a marker byte and the 8-byte length, so up to 55 waiting bytes finish in one
    // block and 56 or more take a second.
    mdPad<64>(m_block, fill, 8,
              [hi, lo](uint8_t *q) {
                  store32be(q, hi);
                  store32be(q + 4, lo);
              },
              [this, sha1](const uint8_t *b, size_t n) {
                  if (sha1)
                      sha1Compress(m_h32, b, n);
                  else
                      sha256Compress(m_h32, b, n);
              });
    int words = sha1 ? 5 : 8;
    for (int i = 0; i < words; ++i)
        store32be(out + 4 * i, m_h32[i]);
}

void _zdSha2::final64(unsigned char *out)
{
    size_t fill = (m_count64[0] >> 3) & 127;
    uint64_t hi = m_count64[1], lo = m_count64[0];
    // The length field is 16 bytes here, so the second block starts at 112 waiting bytes: 111 + 1
    // + 16 is exactly 128.
    mdPad<128>(m_block, fill, 16,
               [hi, lo](uint8_t *q) {
                   store64be(q, hi);
                   store64be(q + 8, lo);
               },
               [this](const uint8_t *b, size_t n) { sha512Compress(m_h64, b, n); });
    // SHA-384 leaves out the last two words: 6 * 8 = 48 bytes, as digestLength() says.
    int words = m_bits == 384 ? 6 : 8;
    for (int i = 0; i < words; ++i)
        store64be(out + 8 * i, m_h64[i]);
}

void _zdSha2::final(unsigned char *out)
{
    if (!out)
        return;
    if (isLong())
        final64(out);
    else
        final32(out);
    // A null out returns before this, so the message stays open for more updates.
    reset();
}

bool _zdSha2::oneShot(int bits, const void *data, uint32_t len, unsigned char *out)
{
    if (!out)
        return false;
    _zdSha2 s(bits);
    // Null data with a nonzero length is skipped by update(), so out gets the digest of the empty
    // message and the result is still true.
    s.update(data, len);
    s.final(out);
    return true;
}

bool _zdSha2::calcSha256(const void *data, uint32_t len, unsigned char *out) { return oneShot(256, data, len, out); }
bool _zdSha2::calcSha384(const void *data, uint32_t len, unsigned char *out) { return oneShot(384, data, len, out); }
bool _zdSha2::calcSha512(const void *data, uint32_t len, unsigned char *out) { return oneShot(512, data, len, out); }

bool _zdSha2::oneShotSet(int hashId, const _zdBufferSet &set, unsigned char *out)
{
    if (!out)
        return false;
    _zdHash::hashBufferSet(set, hashId, out);
    return true;
}

bool _zdSha2::calcSha256BufferSet(const _zdBufferSet &set, unsigned char *out) { return oneShotSet(kHashSha256, set, out); }
bool _zdSha2::calcSha384BufferSet(const _zdBufferSet &set, unsigned char *out) { return oneShotSet(kHashSha384, set, out); }
bool _zdSha2::calcSha512BufferSet(const _zdBufferSet &set, unsigned char *out) { return oneShotSet(kHashSha512, set, out); }

bool _zdSha2::calcSha256Data(const DataBuffer &in, unsigned char *out)
{
    return oneShot(256, in.getData(), in.getSize(), out);
}
bool _zdSha2::calcSha384Data(const DataBuffer &in, unsigned char *out)
{
    return oneShot(384, in.getData(), in.getSize(), out);
}
bool _zdSha2::calcSha512Data(const DataBuffer &in, unsigned char *out)
{
    return oneShot(512, in.getData(), in.getSize(), out);
}

bool _zdSha2::dataSource(int bits, DataSource &src, unsigned char *out, ProgressMonitor *progress, LogBase &log,
                         DataBuffer *copy, const char *abortText)
{
    if (!out)
        return false;
    _zdSha2 s(bits);
    // final() waits for a complete read, so no digest of a partial message reaches out, whereas
    // _zdSha1::sha1DataSource() does write one.
    if (!digestSourceChunks(src, progress, log, copy, abortText,
                            [&s](const unsigned char *p, uint32_t n) { s.update(p, n); }))
        return false;
    s.final(out);
    return true;
}

bool _zdSha2::sha256DataSource(DataSource &src, unsigned char *out, ProgressMonitor *progress, LogBase &log,
                               DataBuffer *copy)
{
    return dataSource(256, src, out, progress, log, copy, "SHA-256 aborted by application");
}

bool _zdSha2::sha384DataSource(DataSource &src, unsigned char *out, ProgressMonitor *progress, LogBase &log,
                               DataBuffer *copy)
{
    return dataSource(384, src, out, progress, log, copy, "SHA-384 aborted by application");
}

bool _zdSha2::sha512DataSource(DataSource &src, unsigned char *out, ProgressMonitor *progress, LogBase &log,
                               DataBuffer *copy)
{
    return dataSource(512, src, out, progress, log, copy, "SHA-512 aborted by application");
}

/*
 * Computes SHA-1 over bytes fed in pieces, with one-shot helpers that mostly run a local state
 * through initialize(), update() and final(). update() compresses whole blocks as they come and
 * keeps the tail in m_block, with m_fill as its length; final() pads that tail and writes the
 * chaining words big-endian. Neither the constructor nor final() loads the starting words, so
 * initialize() must come before each message.
 */
#include "crypto/hash/Sha1.h"

#include <cstring>
#include <new>

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"
#include "core/platform/ByteOrder.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/hash/MdBlockBuffer.h"
#include "crypto/kernels/Sha1Kernel.h"
#include "crypto/hash/StreamDigest.h"

using namespace zandrel::crypto;

_zdSha1::_zdSha1() : m_bitCount(0), m_h{}, m_fill(0), m_block{} {}
_zdSha1::~_zdSha1() = default;

_zdSha1 *_zdSha1::createNew() { return new (std::nothrow) _zdSha1(); }

void _zdSha1::initialize()
{
    m_h[0] = 0x67452301;
    m_h[1] = 0xEFCDAB89;
    m_h[2] = 0x98BADCFE;
    m_h[3] = 0x10325476;
    m_h[4] = 0xC3D2E1F0;
    m_bitCount = 0;
    m_fill = 0;
}

void _zdSha1::transform() { sha1Compress(m_h, m_block, 1); }

void _zdSha1::update(const void *data, uint32_t len)
{
    if (!data || !len)
        return;
    // m_bitCount takes in compressed blocks only, and final() adds the tail. 100 bytes on a fresh
    // state give one block, 512 bits, and leave m_fill at 36; final() then adds 288 to reach 800.
    m_fill = uint32_t(mdAbsorb<64>(m_block, m_fill, static_cast<const uint8_t *>(data), len,
                                   [this](const uint8_t *p, size_t n) {
                                       sha1Compress(m_h, p, n);
                                       m_bitCount += uint64_t(n) * 512;
                                   }));
}

void _zdSha1::final(unsigned char *out)
{
    if (!out)
        return;
    m_bitCount += uint64_t(m_fill) * 8;
    uint64_t bits = m_bitCount;
    mdPad<64>(m_block, m_fill, 8, [bits](uint8_t *p) { store64be(p, bits); },
              [this](const uint8_t *p, size_t n) { sha1Compress(m_h, p, n); });
    m_fill = 56;
    for (int i = 0; i < 5; ++i)
        store32be(out + 4 * i, m_h[i]);
}

void _zdSha1::copyFrom(const _zdSha1 &other)
{
    // The waiting tail and its length go along with the chaining words, so both states can
    // continue separately from the same prefix.
    m_bitCount = other.m_bitCount;
    std::memcpy(m_h, other.m_h, sizeof m_h);
    m_fill = other.m_fill;
    std::memcpy(m_block, other.m_block, sizeof m_block);
}

void _zdSha1::sha1Bytes(const void *data, uint32_t len, unsigned char *out)
{
    if (!out)
        return;
    _zdSha1 s;
    s.initialize();
    s.update(data, len);
    s.final(out);
}

void _zdSha1::sha1DataRaw(const DataBuffer &in, unsigned char *out) { sha1Bytes(in.getData(), in.getSize(), out); }

void _zdSha1::sha1String(const StringBuffer &in, unsigned char *out) { sha1Bytes(in.getString(), in.getSize(), out); }

void _zdSha1::sha1BufferSet(const _zdBufferSet &set, unsigned char *out) { _zdHash::hashBufferSet(set, kHashSha1, out); }

void _zdSha1::sha1Data(const DataBuffer &in, DataBuffer &out)
{
    unsigned char *p = out.getAppendPtr(20);
    if (!p)
        return;
    sha1Bytes(in.getData(), in.getSize(), p);
    out.addToSize(20);
}

bool _zdSha1::sha1DataSource(DataSource &src, ProgressMonitor *progress, LogBase &log, unsigned char *out,
                             DataBuffer *copy)
{
    _zdSha1 s;
    s.initialize();
    bool ok = digestSourceChunks(src, progress, log, copy, "Digest SHA1 aborted by application",
                                 [&s](const unsigned char *p, uint32_t n) { s.update(p, n); });
    // Runs even when the read failed or was aborted: out then holds a digest of the bytes taken so
    // far, and the caller must go by the result.
    s.final(out);
    return ok;
}

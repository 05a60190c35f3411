/*
 * Computes the Poly1305 authenticator of a message fed in pieces. init() turns the first half of
 * the key into the multiplier m_r and keeps the key for later; update() passes whole 16-byte
 * blocks to absorb(), which folds them into the accumulator m_h, and holds a shorter remainder in
 * m_pending. finish() absorbs that remainder, reduces m_h fully and adds the second half of the
 * key. It then wipes m_key, so each message needs its own init().
 */
#include "crypto/Poly1305.h"

#include <cstring>

#include "crypto/ByteOrder.h"

using namespace zandrel::crypto;

namespace {

// 130-bit values are held as limbs of 44, 44 and 42 bits, starting at bits 0, 44 and 88.
constexpr uint64_t kMask44 = 0xfffffffffffULL;
constexpr uint64_t kMask42 = 0x3ffffffffffULL;
using u128 = unsigned __int128;

} // namespace

bool _zdPoly1305::init(const unsigned char *key32)
{
    if (!key32)
        return false;
    std::memcpy(m_key, key32, 32);
    uint64_t t0 = load64le(key32), t1 = load64le(key32 + 8);
    // RFC 8439's clamp, applied limb by limb.
    m_r[0] = t0 & 0xffc0fffffffULL;
    m_r[1] = ((t0 >> 44) | (t1 << 20)) & 0xfffffc0ffffULL;
    m_r[2] = (t1 >> 24) & 0x00ffffffc0fULL;
    m_h[0] = m_h[1] = m_h[2] = 0;
    m_pendingCount = 0;
    return true;
}

void _zdPoly1305::absorb(const unsigned char *m, size_t nblocks, uint64_t hibit)
{
    const uint64_t r0 = m_r[0], r1 = m_r[1], r2 = m_r[2];
    // For example h2 * r1 has weight 2^(88+44) = 2^132 = 4 * 2^130, which is 4 * 5 = 20 mod p, so
    // it lands in d0 with the factor 20.
    const uint64_t s1 = r1 * 20, s2 = r2 * 20; // 2^130 = 5 mod p, and the limbs are 44 bits apart
    uint64_t h0 = m_h[0], h1 = m_h[1], h2 = m_h[2];
    while (nblocks--) {
        uint64_t t0 = load64le(m), t1 = load64le(m + 8);
        h0 += t0 & kMask44;
        h1 += ((t0 >> 44) | (t1 << 20)) & kMask44;
        // A hibit of 1 << 40 in the limb that starts at bit 88 sets bit 128, the 1 that follows a
        // full 16-byte block.
        h2 += ((t1 >> 24) & kMask42) | hibit;
        u128 d0 = u128(h0) * r0 + u128(h1) * s2 + u128(h2) * s1;
        u128 d1 = u128(h0) * r1 + u128(h1) * r0 + u128(h2) * s2;
        u128 d2 = u128(h0) * r2 + u128(h1) * r1 + u128(h2) * r0;
        uint64_t c = uint64_t(d0 >> 44);
        h0 = uint64_t(d0) & kMask44;
        d1 += c;
        c = uint64_t(d1 >> 44);
        h1 = uint64_t(d1) & kMask44;
        d2 += c;
        c = uint64_t(d2 >> 42);
        h2 = uint64_t(d2) & kMask42;
        // What passes bit 130 comes back multiplied by 5. The last carry into h1 is not masked, so
        // h1 may slightly exceed 44 bits until the next block or finish() carries it on.
        h0 += c * 5;
        c = h0 >> 44;
        h0 &= kMask44;
        h1 += c;
        m += 16;
    }
    m_h[0] = h0;
    m_h[1] = h1;
    m_h[2] = h2;
}

bool _zdPoly1305::processBlocks(bool final, const unsigned char *bytes, size_t length)
{
    absorb(bytes, length / 16, final ? 0 : (1ULL << 40));
    size_t tail = length % 16;
    if (tail) {
        // The tail goes to the start of m_pending, so nothing may be pending here; update()
        // empties it first.
        std::memcpy(m_pending, bytes + length - tail, tail);
        m_pendingCount = uint32_t(tail);
    }
    return true;
}

bool _zdPoly1305::update(const unsigned char *bytes, uint32_t length)
{
    if (!bytes || !length)
        return true;
    // With 10 bytes pending, 4 more are just stored, while 30 more give 6 to complete the block
    // and leave 24: one whole block and a tail of 8.
    if (m_pendingCount) {
        uint32_t need = 16 - m_pendingCount;
        if (length < need) {
            std::memcpy(m_pending + m_pendingCount, bytes, length);
            m_pendingCount += length;
            return true;
        }
        std::memcpy(m_pending + m_pendingCount, bytes, need);
        absorb(m_pending, 1, 1ULL << 40);
        m_pendingCount = 0;
        bytes += need;
        length -= need;
        if (!length)
            return true;
    }
    return processBlocks(false, bytes, length);
}

bool _zdPoly1305::finish(unsigned char *out)
{
    if (!out)
        return false;
    if (m_pendingCount) {
        unsigned char last[16] = {};
        std::memcpy(last, m_pending, m_pendingCount);
        // A short last block has its 1 right after the message bytes, so absorb() gets a hibit of
        // 0.
        last[m_pendingCount] = 1;
        m_pendingCount = 0;
        absorb(last, 1, 0);
    }
    uint64_t h0 = m_h[0], h1 = m_h[1], h2 = m_h[2], c;
    c = h1 >> 44; h1 &= kMask44; h2 += c;
    c = h2 >> 42; h2 &= kMask42; h0 += c * 5;
    c = h0 >> 44; h0 &= kMask44; h1 += c;
    c = h1 >> 44; h1 &= kMask44; h2 += c;
    c = h2 >> 42; h2 &= kMask42; h0 += c * 5;
    c = h0 >> 44; h0 &= kMask44; h1 += c;
    // g = h + 5 - 2^130; take g when it is not negative, chosen by mask.
    uint64_t g0 = h0 + 5;
    c = g0 >> 44; g0 &= kMask44;
    uint64_t g1 = h1 + c;
    c = g1 >> 44; g1 &= kMask44;
    uint64_t g2 = h2 + c - (1ULL << 42);
    // The top bit of g2 is set when h is below p: keep is then 0 and h stays. Otherwise keep is
    // all ones and g is taken.
    uint64_t keep = (g2 >> 63) - 1;
    h0 = (h0 & ~keep) | (g0 & keep);
    h1 = (h1 & ~keep) | (g1 & keep);
    h2 = (h2 & ~keep) | (g2 & keep);
    uint64_t t0 = load64le(m_key + 16), t1 = load64le(m_key + 24);
    h0 += t0 & kMask44;
    c = h0 >> 44; h0 &= kMask44;
    h1 += (((t0 >> 44) | (t1 << 20)) & kMask44) + c;
    c = h1 >> 44; h1 &= kMask44;
    h2 += ((t1 >> 24) & kMask42) + c;
    h2 &= kMask42;
    store64le(out, h0 | (h1 << 44));
    // Shifting the 42-bit h2 by 24 drops its top two bits, which leaves the sum mod 2^128.
    store64le(out + 8, (h1 >> 20) | (h2 << 24));
    secureZero(m_key, sizeof m_key);
    return true;
}

bool poly1305Auth(const unsigned char *key32, const unsigned char *msg, uint32_t length, unsigned char *out16)
{
    if (!key32 || !out16)
        return false;
    _zdPoly1305 p;
    p.init(key32);
    // A null or empty message absorbs nothing, so the tag is then the second half of the key.
    p.update(msg, length);
    return p.finish(out16);
}

/*
 * Computes a 16-byte one-time tag over a message that may arrive in pieces. init derives the
 * multiplier r and clears the accumulator, update passes whole blocks to absorb and holds back a
 * partial one, and finish pads that block, reduces fully and adds the second half of the key. The
 * accumulator is kept in limbs of 44, 44 and 42 bits, and is converted to 26-bit limbs around the
 * vector kernels and to radix 2^64 in saveScalar. A new message needs init again, because finish
 * wipes the key copy.
 */
#include "crypto/mac/Poly1305.h"

#include <cstring>

#include "core/platform/ByteOrder.h"
#include "core/platform/CpuFeatures.h"
#include "crypto/kernels/Poly1305Kernel.h"
#include "crypto/kernels/Poly1305Scalar.h"

using namespace zandrel::crypto;

namespace {

constexpr uint64_t kMask44 = 0xfffffffffffULL;
constexpr uint64_t kMask42 = 0x3ffffffffffULL;
constexpr uint64_t kMask26 = 0x3ffffff;
using u128 = unsigned __int128;

// The vector body pays for its set-up from this many blocks on.
constexpr size_t kVectorBlocks = 16;

// h = h * r mod 2^130 - 5, partly reduced (s1, s2 = 20 r1, 20 r2).
inline void mulModR(uint64_t &h0, uint64_t &h1, uint64_t &h2, const uint64_t r[3], uint64_t s1, uint64_t s2)
{
    // The products h1 * r2 and h2 * r1 have weight 2^132 = 4 * 2^130, which counts as 4 * 5 = 20
    // modulo p. That factor is already inside s1 and s2.
    u128 d0 = u128(h0) * r[0] + u128(h1) * s2 + u128(h2) * s1;
    u128 d1 = u128(h0) * r[1] + u128(h1) * r[0] + u128(h2) * s2;
    u128 d2 = u128(h0) * r[2] + u128(h1) * r[1] + u128(h2) * r[0];
    uint64_t c = uint64_t(d0 >> 44);
    h0 = uint64_t(d0) & kMask44;
    d1 += c;
    c = uint64_t(d1 >> 44);
    h1 = uint64_t(d1) & kMask44;
    d2 += c;
    c = uint64_t(d2 >> 42);
    h2 = uint64_t(d2) & kMask42;
    // Bits from 2^130 on come back at the bottom times 5. The last carry stops in h1, which may
    // stay slightly above 44 bits.
    h0 += c * 5;
    c = h0 >> 44;
    h0 &= kMask44;
    h1 += c;
}

// Limbs of 44, 44 and 42 bits to five of 26 bits (the same number).
void to26(const uint64_t h[3], uint64_t out[5])
{
    // Added, not ORed, so that an h[1] above 44 bits carries into high instead of being lost.
    u128 a = u128(h[0]) + (u128(h[1]) << 44);
    u128 low = a & ((u128(1) << 88) - 1);
    uint64_t high = uint64_t(a >> 88) + h[2];
    out[0] = uint64_t(low) & kMask26;
    out[1] = uint64_t(low >> 26) & kMask26;
    out[2] = uint64_t(low >> 52) & kMask26;
    // Limb 3 starts at bit 78, so 10 of its bits come from low and 16 from high.
    out[3] = (uint64_t(low >> 78) | (high << 10)) & kMask26;
    out[4] = high >> 16;
}

// Five limbs of about 26 bits back to 44, 44 and 42 bits, partly reduced.
void from26(const uint64_t d[5], uint64_t h[3])
{
    uint64_t t = d[0] + (d[1] << 26);
    h[0] = t & kMask44;
    // Weights 2^52 and 2^78 lie 8 and 34 bits above 2^44, hence the two shifts.
    t = (t >> 44) + (d[2] << 8) + (d[3] << 34);
    h[1] = t & kMask44;
    t = (t >> 44) + (d[4] << 16);
    h[2] = t & kMask42;
    h[0] += (t >> 42) * 5;
    h[1] += h[0] >> 44;
    h[0] &= kMask44;
}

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
    m_havePowers = false;
    return true;
}

// Row k receives r^(k+1), got by multiplying the previous power by r. absorb calls this on the
// first vector run after init, so short messages skip the cost.
void _zdPoly1305::makePowers()
{
    const uint64_t s1 = m_r[1] * 20, s2 = m_r[2] * 20;
    uint64_t p[3] = {m_r[0], m_r[1], m_r[2]}, limbs[5];
    for (int k = 0; k < 8; ++k) {
        if (k)
            mulModR(p[0], p[1], p[2], m_r, s1, s2);
        to26(p, limbs);
        for (int i = 0; i < 5; ++i)
            m_rPow26[k][i] = uint32_t(limbs[i]);
    }
    m_havePowers = true;
}

void _zdPoly1305::absorb(const unsigned char *m, size_t nblocks, uint64_t hibit)
{
#if defined(__x86_64__)
    bool wide = cpuHas(kCpuAvx512), avx2 = cpuHas(kCpuAvx2);
    // The kernels receive no hibit, so a padded last block, which has hibit 0, must go through the
    // scalar loop.
    if (hibit && nblocks >= kVectorBlocks && (wide || avx2)) {
        if (!m_havePowers)
            makePowers();
        // Of 21 blocks the 8-lane kernel takes 16 and leaves 5 to the loop below; the 4-lane one
        // takes 20 and leaves 1.
        size_t n = nblocks & (wide ? ~size_t(7) : ~size_t(3));
        uint64_t limbs[5];
        to26(m_h, limbs);
        if (wide)
            poly1305Blocks8Avx512(limbs, m_rPow26, m, n);
        else
            poly1305Blocks4Avx2(limbs, m_rPow26, m, n);
        from26(limbs, m_h);
        m += 16 * n;
        nblocks -= n;
    }
#endif
    const uint64_t s1 = m_r[1] * 20, s2 = m_r[2] * 20; // 2^130 = 5 mod p, and the limbs are 44 bits apart
    uint64_t h0 = m_h[0], h1 = m_h[1], h2 = m_h[2];
    while (nblocks--) {
        uint64_t t0 = load64le(m), t1 = load64le(m + 8);
        h0 += t0 & kMask44;
        h1 += ((t0 >> 44) | (t1 << 20)) & kMask44;
        // This limb has weight 2^88, so a hibit of 1 << 40 is the 2^128 bit that marks a full
        // 16-byte block.
        h2 += ((t1 >> 24) & kMask42) | hibit;
        mulModR(h0, h1, h2, m_r, s1, s2);
        m += 16;
    }
    m_h[0] = h0;
    m_h[1] = h1;
    m_h[2] = h2;
}

bool _zdPoly1305::saveScalar(Poly1305Scalar &s) const
{
    if (m_pendingCount)
        return false;
    u128 t = u128(m_h[0]) + (u128(m_h[1]) << 44);
    const uint64_t h0 = uint64_t(t);
    t = (t >> 64) + (u128(m_h[2]) << 24);
    const uint64_t h1 = uint64_t(t), h2 = uint64_t(t >> 64);
    // Down to h2 <= 4, as the block function needs: bits from 2^130 on times 5.
    t = u128(h0) + (h2 >> 2) * 5;
    s.h0 = uint64_t(t);
    t = u128(h1) + uint64_t(t >> 64);
    s.h1 = uint64_t(t);
    s.h2 = (h2 & 3) + uint64_t(t >> 64);
    s.r0 = m_r[0] | (m_r[1] << 44);
    s.r1 = (m_r[1] >> 20) | (m_r[2] << 24);
    return true;
}

void _zdPoly1305::restoreScalar(const Poly1305Scalar &s)
{
    m_h[0] = s.h0 & kMask44;
    m_h[1] = ((s.h0 >> 44) | (s.h1 << 20)) & kMask44;
    // h2 is not masked: a value of 4 puts 2^42 in this limb, and the next multiplication or finish
    // folds it back.
    m_h[2] = (s.h1 >> 24) | (s.h2 << 40);
}

bool _zdPoly1305::processBlocks(bool final, const unsigned char *bytes, size_t length)
{
    absorb(bytes, length / 16, final ? 0 : (1ULL << 40));
    size_t tail = length % 16;
    if (tail) {
        // The tail is written from the start of m_pending, so update has to empty the pending
        // block before it calls this method.
        std::memcpy(m_pending, bytes + length - tail, tail);
        m_pendingCount = uint32_t(tail);
    }
    return true;
}

bool _zdPoly1305::update(const unsigned char *bytes, uint32_t length)
{
    if (!bytes || !length)
        return true;
    if (m_pendingCount) {
        // With 5 bytes pending and 20 arriving, 11 complete the block and the other 9 become the
        // new pending tail.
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
        // The 1 byte directly after the message takes the place of hibit, so the block is absorbed
        // with hibit 0.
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
    // If h + 5 is below 2^130, g2 wraps, its top bit is set and keep is 0; otherwise keep is all
    // ones. For h = p, g is 0 and is taken. Masks avoid a branch on secret data.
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
    // The tag is a sum modulo 2^128: this mask drops the carry out of the limb, and the shift by
    // 24 below drops its top two bits.
    h2 &= kMask42;
    store64le(out, h0 | (h1 << 44));
    store64le(out + 8, (h1 >> 20) | (h2 << 24));
    secureZero(m_key, sizeof m_key);
    secureZero(m_rPow26, sizeof m_rPow26);
    m_havePowers = false;
    return true;
}

bool poly1305Auth(const unsigned char *key32, const unsigned char *msg, uint32_t length, unsigned char *out16)
{
    if (!key32 || !out16)
        return false;
    _zdPoly1305 p;
    p.init(key32);
    p.update(msg, length);
    return p.finish(out16);
}

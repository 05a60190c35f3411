// The Poly1305 one-time authenticator (RFC 8439 section 2.5).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zandrel::crypto {
struct Poly1305Scalar;
}

class _zdPoly1305 {
public:
    _zdPoly1305() : m_pendingCount(0) {}
    virtual ~_zdPoly1305() = default;

    // False for a null key; else keys the authenticator (r clamped, s kept).
    bool init(const unsigned char *key32);
    // Absorbs bytes; a null pointer or length 0 changes nothing.
    bool update(const unsigned char *bytes, uint32_t length);
    // Writes the 16-byte tag and wipes the key copy; false for a null out.
    bool finish(unsigned char *out16);
    // Absorbs the full blocks and keeps a shorter tail as the pending block.
    bool processBlocks(bool final, const unsigned char *bytes, size_t length);
    // For a kernel that absorbs whole blocks itself: false while a partial
    // block is pending; else the accumulator and r in radix 2^64, to be
    // given back to restoreScalar when the kernel is done.
    bool saveScalar(zandrel::crypto::Poly1305Scalar &s) const;
    void restoreScalar(const zandrel::crypto::Poly1305Scalar &s);

private:
    void absorb(const unsigned char *blocks, size_t nblocks, uint64_t hibit);
    // r^1..r^8 in 26-bit limbs for the lane bodies.
    void makePowers();

    unsigned char m_key[32] = {};
    // The accumulator and r in limbs of 44, 44 and 42 bits (64-bit products).
    uint64_t m_h[3] = {};
    uint64_t m_r[3] = {};
    unsigned char m_pending[16] = {};
    uint32_t m_pendingCount;
    uint32_t m_rPow26[8][5] = {};
    bool m_havePowers = false;
};

// The tag of a whole message in one call; false for a null key or out.
bool poly1305Auth(const unsigned char *key32, const unsigned char *msg, uint32_t length, unsigned char *out16);

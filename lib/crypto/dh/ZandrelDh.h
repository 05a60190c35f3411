// Finite-field Diffie-Hellman: a group (p, g), the private exponent x, the
// public value e = g^x mod p and the shared secret K = f^x mod p.
#pragma once

#include <cstdint>

#include "crypto/CoreTypes.h"
#include "crypto/bignum/MpInt.h"
#include "crypto/bignum/ZandrelBignum.h"

class ZandrelDh {
public:
    ZandrelDh() = default;
    virtual ~ZandrelDh() = default;

    // RFC 2409 group 2 (1024 bits) or RFC 3526 group 14 (2048 bits), g = 2.
    bool setStandardGroup(int group, LogBase &log);
    // A peer's group; false for an even or short p (under 512 bits) or g outside 2..p-2.
    bool setPG(const ZandrelBignum &p, const ZandrelBignum &g);
    // A random x of bits bits (1..60000), below the group order when that is
    // shorter (below p-1 when the order is unknown), and e = g^x mod p.
    bool create_E(uint32_t bits, LogBase &log);
    // K = f^x mod p; false for f <= 1 or f >= p-1.
    bool computeSharedSecret(const ZandrelBignum &f);
    // Big-endian p, g and e, appended.
    bool getParams(DataBuffer &p, DataBuffer &g, DataBuffer &e) const;

    const ZandrelBignum &getE() const { return m_eNum; }
    const ZandrelBignum &getK() const { return m_kNum; }

private:
    bool setGroup(const mp_int &p, const mp_int &g, bool safePrime);

    mp_int m_p, m_g, m_x, m_e, m_k;
    // The order of g: (p-1)/2 for the standard safe-prime groups, else zero (unknown).
    mp_int m_order;
    // The bound on x's size, which the constant-time powers run over.
    uint32_t m_xBits = 0;
    ZandrelBignum m_eNum, m_kNum;
};

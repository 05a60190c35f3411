// A DSA key (FIPS 186-4): the domain parameters P, Q, G, the public Y and,
// for a private key, X.
#pragma once

#include <cstdint>

#include "crypto/bignum/MpInt.h"
#include "crypto/rsa/ZdKeyBase.h"

class dsa_key : public _zdKeyBase {
public:
    dsa_key() = default;
    ~dsa_key() override = default;

    bool isPrivate() const { return m_isPrivate; }
    // Bits of P.
    uint32_t bitLength() const;
    bool copyFrom(const dsa_key &other);
    void clear();
    // Y = G^X mod P, for a key whose format carried no public value.
    bool derivePublic();

    bool m_isPrivate = false;
    // The size of Q in bytes (20 for the SSH form).
    uint32_t m_qBytes = 20;
    mp_int P, Q, G, Y, X;
};

// The numbers of an RSA key in limb form with their Montgomery set-ups, made
// on first use and kept with the key: the set-up of a 2048-bit modulus costs
// more than the rest of a public-key operation. A set-up is made afresh when
// the key's numbers no longer match the ones it was made from.
#pragma once

#include <memory>

#include "core/objects/ZandrelCritSec.h"
#include "crypto/bignum/MpMont.h"

class rsa_key;

struct RsaPublicSetUp {
    mpnat::Nat n, e;
    mpnat::MontContext ctx;
};

struct RsaPrivateSetUp {
    mpnat::Nat p, q, dP, dQ, qInv;
    mpnat::MontContext ctxP, ctxQ;
    // The exponent bits both CRT powers run over.
    size_t expBits = 0;
};

class RsaSetUp {
public:
    // Null for an even or zero modulus, or when memory runs out.
    std::shared_ptr<const RsaPublicSetUp> publicPart(const rsa_key &key) const;
    // Null unless the key has its CRT numbers and odd primes, or when memory runs out.
    std::shared_ptr<const RsaPrivateSetUp> privatePart(const rsa_key &key) const;
    void reset();

private:
    mutable ZandrelCritSec m_lock;
    mutable std::shared_ptr<const RsaPublicSetUp> m_public;
    mutable std::shared_ptr<const RsaPrivateSetUp> m_private;
};

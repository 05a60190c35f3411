/*
 * Copies and clears a DSA key, both over the same seven members, and rebuilds its public value
 * from the private one.
 */
#include "crypto/dsa/DsaKey.h"

#include "crypto/bignum/ZandrelMp.h"

uint32_t dsa_key::bitLength() const
{
    return uint32_t(ZandrelMp::countBits(P));
}

bool dsa_key::copyFrom(const dsa_key &other)
{
    if (this == &other)
        return true;
    m_isPrivate = other.m_isPrivate;
    m_qBytes = other.m_qBytes;
    return ZandrelMp::copy(other.P, P) == MP_OKAY && ZandrelMp::copy(other.Q, Q) == MP_OKAY &&
           ZandrelMp::copy(other.G, G) == MP_OKAY && ZandrelMp::copy(other.Y, Y) == MP_OKAY &&
           ZandrelMp::copy(other.X, X) == MP_OKAY;
}

void dsa_key::clear()
{
    m_isPrivate = false;
    m_qBytes = 20;
    P.zero();
    Q.zero();
    G.zero();
    Y.zero();
    X.zero();
}

bool dsa_key::derivePublic()
{
    // An even P, which includes the zero that clear() leaves, is refused before the power with the
    // secret X.
    if (!ZandrelMp::isOdd(P))
        return false;
    return ZandrelMp::exptmodSecret(G, X, P, Y) == MP_OKAY;
}

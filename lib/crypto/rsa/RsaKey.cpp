#include "crypto/rsa/RsaKey.h"

#include "crypto/bignum/ZandrelMp.h"

uint32_t rsa_key::get_ModulusBitLen() const
{
    return m_modulusBits ? m_modulusBits : uint32_t(ZandrelMp::countBits(N));
}

bool rsa_key::hasCrt() const
{
    return !ZandrelMp::isZero(p) && !ZandrelMp::isZero(q) && !ZandrelMp::isZero(dP) && !ZandrelMp::isZero(dQ) &&
           !ZandrelMp::isZero(qInv);
}

bool rsa_key::isPlausible() const
{
    return ZandrelMp::isOdd(N) && ZandrelMp::compareDigit(N, 1) > 0 && ZandrelMp::compareDigit(e, 1) > 0 &&
           ZandrelMp::compare(e, N) < 0;
}

bool rsa_key::copyFrom(const rsa_key &other)
{
    if (&other == this)
        return true;
    const mp_int *from[8] = {&other.e, &other.N, &other.d, &other.p, &other.q, &other.dP, &other.dQ, &other.qInv};
    mp_int *to[8] = {&e, &N, &d, &p, &q, &dP, &dQ, &qInv};
    for (int i = 0; i < 8; ++i)
        if (ZandrelMp::copy(*from[i], *to[i]) != MP_OKAY)
            return false;
    m_modulusBits = other.m_modulusBits;
    m_isPrivate = other.m_isPrivate;
    CritSecExitor lock(m_blinding.lock);
    m_blinding.uses = 0;
    return true;
}

void rsa_key::clear()
{
    for (mp_int *v : {&e, &N, &d, &p, &q, &dP, &dQ, &qInv})
        v->zero();
    m_modulusBits = 0;
    m_isPrivate = false;
    CritSecExitor lock(m_blinding.lock);
    // Released, not just emptied: the allocator wipes what it frees.
    mpnat::Nat().swap(m_blinding.a);
    mpnat::Nat().swap(m_blinding.ai);
    m_blinding.uses = 0;
    m_blinding.drawnFor.reset();
    m_setUp.reset();
}

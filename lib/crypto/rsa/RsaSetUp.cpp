#include "crypto/rsa/RsaSetUp.h"

#include <algorithm>

#include "crypto/bignum/MpGuard.h"
#include "crypto/rsa/RsaKey.h"

using namespace mpnat;

namespace {

bool same(const Nat &kept, const mp_int &now) { return compare(kept, load(now)) == 0 && now.sign == 0; }

std::shared_ptr<const RsaPublicSetUp> makePublic(const rsa_key &key)
{
    auto s = std::make_shared<RsaPublicSetUp>();
    s->n = load(key.N);
    s->e = load(key.e);
    if (key.N.sign || key.e.sign || !s->ctx.init(s->n))
        return nullptr;
    return s;
}

std::shared_ptr<const RsaPrivateSetUp> makePrivate(const rsa_key &key)
{
    if (!key.hasCrt())
        return nullptr;
    for (const mp_int *v : {&key.p, &key.q, &key.dP, &key.dQ, &key.qInv})
        if (v->sign)
            return nullptr;
    auto s = std::make_shared<RsaPrivateSetUp>();
    s->p = load(key.p);
    s->q = load(key.q);
    s->dP = load(key.dP);
    s->dQ = load(key.dQ);
    s->qInv = load(key.qInv);
    if (!s->ctxP.init(s->p) || !s->ctxQ.init(s->q))
        return nullptr;
    for (const Nat *v : {&s->p, &s->q, &s->dP, &s->dQ})
        s->expBits = std::max(s->expBits, bitLength(*v));
    return s;
}

} // namespace

std::shared_ptr<const RsaPublicSetUp> RsaSetUp::publicPart(const rsa_key &key) const
{
    try {
        CritSecExitor lock(m_lock);
        if (!m_public || !same(m_public->n, key.N) || !same(m_public->e, key.e))
            m_public = makePublic(key);
        return m_public;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

std::shared_ptr<const RsaPrivateSetUp> RsaSetUp::privatePart(const rsa_key &key) const
{
    try {
        CritSecExitor lock(m_lock);
        const RsaPrivateSetUp *s = m_private.get();
        if (!s || !same(s->p, key.p) || !same(s->q, key.q) || !same(s->dP, key.dP) || !same(s->dQ, key.dQ) ||
            !same(s->qInv, key.qInv))
            m_private = makePrivate(key);
        return m_private;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

void RsaSetUp::reset()
{
    CritSecExitor lock(m_lock);
    m_public.reset();
    m_private.reset();
}

/*
 * Keeps one curve id and answers every question about the curve from a fixed table. The two
 * loaders match a name or an OID text against the table and store the id; the getters look that id
 * up again at each call, so copying or clearing a curve is a matter of one integer. Id 0 stands
 * for no curve, so no table entry may use it.
 */
#include "crypto/ec/ZdEccCurve.h"

#include <strings.h>

#include <cstring>

#include "core/log/LogBase.h"

namespace {

struct CurveNames {
    int id;
    const char *name, *jwk, *oid;
    // The field size in bytes is the bit size rounded up: 521 bits take 66 bytes, with one bit in
    // the top byte.
    uint32_t bytes, bits;
};

const CurveNames kCurves[] = {
    {EcGroup::kP256, "secp256r1", "P-256", "1.2.840.10045.3.1.7", 32, 256},
    {EcGroup::kP384, "secp384r1", "P-384", "1.3.132.0.34", 48, 384},
    {EcGroup::kP521, "secp521r1", "P-521", "1.3.132.0.35", 66, 521},
    {EcGroup::kSecp256k1, "secp256k1", "secp256k1", "1.3.132.0.10", 32, 256},
};

const CurveNames *byId(int id)
{
    for (const CurveNames &c : kCurves)
        if (c.id == id)
            return &c;
    return nullptr;
}

} // namespace

bool _zdEccCurve::loadId(int id)
{
    m_id = id;
    return true;
}

bool _zdEccCurve::loadCurveByName(const char *name, LogBase &log)
{
    // Reset first, so a failed load leaves no curve rather than the previous one.
    m_id = 0;
    if (!name) {
        log.logError("No curve name.");
        return false;
    }
    if (strcasecmp(name, "ecdsa-sha2-nistp256") == 0)
        return loadId(EcGroup::kP256);
    for (const CurveNames &c : kCurves)
        if (strcasecmp(name, c.name) == 0 || strcasecmp(name, c.jwk) == 0)
            return loadId(c.id);
    log.logError("Unsupported elliptic curve.");
    log.logData("curveName", name);
    return false;
}

bool _zdEccCurve::loadCurveByOid(const char *oid, LogBase &log)
{
    m_id = 0;
    for (const CurveNames &c : kCurves)
        if (oid && std::strcmp(oid, c.oid) == 0)
            return loadId(c.id);
    log.logError("Unsupported elliptic curve OID.");
    log.logData("curveOid", oid ? oid : "");
    return false;
}

bool _zdEccCurve::copyFrom(const _zdEccCurve &other)
{
    m_id = other.m_id;
    return true;
}

uint32_t _zdEccCurve::byteLen() const
{
    const CurveNames *c = byId(m_id);
    return c ? c->bytes : 0;
}

uint32_t _zdEccCurve::fieldBits() const
{
    const CurveNames *c = byId(m_id);
    return c ? c->bits : 0;
}

// Like the other two text getters, gives an empty string and not null when no curve is loaded.
const char *_zdEccCurve::name() const
{
    const CurveNames *c = byId(m_id);
    return c ? c->name : "";
}

const char *_zdEccCurve::oid() const
{
    const CurveNames *c = byId(m_id);
    return c ? c->oid : "";
}

const char *_zdEccCurve::jwkName() const
{
    const CurveNames *c = byId(m_id);
    return c ? c->jwk : "";
}

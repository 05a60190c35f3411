// A named elliptic curve: its SEC 2 name, OID, JWK name and byte size.
#pragma once

#include <cstdint>

#include "core/strings/StringBuffer.h"
#include "crypto/ec/EcGroup.h"

class _zdEccCurve {
public:
    _zdEccCurve() = default;
    virtual ~_zdEccCurve() = default;

    // "secp256r1", "secp384r1", "secp521r1", "secp256k1", their JWK names
    // ("P-256", "P-384", "P-521") and the SSH name "ecdsa-sha2-nistp256"
    // (any case). Other SSH curve names are refused, as every unknown name.
    bool loadCurveByName(const char *name, LogBase &log);
    // By dotted OID text (1.2.840.10045.3.1.7, 1.3.132.0.34, 1.3.132.0.35, 1.3.132.0.10).
    bool loadCurveByOid(const char *oid, LogBase &log);
    void clear() { m_id = 0; }
    bool copyFrom(const _zdEccCurve &other);

    bool isLoaded() const { return m_id != 0; }
    int curveId() const { return m_id; }
    const EcGroup *group() const { return EcGroup::forCurve(m_id); }
    // Bytes of a field element: 32, 48, 66; 0 when no curve is loaded.
    uint32_t byteLen() const;
    // The field size in bits: 256, 384, 521.
    uint32_t fieldBits() const;
    const char *name() const;
    const char *oid() const;
    const char *jwkName() const;

private:
    bool loadId(int id);
    int m_id = 0;
};

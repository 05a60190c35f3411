// An elliptic-curve key: the curve, the public point and, for a private key,
// the scalar. ECDH and ECDSA (SEC 1 v2) on the named curves.
#pragma once

#include <cstdint>

#include "crypto/CoreTypes.h"
#include "crypto/bignum/MpInt.h"
#include "crypto/ec/ZdEccCurve.h"
#include "crypto/ec/ZdEccPoint.h"
#include "crypto/rsa/ZdKeyBase.h"

class _zdPrng;

class _zdEccKey : public _zdKeyBase {
public:
    _zdEccKey() = default;
    ~_zdEccKey() override = default;

    // A new key pair on the named curve. The scalar always comes from the
    // process CSPRNG, whatever generator is passed.
    bool generateNewKey_ecc(const char *curveName, _zdPrng *generator, LogBase &log);
    // A public key: an X9.63 point on the named curve, validated.
    bool loadSshPubKey(const char *curveName, const DataBuffer &point, LogBase &log);
    // A private key from its scalar (big-endian) on a loaded curve; the public
    // point is checked against the scalar when given (may be empty), else derived.
    bool loadPrivate(const _zdEccCurve &curve, const DataBuffer &scalar, const DataBuffer &point, LogBase &log);
    bool exportPublicPoint(DataBuffer &out, LogBase &log) const;
    // The scalar, big-endian, left-padded to the curve size (a secure buffer).
    bool exportPrivateScalar(DataBuffer &out, LogBase &log) const;

    // ECDH: the X of d * Q, the curve's size in bytes.
    bool sharedSecret(const _zdEccKey &peer, DataBuffer &out, LogBase &log) const;
    // ECDSA over a hash: a DER SEQUENCE { r, s } or a raw r || s of twice the
    // curve size. True when the check ran; verified tells whether it holds.
    bool eccVerifyHash(const unsigned char *sig, uint32_t sigLen, const unsigned char *hash, uint32_t hashLen,
                       bool &verified, LogBase &log) const;
    // A fresh RFC 6979 nonce (with random input) per signature.
    bool eccSignHash(const unsigned char *hash, uint32_t hashLen, _zdPrng *generator, bool asDer, DataBuffer &out,
                     LogBase &log) const;

    uint32_t getBitLength() const { return m_curve.byteLen() * 8; }
    bool isPrivate() const { return m_isPrivate; }
    const _zdEccCurve &curve() const { return m_curve; }
    const _zdEccPoint &publicPoint() const { return m_pub; }
    bool copyFrom(const _zdEccKey &other);
    void clear();

private:
    bool scalarBytes(unsigned char *out) const;

    bool m_isPrivate = false;
    _zdEccCurve m_curve;
    _zdEccPoint m_pub;
    mp_int m_k;
};

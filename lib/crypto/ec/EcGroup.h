// The arithmetic of one named short-Weierstrass curve on byte strings of the
// curve's size (big-endian, left-padded). Operations on secret scalars run in
// constant time; ECDSA verification need not.
#pragma once

#include <cstdint>

class EcGroup {
public:
    // Curves the library knows, by their SEC 2 names.
    enum CurveId { kP256 = 1, kP384 = 2, kP521 = 3, kSecp256k1 = 4 };
    static constexpr uint32_t kMaxBytes = 66;

    virtual ~EcGroup() = default;
    // The shared instance of a curve; null for an unknown id.
    static const EcGroup *forCurve(int id);

    virtual uint32_t byteLen() const = 0;
    virtual uint32_t orderBits() const = 0;
    // The order n, byteLen() bytes.
    virtual const unsigned char *orderBytes() const = 0;

    // True when x, y are below p and y^2 = x^3 + ax + b.
    virtual bool isOnCurve(const unsigned char *x, const unsigned char *y) const = 0;
    // The y of parity odd for x; false when x is not on the curve.
    virtual bool decompress(const unsigned char *x, bool odd, unsigned char *y) const = 0;
    // k * P in constant time (k below 2^(8 byteLen)); false for the point at infinity.
    virtual bool scalarMult(const unsigned char *k, const unsigned char *px, const unsigned char *py,
                            unsigned char *outX, unsigned char *outY) const = 0;
    virtual bool baseMult(const unsigned char *k, unsigned char *outX, unsigned char *outY) const = 0;
    // True for a scalar in [1, n-1].
    virtual bool isValidScalar(const unsigned char *k) const = 0;

    // ECDSA with the secret d and nonce k (both in [1, n-1]) over z, the
    // hash already cut to the order's bits (byteLen bytes). False when r or s
    // came out zero: the caller draws another nonce.
    virtual bool ecdsaSign(const unsigned char *d, const unsigned char *k, const unsigned char *z, unsigned char *r,
                           unsigned char *s) const = 0;
    virtual bool ecdsaVerify(const unsigned char *qx, const unsigned char *qy, const unsigned char *z,
                             const unsigned char *r, const unsigned char *s) const = 0;
};

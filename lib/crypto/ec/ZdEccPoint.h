// An affine point of a named curve, its coordinates kept as big-endian bytes
// of the curve's size; never the point at infinity.
#pragma once

#include <cstdint>

#include "crypto/CoreTypes.h"
#include "crypto/ec/EcGroup.h"

class _zdEccCurve;

class _zdEccPoint {
public:
    _zdEccPoint() = default;
    virtual ~_zdEccPoint() = default;

    // An X9.63 point on the curve: 04 || X || Y, or 02/03 || X compressed.
    // False when malformed, off the curve or the point at infinity (a lone 00).
    bool loadEccPoint(const _zdEccCurve &curve, const unsigned char *bytes, uint32_t n, LogBase &log);
    // Coordinates already checked by the caller (results of the group arithmetic).
    void setCoordinates(const unsigned char *x, const unsigned char *y, uint32_t len);
    // Appends 04 || X || Y, each left-padded to curveSize bytes (at least the curve's own).
    bool exportEccPoint(uint32_t curveSize, DataBuffer &out, LogBase &log) const;
    void clear() { m_len = 0; }

    bool isSet() const { return m_len != 0; }
    uint32_t coordLen() const { return m_len; }
    const unsigned char *x() const { return m_x; }
    const unsigned char *y() const { return m_y; }

private:
    unsigned char m_x[EcGroup::kMaxBytes] = {};
    unsigned char m_y[EcGroup::kMaxBytes] = {};
    uint32_t m_len = 0;
};

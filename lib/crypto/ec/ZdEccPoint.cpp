/*
 * Parses, stores and writes public points in the X9.63 encodings. loadEccPoint() works on local
 * arrays and hands them to setCoordinates() only after the group has accepted them, so m_len stays
 * 0 after any failure and marks the point as unset.
 */
#include "crypto/ec/ZdEccPoint.h"

#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "crypto/ec/ZdEccCurve.h"

bool _zdEccPoint::loadEccPoint(const _zdEccCurve &curve, const unsigned char *bytes, uint32_t n, LogBase &log)
{
    m_len = 0;
    const EcGroup *g = curve.group();
    if (!g || !bytes || n == 0) {
        log.logError("No curve or no point bytes.");
        return false;
    }
    const uint32_t len = g->byteLen();
    unsigned char x[EcGroup::kMaxBytes], y[EcGroup::kMaxBytes];
    // The prefix and the length must agree: for P-256, 04 needs 65 bytes and 02 or 03 needs 33.
    if (bytes[0] == 0x04 && n == 1 + 2 * len) {
        std::memcpy(x, bytes + 1, len);
        std::memcpy(y, bytes + 1 + len, len);
        if (!g->isOnCurve(x, y)) {
            log.logError("The point is not on the curve.");
            return false;
        }
    } else if ((bytes[0] == 0x02 || bytes[0] == 0x03) && n == 1 + len) {
        std::memcpy(x, bytes + 1, len);
        // The prefix carries the parity of Y, 03 meaning odd. The call fails when no Y exists for
        // this X.
        if (!g->decompress(x, bytes[0] == 0x03, y)) {
            log.logError("The point is not on the curve.");
            return false;
        }
    } else {
        log.logError(n == 1 && bytes[0] == 0 ? "The point at infinity is not a public key." : "Malformed EC point.");
        log.logDataUint32("pointLength", n);
        return false;
    }
    setCoordinates(x, y, len);
    return true;
}

// Does not check len, which must not exceed EcGroup::kMaxBytes.
void _zdEccPoint::setCoordinates(const unsigned char *x, const unsigned char *y, uint32_t len)
{
    std::memcpy(m_x, x, len);
    std::memcpy(m_y, y, len);
    m_len = len;
}

bool _zdEccPoint::exportEccPoint(uint32_t curveSize, DataBuffer &out, LogBase &log) const
{
    if (!m_len) {
        log.logError("No EC point.");
        return false;
    }
    // A curveSize below the stored length, even 0, has no effect. With 32-byte coordinates and a
    // curveSize of 48, each gets 16 zeros in front and the output is 97 bytes.
    const uint32_t size = curveSize > m_len ? curveSize : m_len;
    const uint32_t pad = size - m_len;
    return out.appendChar(0x04) && out.appendCharN(0, pad) && out.append(m_x, m_len) && out.appendCharN(0, pad) &&
           out.append(m_y, m_len);
}

/*
 * Pads data up to a whole cipher block and, on the way back, finds how many trailing bytes are
 * padding for the two schemes that record a length in the last byte.
 */
#include "crypto/CipherPadding.h"

#include "core/DataBuffer.h"
#include "core/LogBase.h"
#include "crypto/ZandrelRand.h"

namespace zandrel::crypto {

bool appendPadding(DataBuffer &data, int scheme, uint32_t blockSize)
{
    uint32_t b = blockSize == 8 ? 8 : 16;
    uint32_t rem = data.getSize() % b;
    // p runs from 1 to b: 20 bytes with b = 16 give p = 12, while 32 bytes give p = 16, a whole
    // extra block that schemes 0 and 1 do add.
    uint32_t p = b - rem;
    switch (scheme) {
    case 0:
        return data.appendCharN((unsigned char)p, p);
    case 1: {
        if (!ZandrelRand::genRandomBytes(p - 1, data))
            return false;
        return data.appendChar((unsigned char)p);
    }
    case 2:
        return rem == 0 || ZandrelRand::genRandomBytes(p, data);
    case 3:
        return rem == 0 || data.appendCharN(0, p);
    case 4:
        return rem == 0 || data.appendCharN(' ', p);
    default:
        return true;
    }
}

bool checkedPaddingLength(const unsigned char *data, uint32_t n, int scheme, uint32_t maxPad, uint32_t &padLen,
                          LogBase &log)
{
    padLen = 0;
    if (scheme != 0 && scheme != 1)
        return true;
    uint32_t p = n ? data[n - 1] : 0;
    // p <= n keeps the loop below from starting before the data; empty input gives p = 0 and is
    // rejected.
    bool valid = p >= 1 && p <= maxPad && p <= n;
    if (valid && scheme == 0) {
        unsigned char diff = 0;
        // Differences are ORed together with no early exit, so the loop's length does not depend
        // on where a mismatch lies.
        for (uint32_t i = n - p; i < n; ++i)
            diff |= (unsigned char)(data[i] ^ p);
        valid = diff == 0;
    }
    if (!valid) {
        log.logError("Invalid padding: wrong key or corrupt data.");
        return false;
    }
    padLen = p;
    return true;
}

} // namespace zandrel::crypto

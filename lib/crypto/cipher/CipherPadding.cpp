#include "crypto/cipher/CipherPadding.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"

namespace zandrel::crypto {

bool appendPadding(DataBuffer &data, int scheme, uint32_t blockSize)
{
    if (scheme < 0 || scheme > 4)
        return true;
    // The random, zero and space schemes add nothing to whole blocks.
    if (scheme >= 2 && data.getSize() % (blockSize == 8 ? 8 : 16) == 0)
        return true;
    return data.appendPadding(scheme, blockSize) != 0;
}

bool checkedPaddingLength(const unsigned char *data, uint32_t n, int scheme, uint32_t maxPad, uint32_t &padLen,
                          LogBase &log)
{
    if (DataBuffer::checkedPaddingLength(data, n, scheme, maxPad, padLen))
        return true;
    log.logError("Invalid padding: wrong key or corrupt data.");
    return false;
}

} // namespace zandrel::crypto

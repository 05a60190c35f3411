// Block padding of the cipher framework: schemes 0 (count bytes), 1 (random
// bytes then a count), 2 (random bytes), 3 (zeros) and 4 (spaces).
#pragma once

#include <cstdint>

#include "crypto/CoreTypes.h"

namespace zandrel::crypto {

// Appends the scheme's padding for the block size; false when random bytes
// cannot be had (nothing is appended then). Unknown schemes append nothing.
bool appendPadding(DataBuffer &data, int scheme, uint32_t blockSize);
// The length of the padding of schemes 0 and 1 at the end of n bytes, after
// checking it (count in 1..maxPad, no longer than the data, and for scheme 0
// every pad byte equal to the count); false when it is not valid. Other
// schemes have no padding to remove (length 0).
bool checkedPaddingLength(const unsigned char *data, uint32_t n, int scheme, uint32_t maxPad, uint32_t &padLen,
                          LogBase &log);

} // namespace zandrel::crypto

// The library's one access to system entropy: the kernel's getrandom.
#pragma once

#include <cstdint>

#include "crypto/CoreTypes.h"

class _zdEntropy {
public:
    virtual ~_zdEntropy() = default;

    // Writes count bytes of system entropy; false for a negative count, a null
    // destination or when the system gives none. The flag is not used.
    static bool getEntropy(int32_t count, bool flag, unsigned char *dest, LogBase &log);
    // The same without a log (used under the random source's lock).
    static bool fill(unsigned char *dest, uint32_t count);

    // Test hook: while set, the system gives no entropy.
    static void simulateUnavailable(bool unavailable);
};

/*
 * Manages the digit block behind mp_int, wiping all alloc digits, not only those in use, whenever
 * a block is freed or the value is set to zero, because old digits can remain above used.
 */
#include "crypto/bignum/MpInt.h"

#include <cstring>
#include <utility>

#include "core/platform/ByteOrder.h"
#include "core/strings/CStrings.h"

mp_int::~mp_int()
{
    if (dp) {
        zandrel::crypto::secureZero(dp, sizeof(uint32_t) * uint32_t(alloc));
        freeNullSafe(dp);
    }
}

bool mp_int::grow(int n)
{
    if (n <= alloc)
        return true;
    // Round up so that a run of small growths reallocates rarely.
    const int want = (n + 15) & ~15;
    // Asking for 17 digits allocates 32. The old block is untouched until the new one exists, so a
    // failed allocation leaves the value intact.
    uint32_t *block = allocUint32Array(uint32_t(want));
    if (!block)
        return false;
    std::memset(block, 0, sizeof(uint32_t) * uint32_t(want));
    if (dp) {
        // Only the digits in use are copied; the memset has already made the rest zero.
        std::memcpy(block, dp, sizeof(uint32_t) * uint32_t(used));
        zandrel::crypto::secureZero(dp, sizeof(uint32_t) * uint32_t(alloc));
        freeNullSafe(dp);
    }
    dp = block;
    alloc = want;
    return true;
}

void mp_int::clamp()
{
    // Digits 5, 0, 0 with used = 3 end with used = 1; the block keeps its size.
    while (used > 0 && dp[used - 1] == 0)
        --used;
    if (used == 0)
        sign = 0;
}

void mp_int::zero()
{
    if (dp)
        zandrel::crypto::secureZero(dp, sizeof(uint32_t) * uint32_t(alloc));
    used = 0;
    sign = 0;
}

void mp_int::exchange(mp_int &other)
{
    std::swap(dp, other.dp);
    std::swap(used, other.used);
    std::swap(alloc, other.alloc);
    std::swap(sign, other.sign);
}

// One step of a column sum: (c2:c1:c0) += x * y with MULX and one ADD/ADC
// chain. The next step's ADD starts a fresh chain, so consecutive steps
// overlap and only the words carry a dependency.
#pragma once

#include "crypto/bignum/MpNat.h"

namespace mpnat {

__attribute__((target("bmi2"), always_inline)) inline void mulAdd(u64 &c0, u64 &c1, u64 &c2, u64 x, u64 y)
{
    u64 lo, hi;
    __asm__("mulxq %[x], %[lo], %[hi]\n\t"
            "addq %[lo], %[c0]\n\t"
            "adcq %[hi], %[c1]\n\t"
            "adcq $0, %[c2]"
            : [c0] "+r"(c0), [c1] "+r"(c1), [c2] "+r"(c2), [lo] "=&r"(lo), [hi] "=&r"(hi)
            : [x] "rm"(x), "d"(y)
            : "cc");
}

} // namespace mpnat

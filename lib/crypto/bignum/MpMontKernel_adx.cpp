#include "crypto/bignum/MpMontKernel.h"

#include <cstring>

namespace mpnat {

namespace {

#define ZD_MULX_STEP(off)                                                                                    \
    "mulxq " #off "(%[a]), %[lo], %[top]\n\t"                                                                  \
    "adcxq " #off "(%[t]), %[lo]\n\t"                                                                          \
    "adoxq %[hi], %[lo]\n\t"                                                                                   \
    "movq %[lo], " #off "(%[t])\n\t"                                                                           \
    "movq %[top], %[hi]\n\t"

// t[0..k) += a[0..k) * b for k a multiple of 4; returns the carry word with the
// two flags. LEA and JRCXZ leave CF and OF alone, so both chains run through the loop.
__attribute__((target("bmi2,adx"))) inline u128 addMulRow(u64 *t, const u64 *a, size_t k, u64 b)
{
    u64 hi, lo, top;
    unsigned char cf, of;
    size_t groups = k / 4;
    __asm__ volatile("xorl %k[hi], %k[hi]\n\t"
                     "1:\n\t"
                     ZD_MULX_STEP(0) ZD_MULX_STEP(8) ZD_MULX_STEP(16) ZD_MULX_STEP(24)
                     "leaq 32(%[a]), %[a]\n\t"
                     "leaq 32(%[t]), %[t]\n\t"
                     "leaq -1(%[n]), %[n]\n\t"
                     "jrcxz 2f\n\t"
                     "jmp 1b\n\t"
                     "2:\n\t"
                     "setc %[cf]\n\t"
                     "seto %[of]\n\t"
                     : [t] "+r"(t), [a] "+r"(a), [n] "+c"(groups), [hi] "=&r"(hi), [lo] "=&r"(lo), [top] "=&r"(top),
                       [cf] "=&q"(cf), [of] "=&q"(of)
                     : "d"(b)
                     : "cc", "memory");
    return u128(hi) + cf + of;
}

#undef ZD_MULX_STEP

inline void fold(u64 *t, size_t k, u128 carry)
{
    const u128 x = u128(t[k]) + carry;
    t[k] = u64(x);
    t[k + 1] += u64(x >> 64);
}

} // namespace

// Separated operand scanning with a window that moves one limb per word of b:
// after adding m*n the low limb is zero and the window steps past it.
__attribute__((target("bmi2,adx"))) void montMulAdx(u64 *r, const u64 *a, const u64 *b, const u64 *n, u64 n0,
                                                    size_t k, u64 *t)
{
    std::memset(t, 0, sizeof(u64) * (2 * k + 2));
    for (size_t i = 0; i < k; ++i) {
        u64 *w = t + i;
        fold(w, k, addMulRow(w, a, k, b[i]));
        const u64 m = w[0] * n0;
        fold(w, k, addMulRow(w, n, k, m));
    }
    montFinalSubtract(r, t + k, n, k);
}

} // namespace mpnat

#include "crypto/bignum/MpMontKernel.h"
#include "crypto/bignum/MpKernelSteps.h"

#include <cstring>
#include <immintrin.h>

namespace mpnat {

namespace {

// One limb of a row: t[off] += a[off] * rdx, the low halves on the CF chain,
// the previous high half (in hi) on the OF chain.
#define ZD_MULX_STEP(off)                                                                                    \
    "mulxq " #off "(%[a]), %[lo], %[top]\n\t"                                                                  \
    "adcxq " #off "(%[t]), %[lo]\n\t"                                                                          \
    "adoxq %[hi], %[lo]\n\t"                                                                                   \
    "movq %[lo], " #off "(%[t])\n\t"                                                                           \
    "movq %[top], %[hi]\n\t"

// t[0..len) += a[0..len) * b for any len > 0: len % 4 single limbs, then groups
// of four; returns the carry word. LEA, MOV and JRCXZ leave CF and OF alone,
// so both chains run through the loops; the window plus the row fits one
// more word, so closing the chains into the carry word cannot overflow.
} // namespace

__attribute__((target("bmi2,adx"))) u64 addMulRowAdx(u64 *t, const u64 *a, size_t len, u64 b)
{
    u64 hi, lo, top;
    size_t singles = len % 4;
    const size_t groups = len / 4, zero = 0;
    __asm__ volatile("xorl %k[hi], %k[hi]\n\t"
                     "jrcxz 3f\n\t"
                     "2:\n\t"
                     ZD_MULX_STEP(0)
                     "leaq 8(%[a]), %[a]\n\t"
                     "leaq 8(%[t]), %[t]\n\t"
                     "leaq -1(%[n]), %[n]\n\t"
                     "jrcxz 3f\n\t"
                     "jmp 2b\n\t"
                     "3:\n\t"
                     "movq %[g], %[n]\n\t"
                     "jrcxz 5f\n\t"
                     "4:\n\t"
                     ZD_MULX_STEP(0) ZD_MULX_STEP(8) ZD_MULX_STEP(16) ZD_MULX_STEP(24)
                     "leaq 32(%[a]), %[a]\n\t"
                     "leaq 32(%[t]), %[t]\n\t"
                     "leaq -1(%[n]), %[n]\n\t"
                     "jrcxz 5f\n\t"
                     "jmp 4b\n\t"
                     "5:\n\t"
                     "adcxq %[zero], %[hi]\n\t"
                     "adoxq %[zero], %[hi]\n\t"
                     : [t] "+r"(t), [a] "+r"(a), [n] "+c"(singles), [hi] "=&r"(hi), [lo] "=&r"(lo), [top] "=&r"(top)
                     : "d"(b), [g] "rm"(groups), [zero] "m"(zero)
                     : "cc", "memory");
    return hi;
}

#undef ZD_MULX_STEP

namespace {

// One round of the interleaved product on the window t[0..k] (t[-1] is
// scratch): t = (t + a * bi + m * n) / 2^64, k a multiple of 4. Each group of
// four limbs adds a * bi on both chains and closes them into ca, then adds
// m * n the same way into cn; the sums fit, so the closing additions leave
// both flags clear, and the two carries enter the next group. The words go
// back one limb down; the top word is left to the caller.
__attribute__((target("bmi2,adx"))) inline void mulRound(u64 *t, const u64 *a, const u64 *n, size_t k, u64 bi, u64 m,
                                                         u64 &ca, u64 &cn)
{
    u64 x0, x1, x2, x3, lo, hi;
    size_t groups = k / 4;
    const u64 zero = 0;
    ca = 0;
    cn = 0;
    __asm__ volatile("1:\n\t"
                     "movq %[bi], %%rdx\n\t"
                     "xorl %k[lo], %k[lo]\n\t"
                     "mulxq 0(%[a]), %[x0], %[hi]\n\t"
                     "adoxq %[ca], %[x0]\n\t"
                     "adcxq 0(%[t]), %[x0]\n\t"
                     "mulxq 8(%[a]), %[x1], %[ca]\n\t"
                     "adoxq %[hi], %[x1]\n\t"
                     "adcxq 8(%[t]), %[x1]\n\t"
                     "mulxq 16(%[a]), %[x2], %[hi]\n\t"
                     "adoxq %[ca], %[x2]\n\t"
                     "adcxq 16(%[t]), %[x2]\n\t"
                     "mulxq 24(%[a]), %[x3], %[ca]\n\t"
                     "adoxq %[hi], %[x3]\n\t"
                     "adcxq 24(%[t]), %[x3]\n\t"
                     "adoxq %[zero], %[ca]\n\t"
                     "adcxq %[zero], %[ca]\n\t"
                     "movq %[m], %%rdx\n\t"
                     "xorl %k[lo], %k[lo]\n\t"
                     "mulxq 0(%[n]), %[lo], %[hi]\n\t"
                     "adcxq %[lo], %[x0]\n\t"
                     "adoxq %[cn], %[x0]\n\t"
                     "mulxq 8(%[n]), %[lo], %[cn]\n\t"
                     "adcxq %[lo], %[x1]\n\t"
                     "adoxq %[hi], %[x1]\n\t"
                     "mulxq 16(%[n]), %[lo], %[hi]\n\t"
                     "adcxq %[lo], %[x2]\n\t"
                     "adoxq %[cn], %[x2]\n\t"
                     "mulxq 24(%[n]), %[lo], %[cn]\n\t"
                     "adcxq %[lo], %[x3]\n\t"
                     "adoxq %[hi], %[x3]\n\t"
                     "adoxq %[zero], %[cn]\n\t"
                     "adcxq %[zero], %[cn]\n\t"
                     "movq %[x0], -8(%[t])\n\t"
                     "movq %[x1], 0(%[t])\n\t"
                     "movq %[x2], 8(%[t])\n\t"
                     "movq %[x3], 16(%[t])\n\t"
                     "leaq 32(%[a]), %[a]\n\t"
                     "leaq 32(%[n]), %[n]\n\t"
                     "leaq 32(%[t]), %[t]\n\t"
                     "decq %[g]\n\t"
                     "jnz 1b\n\t"
                     : [t] "+r"(t), [a] "+r"(a), [n] "+r"(n), [ca] "+r"(ca), [cn] "+r"(cn), [x0] "=&r"(x0),
                       [x1] "=&r"(x1), [x2] "=&r"(x2), [x3] "=&r"(x3), [lo] "=&r"(lo), [hi] "=&r"(hi), [g] "+m"(groups)
                     : [bi] "m"(bi), [m] "m"(m), [zero] "m"(zero)
                     : "rdx", "cc", "memory");
}

} // namespace

// Coarsely integrated operand scanning: per word of b one pass adds both
// a * b[i] and m * n, and the window moves down one limb.
__attribute__((target("bmi2,adx"))) void montMulAdx(u64 *r, const u64 *a, const u64 *b, const u64 *n, u64 n0,
                                                    size_t k, u64 *scratch)
{
    u64 *t = scratch + 1;
    std::memset(t, 0, sizeof(u64) * (k + 1));
    for (size_t i = 0; i < k; ++i) {
        const u64 bi = b[i], m = (t[0] + a[0] * bi) * n0;
        u64 ca, cn;
        mulRound(t, a, n, k, bi, m, ca, cn);
        const u128 top = u128(t[k]) + ca + cn;
        t[k - 1] = u64(top);
        t[k] = u64(top >> 64);
    }
    montFinalSubtract(r, t, n, k);
}

namespace {

// The cross products a[i] a[j] (i < j) within each block of four limbs: for
// the block at limb b they take limbs 2b + 1 .. 2b + 6, so the blocks do not
// overlap and each is written, not added.
void blockCrossProducts(u64 *u, const u64 *a, size_t k)
{
    for (size_t b = 0; b < k; b += 4) {
        const u64 *x = a + b;
        u64 *w = u + 2 * b;
        u128 c = u128(x[0]) * x[1];
        w[1] = u64(c);
        c = (c >> 64) + u128(x[0]) * x[2];
        w[2] = u64(c);
        c = (c >> 64) + u128(x[0]) * x[3];
        const u128 p12 = u128(x[1]) * x[2];
        u128 s = u128(u64(c)) + u64(p12);
        w[3] = u64(s);
        c = (c >> 64) + (s >> 64) + (p12 >> 64);
        const u128 p13 = u128(x[1]) * x[3];
        s = u128(u64(c)) + u64(p13);
        w[4] = u64(s);
        c = (c >> 64) + (s >> 64) + (p13 >> 64) + u128(x[2]) * x[3];
        w[5] = u64(c);
        w[6] = u64(c >> 64);
    }
}

} // namespace

// Doubling is t + t on the CF chain (each limb's top bit carries into the
// next); the squares go in on the OF chain. LEA, MOV and JRCXZ leave both
// flags alone. The sum is a^2, so nothing is left over.
__attribute__((target("bmi2,adx"))) void doubleAndAddSquares(u64 *t, const u64 *a, size_t k)
{
    u64 lo, hi, w0, w1;
    __asm__ volatile("xorl %k[lo], %k[lo]\n\t"
                     "1:\n\t"
                     "movq (%[a]), %%rdx\n\t"
                     "mulxq %%rdx, %[lo], %[hi]\n\t"
                     "movq (%[t]), %[w0]\n\t"
                     "movq 8(%[t]), %[w1]\n\t"
                     "adcxq %[w0], %[w0]\n\t"
                     "adoxq %[lo], %[w0]\n\t"
                     "adcxq %[w1], %[w1]\n\t"
                     "adoxq %[hi], %[w1]\n\t"
                     "movq %[w0], (%[t])\n\t"
                     "movq %[w1], 8(%[t])\n\t"
                     "leaq 8(%[a]), %[a]\n\t"
                     "leaq 16(%[t]), %[t]\n\t"
                     "leaq -1(%[n]), %[n]\n\t"
                     "jrcxz 2f\n\t"
                     "jmp 1b\n\t"
                     "2:\n\t"
                     : [t] "+r"(t), [a] "+r"(a), [n] "+c"(k), [lo] "=&r"(lo), [hi] "=&r"(hi), [w0] "=&r"(w0),
                       [w1] "=&r"(w1)
                     :
                     : "rdx", "cc", "memory");
}

// The square with each cross product once: those across blocks of four limbs
// in rows of whole groups, those within a block beside them, both doubled,
// the diagonal added, then k reduction rounds on the low half.
__attribute__((target("bmi2,adx"))) void montSqrAdx(u64 *r, const u64 *a, const u64 *n, u64 n0, size_t k,
                                                    u64 *t)
{
    // Row i of block b covers limbs i + 4b + 4 .. i + k - 1 and its carry
    // limb i + k, which no earlier row reached.
    std::memset(t, 0, sizeof(u64) * 2 * k);
    for (size_t b = 0; b + 4 < k; b += 4)
        for (size_t i = b; i < b + 4; ++i)
            t[i + k] = addMulRowAdx(t + i + b + 4, a + b + 4, k - b - 4, a[i]);
    u64 *u = t + 2 * k + 2; // the scratch's second half
    std::memset(u, 0, sizeof(u64) * 2 * k);
    blockCrossProducts(u, a, k);
    addN(t, t, u, 2 * k);
    doubleAndAddSquares(t, a, k);
    u64 extra = 0;
    for (size_t i = 0; i < k; ++i) {
        const u128 s = u128(t[i + k]) + addMulRowAdx(t + i, n, k, t[i] * n0) + extra;
        t[i + k] = u64(s);
        extra = u64(s >> 64);
    }
    t[2 * k] = extra;
    montFinalSubtract(r, t + k, n, k);
}

} // namespace mpnat

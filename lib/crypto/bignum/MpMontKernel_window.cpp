#include "crypto/bignum/MpMontKernel.h"
#include "crypto/bignum/MpKernelSteps.h"

namespace mpnat {

namespace {

const u64 kZero = 0;

// One step of a column sum: (c2:c1:c0) += x * y with MULX and one ADD/ADC
// chain. The next step's ADD starts a fresh chain, so consecutive steps
// overlap and only the words carry a dependency.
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

#define ZD_WINDOW_STEP(off, lowWord, highWord)                                                               \
    "mulxq " #off "(%[x]), %[lo], %[hi]\n\t"                                                                   \
    "adcxq %[lo], %[" #lowWord "]\n\t"                                                                         \
    "adoxq %[hi], %[" #highWord "]\n\t"

// (w8:w7:...:w0) += y * x[0..8) with w8 fresh: the low halves on the CF
// chain, the high ones on the OF chain, the window in registers. Clearing w8
// clears both flags; the window (below 2^512) plus the product stays below
// 2^576, so both chains close into w8.
__attribute__((target("bmi2,adx"), always_inline)) inline void rowAdd8(u64 &w0, u64 &w1, u64 &w2, u64 &w3, u64 &w4,
                                                                       u64 &w5, u64 &w6, u64 &w7, u64 &w8, u64 y,
                                                                       const u64 *x)
{
    u64 lo, hi;
    __asm__("xorl %k[w8], %k[w8]\n\t"
            ZD_WINDOW_STEP(0, w0, w1) ZD_WINDOW_STEP(8, w1, w2) ZD_WINDOW_STEP(16, w2, w3)
            ZD_WINDOW_STEP(24, w3, w4) ZD_WINDOW_STEP(32, w4, w5) ZD_WINDOW_STEP(40, w5, w6)
            ZD_WINDOW_STEP(48, w6, w7) ZD_WINDOW_STEP(56, w7, w8)
            "adcxq %[zero], %[w8]\n\t"
            : [w0] "+r"(w0), [w1] "+r"(w1), [w2] "+r"(w2), [w3] "+r"(w3), [w4] "+r"(w4), [w5] "+r"(w5),
              [w6] "+r"(w6), [w7] "+r"(w7), [w8] "=&r"(w8), [lo] "=&r"(lo), [hi] "=&r"(hi)
            : [x] "r"(x), "d"(y), [zero] "m"(kZero), "m"(*reinterpret_cast<const u64(*)[8]>(x))
            : "cc");
}

#undef ZD_WINDOW_STEP

// t[0..] += x[0..Len) * y[0..8), y picked per row (Reduce: the words m =
// t[r] n0 that clear t[0..8), y = m and x = n). Row g adds y[g % 8] times the
// eight words of x from g - g % 8: the window holds the limbs g .. g + 7 and
// takes the rest of t as they leave it, on one carry that runs up to
// t[top]. The first eight limbs are complete when they leave it.
template <size_t Len, bool Reduce>
__attribute__((target("bmi2,adx"))) void blockRows(u64 *t, const u64 *x, const u64 *y, u64 n0, size_t top)
{
    u64 w[9], ys[8];
    for (size_t l = 0; l < 8; ++l)
        w[l] = t[l];
    w[8] = 0;
    unsigned char c = 0;
#pragma GCC unroll 64
    for (size_t g = 0; g < Len; ++g) {
        const size_t r = g % 8, j = g - r;
        if (j == 0)
            ys[r] = Reduce ? w[g % 9] * n0 : y[r];
        rowAdd8(w[g % 9], w[(g + 1) % 9], w[(g + 2) % 9], w[(g + 3) % 9], w[(g + 4) % 9], w[(g + 5) % 9],
                w[(g + 6) % 9], w[(g + 7) % 9], w[(g + 8) % 9], ys[r], x + j);
        if (j == 0 && !Reduce) {
            t[g] = w[g % 9];
        } else if (j != 0) {
            unsigned long long s;
            c = _addcarry_u64(c, t[g], w[g % 9], &s);
            t[g] = s;
        }
    }
    for (size_t l = 0; l < 8; ++l) {
        unsigned long long s;
        c = _addcarry_u64(c, t[Len + l], w[(Len + l) % 9], &s);
        t[Len + l] = s;
    }
    for (size_t p = Len + 8; p <= top; ++p) {
        unsigned long long s;
        c = _addcarry_u64(c, t[p], 0, &s);
        t[p] = s;
    }
}

// The cross products a[i] a[j] (i < j) within a block of eight limbs, in
// columns, written to t[0..16) (the blocks' limbs do not overlap).
__attribute__((target("bmi2"))) inline void blockCross8(u64 *t, const u64 *a)
{
    u64 c0 = 0, c1 = 0, c2 = 0;
    t[0] = 0;
#pragma GCC unroll 16
    for (size_t p = 1; p < 14; ++p) {
#pragma GCC unroll 8
        for (size_t i = p < 8 ? 0 : p - 7; i < p - i; ++i)
            mulAdd(c0, c1, c2, a[i], a[p - i]);
        t[p] = c0;
        c0 = c1;
        c1 = c2;
        c2 = 0;
    }
    t[14] = c0;
    t[15] = c1;
}

// All cross products a[i] a[j] (i < j) into t[0..2K): those within each
// block of eight limbs, then each block times the limbs above it in rows.
template <size_t K, size_t I0 = 0> void crossProducts(u64 *t, const u64 *a)
{
    if constexpr (I0 == 0) {
        for (size_t b = 0; b < K; b += 8)
            blockCross8(t + 2 * b, a + b);
    }
    if constexpr (I0 + 8 < K) {
        blockRows<K - I0 - 8, false>(t + 2 * I0 + 8, a + I0 + 8, a + I0, 0, 2 * K - 1 - (2 * I0 + 8));
        crossProducts<K, I0 + 8>(t, a);
    }
}

// t[0..2K] (below n 2^(64K)) plus the multiple of n that clears its low K
// limbs, eight rows at a time; the result, below 2n, from t[K..2K] into r.
template <size_t K> void reduceRows(u64 *r, u64 *t, const u64 *n, u64 n0)
{
    for (size_t i0 = 0; i0 < K; i0 += 8)
        blockRows<K, true>(t + i0, n, nullptr, n0, 2 * K - i0);
    montFinalSubtract(r, t + K, n, K);
}

template <size_t K> void sqrWindow(u64 *r, const u64 *a, const u64 *n, u64 n0, u64 *t)
{
    crossProducts<K>(t, a);
    doubleAndAddSquares(t, a, K);
    t[2 * K] = 0;
    reduceRows<K>(r, t, n, n0);
}

template <size_t K> void mulWindow(u64 *r, const u64 *a, const u64 *b, const u64 *n, u64 n0, u64 *t)
{
    for (size_t j = 0; j <= 2 * K; ++j)
        t[j] = 0;
    for (size_t i0 = 0; i0 < K; i0 += 8)
        blockRows<K, false>(t + i0, a, b + i0, 0, 2 * K - 1 - i0);
    reduceRows<K>(r, t, n, n0);
}

} // namespace

void montMulWindow(u64 *r, const u64 *a, const u64 *b, const u64 *n, u64 n0, size_t k, u64 *t)
{
    switch (k) {
    case 16: return mulWindow<16>(r, a, b, n, n0, t);
    case 24: return mulWindow<24>(r, a, b, n, n0, t);
    case 32: return mulWindow<32>(r, a, b, n, n0, t);
    case 48: return mulWindow<48>(r, a, b, n, n0, t);
    default: return mulWindow<64>(r, a, b, n, n0, t);
    }
}

bool windowLength(size_t k)
{
    return k == 16 || k == 24 || k == 32 || k == 48 || k == 64;
}

void montSqrWindow(u64 *r, const u64 *a, const u64 *n, u64 n0, size_t k, u64 *t)
{
    switch (k) {
    case 16: return sqrWindow<16>(r, a, n, n0, t);
    case 24: return sqrWindow<24>(r, a, n, n0, t);
    case 32: return sqrWindow<32>(r, a, n, n0, t);
    case 48: return sqrWindow<48>(r, a, n, n0, t);
    default: return sqrWindow<64>(r, a, n, n0, t);
    }
}

} // namespace mpnat

// Arithmetic modulo p = 2^255 - 19 on four 64-bit limbs, with MULX and the
// ADCX/ADOX carry chains (the caller checks the processor has them). Values
// are any number below 2^256 congruent to the element: 2^256 = 38 mod p, so a
// carry out of the top limb folds back as 38. Only toBytes reduces fully.
// Every operation runs in constant time.
#pragma once

#if defined(__x86_64__)

#include <cstdint>
#include <immintrin.h>

#include "core/platform/ByteOrder.h"
#include "crypto/ec/EcMontField.h"

namespace fe25519adx {

using u64 = uint64_t;
using u128 = unsigned __int128;

struct Fe {
    u64 v[4];
};

inline Fe fromInt(u64 x)
{
    return Fe{{x, 0, 0, 0}};
}

// r = t + 38 c for a carry word c below 2^58: the sum's own carry folds once
// more, into a low limb that is then below 2^64 - 38.
inline void fold(Fe &r, u64 t0, u64 t1, u64 t2, u64 t3, u64 c)
{
    unsigned long long o0, o1, o2, o3;
    unsigned char k = _addcarry_u64(0, t0, c * 38, &o0);
    k = _addcarry_u64(k, t1, 0, &o1);
    k = _addcarry_u64(k, t2, 0, &o2);
    k = _addcarry_u64(k, t3, 0, &o3);
    r.v[0] = o0 + ((0 - u64(k)) & 38);
    r.v[1] = o1;
    r.v[2] = o2;
    r.v[3] = o3;
}

inline void add(Fe &r, const Fe &a, const Fe &b)
{
    unsigned long long s[4];
    unsigned char c = 0;
    for (int i = 0; i < 4; ++i)
        c = _addcarry_u64(c, a.v[i], b.v[i], &s[i]);
    fold(r, s[0], s[1], s[2], s[3], c);
}

// The ladder's sums feed products, which take any value below 2^256.
inline void addLoose(Fe &r, const Fe &a, const Fe &b)
{
    add(r, a, b);
}

// A borrow out of the top limb means 2^256 too many: 38 comes off, and a
// second borrow leaves a value near 2^256 whose low limb takes 38 more.
inline void sub(Fe &r, const Fe &a, const Fe &b)
{
    unsigned long long d[4];
    unsigned char c = 0;
    for (int i = 0; i < 4; ++i)
        c = _subborrow_u64(c, a.v[i], b.v[i], &d[i]);
    u64 back = (0 - u64(c)) & 38;
    c = 0;
    for (int i = 0; i < 4; ++i) {
        c = _subborrow_u64(c, d[i], back, &d[i]);
        back = 0;
    }
    r.v[0] = d[0] - ((0 - u64(c)) & 38);
    r.v[1] = d[1];
    r.v[2] = d[2];
    r.v[3] = d[3];
}

inline void mulSmall(Fe &r, const Fe &a, u64 k)
{
    u128 t = u128(a.v[0]) * k;
    const u64 t0 = u64(t);
    t = (t >> 64) + u128(a.v[1]) * k;
    const u64 t1 = u64(t);
    t = (t >> 64) + u128(a.v[2]) * k;
    const u64 t2 = u64(t);
    t = (t >> 64) + u128(a.v[3]) * k;
    fold(r, t0, t1, t2, u64(t), u64(t >> 64));
}

// The eight limbs of a product in R4 R5 R0 R1 R2 R3 x6 x7 (low first) brought
// down to four in R4 R5 R0 R1: the high half times 38 added on both chains,
// then the carry word times 38, then the last carry as 38 once more.
#define ZD_F25519_REDUCE \
    "movl $38, %%edx\n\t" \
    "xorl %k[lo], %k[lo]\n\t" \
    "mulxq %[R2], %[lo], %[hi]\n\t" \
    "adcxq %[lo], %[R4]\n\t" \
    "adoxq %[hi], %[R5]\n\t" \
    "mulxq %[R3], %[lo], %[hi]\n\t" \
    "adcxq %[lo], %[R5]\n\t" \
    "adoxq %[hi], %[R0]\n\t" \
    "mulxq %[x6], %[lo], %[hi]\n\t" \
    "adcxq %[lo], %[R0]\n\t" \
    "adoxq %[hi], %[R1]\n\t" \
    "mulxq %[x7], %[lo], %[R2]\n\t" \
    "adcxq %[lo], %[R1]\n\t" \
    "movl $0, %k[R3]\n\t" \
    "adoxq %[R3], %[R2]\n\t" \
    "adcq $0, %[R2]\n\t" \
    "imulq $38, %[R2], %[R2]\n\t" \
    "addq %[R2], %[R4]\n\t" \
    "adcq $0, %[R5]\n\t" \
    "adcq $0, %[R0]\n\t" \
    "adcq $0, %[R1]\n\t" \
    "sbbq %[R2], %[R2]\n\t" \
    "andq $38, %[R2]\n\t" \
    "addq %[R2], %[R4]\n\t"

// The ladder's elements sit on the stack: as memory operands of their own
// their limbs need no pointer registers, which leaves more to the code around
// the products. Unoptimised code gives each operand an address register of
// its own, more than there are, so it takes the limbs through pointers.
#if defined(__OPTIMIZE__)
#define ZD_F25519_LIMB ZD_MONT4_MEM
#define ZD_F25519_OPERANDS(x, v) ZD_MONT4_LIMB_OPERANDS(x, v)
#else
#define ZD_F25519_LIMB ZD_MONT4_PTR
#define ZD_F25519_OPERANDS(x, v) [x] "r"(v), "m"(v)
#endif

// One row of the product: w0..w3 += a * b[i], the row's top limb into w4
// (zeroed first, which clears both flags).
#define ZD_F25519_ROW(i, w0, w1, w2, w3, w4) \
    "xorl %k[" #w4 "], %k[" #w4 "]\n\t" \
    ZD_MONT4_MULADD_L(ZD_F25519_LIMB, i, w0, w1, w2, w3, w4) \
    "adcq $0, %[" #w4 "]\n\t"

__attribute__((always_inline)) inline void mul(Fe &r, const Fe &a, const Fe &b)
{
    u64 R0, R1, R2, R3, R4, R5, lo, hi, x6, x7;
    __asm__("movq " ZD_F25519_LIMB(b, 0) ", %%rdx\n\t"
            "mulxq " ZD_F25519_LIMB(a, 0) ", %[R4], %[R5]\n\t"
            "mulxq " ZD_F25519_LIMB(a, 1) ", %[lo], %[R0]\n\t"
            "addq %[lo], %[R5]\n\t"
            "mulxq " ZD_F25519_LIMB(a, 2) ", %[lo], %[R1]\n\t"
            "adcq %[lo], %[R0]\n\t"
            "mulxq " ZD_F25519_LIMB(a, 3) ", %[lo], %[R2]\n\t"
            "adcq %[lo], %[R1]\n\t"
            "adcq $0, %[R2]\n\t"
            ZD_F25519_ROW(1, R5, R0, R1, R2, R3)
            ZD_F25519_ROW(2, R0, R1, R2, R3, x6)
            ZD_F25519_ROW(3, R1, R2, R3, x6, x7)
            ZD_F25519_REDUCE
            : ZD_MONT4_SQR_OUTPUTS
            : ZD_F25519_OPERANDS(a, a.v), ZD_F25519_OPERANDS(b, b.v)
            : "rdx", "cc");
    r.v[0] = R4;
    r.v[1] = R5;
    r.v[2] = R0;
    r.v[3] = R1;
}

__attribute__((always_inline)) inline void sqr(Fe &r, const Fe &x)
{
    u64 R0, R1, R2, R3, R4, R5, lo, hi, x6, x7;
    __asm__(ZD_MONT4_SQUARE_L(ZD_F25519_LIMB) ZD_F25519_REDUCE
            : ZD_MONT4_SQR_OUTPUTS
            : ZD_F25519_OPERANDS(a, x.v)
            : "rdx", "cc");
    r.v[0] = R4;
    r.v[1] = R5;
    r.v[2] = R0;
    r.v[3] = R1;
}

#undef ZD_F25519_ROW
#undef ZD_F25519_REDUCE
#undef ZD_F25519_OPERANDS
#undef ZD_F25519_LIMB

// Little-endian 32 bytes; the top bit is ignored (RFC 7748 5).
inline void fromBytes(Fe &r, const unsigned char *s)
{
    for (int i = 0; i < 4; ++i)
        r.v[i] = zandrel::crypto::load64le(s + 8 * i);
    r.v[3] &= ~(u64(1) << 63);
}

// The canonical encoding: bit 255 folded as 19 (the value is then below
// 2^255 + 19), then p taken off when the value plus 19 reaches bit 255.
inline void toBytes(unsigned char *s, const Fe &a)
{
    constexpr u64 kLow63 = ~(u64(1) << 63);
    unsigned long long w0, w1, w2, w3, v0, v1, v2, v3;
    unsigned char c = _addcarry_u64(0, a.v[0], 19 * (a.v[3] >> 63), &v0);
    c = _addcarry_u64(c, a.v[1], 0, &v1);
    c = _addcarry_u64(c, a.v[2], 0, &v2);
    _addcarry_u64(c, a.v[3] & kLow63, 0, &v3);
    c = _addcarry_u64(0, v0, 19, &w0);
    c = _addcarry_u64(c, v1, 0, &w1);
    c = _addcarry_u64(c, v2, 0, &w2);
    _addcarry_u64(c, v3, 0, &w3);
    const u64 reduce = 0 - (w3 >> 63);
    const u64 out[4] = {(w0 & reduce) | (v0 & ~reduce), (w1 & reduce) | (v1 & ~reduce),
                        (w2 & reduce) | (v2 & ~reduce), (w3 & kLow63 & reduce) | (v3 & ~reduce)};
    for (int i = 0; i < 4; ++i)
        zandrel::crypto::store64le(s + 8 * i, out[i]);
}

} // namespace fe25519adx

#endif

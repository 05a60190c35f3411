// The P-256 field p = 2^256 - 2^224 + 2^192 + 2^96 - 1 in Montgomery form.
// The modulus' shape makes -p^-1 mod 2^64 equal 1 and one of its limbs zero,
// so each reduction round costs two products instead of four; the inverse
// uses a fixed addition chain. Constant time like MontField. P256FieldAdx
// multiplies with MULX and ADCX/ADOX, for processors that have them.
#pragma once

#include "crypto/ec/EcMontField.h"


namespace ecc {

#if defined(__x86_64__)
// r = a * b / 2^256 mod p (fully reduced) with MULX and the two carry chains of ADCX/ADOX
// (the caller checks the processor has them): one row of a * b[i] and one
// reduction round per limb, on a window of six registers that moves up one
// limb a round. A round adds m * p for m the window's low limb, which for
// this p is m << 32, m >> 32 and m * (2^64 - 2^32 + 1) two limbs up. The
// limbs of a and b are memory operands too, so that their stores come first.
__attribute__((always_inline)) inline void p256MulAdx(u64 *r, const u64 *a, const u64 *b)
{
    static constexpr u64 kP1 = 0x00000000ffffffffull, kP3 = 0xffffffff00000001ull;
    u64 R0, R1, R2, R3, R4, R5, lo, hi;
    __asm__(
        ZD_MONT4_FIRST_ROW
        "movq %[R0], %%rdx\n\t"
        "mulxq %[p3], %[lo], %[hi]\n\t"
        "shlq $32, %%rdx\n\t"
        "shrq $32, %[R0]\n\t"
        "addq %%rdx, %[R1]\n\t"
        "adcq %[R0], %[R2]\n\t"
        "adcq %[lo], %[R3]\n\t"
        "adcq %[hi], %[R4]\n\t"
        "movl $0, %k[R5]\n\t"
        "adcq $0, %[R5]\n\t"
        ZD_MONT4_ROW(1, R1, R2, R3, R4, R5, R0)
        "movq %[R1], %%rdx\n\t"
        "mulxq %[p3], %[lo], %[hi]\n\t"
        "shlq $32, %%rdx\n\t"
        "shrq $32, %[R1]\n\t"
        "addq %%rdx, %[R2]\n\t"
        "adcq %[R1], %[R3]\n\t"
        "adcq %[lo], %[R4]\n\t"
        "adcq %[hi], %[R5]\n\t"
        "adcq $0, %[R0]\n\t"
        ZD_MONT4_ROW(2, R2, R3, R4, R5, R0, R1)
        "movq %[R2], %%rdx\n\t"
        "mulxq %[p3], %[lo], %[hi]\n\t"
        "shlq $32, %%rdx\n\t"
        "shrq $32, %[R2]\n\t"
        "addq %%rdx, %[R3]\n\t"
        "adcq %[R2], %[R4]\n\t"
        "adcq %[lo], %[R5]\n\t"
        "adcq %[hi], %[R0]\n\t"
        "adcq $0, %[R1]\n\t"
        ZD_MONT4_ROW(3, R3, R4, R5, R0, R1, R2)
        "movq %[R3], %%rdx\n\t"
        "mulxq %[p3], %[lo], %[hi]\n\t"
        "shlq $32, %%rdx\n\t"
        "shrq $32, %[R3]\n\t"
        "addq %%rdx, %[R4]\n\t"
        "adcq %[R3], %[R5]\n\t"
        "adcq %[lo], %[R0]\n\t"
        "adcq %[hi], %[R1]\n\t"
        "adcq $0, %[R2]\n\t"
        ZD_MONT4_SUBTRACT("$-1", "%[p1]", "$0", "%[p3]")
        : ZD_MONT4_OUTPUTS
        : [a] "r"(a), [b] "r"(b), [p1] "m"(kP1), [p3] "m"(kP3), "m"(*reinterpret_cast<const u64(*)[4]>(a)),
          "m"(*reinterpret_cast<const u64(*)[4]>(b))
        : "rdx", "cc");
    ZD_MONT4_STORE(r);
}

// One reduction round of the square below on the low limb m: m * p added, whose
// -1 clears m, its 2^96 term lands on the next two limbs and m * (2^64 - 2^32 + 1)
// on the two after; the top one, with the carry, becomes m's register.
#define ZD_P256_SQR_ROUND(m, w1, w2, w3) \
    "movq %[" #m "], %%rdx\n\t" \
    "mulxq %[p3], %[lo], %[hi]\n\t" \
    "shlq $32, %%rdx\n\t" \
    "shrq $32, %[" #m "]\n\t" \
    "addq %%rdx, %[" #w1 "]\n\t" \
    "adcq %[" #m "], %[" #w2 "]\n\t" \
    "adcq %[lo], %[" #w3 "]\n\t" \
    "adcq $0, %[hi]\n\t" \
    "movq %[hi], %[" #m "]\n\t"

// r = a * a / 2^256 mod p (fully reduced): the square, then four reduction
// rounds on its low half, which the high half joins at the end.
__attribute__((always_inline)) inline void p256SqrAdx(u64 *r, const u64 *a)
{
    static constexpr u64 kP1 = 0x00000000ffffffffull, kP3 = 0xffffffff00000001ull;
    u64 R0, R1, R2, R3, R4, R5, lo, hi, x6, x7;
    __asm__(
        ZD_MONT4_SQR_BODY(ZD_P256_SQR_ROUND)
        ZD_MONT4_SUBTRACT("$-1", "%[p1]", "$0", "%[p3]")
        : ZD_MONT4_SQR_OUTPUTS
        : [a] "r"(a), [p1] "m"(kP1), [p3] "m"(kP3), "m"(*reinterpret_cast<const u64(*)[4]>(a))
        : "rdx", "cc");
    ZD_MONT4_STORE(r);
}
#undef ZD_P256_SQR_ROUND
#endif

// The point formulas are long runs of field operations: calls would cost as much as the additions.
#define ZD_P256_INLINE __attribute__((always_inline)) inline

template <bool kAdx> class P256FieldT : public MontField<4> {
public:
    using F = Fe<4>;

    ZD_P256_INLINE void mul(F &r, const F &a, const F &b) const
    {
#if defined(__x86_64__)
        if constexpr (kAdx) {
            p256MulAdx(r.v, a.v, b.v);
            return;
        }
#endif
        u64 t[8], row[5];
        mulRow<4>(row, a.v[0], b.v);
        for (int j = 0; j < 5; ++j)
            t[j] = row[j];
#pragma GCC unroll 4
        for (int i = 1; i < 4; ++i) {
            mulRow<4>(row, a.v[i], b.v);
            unsigned char c = 0;
#pragma GCC unroll 4
            for (int j = 0; j < 4; ++j)
                t[i + j] = addc(t[i + j], row[j], c);
            t[i + 4] = row[4] + c; // the partial product fits in i + 5 limbs
        }
        redc(r, t);
    }

    ZD_P256_INLINE void sqr(F &r, const F &a) const
    {
#if defined(__x86_64__)
        if constexpr (kAdx) {
            p256SqrAdx(r.v, a.v);
            return;
        }
#endif
        const u64 *x = a.v;
        u64 t[8];
        // Products above the diagonal, doubled, then the squares.
        const u128 p01 = (u128)x[0] * x[1], p02 = (u128)x[0] * x[2], p03 = (u128)x[0] * x[3];
        const u128 p12 = (u128)x[1] * x[2], p13 = (u128)x[1] * x[3], p23 = (u128)x[2] * x[3];
        unsigned char c = 0;
        t[1] = (u64)p01;
        t[2] = addc((u64)p02, (u64)(p01 >> 64), c);
        t[3] = addc((u64)p03, (u64)(p02 >> 64), c);
        t[4] = (u64)(p03 >> 64) + c;
        c = 0;
        t[3] = addc(t[3], (u64)p12, c);
        t[4] = addc(t[4], (u64)(p12 >> 64), c);
        t[5] = c;
        c = 0;
        t[4] = addc(t[4], (u64)p13, c);
        t[5] = addc(t[5], (u64)(p13 >> 64), c);
        c = 0;
        t[5] = addc(t[5], (u64)p23, c);
        t[6] = (u64)(p23 >> 64) + c;
        t[7] = t[6] >> 63;
        for (int i = 6; i > 1; --i)
            t[i] = (t[i] << 1) | (t[i - 1] >> 63);
        t[1] <<= 1;
        c = 0;
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) {
            const u128 q = (u128)x[i] * x[i];
            t[2 * i] = i ? addc(t[2 * i], (u64)q, c) : (u64)q;
            t[2 * i + 1] = addc(t[2 * i + 1], (u64)(q >> 64), c);
        }
        redc(r, t);
    }

    // Named limbs instead of arrays: the vectoriser would otherwise reload
    // scalar stores as vectors and stall on store forwarding.
    ZD_P256_INLINE void add(F &r, const F &a, const F &b) const
    {
        unsigned char c = 0;
        const u64 t0 = addc(a.v[0], b.v[0], c);
        const u64 t1 = addc(a.v[1], b.v[1], c);
        const u64 t2 = addc(a.v[2], b.v[2], c);
        const u64 t3 = addc(a.v[3], b.v[3], c);
        finish(r, t0, t1, t2, t3, c);
    }
    ZD_P256_INLINE void sub(F &r, const F &a, const F &b) const
    {
        unsigned char c = 0;
        const u64 t0 = subb(a.v[0], b.v[0], c);
        const u64 t1 = subb(a.v[1], b.v[1], c);
        const u64 t2 = subb(a.v[2], b.v[2], c);
        const u64 t3 = subb(a.v[3], b.v[3], c);
        // Add p back when the difference went negative, without a branch.
        const u64 mask = 0 - (u64)c;
        c = 0;
        r.v[0] = addc(t0, kP0 & mask, c);
        r.v[1] = addc(t1, kP1 & mask, c);
        r.v[2] = addc(t2, 0, c);
        r.v[3] = addc(t3, kP3 & mask, c);
    }
    void neg(F &r, const F &a) const { sub(r, F{}, a); }

    // a^(p-2): 255 squarings and 12 products.
    void inv(F &r, const F &a) const
    {
        F x2, x3, x6, x12, x15, x30, x32, t;
        sqr(x2, a);
        mul(x2, x2, a);
        sqr(x3, x2);
        mul(x3, x3, a);
        sqrMul(x6, x3, 3, x3);
        sqrMul(x12, x6, 6, x6);
        sqrMul(x15, x12, 3, x3);
        sqrMul(x30, x15, 15, x15);
        sqrMul(x32, x30, 2, x2);
        // p - 2 = ffffffff 00000001 0^96 ffffffff ffffffff fffffffd (32-bit words)
        sqrMul(t, x32, 32, a);
        sqrMul(t, t, 96 + 32, x32);
        sqrMul(t, t, 32, x32);
        sqrMul(t, t, 30, x30);
        sqrMul(r, t, 2, a);
    }

private:
    // r = a^(2^n) * b
    void sqrMul(F &r, const F &a, int n, const F &b) const
    {
        F t = a;
        for (int i = 0; i < n; ++i)
            sqr(t, t);
        mul(r, t, b);
    }

    // r = t / 2^256 mod p for t below p * 2^256. Round i adds m * p * 2^(64i)
    // with m = t[i]: the limb of p that is 2^64 - 1 clears t[i] and carries
    // m, which with the limb 2^32 - 1 gives m * 2^32; the next limb is zero.
    ZD_P256_INLINE void redc(F &r, u64 *t) const
    {
        u64 top = 0;
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) {
            const u64 m = t[i];
            const u128 q = (u128)m * kP3;
            unsigned char c = 0;
            t[i + 1] = addc(t[i + 1], m << 32, c);
            t[i + 2] = addc(t[i + 2], m >> 32, c);
            t[i + 3] = addc(t[i + 3], (u64)q, c);
            t[i + 4] = addc(t[i + 4], (u64)(q >> 64), c);
#pragma GCC unroll 4
            for (int j = i + 5; j < 8; ++j)
                t[j] = addc(t[j], 0, c);
            top += c;
        }
        finish(r, t[4], t[5], t[6], t[7], top);
    }
    // r = (c:t) - p unless that borrows, else t, for (c:t) below 2p.
    ZD_P256_INLINE static void finish(F &r, u64 t0, u64 t1, u64 t2, u64 t3, u64 c)
    {
        unsigned char b = 0;
        const u64 d0 = subb(t0, kP0, b);
        const u64 d1 = subb(t1, kP1, b);
        const u64 d2 = subb(t2, 0, b);
        const u64 d3 = subb(t3, kP3, b);
        const u64 mask = 0 - ((u64)b & ~c & 1);
        r.v[0] = (t0 & mask) | (d0 & ~mask);
        r.v[1] = (t1 & mask) | (d1 & ~mask);
        r.v[2] = (t2 & mask) | (d2 & ~mask);
        r.v[3] = (t3 & mask) | (d3 & ~mask);
    }
    static constexpr u64 kP0 = 0xffffffffffffffffull, kP1 = 0x00000000ffffffffull, kP3 = 0xffffffff00000001ull;
};

#undef ZD_P256_INLINE

using P256Field = P256FieldT<false>;
using P256FieldAdx = P256FieldT<true>;

} // namespace ecc

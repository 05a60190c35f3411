// Arithmetic modulo an odd prime of N 64-bit limbs in Montgomery form, for
// the curve fields and the group orders. Every operation runs in time that
// depends only on N; values are kept fully reduced (below the modulus).
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "crypto/ec/EcInverse.h"

namespace ecc {

using u64 = uint64_t;
using u128 = unsigned __int128;

template <int N> struct Fe {
    u64 v[N];
};

// a + b + c and a - b - c with the carry (borrow) in and out.
inline u64 addc(u64 a, u64 b, unsigned char &c)
{
#if defined(__x86_64__)
    unsigned long long out;
    c = _addcarry_u64(c, a, b, &out);
    return out;
#else
    const u128 s = (u128)a + b + c;
    c = (unsigned char)(s >> 64);
    return (u64)s;
#endif
}
inline u64 subb(u64 a, u64 b, unsigned char &c)
{
#if defined(__x86_64__)
    unsigned long long out;
    c = _subborrow_u64(c, a, b, &out);
    return out;
#else
    const u128 d = (u128)a - b - c;
    c = (unsigned char)(d >> 64) & 1;
    return (u64)d;
#endif
}

// row = x * b, N + 1 limbs.
template <int N> inline void mulRow(u64 *row, u64 x, const u64 *b)
{
    u64 hi = 0;
    unsigned char c = 0;
#pragma GCC unroll 16
    for (int j = 0; j < N; ++j) {
        const u128 p = (u128)x * b[j];
        row[j] = addc((u64)p, hi, c);
        hi = (u64)(p >> 64);
    }
    row[N] = hi + c;
}

#if defined(__x86_64__)
// The text of limb j of operand x in the products below: through the pointer
// operand [x], or as the memory operand [xj] of its own (ZD_MONT4_LIMB_OPERANDS),
// which spares the pointer's register when x sits on the stack.
#define ZD_MONT4_PTR(x, j) #j "*8(%[" #x "])"
#define ZD_MONT4_MEM(x, j) "%[" #x #j "]"
#define ZD_MONT4_LIMB_OPERANDS(x, v) [x##0] "m"((v)[0]), [x##1] "m"((v)[1]), [x##2] "m"((v)[2]), [x##3] "m"((v)[3])

// One row of the four-limb MULX products below: w0..w4 += a * b[i] on
// the two carry chains, the carry out into f (zeroed first, which clears the flags).
#define ZD_MONT4_FIRST_ROW \
    "movq 0(%[b]), %%rdx\n\t" \
    "mulxq 0(%[a]), %[R0], %[R1]\n\t" \
    "mulxq 8(%[a]), %[lo], %[R2]\n\t" \
    "addq %[lo], %[R1]\n\t" \
    "mulxq 16(%[a]), %[lo], %[R3]\n\t" \
    "adcq %[lo], %[R2]\n\t" \
    "mulxq 24(%[a]), %[lo], %[R4]\n\t" \
    "adcq %[lo], %[R3]\n\t" \
    "adcq $0, %[R4]\n\t"
#define ZD_MONT4_ROW(i, w0, w1, w2, w3, w4, f) \
    "xorl %k[" #f "], %k[" #f "]\n\t" \
    ZD_MONT4_MULADD(i, w0, w1, w2, w3, w4) \
    "adcxq %[" #f "], %[" #w4 "]\n\t" \
    "adoxq %[" #f "], %[" #f "]\n\t" \
    "adcq $0, %[" #f "]\n\t"
// w0..w4 += a * b[i] on the two chains (both flags clear before), the
// carries left in CF and OF; the limbs' texts from L.
#define ZD_MONT4_MULADD_L(L, i, w0, w1, w2, w3, w4) \
    "movq " L(b, i) ", %%rdx\n\t" \
    "mulxq " L(a, 0) ", %[lo], %[hi]\n\t" \
    "adcxq %[lo], %[" #w0 "]\n\t" \
    "adoxq %[hi], %[" #w1 "]\n\t" \
    "mulxq " L(a, 1) ", %[lo], %[hi]\n\t" \
    "adcxq %[lo], %[" #w1 "]\n\t" \
    "adoxq %[hi], %[" #w2 "]\n\t" \
    "mulxq " L(a, 2) ", %[lo], %[hi]\n\t" \
    "adcxq %[lo], %[" #w2 "]\n\t" \
    "adoxq %[hi], %[" #w3 "]\n\t" \
    "mulxq " L(a, 3) ", %[lo], %[hi]\n\t" \
    "adcxq %[lo], %[" #w3 "]\n\t" \
    "adoxq %[hi], %[" #w4 "]\n\t"
#define ZD_MONT4_MULADD(i, w0, w1, w2, w3, w4) ZD_MONT4_MULADD_L(ZD_MONT4_PTR, i, w0, w1, w2, w3, w4)

// The square of a (eight limbs in R4 R5 R0 R1 R2 R3 x6 x7, low first): the six
// products above the diagonal once, doubled on the ADCX chain while the ADOX
// chain adds the four squares; the limbs' texts from L.
#define ZD_MONT4_SQUARE_L(L) \
    "movq " L(a, 0) ", %%rdx\n\t" \
    "mulxq " L(a, 1) ", %[R5], %[R0]\n\t" \
    "mulxq " L(a, 2) ", %[lo], %[R1]\n\t" \
    "addq %[lo], %[R0]\n\t" \
    "mulxq " L(a, 3) ", %[lo], %[R2]\n\t" \
    "adcq %[lo], %[R1]\n\t" \
    "movq " L(a, 1) ", %%rdx\n\t" \
    "mulxq " L(a, 3) ", %[lo], %[R3]\n\t" \
    "adcq %[lo], %[R2]\n\t" \
    "movq " L(a, 2) ", %%rdx\n\t" \
    "mulxq " L(a, 3) ", %[lo], %[x6]\n\t" \
    "adcq %[lo], %[R3]\n\t" \
    "adcq $0, %[x6]\n\t" \
    "movq " L(a, 1) ", %%rdx\n\t" \
    "mulxq " L(a, 2) ", %[lo], %[hi]\n\t" \
    "addq %[lo], %[R1]\n\t" \
    "adcq %[hi], %[R2]\n\t" \
    "adcq $0, %[R3]\n\t" \
    "adcq $0, %[x6]\n\t" \
    "xorl %k[x7], %k[x7]\n\t" \
    "movq " L(a, 0) ", %%rdx\n\t" \
    "mulxq %%rdx, %[R4], %[hi]\n\t" \
    "adcxq %[R5], %[R5]\n\t" \
    "adoxq %[hi], %[R5]\n\t" \
    "movq " L(a, 1) ", %%rdx\n\t" \
    "mulxq %%rdx, %[lo], %[hi]\n\t" \
    "adcxq %[R0], %[R0]\n\t" \
    "adoxq %[lo], %[R0]\n\t" \
    "adcxq %[R1], %[R1]\n\t" \
    "adoxq %[hi], %[R1]\n\t" \
    "movq " L(a, 2) ", %%rdx\n\t" \
    "mulxq %%rdx, %[lo], %[hi]\n\t" \
    "adcxq %[R2], %[R2]\n\t" \
    "adoxq %[lo], %[R2]\n\t" \
    "adcxq %[R3], %[R3]\n\t" \
    "adoxq %[hi], %[R3]\n\t" \
    "movq " L(a, 3) ", %%rdx\n\t" \
    "mulxq %%rdx, %[lo], %[hi]\n\t" \
    "adcxq %[x6], %[x6]\n\t" \
    "adoxq %[lo], %[x6]\n\t" \
    "adcxq %[x7], %[x7]\n\t" \
    "adoxq %[hi], %[x7]\n\t"
#define ZD_MONT4_SQUARE ZD_MONT4_SQUARE_L(ZD_MONT4_PTR)

// After the reduction of a square's low half: its high half R2 R3 x6 x7 added
// to the window R4 R5 R0 R1, the carry in R2.
#define ZD_MONT4_ADD_HIGH_HALF \
    "addq %[R2], %[R4]\n\t" \
    "adcq %[R3], %[R5]\n\t" \
    "adcq %[x6], %[R0]\n\t" \
    "adcq %[x7], %[R1]\n\t" \
    "movl $0, %k[R2]\n\t" \
    "adcq $0, %[R2]\n\t"

// The registers of both: the six of the window and a product's two halves.
#define ZD_MONT4_OUTPUTS                                                                                               \
    [R0] "=&r"(R0), [R1] "=&r"(R1), [R2] "=&r"(R2), [R3] "=&r"(R3), [R4] "=&r"(R4), [R5] "=&r"(R5), [lo] "=&r"(lo),    \
        [hi] "=&r"(hi)

// A square: the product, the reduction rounds (a macro of the low limb and the
// three above it) on the low half, then the high half added; ten registers.
#define ZD_MONT4_SQR_BODY(round) \
    ZD_MONT4_SQUARE \
    round(R4, R5, R0, R1) \
    round(R5, R0, R1, R4) \
    round(R0, R1, R4, R5) \
    round(R1, R4, R5, R0) \
    ZD_MONT4_ADD_HIGH_HALF
#define ZD_MONT4_SQR_OUTPUTS ZD_MONT4_OUTPUTS, [x6] "=&r"(x6), [x7] "=&r"(x7)
// The result window into r.
#define ZD_MONT4_STORE(r) ((r)[0] = R4, (r)[1] = R5, (r)[2] = R0, (r)[3] = R1)

// The end of both: the window R4, R5, R0, R1 (R2 above) is below 2p, and p
// (its limbs as operand texts) comes off unless that borrows.
#define ZD_MONT4_SUBTRACT(p0, p1, p2, p3) \
    "movq %[R4], %[lo]\n\t" \
    "movq %[R5], %[hi]\n\t" \
    "movq %[R0], %%rdx\n\t" \
    "movq %[R1], %[R3]\n\t" \
    "subq " p0 ", %[lo]\n\t" \
    "sbbq " p1 ", %[hi]\n\t" \
    "sbbq " p2 ", %%rdx\n\t" \
    "sbbq " p3 ", %[R3]\n\t" \
    "sbbq $0, %[R2]\n\t" \
    "cmovncq %[lo], %[R4]\n\t" \
    "cmovncq %[hi], %[R5]\n\t" \
    "cmovncq %%rdx, %[R0]\n\t" \
    "cmovncq %[R3], %[R1]\n\t"

// r = a * b / 2^256 mod p, fully reduced, for any odd 4-limb p with n0 =
// -p^-1 mod 2^64, with MULX and ADCX/ADOX (the caller checks the processor
// has them): a row of a * b[i], then m * p for m = low limb * n0, on a
// window of six registers that moves up one limb a round; each round's m
// clears the window's low limb, which then serves as the zero the carries need.
__attribute__((always_inline)) inline void montMul4Adx(u64 *r, const u64 *a, const u64 *b, const u64 *p, const u64 &n0)
{
    u64 R0, R1, R2, R3, R4, R5, lo, hi;
    __asm__(
        ZD_MONT4_FIRST_ROW
        "movq %[R0], %%rdx\n\t"
        "imulq %[n0], %%rdx\n\t"
        "xorl %k[R5], %k[R5]\n\t"
        "mulxq 0(%[p]), %[lo], %[hi]\n\t"
        "adcxq %[lo], %[R0]\n\t"
        "adoxq %[hi], %[R1]\n\t"
        "mulxq 8(%[p]), %[lo], %[hi]\n\t"
        "adcxq %[lo], %[R1]\n\t"
        "adoxq %[hi], %[R2]\n\t"
        "mulxq 16(%[p]), %[lo], %[hi]\n\t"
        "adcxq %[lo], %[R2]\n\t"
        "adoxq %[hi], %[R3]\n\t"
        "mulxq 24(%[p]), %[lo], %[hi]\n\t"
        "adcxq %[lo], %[R3]\n\t"
        "adoxq %[hi], %[R4]\n\t"
        "adcxq %[R0], %[R4]\n\t"
        "adoxq %[R0], %[R5]\n\t"
        "adcxq %[R0], %[R5]\n\t"
        ZD_MONT4_ROW(1, R1, R2, R3, R4, R5, R0)
        "movq %[R1], %%rdx\n\t"
        "imulq %[n0], %%rdx\n\t"
        "xorl %k[lo], %k[lo]\n\t"
        "mulxq 0(%[p]), %[lo], %[hi]\n\t"
        "adcxq %[lo], %[R1]\n\t"
        "adoxq %[hi], %[R2]\n\t"
        "mulxq 8(%[p]), %[lo], %[hi]\n\t"
        "adcxq %[lo], %[R2]\n\t"
        "adoxq %[hi], %[R3]\n\t"
        "mulxq 16(%[p]), %[lo], %[hi]\n\t"
        "adcxq %[lo], %[R3]\n\t"
        "adoxq %[hi], %[R4]\n\t"
        "mulxq 24(%[p]), %[lo], %[hi]\n\t"
        "adcxq %[lo], %[R4]\n\t"
        "adoxq %[hi], %[R5]\n\t"
        "adcxq %[R1], %[R5]\n\t"
        "adoxq %[R1], %[R0]\n\t"
        "adcxq %[R1], %[R0]\n\t"
        ZD_MONT4_ROW(2, R2, R3, R4, R5, R0, R1)
        "movq %[R2], %%rdx\n\t"
        "imulq %[n0], %%rdx\n\t"
        "xorl %k[lo], %k[lo]\n\t"
        "mulxq 0(%[p]), %[lo], %[hi]\n\t"
        "adcxq %[lo], %[R2]\n\t"
        "adoxq %[hi], %[R3]\n\t"
        "mulxq 8(%[p]), %[lo], %[hi]\n\t"
        "adcxq %[lo], %[R3]\n\t"
        "adoxq %[hi], %[R4]\n\t"
        "mulxq 16(%[p]), %[lo], %[hi]\n\t"
        "adcxq %[lo], %[R4]\n\t"
        "adoxq %[hi], %[R5]\n\t"
        "mulxq 24(%[p]), %[lo], %[hi]\n\t"
        "adcxq %[lo], %[R5]\n\t"
        "adoxq %[hi], %[R0]\n\t"
        "adcxq %[R2], %[R0]\n\t"
        "adoxq %[R2], %[R1]\n\t"
        "adcxq %[R2], %[R1]\n\t"
        ZD_MONT4_ROW(3, R3, R4, R5, R0, R1, R2)
        "movq %[R3], %%rdx\n\t"
        "imulq %[n0], %%rdx\n\t"
        "xorl %k[lo], %k[lo]\n\t"
        "mulxq 0(%[p]), %[lo], %[hi]\n\t"
        "adcxq %[lo], %[R3]\n\t"
        "adoxq %[hi], %[R4]\n\t"
        "mulxq 8(%[p]), %[lo], %[hi]\n\t"
        "adcxq %[lo], %[R4]\n\t"
        "adoxq %[hi], %[R5]\n\t"
        "mulxq 16(%[p]), %[lo], %[hi]\n\t"
        "adcxq %[lo], %[R5]\n\t"
        "adoxq %[hi], %[R0]\n\t"
        "mulxq 24(%[p]), %[lo], %[hi]\n\t"
        "adcxq %[lo], %[R0]\n\t"
        "adoxq %[hi], %[R1]\n\t"
        "adcxq %[R3], %[R1]\n\t"
        "adoxq %[R3], %[R2]\n\t"
        "adcxq %[R3], %[R2]\n\t"
        ZD_MONT4_SUBTRACT("0(%[p])", "8(%[p])", "16(%[p])", "24(%[p])")
        : ZD_MONT4_OUTPUTS
        : [a] "r"(a), [b] "r"(b), [p] "r"(p), [n0] "m"(n0), "m"(*reinterpret_cast<const u64(*)[4]>(a)),
          "m"(*reinterpret_cast<const u64(*)[4]>(b)), "m"(*reinterpret_cast<const u64(*)[4]>(p))
        : "rdx", "cc");
    ZD_MONT4_STORE(r);
}

// One reduction round of montSqr4Adx on the low limb m: m * n0 * p added,
// which clears m; the top limb, with both chains' carries, becomes m's register.
#define ZD_MONT4_SQR_ROUND(m, w1, w2, w3) \
    "movq %[" #m "], %%rdx\n\t" \
    "imulq %[n0], %%rdx\n\t" \
    "xorl %k[lo], %k[lo]\n\t" \
    "mulxq 0(%[p]), %[lo], %[hi]\n\t" \
    "adcxq %[lo], %[" #m "]\n\t" \
    "adoxq %[hi], %[" #w1 "]\n\t" \
    "mulxq 8(%[p]), %[lo], %[hi]\n\t" \
    "adcxq %[lo], %[" #w1 "]\n\t" \
    "adoxq %[hi], %[" #w2 "]\n\t" \
    "mulxq 16(%[p]), %[lo], %[hi]\n\t" \
    "adcxq %[lo], %[" #w2 "]\n\t" \
    "adoxq %[hi], %[" #w3 "]\n\t" \
    "mulxq 24(%[p]), %[lo], %[hi]\n\t" \
    "adcxq %[lo], %[" #w3 "]\n\t" \
    "adoxq %[" #m "], %[hi]\n\t" \
    "adcxq %[" #m "], %[hi]\n\t" \
    "movq %[hi], %[" #m "]\n\t"

// r = a * a / 2^256 mod p like montMul4Adx: the square, four reduction rounds
// on its low half, then the high half added.
__attribute__((always_inline)) inline void montSqr4Adx(u64 *r, const u64 *a, const u64 *p, const u64 &n0)
{
    u64 R0, R1, R2, R3, R4, R5, lo, hi, x6, x7;
    __asm__(
        ZD_MONT4_SQR_BODY(ZD_MONT4_SQR_ROUND)
        ZD_MONT4_SUBTRACT("0(%[p])", "8(%[p])", "16(%[p])", "24(%[p])")
        : ZD_MONT4_SQR_OUTPUTS
        : [a] "r"(a), [p] "r"(p), [n0] "m"(n0), "m"(*reinterpret_cast<const u64(*)[4]>(a)),
          "m"(*reinterpret_cast<const u64(*)[4]>(p))
        : "rdx", "cc");
    ZD_MONT4_STORE(r);
}
#undef ZD_MONT4_SQR_ROUND
#endif

// kAdx: products of four limbs by montMul4Adx (for processors with MULX and ADX).
template <int N, bool kAdx = false> class MontField {
public:
    // modulus: N limbs, least significant first, odd.
    void init(const u64 *modulus)
    {
        std::memcpy(m_p, modulus, sizeof(m_p));
        u64 inv = 1; // Newton iteration for p^-1 mod 2^64
        for (int i = 0; i < 6; ++i)
            inv *= 2 - m_p[0] * inv;
        m_n0 = ~inv + 1;
        // R mod p by doubling 1 (64N times), then R^2 by doubling further.
        Fe<N> r{};
        r.v[0] = 1;
        for (int i = 0; i < 64 * N; ++i)
            add(r, r, r);
        m_one = r;
        for (int i = 0; i < 64 * N; ++i)
            add(r, r, r);
        m_rr = r;
    }

    const u64 *modulus() const { return m_p; }
    const Fe<N> &one() const { return m_one; }

    // r = a * b / R mod p (CIOS), each row one add-with-carry chain.
    void mul(Fe<N> &r, const Fe<N> &a, const Fe<N> &b) const
    {
#if defined(__x86_64__)
        if constexpr (kAdx && N == 4) {
            montMul4Adx(r.v, a.v, b.v, m_p, m_n0);
            return;
        }
#endif
        u64 t[N + 2] = {};
        u64 row[N + 1];
#pragma GCC unroll 16
        for (int i = 0; i < N; ++i) {
            mulRow<N>(row, a.v[i], b.v);
            t[N + 1] = addRow(t, row);
            mulRow<N>(row, t[0] * m_n0, m_p);
            t[N + 1] += addRow(t, row); // clears t[0]
#pragma GCC unroll 16
            for (int j = 0; j <= N; ++j)
                t[j] = t[j + 1];
        }
        reduceOnce(r, t, t[N]);
    }
    void sqr(Fe<N> &r, const Fe<N> &a) const
    {
#if defined(__x86_64__)
        if constexpr (kAdx && N == 4) {
            montSqr4Adx(r.v, a.v, m_p, m_n0);
            return;
        }
#endif
        mul(r, a, a);
    }

    void add(Fe<N> &r, const Fe<N> &a, const Fe<N> &b) const
    {
        u64 t[N];
        u64 c = 0;
        for (int i = 0; i < N; ++i) {
            const u64 s = a.v[i] + c;
            c = s < c;
            t[i] = s + b.v[i];
            c += t[i] < s;
        }
        reduceOnce(r, t, c);
    }
    void sub(Fe<N> &r, const Fe<N> &a, const Fe<N> &b) const
    {
        u64 borrow = 0;
        for (int i = 0; i < N; ++i) {
            const u64 d = a.v[i] - b.v[i];
            const u64 b1 = a.v[i] < b.v[i];
            r.v[i] = d - borrow;
            borrow = b1 | (d < borrow);
        }
        // Add p back when the difference went negative, without a branch.
        const u64 mask = ~borrow + 1;
        u64 c = 0;
        for (int i = 0; i < N; ++i) {
            const u64 addend = m_p[i] & mask;
            const u64 s = r.v[i] + c;
            c = s < c;
            r.v[i] = s + addend;
            c += r.v[i] < s;
        }
    }
    void neg(Fe<N> &r, const Fe<N> &a) const
    {
        Fe<N> zero{};
        sub(r, zero, a);
    }

    void toMont(Fe<N> &r, const Fe<N> &a) const { mul(r, a, m_rr); }
    void fromMont(Fe<N> &r, const Fe<N> &a) const
    {
        Fe<N> one{};
        one.v[0] = 1;
        mul(r, a, one);
    }

    // r = a^e for a public exponent e of N limbs, by a fixed 4-bit window
    // (the sequence of operations depends on e only).
    void pow(Fe<N> &r, const Fe<N> &a, const Fe<N> &e) const
    {
        Fe<N> table[16];
        table[0] = m_one;
        for (int i = 1; i < 16; ++i)
            mul(table[i], table[i - 1], a);
        Fe<N> acc = m_one;
        for (int i = 64 * N - 4; i >= 0; i -= 4) {
            for (int j = 0; j < 4; ++j)
                sqr(acc, acc);
            const unsigned nibble = unsigned(e.v[i / 64] >> (i % 64)) & 15;
            if (nibble)
                mul(acc, acc, table[nibble]);
        }
        r = acc;
    }
    // 0 maps to 0. The plain inverse of a R is a^-1 R^-1: two conversions give a^-1 R.
    void inv(Fe<N> &r, const Fe<N> &a) const
    {
        Fe<N> t;
        divsteps::inverse<N>(t.v, a.v, m_p, m_n0);
        toMont(t, t);
        toMont(r, t);
    }

    static bool isZero(const Fe<N> &a)
    {
        u64 acc = 0;
        for (int i = 0; i < N; ++i)
            acc |= a.v[i];
        return acc == 0;
    }
    static bool equal(const Fe<N> &a, const Fe<N> &b)
    {
        u64 acc = 0;
        for (int i = 0; i < N; ++i)
            acc |= a.v[i] ^ b.v[i];
        return acc == 0;
    }
    // r = bit ? a : r, without a branch.
    static void select(Fe<N> &r, const Fe<N> &a, u64 bit)
    {
        const u64 mask = ~bit + 1;
        for (int i = 0; i < N; ++i)
            r.v[i] ^= (r.v[i] ^ a.v[i]) & mask;
    }
    // True when a (plain, not Montgomery) is below the modulus.
    bool isReduced(const Fe<N> &a) const
    {
        u64 borrow = 0;
        for (int i = 0; i < N; ++i) {
            u128 d = (u128)a.v[i] - m_p[i] - borrow;
            borrow = (u64)(d >> 64) & 1;
        }
        return borrow != 0;
    }
    // a mod p for a plain a below 2p.
    void reduce(Fe<N> &r, const Fe<N> &a) const { reduceOnce(r, a.v, 0); }

    // Big-endian bytes (at most 8N) into a plain value; the caller checks the range.
    static void fromBytes(Fe<N> &r, const unsigned char *bytes, uint32_t n)
    {
        std::memset(r.v, 0, sizeof(r.v));
        for (uint32_t i = 0; i < n && i < 8u * N; ++i)
            r.v[i / 8] |= (u64)bytes[n - 1 - i] << (8 * (i % 8));
    }
    // len big-endian bytes of a plain value (len <= 8N).
    static void toBytes(const Fe<N> &a, unsigned char *out, uint32_t len)
    {
        for (uint32_t i = 0; i < len; ++i)
            out[len - 1 - i] = (unsigned char)(a.v[i / 8] >> (8 * (i % 8)));
    }

protected:
    // t[0..N] += row[0..N]; the carry out.
    static u64 addRow(u64 *t, const u64 *row)
    {
        unsigned char c = 0;
#pragma GCC unroll 16
        for (int j = 0; j <= N; ++j)
            t[j] = addc(t[j], row[j], c);
        return c;
    }
    // r = t - p when (carry:t) >= p, else t, for (carry:t) below 2p.
    void reduceOnce(Fe<N> &r, const u64 *t, u64 carry) const
    {
        u64 d[N];
        u64 borrow = 0;
        for (int i = 0; i < N; ++i) {
            const u64 x = t[i] - m_p[i];
            const u64 b1 = t[i] < m_p[i];
            d[i] = x - borrow;
            borrow = b1 | (x < borrow);
        }
        // Keep t when the subtraction borrowed beyond the carry word.
        const u64 keep = borrow & ~carry & 1;
        const u64 mask = ~keep + 1;
        for (int i = 0; i < N; ++i)
            r.v[i] = (t[i] & mask) | (d[i] & ~mask);
    }
private:
    u64 m_p[N] = {};
    u64 m_n0 = 0;
    Fe<N> m_one{}, m_rr{};
};

} // namespace ecc

// Arithmetic modulo 2^255 - 19 on five 51-bit limbs, shared by X25519 and
// Ed25519. Every operation runs in constant time; limbs stay below 2^52
// between operations (carried after every product).
#pragma once

#include <cstdint>
#include <cstring>

namespace fe25519 {

using u64 = uint64_t;
using u128 = unsigned __int128;

struct Fe {
    u64 v[5];
};

constexpr u64 kMask = (u64(1) << 51) - 1;

inline Fe fromInt(u64 x)
{
    return Fe{{x, 0, 0, 0, 0}};
}

inline void carry(Fe &r)
{
    u64 c;
    c = r.v[0] >> 51; r.v[0] &= kMask; r.v[1] += c;
    c = r.v[1] >> 51; r.v[1] &= kMask; r.v[2] += c;
    c = r.v[2] >> 51; r.v[2] &= kMask; r.v[3] += c;
    c = r.v[3] >> 51; r.v[3] &= kMask; r.v[4] += c;
    c = r.v[4] >> 51; r.v[4] &= kMask; r.v[0] += c * 19;
}

inline void add(Fe &r, const Fe &a, const Fe &b)
{
    for (int i = 0; i < 5; ++i)
        r.v[i] = a.v[i] + b.v[i];
    carry(r);
}

// The sum without the carry: limbs below 2^53, for the input of a product only.
inline void addLoose(Fe &r, const Fe &a, const Fe &b)
{
    for (int i = 0; i < 5; ++i)
        r.v[i] = a.v[i] + b.v[i];
}

// a - b + 4p keeps every limb positive.
inline void sub(Fe &r, const Fe &a, const Fe &b)
{
    r.v[0] = a.v[0] + 0x1fffffffffffb4 - b.v[0];
    for (int i = 1; i < 5; ++i)
        r.v[i] = a.v[i] + 0x1ffffffffffffc - b.v[i];
    carry(r);
}

inline void neg(Fe &r, const Fe &a)
{
    sub(r, fromInt(0), a);
}

// The five column sums of a product carried down to limbs below 2^52 (the
// top column's carry folded back times 19).
inline void carryColumns(Fe &r, u128 t0, u128 t1, u128 t2, u128 t3, u128 t4)
{
    t1 += (u64)(t0 >> 51);
    t2 += (u64)(t1 >> 51);
    t3 += (u64)(t2 >> 51);
    t4 += (u64)(t3 >> 51);
    u64 r0 = (u64)t0 & kMask, r1 = (u64)t1 & kMask;
    r0 += (u64)(t4 >> 51) * 19;
    r1 += r0 >> 51;
    r.v[0] = r0 & kMask;
    r.v[1] = r1;
    r.v[2] = (u64)t2 & kMask;
    r.v[3] = (u64)t3 & kMask;
    r.v[4] = (u64)t4 & kMask;
}

// Limbs of a and b below 2^53: the top column times 19 then fits a word.
inline void mul(Fe &r, const Fe &a, const Fe &b)
{
    const u64 a0 = a.v[0], a1 = a.v[1], a2 = a.v[2], a3 = a.v[3], a4 = a.v[4];
    const u64 b0 = b.v[0], b1 = b.v[1], b2 = b.v[2], b3 = b.v[3], b4 = b.v[4];
    const u64 b1_19 = b1 * 19, b2_19 = b2 * 19, b3_19 = b3 * 19, b4_19 = b4 * 19;
    carryColumns(r, (u128)a0 * b0 + (u128)a1 * b4_19 + (u128)a2 * b3_19 + (u128)a3 * b2_19 + (u128)a4 * b1_19,
                 (u128)a0 * b1 + (u128)a1 * b0 + (u128)a2 * b4_19 + (u128)a3 * b3_19 + (u128)a4 * b2_19,
                 (u128)a0 * b2 + (u128)a1 * b1 + (u128)a2 * b0 + (u128)a3 * b4_19 + (u128)a4 * b3_19,
                 (u128)a0 * b3 + (u128)a1 * b2 + (u128)a2 * b1 + (u128)a3 * b0 + (u128)a4 * b4_19,
                 (u128)a0 * b4 + (u128)a1 * b3 + (u128)a2 * b2 + (u128)a3 * b1 + (u128)a4 * b0);
}

// The product's columns with each cross term once, doubled: 15 products, not 25
// (limbs below 2^53 as for mul).
inline void sqr(Fe &r, const Fe &a)
{
    const u64 a0 = a.v[0], a1 = a.v[1], a2 = a.v[2], a3 = a.v[3], a4 = a.v[4];
    const u64 d0 = 2 * a0, d1 = 2 * a1, d2 = 2 * a2, d3 = 2 * a3, a3_19 = 19 * a3, a4_19 = 19 * a4;
    carryColumns(r, (u128)a0 * a0 + (u128)d1 * a4_19 + (u128)d2 * a3_19,
                 (u128)d0 * a1 + (u128)d2 * a4_19 + (u128)a3 * a3_19,
                 (u128)d0 * a2 + (u128)a1 * a1 + (u128)d3 * a4_19,
                 (u128)d0 * a3 + (u128)d1 * a2 + (u128)a4 * a4_19,
                 (u128)d0 * a4 + (u128)d1 * a3 + (u128)a2 * a2);
}

inline void mulSmall(Fe &r, const Fe &a, u64 k)
{
    u128 c = 0;
    u64 out[5];
    for (int i = 0; i < 5; ++i) {
        c += (u128)a.v[i] * k;
        out[i] = (u64)c & kMask;
        c >>= 51;
    }
    out[0] += (u64)c * 19;
    std::memcpy(r.v, out, sizeof(out));
    carry(r);
}

// The exponent chains below serve every representation of the field: they
// call its sqr and mul, found beside the element type.

// a^(2^n) by n squarings.
template <class F> inline void sqrN(F &r, const F &a, int n)
{
    r = a;
    for (int i = 0; i < n; ++i)
        sqr(r, r);
}

// Shared chain: z^(2^250 - 1) and z^11.
template <class F> inline void pow250(F &t250, F &z11, const F &z)
{
    F z2, z9, t, z2_5_0, z2_10_0, z2_20_0, z2_50_0, z2_100_0;
    sqr(z2, z);
    sqrN(t, z2, 2);
    mul(z9, t, z);
    mul(z11, z9, z2);
    sqr(t, z11);
    mul(z2_5_0, t, z9);
    sqrN(t, z2_5_0, 5);
    mul(z2_10_0, t, z2_5_0);
    sqrN(t, z2_10_0, 10);
    mul(z2_20_0, t, z2_10_0);
    sqrN(t, z2_20_0, 20);
    mul(t, t, z2_20_0);
    sqrN(t, t, 10);
    mul(z2_50_0, t, z2_10_0);
    sqrN(t, z2_50_0, 50);
    mul(z2_100_0, t, z2_50_0);
    sqrN(t, z2_100_0, 100);
    mul(t, t, z2_100_0);
    sqrN(t, t, 50);
    mul(t250, t, z2_50_0);
}

// z^(p-2) = z^(2^255 - 21).
template <class F> inline void invert(F &r, const F &z)
{
    F t250, z11;
    pow250(t250, z11, z);
    sqrN(t250, t250, 5);
    mul(r, t250, z11);
}

// z^((p-5)/8) = z^(2^252 - 3), for square roots.
template <class F> inline void pow22523(F &r, const F &z)
{
    F t250, z11;
    pow250(t250, z11, z);
    sqrN(t250, t250, 2);
    mul(r, t250, z);
}

// Little-endian 32 bytes; the top bit is ignored (RFC 7748 5).
inline void fromBytes(Fe &r, const unsigned char *s)
{
    u64 w[4];
    for (int i = 0; i < 4; ++i) {
        w[i] = 0;
        for (int j = 0; j < 8; ++j)
            w[i] |= (u64)s[8 * i + j] << (8 * j);
    }
    r.v[0] = w[0] & kMask;
    r.v[1] = ((w[0] >> 51) | (w[1] << 13)) & kMask;
    r.v[2] = ((w[1] >> 38) | (w[2] << 26)) & kMask;
    r.v[3] = ((w[2] >> 25) | (w[3] << 39)) & kMask;
    r.v[4] = (w[3] >> 12) & kMask;
}

// The canonical little-endian encoding (fully reduced).
inline void toBytes(unsigned char *s, const Fe &a)
{
    Fe t = a;
    carry(t);
    carry(t);
    // t < 2^255 + small; subtract p when t >= p, in constant time.
    u64 q = (t.v[0] + 19) >> 51;
    q = (t.v[1] + q) >> 51;
    q = (t.v[2] + q) >> 51;
    q = (t.v[3] + q) >> 51;
    q = (t.v[4] + q) >> 51;
    t.v[0] += 19 * q;
    u64 c;
    c = t.v[0] >> 51; t.v[0] &= kMask; t.v[1] += c;
    c = t.v[1] >> 51; t.v[1] &= kMask; t.v[2] += c;
    c = t.v[2] >> 51; t.v[2] &= kMask; t.v[3] += c;
    c = t.v[3] >> 51; t.v[3] &= kMask; t.v[4] += c;
    t.v[4] &= kMask;
    const u64 w[4] = {t.v[0] | (t.v[1] << 51), (t.v[1] >> 13) | (t.v[2] << 38), (t.v[2] >> 26) | (t.v[3] << 25),
                      (t.v[3] >> 39) | (t.v[4] << 12)};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 8; ++j)
            s[8 * i + j] = (unsigned char)(w[i] >> (8 * j));
}

// Swaps a and b when bit is 1, without a branch (either representation). The
// empty asm keeps the loop on general registers: vector loads of limbs just
// stored one by one would stall on store forwarding.
template <class F> inline void cswap(F &a, F &b, u64 bit)
{
    const u64 mask = ~bit + 1;
    for (size_t i = 0; i < sizeof(a.v) / sizeof(a.v[0]); ++i) {
        u64 x = (a.v[i] ^ b.v[i]) & mask;
        __asm__("" : "+r"(x));
        a.v[i] ^= x;
        b.v[i] ^= x;
    }
}

inline bool isZero(const Fe &a)
{
    unsigned char s[32];
    toBytes(s, a);
    unsigned char acc = 0;
    for (unsigned char c : s)
        acc |= c;
    return acc == 0;
}

// The low bit of the canonical encoding ("negative" in RFC 8032).
inline int isNegative(const Fe &a)
{
    unsigned char s[32];
    toBytes(s, a);
    return s[0] & 1;
}

inline bool equal(const Fe &a, const Fe &b)
{
    Fe d;
    sub(d, a, b);
    return isZero(d);
}

} // namespace fe25519

// Arithmetic modulo an odd prime of N 64-bit limbs in Montgomery form, for
// the curve fields and the group orders. Every operation runs in time that
// depends only on N; values are kept fully reduced (below the modulus).
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

template <int N> class MontField {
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
        std::memcpy(m_pm2.v, m_p, sizeof(m_p));
        subSmall(m_pm2, 2);
    }

    const u64 *modulus() const { return m_p; }
    const Fe<N> &one() const { return m_one; }

    // r = a * b / R mod p (CIOS), each row one add-with-carry chain.
    void mul(Fe<N> &r, const Fe<N> &a, const Fe<N> &b) const
    {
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
    void sqr(Fe<N> &r, const Fe<N> &a) const { mul(r, a, a); }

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
    // Fermat inverse; 0 maps to 0.
    void inv(Fe<N> &r, const Fe<N> &a) const { pow(r, a, m_pm2); }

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
    static void subSmall(Fe<N> &a, u64 k)
    {
        for (int i = 0; i < N && k; ++i) {
            const u64 before = a.v[i];
            a.v[i] -= k;
            k = before < k ? 1 : 0;
        }
    }

    u64 m_p[N] = {};
    u64 m_n0 = 0;
    Fe<N> m_one{}, m_rr{}, m_pm2{};
};

} // namespace ecc

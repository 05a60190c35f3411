// Modular inverse by the division steps of Bernstein and Yang ("Fast
// constant-time gcd computation and modular inversion", 2019), 62 steps at a
// time on the low words with a 2x2 matrix then applied to the whole numbers.
// A fixed number of steps and masks instead of branches: the time depends
// only on the size, so secret inputs are safe. About three times faster than
// a Fermat power for the 256-bit curve moduli.
#pragma once

#include <cstdint>

namespace ecc::divsteps {

using u64 = uint64_t;
using i64 = int64_t;
using i128 = __int128;

constexpr u64 kLow62 = (u64(1) << 62) - 1;

// A signed number in 62-bit limbs, low first: all but the top one in
// [0, 2^62), the top one signed.
template <int L> struct Limbs62 {
    i64 v[L];
};

// (f', g') = (u f + v g, q f + r g) / 2^62 after 62 steps.
struct Matrix {
    i64 u, v, q, r;
};

// 62 division steps on the low 64 bits of f (odd) and g; delta in and out.
// Each step: when delta > 0 and g is odd, (f, g) becomes (g, -f) and delta
// -delta; then g odd takes f; then g halves and delta grows by one. The
// matrix tracks 2^i times the current pair as a combination of the first.
inline i64 steps62(i64 delta, u64 f, u64 g, Matrix &t)
{
    u64 u = 1, v = 0, q = 0, r = 1;
    for (int i = 0; i < 62; ++i) {
        const u64 swap = u64((-delta) >> 63) & (0 - (g & 1));
        u64 x = (f ^ g) & swap;
        f ^= x;
        g = ((g ^ x) ^ swap) - swap;
        x = (u ^ q) & swap;
        u ^= x;
        q = ((q ^ x) ^ swap) - swap;
        x = (v ^ r) & swap;
        v ^= x;
        r = ((r ^ x) ^ swap) - swap;
        delta = (delta ^ i64(swap)) - i64(swap);
        const u64 odd = 0 - (g & 1);
        g += f & odd;
        q += u & odd;
        r += v & odd;
        g >>= 1;
        u <<= 1;
        v <<= 1;
        ++delta;
    }
    t = {i64(u), i64(v), i64(q), i64(r)};
    return delta;
}

// (a, b) = (u a + v b + ma m, q a + r b + mb m) / 2^62, ma and mb the
// multiples of m that make the sums divisible (zero for f and g).
template <int L>
void apply(Limbs62<L> &a, Limbs62<L> &b, const Matrix &t, const Limbs62<L> *m, u64 minusInv)
{
    i128 ca = i128(t.u) * a.v[0] + i128(t.v) * b.v[0];
    i128 cb = i128(t.q) * a.v[0] + i128(t.r) * b.v[0];
    i64 ma = 0, mb = 0;
    if (m) {
        ma = i64((u64(ca) * minusInv) & kLow62);
        mb = i64((u64(cb) * minusInv) & kLow62);
        ca += i128(ma) * m->v[0];
        cb += i128(mb) * m->v[0];
    }
    ca >>= 62;
    cb >>= 62;
    for (int i = 1; i < L; ++i) {
        ca += i128(t.u) * a.v[i] + i128(t.v) * b.v[i];
        cb += i128(t.q) * a.v[i] + i128(t.r) * b.v[i];
        if (m) {
            ca += i128(ma) * m->v[i];
            cb += i128(mb) * m->v[i];
        }
        a.v[i - 1] = i64(u64(ca) & kLow62);
        b.v[i - 1] = i64(u64(cb) & kLow62);
        ca >>= 62;
        cb >>= 62;
    }
    a.v[L - 1] = i64(ca);
    b.v[L - 1] = i64(cb);
}

// a = a + sign * m for sign 0, 1 or -1 (a mask of the sign's value), limbs carried.
template <int L> void addSigned(Limbs62<L> &a, const Limbs62<L> &m, i64 sign)
{
    i64 c = 0;
    for (int i = 0; i < L - 1; ++i) {
        c += a.v[i] + ((m.v[i] ^ (sign >> 63)) - (sign >> 63)) * (sign & 1);
        a.v[i] = i64(u64(c) & kLow62);
        c >>= 62;
    }
    a.v[L - 1] += c + ((m.v[L - 1] ^ (sign >> 63)) - (sign >> 63)) * (sign & 1);
}

// a from (-m, 2m) into [0, m): m added when negative, then taken off when not below m.
template <int L> void reduce(Limbs62<L> &a, const Limbs62<L> &m)
{
    addSigned(a, m, (a.v[L - 1] >> 63) & 1);
    Limbs62<L> t = a;
    addSigned(t, m, -1);
    const i64 keep = t.v[L - 1] >> 63; // all ones when a was below m
    for (int i = 0; i < L; ++i)
        a.v[i] = (a.v[i] & keep) | (t.v[i] & ~keep);
}

template <int N, int L> Limbs62<L> toLimbs62(const u64 *x)
{
    Limbs62<L> out{};
    for (int bit = 0, i = 0; i < L; ++i, bit += 62) {
        const int w = bit / 64, s = bit % 64;
        u64 v = w < N ? x[w] >> s : 0;
        if (s > 2 && w + 1 < N)
            v |= x[w + 1] << (64 - s);
        out.v[i] = i64(v & kLow62);
    }
    return out;
}

template <int N, int L> void fromLimbs62(u64 *x, const Limbs62<L> &a)
{
    for (int i = 0; i < N; ++i)
        x[i] = 0;
    for (int bit = 0, i = 0; i < L; ++i, bit += 62) {
        const int w = bit / 64, s = bit % 64;
        const u64 v = u64(a.v[i]);
        if (w < N)
            x[w] |= v << s;
        if (s > 2 && w + 1 < N)
            x[w + 1] |= v >> (64 - s);
    }
}

// r = a^-1 mod m for a below m (N limbs, m odd), 0 for a = 0; minusInv is
// -m^-1 mod 2^64.
template <int N> void inverse(u64 *r, const u64 *a, const u64 *m, u64 minusInv)
{
    // Room for 2m and a sign; steps enough for two numbers of 64N bits
    // (the paper's bound, theorem 11.2).
    constexpr int L = (64 * N + 2 + 61) / 62;
    constexpr int kSteps = (49 * 64 * N + 80) / 17;
    Limbs62<L> f = toLimbs62<N, L>(m), g = toLimbs62<N, L>(a), d{}, e{};
    const Limbs62<L> mod = f;
    e.v[0] = 1;
    // f = d a and g = e a mod m throughout; at the end g = 0 and f = +-1.
    i64 delta = 1;
    for (int done = 0; done < kSteps; done += 62) {
        Matrix t;
        delta = steps62(delta, u64(f.v[0]) | (u64(f.v[1]) << 62), u64(g.v[0]) | (u64(g.v[1]) << 62), t);
        apply(d, e, t, &mod, minusInv);
        reduce(d, mod);
        reduce(e, mod);
        apply(f, g, t, static_cast<const Limbs62<L> *>(nullptr), 0);
    }
    // d (f's sign) then into [0, m).
    const i64 negative = f.v[L - 1] >> 63;
    Limbs62<L> zero{};
    addSigned(zero, d, (negative & -1) | (~negative & 1));
    reduce(zero, mod);
    fromLimbs62<N, L>(r, zero);
}

} // namespace ecc::divsteps

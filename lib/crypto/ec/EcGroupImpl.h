// EcGroup for a curve field of N limbs: projective points with the complete
// addition formula of Renes, Costello and Batina (2016, algorithm 1), which
// has no exceptional cases, so one code path serves doubling, the point at
// infinity and secret scalars alike.
#pragma once

#include <vector>

#include "crypto/ec/EcGroup.h"
#include "crypto/ec/EcMontField.h"

namespace ecc {

// A curve's constants as big-endian hex.
struct CurveParams {
    const char *p, *a, *b, *gx, *gy, *n;
    uint32_t byteLen;
};

void hexToBytes(const char *hex, unsigned char *out, uint32_t len);

// Fp: the field of coordinates, MontField<N> or one with the same interface
// specialised to its prime.
template <int N, class Fp = MontField<N>> class EcGroupImpl : public EcGroup {
    struct Point {
        Fe<N> x, y, z;
    };
    static constexpr int kWindow = 4;
    static constexpr int kTable = 1 << kWindow;

public:
    explicit EcGroupImpl(const CurveParams &c) : m_len(c.byteLen)
    {
        Fe<N> p, n;
        loadHex(c.p, p);
        loadHex(c.n, n);
        m_fp.init(p.v);
        m_fn.init(n.v);
        MontField<N>::toBytes(n, m_order, m_len);
        m_orderBits = 64 * N;
        while (!((n.v[(m_orderBits - 1) / 64] >> ((m_orderBits - 1) % 64)) & 1))
            --m_orderBits;
        Fe<N> t;
        loadHex(c.a, t);
        m_fp.toMont(m_a, t);
        Fe<N> minus3;
        m_fp.neg(minus3, m_fp.one());
        m_fp.sub(minus3, minus3, m_fp.one());
        m_fp.sub(minus3, minus3, m_fp.one());
        m_aKind = MontField<N>::isZero(m_a) ? kAZero : MontField<N>::equal(m_a, minus3) ? kAMinus3 : kAOther;
        loadHex(c.b, t);
        m_fp.toMont(m_b, t);
        m_fp.add(m_b3, m_b, m_b);
        m_fp.add(m_b3, m_b3, m_b);
        loadHex(c.gx, t);
        m_fp.toMont(m_g.x, t);
        loadHex(c.gy, t);
        m_fp.toMont(m_g.y, t);
        m_g.z = m_fp.one();
        // (p + 1) / 4: every curve here has p = 3 mod 4.
        Fe<N> e = p;
        u64 c1 = 1;
        for (int i = 0; i < N && c1; ++i) {
            e.v[i] += c1;
            c1 = e.v[i] == 0;
        }
        for (int i = 0; i < N; ++i)
            e.v[i] = (e.v[i] >> 2) | (i + 1 < N ? e.v[i + 1] << 62 : (u64)c1 << 62);
        m_sqrtExp = e;
        buildComb();
    }

    uint32_t byteLen() const override { return m_len; }
    uint32_t orderBits() const override { return m_orderBits; }
    const unsigned char *orderBytes() const override { return m_order; }

    bool isOnCurve(const unsigned char *x, const unsigned char *y) const override
    {
        Fe<N> X, Y;
        if (!loadCoord(x, X) || !loadCoord(y, Y))
            return false;
        Fe<N> lhs, rhs;
        m_fp.sqr(lhs, Y);
        curveRhs(rhs, X);
        return MontField<N>::equal(lhs, rhs);
    }

    bool decompress(const unsigned char *x, bool odd, unsigned char *y) const override
    {
        Fe<N> X, rhs, Y, check;
        if (!loadCoord(x, X))
            return false;
        curveRhs(rhs, X);
        m_fp.pow(Y, rhs, m_sqrtExp);
        m_fp.sqr(check, Y);
        if (!MontField<N>::equal(check, rhs))
            return false;
        Fe<N> plain;
        m_fp.fromMont(plain, Y);
        if ((plain.v[0] & 1) != (u64)odd) {
            m_fp.neg(Y, Y);
            m_fp.fromMont(plain, Y);
        }
        MontField<N>::toBytes(plain, y, m_len);
        return true;
    }

    bool scalarMult(const unsigned char *k, const unsigned char *px, const unsigned char *py, unsigned char *outX,
                    unsigned char *outY) const override
    {
        Point P;
        if (!loadCoord(px, P.x) || !loadCoord(py, P.y))
            return false;
        P.z = m_fp.one();
        Point table[kTable];
        buildTable(P, table);
        Point R;
        ladder(k, table, R);
        return toAffine(R, outX, outY);
    }

    bool baseMult(const unsigned char *k, unsigned char *outX, unsigned char *outY) const override
    {
        Point R;
        combMult(k, R);
        return toAffine(R, outX, outY);
    }

    bool isValidScalar(const unsigned char *k) const override
    {
        Fe<N> s;
        MontField<N>::fromBytes(s, k, m_len);
        return !MontField<N>::isZero(s) && m_fn.isReduced(s);
    }

    bool ecdsaSign(const unsigned char *d, const unsigned char *k, const unsigned char *z, unsigned char *r,
                   unsigned char *s) const override
    {
        unsigned char rx[kMaxBytes], ry[kMaxBytes];
        if (!baseMult(k, rx, ry))
            return false;
        Fe<N> R, D, K, Z, S;
        loadScalar(rx, R);
        loadScalar(d, D);
        loadScalar(k, K);
        loadScalar(z, Z);
        if (MontField<N>::isZero(R))
            return false;
        m_fn.toMont(R, R);
        m_fn.toMont(D, D);
        m_fn.toMont(K, K);
        m_fn.toMont(Z, Z);
        m_fn.mul(S, R, D);
        m_fn.add(S, S, Z);
        m_fn.inv(K, K);
        m_fn.mul(S, S, K);
        m_fn.fromMont(S, S);
        m_fn.fromMont(R, R);
        if (MontField<N>::isZero(S))
            return false;
        MontField<N>::toBytes(R, r, m_len);
        MontField<N>::toBytes(S, s, m_len);
        return true;
    }

    bool ecdsaVerify(const unsigned char *qx, const unsigned char *qy, const unsigned char *z, const unsigned char *r,
                     const unsigned char *s) const override
    {
        if (!isValidScalar(r) || !isValidScalar(s) || !isOnCurve(qx, qy))
            return false;
        Fe<N> R, S, Z, U1, U2;
        loadScalar(r, R);
        loadScalar(s, S);
        loadScalar(z, Z);
        m_fn.toMont(R, R);
        m_fn.toMont(S, S);
        m_fn.toMont(Z, Z);
        m_fn.inv(S, S);
        m_fn.mul(U1, Z, S);
        m_fn.mul(U2, R, S);
        m_fn.fromMont(U1, U1);
        m_fn.fromMont(U2, U2);
        unsigned char u1[kMaxBytes], u2[kMaxBytes];
        MontField<N>::toBytes(U1, u1, m_len);
        MontField<N>::toBytes(U2, u2, m_len);
        Point A, B, Q;
        combMult(u1, A);
        loadCoord(qx, Q.x);
        loadCoord(qy, Q.y);
        Q.z = m_fp.one();
        Point table[kTable];
        buildTable(Q, table);
        ladder(u2, table, B);
        add(A, A, B);
        m_fn.fromMont(R, R);
        return xMatches(A, R);
    }

private:
    static void loadHex(const char *hex, Fe<N> &out)
    {
        unsigned char b[8 * N];
        hexToBytes(hex, b, sizeof(b));
        MontField<N>::fromBytes(out, b, sizeof(b));
    }
    // A coordinate in Montgomery form; false when not below p.
    bool loadCoord(const unsigned char *bytes, Fe<N> &out) const
    {
        Fe<N> t;
        MontField<N>::fromBytes(t, bytes, m_len);
        if (!m_fp.isReduced(t))
            return false;
        m_fp.toMont(out, t);
        return true;
    }
    // A value below 2n reduced mod n (x coordinates, scalars, cut hashes).
    void loadScalar(const unsigned char *bytes, Fe<N> &out) const
    {
        MontField<N>::fromBytes(out, bytes, m_len);
        m_fn.reduce(out, out);
    }
    void curveRhs(Fe<N> &r, const Fe<N> &x) const
    {
        Fe<N> t;
        m_fp.sqr(t, x);
        m_fp.add(t, t, m_a);
        m_fp.mul(t, t, x);
        m_fp.add(r, t, m_b);
    }

    // r = a * x; the NIST curves' a = -3 and secp256k1's a = 0 need no product.
    void mulA(Fe<N> &r, const Fe<N> &x) const
    {
        if (m_aKind == kAZero) {
            r = Fe<N>{};
        } else if (m_aKind == kAMinus3) {
            Fe<N> t;
            m_fp.add(t, x, x);
            m_fp.add(t, t, x);
            m_fp.neg(r, t);
        } else {
            m_fp.mul(r, m_a, x);
        }
    }

    // R = P + Q for any projective P, Q (R may alias either).
    void add(Point &R, const Point &P, const Point &Q) const
    {
        const Fp &f = m_fp;
        Fe<N> t0, t1, t2, t3, t4, t5, X3, Y3, Z3;
        f.mul(t0, P.x, Q.x);
        f.mul(t1, P.y, Q.y);
        f.mul(t2, P.z, Q.z);
        f.add(t3, P.x, P.y);
        f.add(t4, Q.x, Q.y);
        f.mul(t3, t3, t4);
        f.add(t4, t0, t1);
        f.sub(t3, t3, t4);
        f.add(t4, P.x, P.z);
        f.add(t5, Q.x, Q.z);
        f.mul(t4, t4, t5);
        f.add(t5, t0, t2);
        f.sub(t4, t4, t5);
        f.add(t5, P.y, P.z);
        f.add(X3, Q.y, Q.z);
        f.mul(t5, t5, X3);
        f.add(X3, t1, t2);
        f.sub(t5, t5, X3);
        mulA(Z3, t4);
        f.mul(X3, m_b3, t2);
        f.add(Z3, X3, Z3);
        f.sub(X3, t1, Z3);
        f.add(Z3, t1, Z3);
        f.mul(Y3, X3, Z3);
        f.add(t1, t0, t0);
        f.add(t1, t1, t0);
        mulA(t2, t2);
        f.mul(t4, m_b3, t4);
        f.add(t1, t1, t2);
        f.sub(t2, t0, t2);
        mulA(t2, t2);
        f.add(t4, t4, t2);
        f.mul(t0, t1, t4);
        f.add(Y3, Y3, t0);
        f.mul(t0, t5, t4);
        f.mul(X3, t3, X3);
        f.sub(X3, X3, t0);
        f.mul(t0, t3, t1);
        f.mul(Z3, t5, Z3);
        f.add(Z3, Z3, t0);
        R.x = X3;
        R.y = Y3;
        R.z = Z3;
    }

    // R = 2P; for a = -3 the complete doubling of the same paper
    // (algorithm 6: 8M + 3S), else the addition formula.
    void dbl(Point &R, const Point &P) const
    {
        if (m_aKind != kAMinus3) {
            add(R, P, P);
            return;
        }
        const Fp &f = m_fp;
        Fe<N> t0, t1, t2, t3, X3, Y3, Z3;
        f.sqr(t0, P.x);
        f.sqr(t1, P.y);
        f.sqr(t2, P.z);
        f.mul(t3, P.x, P.y);
        f.add(t3, t3, t3);
        f.mul(Z3, P.x, P.z);
        f.add(Z3, Z3, Z3);
        f.mul(Y3, m_b, t2);
        f.sub(Y3, Y3, Z3);
        f.add(X3, Y3, Y3);
        f.add(Y3, X3, Y3);
        f.sub(X3, t1, Y3);
        f.add(Y3, t1, Y3);
        f.mul(Y3, X3, Y3);
        f.mul(X3, X3, t3);
        f.add(t3, t2, t2);
        f.add(t2, t2, t3);
        f.mul(Z3, m_b, Z3);
        f.sub(Z3, Z3, t2);
        f.sub(Z3, Z3, t0);
        f.add(t3, Z3, Z3);
        f.add(Z3, Z3, t3);
        f.add(t3, t0, t0);
        f.add(t0, t3, t0);
        f.sub(t0, t0, t2);
        f.mul(t0, t0, Z3);
        f.add(Y3, Y3, t0);
        f.mul(t0, P.y, P.z);
        f.add(t0, t0, t0);
        f.mul(Z3, t0, Z3);
        f.sub(X3, X3, Z3);
        f.mul(Z3, t0, t1);
        f.add(Z3, Z3, Z3);
        R.x = X3;
        R.y = Y3;
        f.add(R.z, Z3, Z3);
    }

    void infinity(Point &P) const
    {
        P.x = Fe<N>{};
        P.y = m_fp.one();
        P.z = Fe<N>{};
    }
    void buildTable(const Point &P, Point *table) const
    {
        infinity(table[0]);
        table[1] = P;
        for (int i = 2; i < kTable; ++i)
            add(table[i], table[i - 1], P);
    }
    // Reads table[index] touching every entry, so the index leaves no trace.
    static void selectEntry(Point &out, const Point *table, unsigned index)
    {
        out = table[0];
        for (unsigned i = 1; i < kTable; ++i) {
            const u64 hit = (u64)(((i ^ index) - 1u) >> 31) & 1;
            MontField<N>::select(out.x, table[i].x, hit);
            MontField<N>::select(out.y, table[i].y, hit);
            MontField<N>::select(out.z, table[i].z, hit);
        }
    }
    // R = k * P by a fixed 4-bit window over every bit of the scalar field.
    void ladder(const unsigned char *k, const Point *table, Point &R) const
    {
        Fe<N> s;
        MontField<N>::fromBytes(s, k, m_len);
        const int bits = ((int)m_len * 8 + kWindow - 1) / kWindow * kWindow;
        infinity(R);
        Point T;
        for (int i = bits - kWindow; i >= 0; i -= kWindow) {
            for (int j = 0; j < kWindow; ++j)
                dbl(R, R);
            const unsigned w = (unsigned)(s.v[i / 64] >> (i % 64)) & (kTable - 1);
            selectEntry(T, table, w);
            add(R, R, T);
        }
    }
    // Fixed-base table: entry 16w + j holds j * 16^w * G.
    void buildComb()
    {
        const int windows = int(m_len * 8 + kWindow - 1) / kWindow;
        m_comb.resize(size_t(windows) * kTable);
        Point base = m_g;
        for (int w = 0; w < windows; ++w) {
            buildTable(base, &m_comb[size_t(w) * kTable]);
            for (int j = 0; j < kWindow; ++j)
                dbl(base, base);
        }
    }
    // k * G: one table addition per window and no doublings.
    void combMult(const unsigned char *k, Point &R) const
    {
        Fe<N> s;
        MontField<N>::fromBytes(s, k, m_len);
        const int windows = int(m_comb.size() / kTable);
        infinity(R);
        Point T;
        for (int w = 0; w < windows; ++w) {
            const int i = w * kWindow;
            const unsigned digit = (unsigned)(s.v[i / 64] >> (i % 64)) & (kTable - 1);
            selectEntry(T, &m_comb[size_t(w) * kTable], digit);
            add(R, R, T);
        }
    }
    // True when x(P) mod n equals r, compared as X == r Z (and (r + n) Z when
    // that is below p), which spares the inversion of Z.
    bool xMatches(const Point &P, const Fe<N> &r) const
    {
        if (MontField<N>::isZero(P.z))
            return false;
        Fe<N> cand = r, t;
        for (int round = 0; round < 2; ++round) {
            if (!m_fp.isReduced(cand))
                return false;
            m_fp.toMont(t, cand);
            m_fp.mul(t, t, P.z);
            if (MontField<N>::equal(t, P.x))
                return true;
            u64 c = 0;
            for (int i = 0; i < N; ++i) {
                const u128 s = (u128)cand.v[i] + m_fn.modulus()[i] + c;
                cand.v[i] = (u64)s;
                c = (u64)(s >> 64);
            }
            if (c)
                return false;
        }
        return false;
    }
    bool toAffine(const Point &P, unsigned char *x, unsigned char *y) const
    {
        if (MontField<N>::isZero(P.z))
            return false;
        Fe<N> zi, t;
        m_fp.inv(zi, P.z);
        m_fp.mul(t, P.x, zi);
        m_fp.fromMont(t, t);
        MontField<N>::toBytes(t, x, m_len);
        m_fp.mul(t, P.y, zi);
        m_fp.fromMont(t, t);
        MontField<N>::toBytes(t, y, m_len);
        return true;
    }

    Fp m_fp;
    MontField<N> m_fn;
    uint32_t m_len;
    uint32_t m_orderBits = 0;
    unsigned char m_order[kMaxBytes] = {};
    Fe<N> m_a, m_b, m_b3, m_sqrtExp;
    enum AKind { kAZero, kAMinus3, kAOther };
    AKind m_aKind = kAOther;
    Point m_g;
    std::vector<Point> m_comb;
};

} // namespace ecc

// EcGroup for a curve field of N limbs. The generator's comb uses projective
// points with the complete addition formula of Renes, Costello and Batina
// (2016, algorithm 1), which has no exceptional cases. The variable-base
// ladder runs on Jacobian points, whose doubling is cheaper, and replaces
// the few exceptional sums by mask. Verification, whose scalars are public,
// runs on Jacobian points with width-w NAF digits and branches instead.
#pragma once

#include <cstring>
#include <type_traits>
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
// Fn: the field of scalars (the group order), a MontField of N limbs.
template <int N, class Fp = MontField<N>, class Fn = MontField<N>> class EcGroupImpl : public EcGroup {
    struct Point {
        Fe<N> x, y, z;
    };
    // A point with Z = 1, never the point at infinity.
    struct Affine {
        Fe<N> x, y;
    };
    // Secret scalars are read in signed windows of 5 bits, digits -16..16:
    // tables hold the multiples 1..16.
    static constexpr int kWindow = 5;
    static constexpr int kTable = 1 << (kWindow - 1);
    // The verification's window for G: 2^(kGWindow - 2) affine odd multiples.
    static constexpr int kGWindow = 7, kGCount = 1 << (kGWindow - 2);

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
        buildGeneratorOdd();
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
        Affine P;
        if (!loadCoord(px, P.x) || !loadCoord(py, P.y))
            return false;
        Point table[kTable], R;
        jacobianTable(P, table);
        ladder(k, table, R);
        jacobianToProjective(R, R);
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
        Point Q, A;
        loadCoord(qx, Q.x);
        loadCoord(qy, Q.y);
        Q.z = m_fp.one();
        if (!jacobianDoubleMult(U1, U2, Q, A))
            return false;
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
    __attribute__((always_inline)) void mulA(Fe<N> &r, const Fe<N> &x) const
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
    // An Affine Q has Z = 1: X1 Z2 + X2 Z1 and Y1 Z2 + Y2 Z1 take one product each.
    template <class Q_t> void add(Point &R, const Point &P, const Q_t &Q) const
    {
        constexpr bool kQAffine = std::is_same_v<Q_t, Affine>;
        const Fp &f = m_fp;
        Fe<N> t0, t1, t2, t3, t4, t5, X3, Y3, Z3;
        f.mul(t0, P.x, Q.x);
        f.mul(t1, P.y, Q.y);
        if constexpr (kQAffine)
            t2 = P.z;
        else
            f.mul(t2, P.z, Q.z);
        f.add(t3, P.x, P.y);
        f.add(t4, Q.x, Q.y);
        f.mul(t3, t3, t4);
        f.add(t4, t0, t1);
        f.sub(t3, t3, t4);
        if constexpr (kQAffine) {
            f.mul(t4, Q.x, P.z);
            f.add(t4, t4, P.x);
            f.mul(t5, Q.y, P.z);
            f.add(t5, t5, P.y);
        } else {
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
        }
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

    // --- Variable time, for public scalars only (verification) ---
    // Jacobian points: (X / Z^2, Y / Z^3), Z = 0 for the point at infinity.

    // R = 2P, R may alias P: alpha = 3 (X - Z^2)(X + Z^2) for a = -3 (3M + 5S
    // in all), else 3 X^2 + a Z^4. Products that do not wait on each other
    // stand together, so that their carry chains overlap. Without branches on
    // the point: the constant-time ladder uses it too, and Z = 0 gives Z = 0.
    void jacobianDbl(Point &R, const Point &P) const
    {
        const Fp &f = m_fp;
        Fe<N> delta, gamma, beta, alpha, t, yz;
        f.sqr(delta, P.z);
        f.sqr(gamma, P.y);
        f.add(yz, P.y, P.z);
        if (m_aKind == kAMinus3) {
            f.add(t, P.x, delta);
            f.sub(alpha, P.x, delta);
            f.mul(alpha, alpha, t);
        } else {
            f.sqr(alpha, P.x);
        }
        f.mul(beta, P.x, gamma);
        f.sqr(yz, yz);
        f.add(t, alpha, alpha);
        f.add(alpha, alpha, t);
        if (m_aKind == kAOther) {
            f.sqr(t, delta);
            mulA(t, t);
            f.add(alpha, alpha, t);
        }
        f.sub(yz, yz, gamma);
        f.sub(R.z, yz, delta); // (Y + Z)^2 - Y^2 - Z^2 = 2 Y Z
        f.add(beta, beta, beta);
        f.add(beta, beta, beta); // 4 X Y^2
        f.sqr(t, alpha);
        f.sqr(gamma, gamma);
        f.sub(t, t, beta);
        f.sub(R.x, t, beta); // alpha^2 - 8 X Y^2
        f.sub(t, beta, R.x);
        f.mul(t, alpha, t);
        f.add(gamma, gamma, gamma);
        f.add(gamma, gamma, gamma);
        f.add(gamma, gamma, gamma); // 8 Y^4
        f.sub(R.y, t, gamma);
    }
    // R = P + Q by the general formula (12M + 4S, 8M + 3S for an affine Q,
    // whose Z is then not read), without branches: right unless P or Q is the
    // point at infinity or P = +-Q. hZero and rZero, all ones or zero, tell
    // P = Q (both set) from P = -Q (hZero only). R may alias P.
    void jacobianSum(Point &R, const Point &P, const Point &Q, bool qAffine, u64 &hZero, u64 &rZero) const
    {
        const Fp &f = m_fp;
        Fe<N> z1z1, z2z2, u1, u2, s1, s2, h, r, zz;
        f.sqr(z1z1, P.z);
        f.mul(s2, Q.y, P.z);
        if (qAffine) {
            u1 = P.x;
            s1 = P.y;
            zz = P.z;
        } else {
            f.sqr(z2z2, Q.z);
            f.mul(s1, P.y, Q.z);
            f.mul(zz, P.z, Q.z);
            f.mul(u1, P.x, z2z2);
            f.mul(s1, s1, z2z2);
        }
        f.mul(u2, Q.x, z1z1);
        f.mul(s2, s2, z1z1);
        f.sub(h, u2, u1);
        f.sub(r, s2, s1);
        hZero = zeroMask(h);
        rZero = zeroMask(r);
        Fe<N> hh, hhh, v, t;
        f.sqr(hh, h);
        f.mul(R.z, zz, h);
        f.mul(hhh, hh, h);
        f.mul(v, u1, hh);
        f.sqr(t, r);
        f.mul(s1, s1, hhh);
        f.sub(t, t, hhh);
        f.sub(t, t, v);
        f.sub(R.x, t, v); // r^2 - H^3 - 2 U1 H^2
        f.sub(t, v, R.x);
        f.mul(t, r, t);
        f.sub(R.y, t, s1);
    }
    // R = P + Q for Jacobian P and Q, Q affine when qAffine; the point at
    // infinity and equal or opposite points take their own paths. R may alias P.
    void jacobianAdd(Point &R, const Point &P, const Point &Q, bool qAffine) const
    {
        if (MontField<N>::isZero(P.z)) {
            R = Q;
            if (qAffine)
                R.z = m_fp.one();
            return;
        }
        if (!qAffine && MontField<N>::isZero(Q.z))
            return void(R = P);
        Point S;
        u64 hZero, rZero;
        jacobianSum(S, P, Q, qAffine, hZero, rZero);
        if (hZero && rZero)
            return jacobianDbl(R, P);
        R = S; // Z = 0 for P = -Q
    }
    // Signed digits of width-w NAF: every non-zero digit odd and below 2^(w-1)
    // in size, followed by w - 1 zeros. digits holds 64N + 1 entries; the count used.
    static int wnaf(const Fe<N> &k, int w, signed char *digits)
    {
        u64 v[N + 1];
        std::memcpy(v, k.v, sizeof(k.v));
        v[N] = 0;
        const int full = 1 << w, half = 1 << (w - 1);
        int len = 0;
        for (;;) {
            bool zero = true;
            for (int i = 0; i <= N; ++i)
                zero = zero && v[i] == 0;
            if (zero)
                break;
            int d = 0;
            if (v[0] & 1) {
                d = int(v[0] & u64(full - 1));
                if (d >= half)
                    d -= full;
                // v -= d, with the borrow or carry through the limbs.
                if (d > 0) {
                    u64 b = u64(d);
                    for (int i = 0; i <= N && b; ++i) {
                        const u64 before = v[i];
                        v[i] -= b;
                        b = before < b;
                    }
                } else {
                    u64 c = u64(-d);
                    for (int i = 0; i <= N && c; ++i) {
                        v[i] += c;
                        c = v[i] < c;
                    }
                }
            }
            digits[len++] = (signed char)d;
            for (int i = 0; i < N; ++i)
                v[i] = (v[i] >> 1) | (v[i + 1] << 63);
            v[N] >>= 1;
        }
        return len;
    }
    // A = u1 G + u2 Q (plain scalars) in Jacobian form, both scalars' digits
    // on one chain of doublings (Shamir's trick): G's odd multiples come from
    // the affine table made with the group, Q's are made here. False when A
    // is the point at infinity.
    bool jacobianDoubleMult(const Fe<N> &u1, const Fe<N> &u2, const Point &Q, Point &A) const
    {
        constexpr int kQWindow = 5, kQCount = 1 << (kQWindow - 2);
        Point qOdd[kQCount], q2;
        qOdd[0] = Q;
        jacobianDbl(q2, Q);
        for (int i = 1; i < kQCount; ++i)
            jacobianAdd(qOdd[i], q2, qOdd[i - 1], false);
        signed char d1[64 * N + 1], d2[64 * N + 1];
        const int n1 = wnaf(u1, kGWindow, d1), n2 = wnaf(u2, kQWindow, d2);
        // A += d * P for the odd multiples P, 3P, ... in odd and a digit d.
        auto addDigit = [&](const Point *odd, int d, bool affine) {
            Point T = odd[(d < 0 ? -d : d) / 2];
            if (d < 0)
                m_fp.neg(T.y, T.y);
            jacobianAdd(A, A, T, affine);
        };
        infinity(A);
        for (int i = (n1 > n2 ? n1 : n2) - 1; i >= 0; --i) {
            jacobianDbl(A, A);
            if (i < n1 && d1[i])
                addDigit(m_gOdd, d1[i], true);
            if (i < n2 && d2[i])
                addDigit(qOdd, d2[i], false);
        }
        if (MontField<N>::isZero(A.z))
            return false;
        // Back to the projective form xMatches reads: X / Z with Z := Z^2.
        m_fp.sqr(A.z, A.z);
        return true;
    }
    // zInv[i] = 1 / p[i].z for n points with non-zero Z, one inversion for
    // all (Montgomery's trick): the prefix products, inverted, then unwound.
    void invertZs(const Point *p, size_t n, Fe<N> *zInv) const
    {
        zInv[0] = p[0].z;
        for (size_t i = 1; i < n; ++i)
            m_fp.mul(zInv[i], zInv[i - 1], p[i].z);
        Fe<N> inv;
        m_fp.inv(inv, zInv[n - 1]);
        for (size_t i = n - 1; i > 0; --i) {
            m_fp.mul(zInv[i], inv, zInv[i - 1]);
            m_fp.mul(inv, inv, p[i].z);
        }
        zInv[0] = inv;
    }
    // The affine odd multiples G, 3G, ... of the verification's double multiplication.
    void buildGeneratorOdd()
    {
        Point g2, odd[kGCount];
        jacobianDbl(g2, m_g);
        odd[0] = m_g;
        for (int i = 1; i < kGCount; ++i)
            jacobianAdd(odd[i], odd[i - 1], g2, false);
        Fe<N> zInv[kGCount], zi2;
        invertZs(odd, kGCount, zInv);
        for (int i = 0; i < kGCount; ++i) {
            m_fp.sqr(zi2, zInv[i]);
            m_fp.mul(m_gOdd[i].x, odd[i].x, zi2);
            m_fp.mul(zi2, zi2, zInv[i]);
            m_fp.mul(m_gOdd[i].y, odd[i].y, zi2);
            m_gOdd[i].z = m_fp.one();
        }
    }

    void infinity(Point &P) const
    {
        P.x = Fe<N>{};
        P.y = m_fp.one();
        P.z = Fe<N>{};
    }
    // table[j] = (j + 1) P for j below kTable.
    void buildTable(const Point &P, Point *table) const
    {
        table[0] = P;
        for (int i = 1; i < kTable; ++i)
            add(table[i], table[i - 1], P);
    }
    // The same in Jacobian form for the ladder, even multiples by doubling.
    // P is public: the additions may branch.
    void jacobianTable(const Affine &P, Point *table) const
    {
        table[0].x = P.x;
        table[0].y = P.y;
        table[0].z = m_fp.one();
        for (int i = 1; i < kTable; ++i) {
            if (i % 2)
                jacobianDbl(table[i], table[i / 2]);
            else
                jacobianAdd(table[i], table[i - 1], table[0], true);
        }
    }
    // Bits pos .. pos + count - 1 of s (pos may be -1); bits outside s read as 0.
    static unsigned bitsAt(const Fe<N> &s, int pos, int count)
    {
        u64 w;
        if (pos < 0) {
            w = s.v[0] << -pos;
        } else {
            const int limb = pos / 64, shift = pos % 64;
            w = limb < N ? s.v[limb] >> shift : 0;
            if (shift && limb + 1 < N)
                w |= s.v[limb + 1] << (64 - shift);
        }
        return unsigned(w & ((1u << count) - 1));
    }
    // The signed digit of window i (worth 32^i): bits 5i - 1 .. 5i + 4 give
    // b(5i-1) + b(5i..5i+3) - 16 b(5i+4). Its size, and all ones in neg when
    // it is negative; no branch on the scalar.
    static unsigned boothDigit(const Fe<N> &s, int i, u64 &neg)
    {
        const unsigned w = bitsAt(s, i * kWindow - 1, kWindow + 1);
        const int d = int((w >> 1) & (kTable - 1)) + int(w & 1) - int((w >> kWindow) << (kWindow - 1));
        neg = 0 - (u64(unsigned(d)) >> 31);
        return (unsigned(d) ^ unsigned(neg)) - unsigned(neg);
    }
    // Windows to cover every bit of a scalar of byteLen bytes and the last digit's carry.
    int windowCount() const { return (int(m_len) * 8 + kWindow) / kWindow; }

    static void selectPoint(Point &r, const Point &a, u64 bit)
    {
        MontField<N>::select(r.x, a.x, bit);
        MontField<N>::select(r.y, a.y, bit);
        MontField<N>::select(r.z, a.z, bit);
    }
    static void selectPoint(Affine &r, const Affine &a, u64 bit)
    {
        MontField<N>::select(r.x, a.x, bit);
        MontField<N>::select(r.y, a.y, bit);
    }
    // out = table[index] (table[0] when index is not below count), touching
    // every entry, so the index leaves no trace.
    template <class T> static void selectEntry(T &out, const T *table, unsigned count, unsigned index)
    {
        out = table[0];
        for (unsigned i = 1; i < count; ++i)
            selectPoint(out, table[i], (u64(i ^ index) - 1) >> 63);
    }
    // y = -y when neg is all ones.
    void negateIf(Fe<N> &y, u64 neg) const
    {
        Fe<N> t;
        m_fp.neg(t, y);
        MontField<N>::select(y, t, neg & 1);
    }
    // Jacobian (X / Z^2, Y / Z^3) to projective (X / Z, Y / Z); r may alias j.
    void jacobianToProjective(Point &r, const Point &j) const
    {
        Fe<N> zz;
        m_fp.sqr(zz, j.z);
        m_fp.mul(r.x, j.x, j.z);
        r.y = j.y;
        m_fp.mul(r.z, zz, j.z);
    }
    // All ones when a is zero, else zero, without a branch.
    static u64 zeroMask(const Fe<N> &a)
    {
        u64 any = 0;
        for (int i = 0; i < N; ++i)
            any |= a.v[i];
        return ((any | (0 - any)) >> 63) - 1;
    }
    // R = k * P (Jacobian) for table[j] = (j + 1) P: per signed window five
    // doublings and one general addition. k is reduced mod n first; then
    // the partial sum K and the digit's d never meet K = +-d before the last
    // window (32 K stays far below n), and there only as K = d for some
    // k = n - 2j, which a doubling replaces by mask. The point at infinity on
    // either side is replaced the same way by the other operand.
    void ladder(const unsigned char *k, const Point *table, Point &R) const
    {
        Fe<N> s;
        MontField<N>::fromBytes(s, k, m_len);
        m_fn.toMont(s, s); // below 2^(64N): the product by R^2 / R comes out below n
        m_fn.fromMont(s, s);
        infinity(R);
        Point T, S;
        for (int i = windowCount() - 1; i >= 0; --i) {
            if (i != windowCount() - 1)
                for (int j = 0; j < kWindow; ++j)
                    jacobianDbl(R, R);
            u64 neg, hZero, rZero;
            const unsigned digit = boothDigit(s, i, neg);
            selectEntry(T, table, kTable, digit - 1); // digit 0: any entry, dropped below
            negateIf(T.y, neg);
            jacobianSum(S, R, T, false, hZero, rZero);
            if (i == 0) {
                Point D;
                jacobianDbl(D, R);
                selectPoint(S, D, hZero & rZero & 1);
            }
            selectPoint(S, T, zeroMask(R.z) & 1);
            selectPoint(R, S, (digit + kTable - 1) >> (kWindow - 1)); // unless the digit is 0
        }
    }
    // Fixed-base table: entry 16w + j holds (j + 1) 32^w G, stored affine.
    void buildComb()
    {
        const int windows = windowCount();
        std::vector<Point> proj(size_t(windows) * kTable);
        Point base = m_g;
        for (int w = 0; w < windows; ++w) {
            buildTable(base, &proj[size_t(w) * kTable]);
            for (int j = 0; j < kWindow; ++j)
                dbl(base, base);
        }
        // Affine: x = X / Z, y = Y / Z.
        std::vector<Fe<N>> zInv(proj.size());
        invertZs(proj.data(), proj.size(), zInv.data());
        m_comb.resize(proj.size());
        for (size_t i = 0; i < proj.size(); ++i) {
            m_fp.mul(m_comb[i].x, proj[i].x, zInv[i]);
            m_fp.mul(m_comb[i].y, proj[i].y, zInv[i]);
        }
    }
    // k * G: one mixed addition per window and no doublings; a zero digit's sum
    // is computed and dropped by mask like any other.
    void combMult(const unsigned char *k, Point &R) const
    {
        Fe<N> s;
        MontField<N>::fromBytes(s, k, m_len);
        const int windows = int(m_comb.size() / kTable);
        infinity(R);
        Affine T;
        Point S;
        for (int w = 0; w < windows; ++w) {
            u64 neg;
            const unsigned digit = boothDigit(s, w, neg);
            selectEntry(T, &m_comb[size_t(w) * kTable], kTable, digit - 1);
            negateIf(T.y, neg);
            add(S, R, T);
            selectPoint(R, S, (digit + kTable - 1) >> (kWindow - 1)); // unless the digit is 0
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
    Fn m_fn;
    uint32_t m_len;
    uint32_t m_orderBits = 0;
    unsigned char m_order[kMaxBytes] = {};
    Fe<N> m_a, m_b, m_b3, m_sqrtExp;
    enum AKind { kAZero, kAMinus3, kAOther };
    AKind m_aKind = kAOther;
    Point m_g;
    std::vector<Affine> m_comb;
    Point m_gOdd[kGCount];
};

} // namespace ecc

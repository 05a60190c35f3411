/*
 * Signed big-integer operations on mp_int, computed on mpnat naturals. An arithmetic call loads
 * the magnitudes, works out the sign separately and stores the result last, all inside guarded.
 * modNat brings signed operands into [0, m) for the modular functions, which refuse a zero or
 * negative modulus. The exponentiations reduce the base, set up a MontContext for each modulus and
 * hand over to the pow functions. Bit counting and comparison work on the digits directly and rely
 * on a nonzero top digit.
 */
#include "crypto/bignum/ZandrelMp.h"

#include "core/buffers/DataBuffer.h"
#include "crypto/bignum/MpGuard.h"
#include "crypto/bignum/MpMont.h"

using namespace mpnat;

namespace {

// Signed sum of two sign-magnitude values.
void signedAdd(Nat &r, int &rs, const Nat &a, int as, const Nat &b, int bs)
{
    if (as == bs) {
        add(r, a, b);
        rs = as;
        return;
    }
    // With different signs the smaller magnitude is subtracted from the larger, whose sign wins: 3
    // + (-5) becomes 5 - 3 with sign 1.
    if (compare(a, b) >= 0) {
        sub(r, a, b);
        rs = as;
    } else {
        sub(r, b, a);
        rs = bs;
    }
    // Equal magnitudes cancel, and zero needs sign 0 because ZandrelMp::compare looks at the signs
    // first.
    if (r.empty())
        rs = 0;
}

int addSigned(const mp_int &a, const mp_int &b, int bSign, mp_int &out)
{
    return guarded([&] {
        Nat r;
        int rs = 0;
        signedAdd(r, rs, load(a), a.sign, load(b), bSign);
        return store(out, r, rs);
    });
}

int addDigitSigned(const mp_int &a, uint32_t digit, int dSign, mp_int &out)
{
    return guarded([&] {
        Nat d;
        // Zero has to be the empty Nat, as a single zero limb would not be normalised.
        if (digit)
            d.push_back(digit);
        Nat r;
        int rs = 0;
        signedAdd(r, rs, load(a), a.sign, d, dSign);
        return store(out, r, rs);
    });
}

// a mod m in [0, m) on magnitudes with a's sign.
void modNat(Nat &r, const Nat &a, int as, const Nat &m)
{
    mpnat::divmod(nullptr, &r, a, m);
    // For a = -7 and m = 5 the remainder 2 becomes 5 - 2 = 3. A zero remainder is left alone,
    // since m - 0 would fall outside the range.
    if (as && !r.empty())
        sub(r, m, r);
}

} // namespace

bool ZandrelMp::readUnsignedBin(mp_int &a, const unsigned char *bytes, uint32_t n)
{
    return guarded([&] {
        Nat v;
        if (bytes)
            fromBytes(v, bytes, n);
        return store(a, v, 0);
    }) == MP_OKAY;
}

bool ZandrelMp::toUnsignedBin(const mp_int &a, DataBuffer &out)
{
    return toUnsignedBinPadded(a, unsignedBinSize(a), out);
}

bool ZandrelMp::toUnsignedBinPadded(const mp_int &a, uint32_t len, DataBuffer &out)
{
    if (unsignedBinSize(a) > len)
        return false;
    if (len == 0)
        return true;
    return guarded([&] {
        unsigned char *p = out.getAppendPtr(len);
        if (!p)
            return MP_MEM;
        toBytesPadded(load(a), p, len);
        // The size is raised only after the bytes are written, so an allocation failure while
        // loading does not count unwritten bytes as data.
        out.addToSize(len);
        return MP_OKAY;
    }) == MP_OKAY;
}

uint32_t ZandrelMp::unsignedBinSize(const mp_int &a) { return (uint32_t(countBits(a)) + 7) / 8; }

int ZandrelMp::countBits(const mp_int &a)
{
    if (a.used == 0)
        return 0;
    // The top digit must be nonzero, since __builtin_clz(0) is undefined.
    return (a.used - 1) * mp_int::kDigitBits + (32 - __builtin_clz(a.dp[a.used - 1]));
}

int ZandrelMp::countLsb(const mp_int &a)
{
    for (int i = 0; i < a.used; ++i)
        if (a.dp[i])
            return i * mp_int::kDigitBits + __builtin_ctz(a.dp[i]);
    return 0;
}

// Works on the magnitude: the sign and any digits past the second are ignored.
uint32_t ZandrelMp::getInt(const mp_int &a)
{
    uint32_t v = 0;
    if (a.used > 0)
        v = a.dp[0];
    if (a.used > 1)
        v |= a.dp[1] << mp_int::kDigitBits;
    return v;
}

bool ZandrelMp::setInt(mp_int &a, uint32_t value)
{
    if (!a.grow(2))
        return false;
    a.zero();
    a.dp[0] = value & mp_int::kDigitMask;
    a.dp[1] = value >> mp_int::kDigitBits;
    // Both digits are counted even when the upper one is zero, so clamp has to follow: countBits
    // and compareMag need a nonzero top digit.
    a.used = 2;
    a.clamp();
    return true;
}

int ZandrelMp::compareMag(const mp_int &a, const mp_int &b)
{
    if (a.used != b.used)
        return a.used < b.used ? -1 : 1;
    for (int i = a.used; i-- > 0;)
        if (a.dp[i] != b.dp[i])
            return a.dp[i] < b.dp[i] ? -1 : 1;
    return 0;
}

int ZandrelMp::compare(const mp_int &a, const mp_int &b)
{
    if (a.sign != b.sign)
        return a.sign ? -1 : 1;
    const int c = compareMag(a, b);
    return a.sign ? -c : c;
}

int ZandrelMp::compareDigit(const mp_int &a, uint32_t digit)
{
    if (a.sign)
        return -1;
    // A number of three or more digits is treated as larger than any 32-bit value.
    uint64_t v = UINT64_MAX;
    if (a.used <= 2)
        v = (a.used > 0 ? a.dp[0] : 0) | (a.used > 1 ? uint64_t(a.dp[1]) << mp_int::kDigitBits : 0);
    return v < digit ? -1 : v > digit ? 1 : 0;
}

int ZandrelMp::copy(const mp_int &a, mp_int &out)
{
    // Without this test, clearing out would destroy the source before it is copied.
    if (&a == &out)
        return MP_OKAY;
    if (!out.grow(a.used))
        return MP_MEM;
    out.zero();
    for (int i = 0; i < a.used; ++i)
        out.dp[i] = a.dp[i];
    out.used = a.used;
    out.sign = a.sign;
    return MP_OKAY;
}

int ZandrelMp::add(const mp_int &a, const mp_int &b, mp_int &out) { return addSigned(a, b, b.sign, out); }

int ZandrelMp::sub(const mp_int &a, const mp_int &b, mp_int &out)
{
    // Subtracts by adding b with its sign flipped; zero keeps sign 0.
    return addSigned(a, b, b.used ? 1 - b.sign : 0, out);
}

int ZandrelMp::addDigit(const mp_int &a, uint32_t digit, mp_int &out) { return addDigitSigned(a, digit, 0, out); }

int ZandrelMp::subDigit(const mp_int &a, uint32_t digit, mp_int &out) { return addDigitSigned(a, digit, 1, out); }

int ZandrelMp::mul(const mp_int &a, const mp_int &b, mp_int &out)
{
    return guarded([&] {
        Nat r;
        // The qualifier is needed because inside this member the plain name mul finds
        // ZandrelMp::mul.
        mpnat::mul(r, load(a), load(b));
        return store(out, r, a.sign ^ b.sign);
    });
}

int ZandrelMp::divmod(const mp_int &a, const mp_int &b, mp_int *q, mp_int *r)
{
    if (b.used == 0)
        return MP_VAL;
    return guarded([&] {
        Nat qn, rn;
        mpnat::divmod(&qn, &rn, load(a), load(b));
        // Both signs are read before the first store, because q may be the same object as a.
        // Division truncates toward zero: -7 / 2 gives quotient -3 and remainder -1.
        const int qs = a.sign ^ b.sign, rs = a.sign;
        if (q && store(*q, qn, qs) != MP_OKAY)
            return MP_MEM;
        return r ? store(*r, rn, rs) : MP_OKAY;
    });
}

int ZandrelMp::mod(const mp_int &a, const mp_int &m, mp_int &out)
{
    if (m.used == 0 || m.sign)
        return MP_VAL;
    return guarded([&] {
        Nat r;
        modNat(r, load(a), a.sign, load(m));
        return store(out, r, 0);
    });
}

int ZandrelMp::mulmod(const mp_int &a, const mp_int &b, const mp_int &m, mp_int &out)
{
    if (m.used == 0 || m.sign)
        return MP_VAL;
    return guarded([&] {
        Nat prod, r;
        mpnat::mul(prod, load(a), load(b));
        modNat(r, prod, a.sign ^ b.sign, load(m));
        return store(out, r, 0);
    });
}

int ZandrelMp::exptmod(const mp_int &g, const mp_int &x, const mp_int &p, mp_int &out)
{
    if (p.used == 0 || p.sign)
        return MP_VAL;
    // A negative exponent raises the inverse of g to the positive power. The recursion is one
    // level deep, as the copied exponent has sign 0; a base with no inverse returns the error from
    // invmod.
    if (x.sign) {
        mp_int inverse, positive;
        int rc = invmod(g, p, inverse);
        if (rc == MP_OKAY)
            rc = copy(x, positive);
        if (rc != MP_OKAY)
            return rc;
        positive.sign = 0;
        return exptmod(inverse, positive, p, out);
    }
    return guarded([&] {
        const Nat n = load(p), e = load(x);
        Nat base, r;
        modNat(base, load(g), g.sign, n);
        MontContext ctx;
        if (ctx.init(n)) {
            powPublic(r, base, e, ctx);
            return store(out, r, 0);
        }
        // Even modulus: square and multiply with division (rare: no RSA or DH modulus is even).
        Nat one{1};
        // Reducing 1 keeps r below n from the start; a zero exponent skips the loop and returns
        // this value.
        mpnat::divmod(nullptr, &r, one, n);
        // Goes from the top bit down: for e = 5 (binary 101), r becomes base, base^2, then base^4
        // * base.
        for (size_t i = bitLength(e); i-- > 0;) {
            Nat t;
            mpnat::mul(t, r, r);
            mpnat::divmod(nullptr, &r, t, n);
            if (testBit(e, i)) {
                mpnat::mul(t, r, base);
                mpnat::divmod(nullptr, &r, t, n);
            }
        }
        return store(out, r, 0);
    });
}

int ZandrelMp::exptmodProduct(const mp_int &g1, const mp_int &x1, const mp_int &g2, const mp_int &x2, const mp_int &p,
                              mp_int &out)
{
    // Unlike exptmod, this has no inversion step and no division path, so negative exponents and
    // even moduli are refused.
    if (p.used == 0 || p.sign || x1.sign || x2.sign || !isOdd(p))
        return MP_VAL;
    return guarded([&] {
        const Nat n = load(p);
        Nat b1, b2, r;
        modNat(b1, load(g1), g1.sign, n);
        modNat(b2, load(g2), g2.sign, n);
        MontContext ctx;
        ctx.init(n);
        powPublicPair(r, b1, load(x1), b2, load(x2), ctx);
        return store(out, r, 0);
    });
}

int ZandrelMp::exptmodSecret(const mp_int &g, const mp_int &x, const mp_int &p, mp_int &out)
{
    if (p.used == 0 || p.sign || x.sign || !isOdd(p))
        return MP_VAL;
    return guarded([&] {
        const Nat n = load(p), e = load(x);
        Nat base, r;
        modNat(base, load(g), g.sign, n);
        MontContext ctx;
        ctx.init(n);
        // A 2040-bit exponent with a 2048-bit modulus is passed as 2048 bits, so leading zeros in
        // the exponent do not shorten the count. Only an exponent longer than the modulus raises
        // it.
        const size_t bits = bitLength(n) > bitLength(e) ? bitLength(n) : bitLength(e);
        powSecret(r, base, e, bits, ctx);
        return store(out, r, 0);
    });
}

int ZandrelMp::exptmodSecretPair(const mp_int &g1, const mp_int &x1, const mp_int &p1, mp_int &out1,
                                 const mp_int &g2, const mp_int &x2, const mp_int &p2, mp_int &out2)
{
    for (const mp_int *p : {&p1, &p2})
        if (p->used == 0 || p->sign || !isOdd(*p))
            return MP_VAL;
    if (x1.sign || x2.sign)
        return MP_VAL;
    return guarded([&] {
        const Nat n1 = load(p1), n2 = load(p2), e1 = load(x1), e2 = load(x2);
        Nat b1, b2, r1, r2;
        modNat(b1, load(g1), g1.sign, n1);
        modNat(b2, load(g2), g2.sign, n2);
        MontContext c1, c2;
        c1.init(n1);
        c2.init(n2);
        size_t bits = 0;
        // Both exponentiations share one bit count, so it has to cover the longest of the two
        // moduli and two exponents.
        for (const Nat *v : {&n1, &n2, &e1, &e2})
            bits = bitLength(*v) > bits ? bitLength(*v) : bits;
        powSecretPair(r1, b1, e1, c1, r2, b2, e2, c2, bits);
        return store(out1, r1, 0) == MP_OKAY ? store(out2, r2, 0) : int(MP_MEM);
    });
}

int ZandrelMp::gcd(const mp_int &a, const mp_int &b, mp_int &out)
{
    return guarded([&] {
        Nat x = load(a), y = load(b);
        // Euclid's algorithm on the magnitudes: (12, 18) goes to (18, 12), (12, 6), (6, 0) and
        // yields 6. If one operand is zero, the result is the other's magnitude.
        while (!y.empty()) {
            Nat r;
            mpnat::divmod(nullptr, &r, x, y);
            x.swap(y);
            y.swap(r);
        }
        return store(out, x, 0);
    });
}

int ZandrelMp::invmod(const mp_int &a, const mp_int &m, mp_int &out)
{
    if (m.used == 0 || m.sign)
        return MP_VAL;
    return guarded([&] {
        const Nat n = load(m);
        Nat r0 = n, r1;
        modNat(r1, load(a), a.sign, n);
        // Extended Euclid keeping only the coefficient of a, in sign-magnitude.
        Nat t0, t1{1};
        int s0 = 0, s1 = 0;
        // Each pass keeps r0 = t0 * a and r1 = t1 * a modulo n, with s0 and s1 as the signs of t0
        // and t1. The r and t pairs must therefore move together.
        while (!r1.empty()) {
            Nat q, r2;
            mpnat::divmod(&q, &r2, r0, r1);
            Nat qt, t2;
            int s2 = 0;
            mpnat::mul(qt, q, t1);
            // Computes t0 - q * t1 by adding the product with the opposite sign.
            signedAdd(t2, s2, t0, s0, qt, qt.empty() ? 0 : 1 - s1);
            r0.swap(r1);
            r1.swap(r2);
            t0.swap(t1);
            s0 = s1;
            t1.swap(t2);
            s1 = s2;
        }
        // r0 is now the gcd of a and n, and an inverse exists only if it is 1: a = 4 with n = 6
        // ends at 2 and returns MP_VAL.
        if (r0.size() != 1 || r0[0] != 1)
            return n.size() == 1 && n[0] == 1 ? store(out, Nat{}, 0) : int(MP_VAL);
        Nat r;
        // The coefficient may be negative: a = 3 with n = 7 ends with t0 = -2, which becomes 5,
        // and 3 * 5 = 15 is 1 modulo 7.
        modNat(r, t0, s0, n);
        return store(out, r, 0);
    });
}

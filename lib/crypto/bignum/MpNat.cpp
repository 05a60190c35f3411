/*
 * Schoolbook arithmetic on natural numbers of any length, carried through 128-bit intermediates.
 * Results are usually built in a fresh vector, normalised and swapped into the output, so an
 * output may also be an input; the raw kernels underneath work on arrays sized by the caller.
 * Comparison, bit length and division rely on normalised operands, whose top limb is nonzero. The
 * last functions convert between this form and mp_int digits or big-endian bytes.
 */
#include "crypto/bignum/MpNat.h"

#include <algorithm>
#include <cstring>

#include "crypto/bignum/MpInt.h"

namespace mpnat {

void normalize(Nat &a)
{
    size_t n = a.size();
    while (n > 0 && a[n - 1] == 0)
        --n;
    a.resize(n);
}

// Both operands must be normalised: when the lengths differ the size alone decides, so a leading
// zero limb would make a value look larger.
int compare(const Nat &a, const Nat &b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

bool isZero(const Nat &a) { return a.empty(); }

size_t bitLength(const Nat &a)
{
    if (a.empty())
        return 0;
    // The top limb must be nonzero, since __builtin_clzll(0) is undefined. Limbs {0, 5} give 128 -
    // 61 = 67 bits.
    return a.size() * 64 - size_t(__builtin_clzll(a.back()));
}

bool testBit(const Nat &a, size_t i)
{
    const size_t limb = i / 64;
    return limb < a.size() && ((a[limb] >> (i % 64)) & 1);
}

u64 addN(u64 *r, const u64 *a, const u64 *b, size_t n)
{
    u64 carry = 0;
    for (size_t i = 0; i < n; ++i) {
        const u128 t = u128(a[i]) + b[i] + carry;
        r[i] = u64(t);
        carry = u64(t >> 64);
    }
    return carry;
}

u64 subN(u64 *r, const u64 *a, const u64 *b, size_t n)
{
    u64 borrow = 0;
    for (size_t i = 0; i < n; ++i) {
        const u64 ai = a[i], bi = b[i];
        const u64 d = ai - bi - borrow;
        // Equal limbs borrow only if a borrow came in: 5 - 5 - 1 wraps to 2^64 - 1 and borrows
        // again.
        borrow = (ai < bi) | ((ai == bi) & borrow);
        r[i] = d;
    }
    return borrow;
}

void add(Nat &r, const Nat &a, const Nat &b)
{
    const Nat &big = a.size() >= b.size() ? a : b;
    const Nat &small = a.size() >= b.size() ? b : a;
    Nat out(big.size() + 1);
    u64 carry = addN(out.data(), big.data(), small.data(), small.size());
    for (size_t i = small.size(); i < big.size(); ++i) {
        out[i] = big[i] + carry;
        // The carry is at most 1, so the sum is below it just when the limb wrapped to zero.
        carry = out[i] < carry;
    }
    out[big.size()] = carry;
    normalize(out);
    r.swap(out);
}

void addSmall(Nat &r, const Nat &a, u64 b)
{
    Nat small;
    if (b)
        small.push_back(b);
    add(r, a, small);
}

void sub(Nat &r, const Nat &a, const Nat &b)
{
    Nat out(a.size());
    // This reads b.size() limbs of a, which exist because a >= b and both are normalised. For the
    // same reason no borrow is left at the end.
    u64 borrow = subN(out.data(), a.data(), b.data(), b.size());
    for (size_t i = b.size(); i < a.size(); ++i) {
        out[i] = a[i] - borrow;
        borrow = a[i] < borrow;
    }
    normalize(out);
    r.swap(out);
}

void mulRaw(u64 *r, const u64 *a, size_t an, const u64 *b, size_t bn)
{
    std::memset(r, 0, sizeof(u64) * (an + bn));
    for (size_t i = 0; i < an; ++i) {
        const u64 ai = a[i];
        u64 carry = 0;
        u64 *ri = r + i;
        for (size_t j = 0; j < bn; ++j) {
            // The largest case just fits: (2^64 - 1)^2 + 2 (2^64 - 1) = 2^128 - 1.
            const u128 t = u128(ai) * b[j] + ri[j] + carry;
            ri[j] = u64(t);
            carry = u64(t >> 64);
        }
        ri[bn] = carry;
    }
}

// Each product a[i] a[j] with i < j is computed once and doubled afterwards, which saves nearly
// half the multiplications of mulRaw. r is zeroed first, so it must not overlap a.
void sqrRaw(u64 *r, const u64 *a, size_t n)
{
    std::memset(r, 0, sizeof(u64) * 2 * n);
    for (size_t i = 0; i < n; ++i) {
        const u64 ai = a[i];
        u64 carry = 0;
        for (size_t j = i + 1; j < n; ++j) {
            const u128 t = u128(ai) * a[j] + r[i + j] + carry;
            r[i + j] = u64(t);
            carry = u64(t >> 64);
        }
        r[i + n] = carry;
    }
    // Double the cross products, then add the squares on the diagonal.
    u64 top = 0;
    // Twice the cross products is at most a^2, which fits in 2n limbs, so no bit is lost at the
    // top.
    for (size_t i = 0; i < 2 * n; ++i) {
        const u64 v = r[i];
        r[i] = (v << 1) | top;
        top = v >> 63;
    }
    u64 carry = 0;
    for (size_t i = 0; i < n; ++i) {
        const u128 sq = u128(a[i]) * a[i];
        u128 t = u128(r[2 * i]) + u64(sq) + carry;
        r[2 * i] = u64(t);
        t = u128(r[2 * i + 1]) + u64(sq >> 64) + u64(t >> 64);
        r[2 * i + 1] = u64(t);
        carry = u64(t >> 64);
    }
}

void mul(Nat &r, const Nat &a, const Nat &b)
{
    if (a.empty() || b.empty()) {
        r.clear();
        return;
    }
    Nat out(a.size() + b.size());
    // This compares addresses; equal values in two vectors take the general path.
    if (&a == &b)
        sqrRaw(out.data(), a.data(), a.size());
    else
        mulRaw(out.data(), a.data(), a.size(), b.data(), b.size());
    normalize(out);
    r.swap(out);
}

void mulSmall(Nat &r, const Nat &a, u64 b)
{
    Nat out(a.size() + 1);
    u64 carry = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const u128 t = u128(a[i]) * b + carry;
        out[i] = u64(t);
        carry = u64(t >> 64);
    }
    out[a.size()] = carry;
    normalize(out);
    r.swap(out);
}

u64 divSmall(Nat &a, u64 d)
{
    u128 rem = 0;
    for (size_t i = a.size(); i-- > 0;) {
        const u128 cur = (rem << 64) | a[i];
        // rem is below d, so the quotient fits in one limb.
        a[i] = u64(cur / d);
        rem = cur % d;
    }
    normalize(a);
    return u64(rem);
}

u64 modSmall(const Nat &a, u64 d)
{
    u128 rem = 0;
    for (size_t i = a.size(); i-- > 0;)
        rem = ((rem << 64) | a[i]) % d;
    return u64(rem);
}

void shiftLeft(Nat &r, const Nat &a, size_t bits)
{
    if (a.empty()) {
        r.clear();
        return;
    }
    const size_t limbs = bits / 64, s = bits % 64;
    Nat out(a.size() + limbs + 1, 0);
    for (size_t i = 0; i < a.size(); ++i) {
        // The OR keeps the bits that the previous limb moved up into this one. The test on s
        // avoids a shift by 64, which is undefined.
        out[i + limbs] |= a[i] << s;
        if (s)
            out[i + limbs + 1] = a[i] >> (64 - s);
    }
    normalize(out);
    r.swap(out);
}

void shiftRight(Nat &r, const Nat &a, size_t bits)
{
    const size_t limbs = bits / 64, s = bits % 64;
    if (limbs >= a.size()) {
        r.clear();
        return;
    }
    Nat out(a.size() - limbs);
    for (size_t i = 0; i < out.size(); ++i) {
        u64 v = a[i + limbs] >> s;
        if (s && i + limbs + 1 < a.size())
            v |= a[i + limbs + 1] << (64 - s);
        out[i] = v;
    }
    normalize(out);
    r.swap(out);
}

// Knuth, TAOCP vol. 2, 4.3.1, algorithm D, on 64-bit limbs.
void divmod(Nat *q, Nat *rem, const Nat &a, const Nat &b)
{
    // A smaller dividend is its own remainder. It is copied before q is cleared, so q may be the
    // same object as a.
    if (compare(a, b) < 0) {
        if (rem)
            *rem = a;
        if (q)
            q->clear();
        return;
    }
    // The general path reads v[n - 2] and so needs at least two divisor limbs.
    if (b.size() == 1) {
        Nat quot = a;
        const u64 r = divSmall(quot, b[0]);
        if (rem) {
            rem->clear();
            if (r)
                rem->push_back(r);
        }
        if (q)
            q->swap(quot);
        return;
    }
    const size_t n = b.size(), m = a.size() - n;
    // Shifting both operands left by s sets the top bit of the divisor, which keeps each quotient
    // estimate close. The quotient is unaffected, and the remainder is shifted back at the end.
    const int s = __builtin_clzll(b.back());
    Nat v(n), u(a.size() + 1);
    for (size_t i = n; i-- > 0;)
        v[i] = (b[i] << s) | (s && i ? b[i - 1] >> (64 - s) : 0);
    u[a.size()] = s ? a.back() >> (64 - s) : 0;
    for (size_t i = a.size(); i-- > 0;)
        u[i] = (a[i] << s) | (s && i ? a[i - 1] >> (64 - s) : 0);
    Nat quot(m + 1);
    const u64 vTop = v[n - 1], vNext = v[n - 2];
    for (size_t j = m + 1; j-- > 0;) {
        const u128 num = (u128(u[j + n]) << 64) | u[j + n - 1];
        u128 qhat = num / vTop, rhat = num % vTop;
        // The second divisor limb corrects the estimate. Once rhat reaches 2^64 the comparison can
        // no longer hold and its right side would overflow, hence the break. Afterwards qhat fits
        // in a limb and is at most one too large.
        while ((qhat >> 64) || u128(u64(qhat)) * vNext > ((rhat << 64) | u[j + n - 2])) {
            --qhat;
            rhat += vTop;
            if (rhat >> 64)
                break;
        }
        // u[j..j+n] -= qhat * v
        u64 borrow = 0, carry = 0;
        for (size_t i = 0; i < n; ++i) {
            const u128 p = u128(u64(qhat)) * v[i] + carry;
            carry = u64(p >> 64);
            const u64 pl = u64(p), ui = u[i + j];
            u[i + j] = ui - pl - borrow;
            borrow = (ui < pl) | ((ui == pl) & borrow);
        }
        const u64 top = u[j + n];
        u[j + n] = top - carry - borrow;
        const bool negative = top < carry || (top - carry) < borrow;
        u64 qj = u64(qhat);
        // The estimate was one too large, so v is added back once. The carry added to the top limb
        // cancels the wraparound of the subtraction.
        if (negative) {
            --qj;
            u64 c = 0;
            for (size_t i = 0; i < n; ++i) {
                const u128 t = u128(u[i + j]) + v[i] + c;
                u[i + j] = u64(t);
                c = u64(t >> 64);
            }
            u[j + n] += c;
        }
        quot[j] = qj;
    }
    if (rem) {
        Nat r(n);
        for (size_t i = 0; i < n; ++i)
            r[i] = (u[i] >> s) | (s ? u[i + 1] << (64 - s) : 0);
        normalize(r);
        rem->swap(r);
    }
    if (q) {
        normalize(quot);
        q->swap(quot);
    }
}

void fromMp(Nat &r, const mp_int &a)
{
    Nat out((size_t(a.used) * mp_int::kDigitBits + 63) / 64, 0);
    size_t bit = 0;
    for (int i = 0; i < a.used; ++i, bit += mp_int::kDigitBits) {
        const u64 d = a.dp[i] & mp_int::kDigitMask;
        const size_t limb = bit / 64, off = bit % 64;
        out[limb] |= d << off;
        // The digit straddles two limbs, and its upper bits go into the next one. off is nonzero
        // here, so the shift stays below 64.
        if (off > 64 - mp_int::kDigitBits)
            out[limb + 1] |= d >> (64 - off);
    }
    normalize(out);
    r.swap(out);
}

// a must be normalised, because bitLength fixes the number of digits. A failed grow returns before
// the old value is cleared.
bool toMp(mp_int &r, const Nat &a, int sign)
{
    const size_t bits = bitLength(a);
    const int digits = int((bits + mp_int::kDigitBits - 1) / mp_int::kDigitBits);
    if (!r.grow(digits))
        return false;
    r.zero();
    size_t bit = 0;
    for (int i = 0; i < digits; ++i, bit += mp_int::kDigitBits) {
        const size_t limb = bit / 64, off = bit % 64;
        u64 d = a[limb] >> off;
        if (off > 64 - mp_int::kDigitBits && limb + 1 < a.size())
            d |= a[limb + 1] << (64 - off);
        r.dp[i] = uint32_t(d) & mp_int::kDigitMask;
    }
    r.used = digits;
    r.sign = digits ? sign : 0;
    r.clamp();
    return true;
}

void fromBytes(Nat &r, const unsigned char *p, size_t n)
{
    while (n > 0 && *p == 0) {
        ++p;
        --n;
    }
    // With the leading zero bytes gone the top limb is nonzero, so no normalize call is needed.
    Nat out((n + 7) / 8, 0);
    for (size_t i = 0; i < n; ++i) {
        const size_t pos = n - 1 - i; // byte index from the least significant end
        out[pos / 8] |= u64(p[i]) << (8 * (pos % 8));
    }
    r.swap(out);
}

void toBytesPadded(const Nat &a, unsigned char *out, size_t len)
{
    // Fills from the last byte backwards: 258 with len 4 gives 00 00 01 02.
    for (size_t i = 0; i < len; ++i) {
        const size_t limb = i / 8;
        out[len - 1 - i] = limb < a.size() ? uint8_t(a[limb] >> (8 * (i % 8))) : 0;
    }
}

} // namespace mpnat

/*
 * Verifies Ed25519 signatures by recomputing R from the public key, the message and S, and
 * comparing encodings. verifySignature() first rejects input that does not decode, then derives
 * the scalar k with challenge(), and walks the bits of S and k together with doublePoint() and
 * addPoints(). Points stay in extended coordinates throughout, so the one costly inversion happens
 * in encodePoint() at the end.
 */
#include "crypto/ed25519/ZdEd25519.h"

#include <algorithm>
#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "crypto/bignum/ZandrelMp.h"
#include "crypto/curve25519/Fe25519.h"
#include "crypto/hash/HashRegistry.h"

using namespace fe25519;

namespace {

// Extended twisted Edwards coordinates: x = X/Z, y = Y/Z, xy = T/Z.
struct Point {
    // T is redundant but must match X and Y, because addPoints() reads it; code that builds or
    // negates a point has to update T too.
    Fe X, Y, Z, T;
};

const Fe kD = {{0x34dca135978a3, 0x1a8283b156ebd, 0x5e7a26001c029, 0x739c663a03cbb, 0x52036cee2b6ff}};
// Twice kD modulo 2^255 - 19, in 51-bit limbs. The carry out of the top limb returns as 19, so the
// lowest limb ends in 159 and not in 146.
const Fe kD2 = {{0x69b9426b2f159, 0x35050762add7a, 0x3cf44c0038052, 0x6738cc7407977, 0x2406d9dc56dff}};
const Fe kSqrtM1 = {{0x61b274a0ea0b0, 0xd5a5fc8f189d, 0x7ef5e9cbd0c60, 0x78595a6804c9e, 0x2b8324804fc1d}};
const Point kBase = {{{0x62d608f25d51a, 0x412a4b4f6592a, 0x75b7171a4b31d, 0x1ff60527118fe, 0x216936d3cd6e5}},
                     {{0x6666666666658, 0x4cccccccccccc, 0x1999999999999, 0x3333333333333, 0x6666666666666}},
                     {{1, 0, 0, 0, 0}},
                     {{0x68ab3a5b7dda3, 0xeea2a5eadbb, 0x2af8df483c27e, 0x332b375274732, 0x67875f0fd78b7}}};
// The group order L, little-endian.
const unsigned char kOrder[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                  0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                  0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};

// r may be the same object as p or q, since it is written only after the last read. The formula
// also holds for equal points and for the neutral element, so callers need no special cases.
void addPoints(Point &r, const Point &p, const Point &q)
{
    Fe a, b, c, d, e, f, g, h, t;
    sub(a, p.Y, p.X);
    sub(t, q.Y, q.X);
    mul(a, a, t);
    add(b, p.Y, p.X);
    add(t, q.Y, q.X);
    mul(b, b, t);
    mul(c, p.T, kD2);
    mul(c, c, q.T);
    mul(d, p.Z, q.Z);
    add(d, d, d);
    sub(e, b, a);
    sub(f, d, c);
    add(g, d, c);
    add(h, b, a);
    mul(r.X, e, f);
    mul(r.Y, g, h);
    mul(r.T, e, h);
    mul(r.Z, f, g);
}

// Does not read p.T, but fills r.T for an addition that may follow. r may be p.
void doublePoint(Point &r, const Point &p)
{
    Fe a, b, c, e, f, g, h, t;
    sqr(a, p.X);
    sqr(b, p.Y);
    sqr(c, p.Z);
    add(c, c, c);
    add(h, a, b);
    add(t, p.X, p.Y);
    sqr(t, t);
    sub(e, h, t);
    sub(g, a, b);
    add(f, c, g);
    mul(r.X, e, f);
    mul(r.Y, g, h);
    mul(r.T, e, h);
    mul(r.Z, f, g);
}

// RFC 8032 5.1.3; false for a y not below p or an x that does not exist.
bool decodePoint(Point &r, const unsigned char *s)
{
    unsigned char canon[32];
    Fe y;
    fromBytes(y, s);
    toBytes(canon, y);
    unsigned char trimmed[32];
    std::memcpy(trimmed, s, 32);
    trimmed[31] &= 0x7f;
    // Bit 255 is the sign of x and not part of y, so it is masked before comparing. A y of p or
    // more comes back reduced and differs: p itself would come back as 0.
    if (std::memcmp(canon, trimmed, 32) != 0)
        return false;
    const int sign = s[31] >> 7;
    Fe u, v, v3, x, t, check;
    sqr(u, y);
    mul(v, u, kD);
    sub(u, u, fromInt(1));
    add(v, v, fromInt(1));
    sqr(v3, v);
    mul(v3, v3, v);
    sqr(x, v3);
    mul(x, x, v);
    mul(x, x, u); // u v^7
    pow22523(x, x);
    mul(x, x, v3);
    mul(x, x, u); // u v^3 (u v^7)^((p-5)/8)
    sqr(check, x);
    mul(check, check, v);
    // The candidate satisfies v x^2 = u or v x^2 = -u if a root exists. In the second case
    // multiplying by the square root of -1 flips the sign of x^2; any other result means no x fits
    // this y.
    if (!equal(check, u)) {
        neg(t, u);
        if (!equal(check, t))
            return false;
        mul(x, x, kSqrtM1);
    }
    // Zero has no negative, so a set sign bit would be a second encoding of the same point.
    if (isZero(x) && sign)
        return false;
    if (isNegative(x) != sign)
        neg(x, x);
    r.X = x;
    r.Y = y;
    r.Z = fromInt(1);
    mul(r.T, x, y);
    return true;
}

void encodePoint(unsigned char *s, const Point &p)
{
    Fe zi, x, y;
    invert(zi, p.Z);
    mul(x, p.X, zi);
    mul(y, p.Y, zi);
    toBytes(s, y);
    // y is below 2^255, which leaves the top bit free for the sign of x.
    s[31] |= (unsigned char)(isNegative(x) << 7);
}

// S < L, both little-endian.
bool belowOrder(const unsigned char *s)
{
    for (int i = 31; i >= 0; --i) {
        if (s[i] != kOrder[i])
            return s[i] < kOrder[i];
    }
    return false;
}

// SHA-512(R || A || M) mod L, little-endian 32 bytes.
bool challenge(const unsigned char *r, const unsigned char *a, const unsigned char *msg, uint32_t msgLen,
               unsigned char *k)
{
    // Without a message the third piece points at r with length 0, so no null pointer is passed
    // on.
    const unsigned char *pieces[] = {r, a, msg ? msg : r};
    const uint32_t lengths[] = {32, 32, msg ? msgLen : 0};
    unsigned char h[64];
    _zdHash::hashPieces(pieces, lengths, 3, kHashSha512, h);
    // The digest is a little-endian number while the bignum reader takes big-endian bytes, so the
    // digest and the order are reversed on the way in and the remainder on the way out.
    std::reverse(h, h + 64);
    unsigned char lBe[32];
    std::reverse_copy(kOrder, kOrder + 32, lBe);
    mp_int hv, l, rem;
    DataBuffer out;
    if (!ZandrelMp::readUnsignedBin(hv, h, 64) || !ZandrelMp::readUnsignedBin(l, lBe, 32) ||
        ZandrelMp::mod(hv, l, rem) != MP_OKAY || !ZandrelMp::toUnsignedBinPadded(rem, 32, out))
        return false;
    std::reverse_copy(out.getData(), out.getData() + 32, k);
    return true;
}

} // namespace

bool _zdEd25519::verifySignature(const unsigned char *pub32, const unsigned char *msg, uint32_t msgLen,
                                 const unsigned char *sig64)
{
    if (!pub32 || !sig64 || (!msg && msgLen))
        return false;
    Point A, R;
    unsigned char k[32];
    // R is decoded only to reject bad encodings; the final comparison uses its bytes in sig64.
    if (!belowOrder(sig64 + 32) || !decodePoint(A, pub32) || !decodePoint(R, sig64) ||
        !challenge(sig64, pub32, msg, msgLen, k))
        return false;
    // [S]B - [k]A must encode to R. Public values: variable time is fine.
    neg(A.X, A.X);
    neg(A.T, A.T);
    // The neutral element (0, 1). Doubling it changes nothing, so leading zero bits of both
    // scalars need no special handling.
    Point acc = {fromInt(0), fromInt(1), fromInt(1), fromInt(0)};
    const unsigned char *s = sig64 + 32;
    // Both products share one doubling per bit. Bit i is bit i & 7 of byte i >> 3, so 255 is the
    // top bit of byte 31.
    for (int i = 255; i >= 0; --i) {
        doublePoint(acc, acc);
        if ((s[i >> 3] >> (i & 7)) & 1)
            addPoints(acc, acc, kBase);
        if ((k[i >> 3] >> (i & 7)) & 1)
            addPoints(acc, acc, A);
    }
    unsigned char check[32];
    encodePoint(check, acc);
    return std::memcmp(check, sig64, 32) == 0;
}

// Static operations on mp_int: conversions to and from bytes and radix text,
// signed arithmetic, modular arithmetic and primes. Results are MP_OKAY or an
// error code unless a bool is stated; outputs may be the same object as inputs.
#pragma once

#include <cstdint>

#include "crypto/CoreTypes.h"
#include "crypto/bignum/MpInt.h"

inline constexpr int MP_OKAY = 0, MP_MEM = -2, MP_VAL = -3;

class ZandrelMp {
public:
    virtual ~ZandrelMp() = default;

    // --- Text and bytes ---
    // An optional '-', then the digits of the radix (2..64) up to the first
    // other character; for radixes up to 36 letters of either case.
    static int readRadix(mp_int &a, const char *text, int radix);
    // Appends the value ('-' first when negative, "0" for zero); MP_VAL for a
    // radix outside 2..64. Digits 0-9, A-Z, a-z, '+', '/'.
    static int toRadixString(const mp_int &a, StringBuffer &out, int radix);
    // The unsigned big-endian magnitude; false only when memory runs out.
    static bool readUnsignedBin(mp_int &a, const unsigned char *bytes, uint32_t n);
    // Appends the magnitude big-endian, no leading zeros, nothing for zero.
    static bool toUnsignedBin(const mp_int &a, DataBuffer &out);
    // Appends exactly len bytes, zero-padded in front; false when the magnitude is longer.
    static bool toUnsignedBinPadded(const mp_int &a, uint32_t len, DataBuffer &out);
    static uint32_t unsignedBinSize(const mp_int &a);
    static int countBits(const mp_int &a);
    // Zero bits below the lowest set bit (0 for zero).
    static int countLsb(const mp_int &a);
    // The low 32 bits of the magnitude.
    static uint32_t getInt(const mp_int &a);
    static bool setInt(mp_int &a, uint32_t value);

    // --- Comparison ---
    static int compareDigit(const mp_int &a, uint32_t digit);
    static int compare(const mp_int &a, const mp_int &b);
    static int compareMag(const mp_int &a, const mp_int &b);
    static bool isZero(const mp_int &a) { return a.used == 0; }
    static bool isOdd(const mp_int &a) { return a.used > 0 && (a.dp[0] & 1); }
    static int copy(const mp_int &a, mp_int &out);

    // --- Arithmetic ---
    static int add(const mp_int &a, const mp_int &b, mp_int &out);
    static int addDigit(const mp_int &a, uint32_t digit, mp_int &out);
    static int sub(const mp_int &a, const mp_int &b, mp_int &out);
    static int subDigit(const mp_int &a, uint32_t digit, mp_int &out);
    static int mul(const mp_int &a, const mp_int &b, mp_int &out);
    // Truncating division: q = trunc(a / b), r = a - q*b (the sign of a);
    // either output may be null; MP_VAL for b = 0.
    static int divmod(const mp_int &a, const mp_int &b, mp_int *q, mp_int *r);
    // out = a mod m in [0, m) for m > 0.
    static int mod(const mp_int &a, const mp_int &m, mp_int &out);
    static int mulmod(const mp_int &a, const mp_int &b, const mp_int &m, mp_int &out);
    // out = g^x mod p (p > 0; a negative x takes the inverse of g). Variable time.
    static int exptmod(const mp_int &g, const mp_int &x, const mp_int &p, mp_int &out);
    // out = g1^x1 * g2^x2 mod p for x1, x2 >= 0 and an odd p, both powers on one
    // chain of squarings (DSA verification). Variable time.
    static int exptmodProduct(const mp_int &g1, const mp_int &x1, const mp_int &g2, const mp_int &x2, const mp_int &p,
                              mp_int &out);
    // The same for a secret x >= 0 and an odd p: constant-time in x, over
    // max(bits of p, bits of x) exponent bits.
    static int exptmodSecret(const mp_int &g, const mp_int &x, const mp_int &p, mp_int &out);
    // Two secret powers at once (out1 = g1^x1 mod p1, out2 = g2^x2 mod p2): the
    // halves of an RSA CRT operation, whose products can share the vector units.
    static int exptmodSecretPair(const mp_int &g1, const mp_int &x1, const mp_int &p1, mp_int &out1,
                                 const mp_int &g2, const mp_int &x2, const mp_int &p2, mp_int &out2);
    // out = a^-1 mod m; MP_VAL when no inverse exists.
    static int invmod(const mp_int &a, const mp_int &m, mp_int &out);
    static int gcd(const mp_int &a, const mp_int &b, mp_int &out);
    // Uniform in [0, bound) from the process CSPRNG; MP_VAL for bound <= 0,
    // MP_MEM also when the random source fails.
    static int randomBelow(const mp_int &bound, mp_int &out);
    // Probable-prime test: trial division, then Miller-Rabin with random bases.
    static bool isProbablePrime(const mp_int &a, int rounds);
};

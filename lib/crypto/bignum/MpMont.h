// Montgomery arithmetic modulo an odd number, and the modular powers built on
// it: a sliding window for public exponents and a fixed window with
// constant-time table reads for secret ones.
#pragma once

#include "crypto/bignum/MpNat.h"

namespace mpnat {

class MontContext {
public:
    // False for an even or zero modulus.
    bool init(const Nat &modulus);
    size_t limbs() const { return m_k; }
    const Nat &modulus() const { return m_modulus; }

    // r = a * b / R mod n; r may alias a or b. Runs in time that depends only
    // on k. The values are k words in the kernel's own form (64-bit limbs
    // below n, or with IFMA 52-bit digits below 2n): only toMont, mul and
    // fromMont read them.
    void mul(u64 *r, const u64 *a, const u64 *b, u64 *scratch) const;
    // r = a * a / R mod n, the same as mul(r, a, a), cheaper where the kernel has a squaring.
    void sqr(u64 *r, const u64 *a, u64 *scratch) const;
    // k limbs of a * R mod n, for a below n.
    void toMont(u64 *r, const Nat &a, u64 *scratch) const;
    void fromMont(Nat &r, const u64 *a, u64 *scratch) const;
    // a * b / R mod n for b a plain value below n: a's value times b, out of
    // Montgomery form in one product (fromMont is b = 1).
    void fromMontTimes(Nat &r, const u64 *a, const Nat &b, u64 *scratch) const;
    size_t scratchLimbs() const { return 4 * m_k + 2; }
    // out = entry index of count entries of k words, reading every entry alike.
    void select(u64 *out, const u64 *table, size_t count, u64 index) const;
    // The window width of a secret exponent of that many bits.
    int secretWindow(size_t expBits) const;
    // Two contexts whose products run together in one kernel call (IFMA, equal lengths).
    static bool pairable(const MontContext &x, const MontContext &y);
    static void mulPair(const MontContext &x, u64 *rx, const u64 *ax, const u64 *bx, const MontContext &y, u64 *ry,
                        const u64 *ay, const u64 *by);

private:
    enum class Kernel { Portable, Adx, Ifma };
    bool initIfma();

    size_t m_k = 0;
    Nat m_modulus;
    Nat m_n; // the modulus in k words of the kernel's form
    Nat m_rr; // R^2 mod n, the same form
    u64 m_n0 = 0; // -n^-1 mod 2^64
    size_t m_rounds = 0; // IFMA: the digits R = 2^(52 rounds) spans, at most m_k
    Kernel m_kernel = Kernel::Portable;
    bool m_avx2Select = false;
};

// base^exp mod n with base < n. Variable time: for public exponents.
void powPublic(Nat &r, const Nat &base, const Nat &exp, const MontContext &ctx);
// base1^exp1 * base2^exp2 mod n on one chain of squarings (both bases below n). Variable time.
void powPublicPair(Nat &r, const Nat &base1, const Nat &exp1, const Nat &base2, const Nat &exp2,
                   const MontContext &ctx);
// The same over exactly expBits exponent bits (at least bitLength(exp)), with
// a fixed window, the same operations and memory reads for every exponent.
void powSecret(Nat &r, const Nat &base, const Nat &exp, size_t expBits, const MontContext &ctx);
// Two such powers at once (the two halves of an RSA CRT operation).
void powSecretPair(Nat &r1, const Nat &base1, const Nat &exp1, const MontContext &ctx1, Nat &r2, const Nat &base2,
                   const Nat &exp2, const MontContext &ctx2, size_t expBits);

} // namespace mpnat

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

    // r = a * b / R mod n, on k-limb values below n; r may alias a or b.
    // Runs in time that depends only on k.
    void mul(u64 *r, const u64 *a, const u64 *b, u64 *scratch) const;
    // k limbs of a * R mod n, for a below n.
    void toMont(u64 *r, const Nat &a, u64 *scratch) const;
    void fromMont(Nat &r, const u64 *a, u64 *scratch) const;
    size_t scratchLimbs() const { return 2 * m_k + 2; }

private:
    size_t m_k = 0;
    Nat m_modulus;
    Nat m_n; // the modulus padded to k limbs
    Nat m_rr; // R^2 mod n, k limbs
    u64 m_n0 = 0; // -n^-1 mod 2^64
    bool m_adx = false;
};

// base^exp mod n with base < n. Variable time: for public exponents.
void powPublic(Nat &r, const Nat &base, const Nat &exp, const MontContext &ctx);
// The same over exactly expBits exponent bits (at least bitLength(exp)), with
// a fixed window, the same operations and memory reads for every exponent.
void powSecret(Nat &r, const Nat &base, const Nat &exp, size_t expBits, const MontContext &ctx);

} // namespace mpnat

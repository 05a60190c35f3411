// The constant-time modular inverse against the Fermat power, for the curve
// primes and group orders of every size the curves use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/ec/EcMontField.h"
#include "tests/crypto/CryptoTestUtil.h"

namespace {

using ecc::Fe;
using ecc::u64;

template <int N> Fe<N> fromHex(const std::string &hex)
{
    const cryptotest::Bytes b = cryptotest::fromHex(std::string(16 * N - hex.size(), '0') + hex);
    Fe<N> out;
    ecc::MontField<N>::fromBytes(out, b.data(), uint32_t(b.size()));
    return out;
}

// Plain values: 0, 1, 2, m - 1, m - 2, single high bits, the carry-heavy
// 2^(64N - 2) - 1 (when below m) and pseudo-random ones, each inverted in
// Montgomery form and compared with a^(m-2); a * a^-1 must be one.
template <int N> void expectInversesMatchFermat(const std::string &modulusHex)
{
    SCOPED_TRACE(modulusHex);
    const Fe<N> m = fromHex<N>(modulusHex);
    ecc::MontField<N> field;
    field.init(m.v);
    Fe<N> pm2 = m;
    pm2.v[0] -= 2; // every modulus here is odd and above 2^64
    std::vector<Fe<N>> values(5, Fe<N>{});
    values[1].v[0] = 1;
    values[2].v[0] = 2;
    values[3] = m;
    values[3].v[0] -= 1;
    values[4] = pm2;
    for (int bit : {63, 64, 64 * N - 65, 64 * N - 2}) {
        Fe<N> x{};
        x.v[bit / 64] = u64(1) << (bit % 64);
        values.push_back(x);
    }
    Fe<N> ones;
    for (int i = 0; i < N; ++i)
        ones.v[i] = ~u64(0);
    ones.v[N - 1] >>= 2;
    values.push_back(ones);
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        const cryptotest::Bytes b = cryptotest::pseudoRandom(8 * N, 900 + seed);
        Fe<N> x;
        ecc::MontField<N>::fromBytes(x, b.data(), 8 * N);
        values.push_back(x);
    }
    // Cut to m's bit length, then below m by one subtraction.
    u64 topMask = m.v[N - 1];
    for (int s = 1; s < 64; s *= 2)
        topMask |= topMask >> s;
    for (size_t i = 0; i < values.size(); ++i) {
        Fe<N> a = values[i];
        a.v[N - 1] &= topMask;
        field.reduce(a, a);
        field.toMont(a, a);
        Fe<N> want, got;
        field.pow(want, a, pm2);
        field.inv(got, a);
        ASSERT_TRUE(ecc::MontField<N>::equal(want, got)) << "value " << i;
        if (!ecc::MontField<N>::isZero(a)) {
            field.mul(got, got, a);
            ASSERT_TRUE(ecc::MontField<N>::equal(got, field.one())) << "value " << i;
        }
    }
}

} // namespace

TEST(EcInverse, MatchesTheFermatPowerForEveryCurveModulus)
{
    // P-256 p and n, secp256k1 p and n, 2^255 - 19.
    for (const char *m : {"ffffffff00000001000000000000000000000000ffffffffffffffffffffffff",
                          "ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551",
                          "fffffffffffffffffffffffffffffffffffffffffffffffffffffffefffffc2f",
                          "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141",
                          "7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffed"})
        ASSERT_NO_FATAL_FAILURE(expectInversesMatchFermat<4>(m));
    // P-384 p and n.
    for (const char *m : {"fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffeffffffff0000000000000000ffffffff",
                          "ffffffffffffffffffffffffffffffffffffffffffffffffc7634d81f4372ddf581a0db248b0a77aecec196accc52973"})
        ASSERT_NO_FATAL_FAILURE(expectInversesMatchFermat<6>(m));
    // P-521 p and n.
    ASSERT_NO_FATAL_FAILURE(expectInversesMatchFermat<9>(
        "01ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
        "ffffffffffffffffff"));
    ASSERT_NO_FATAL_FAILURE(expectInversesMatchFermat<9>(
        "01fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffa51868783bf2f966b7fcc0148f709a5d03bb5c9b8899c47"
        "aebb6fb71e91386409"));
}

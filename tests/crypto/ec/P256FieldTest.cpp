/*
 * Checks the fast four-limb field code against the generic Montgomery field, which serves as the
 * reference throughout. Edge values and pseudo-random ones are used directly as residues below the
 * modulus, without conversion, because both sides read them as the same Montgomery form. Products
 * and squares share one helper, and inverses are compared separately. Types that need MULX and ADX
 * are skipped on processors without them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>
#include <vector>

#include "core/platform/CpuFeatures.h"
#include "crypto/ec/P256Field.h"
#include "tests/crypto/CryptoTestUtil.h"

namespace {

using ecc::Fe;
using ecc::u64;

// Limbs run from least to most significant, so this is 2^256 - 2^224 + 2^192 + 2^96 - 1 read from
// the end.
const u64 kP256[4] = {0xffffffffffffffffull, 0x00000000ffffffffull, 0, 0xffffffff00000001ull};

// fast's products and squares against portable's, value i times value (i * step + offset) mod size.
template <class Field>
void expectProductsAndSquaresMatch(const ecc::MontField<4> &portable, const Field &fast, const std::vector<Fe<4>> &v,
                                   size_t step, size_t offset)
{
    for (size_t i = 0; i < v.size(); ++i) {
        // Pairs each value with another one without testing every pair. For the 206 values of the
        // P-256 tests, step 7 and offset 3 pair value 0 with 3 and value 30 with 213 mod 206 = 7.
        // As 7 and 206 share no factor, each value is the second operand exactly once.
        const Fe<4> &a = v[i], &b = v[(i * step + offset) % v.size()];
        Fe<4> want, got;
        portable.mul(want, a, b);
        fast.mul(got, a, b);
        ASSERT_TRUE(ecc::MontField<4>::equal(want, got)) << "product " << i;
        portable.sqr(want, a);
        fast.sqr(got, a);
        ASSERT_TRUE(ecc::MontField<4>::equal(want, got)) << "square " << i;
    }
}

// Both forms of the dedicated field against the generic one.
template <class Field> class P256FieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip returns from SetUp before either field is initialised, and the test body then
        // does not run.
        if (std::is_same_v<Field, ecc::P256FieldAdx> &&
            !zandrel::crypto::cpuHas(zandrel::crypto::kCpuBmi2 | zandrel::crypto::kCpuAdx))
            GTEST_SKIP() << "this processor has no MULX/ADX";
        fast.init(kP256);
        portable.init(kP256);
    }
    // Pseudo-random field elements, and the edges 0, 1, p-1, p-2 and long carries.
    std::vector<Fe<4>> values() const
    {
        std::vector<Fe<4>> out;
        Fe<4> e{};
        out.push_back(e);
        e.v[0] = 1;
        out.push_back(e);
        for (u64 k : {1ull, 2ull}) {
            std::memcpy(e.v, kP256, sizeof(e.v));
            // The lowest limb of p is all ones, so the subtraction cannot borrow from the next
            // limb.
            e.v[0] -= k;
            out.push_back(e);
        }
        // Limbs of all ones where p allows them: the longest carry chains.
        out.push_back(Fe<4>{{~0ull, ~0ull, ~0ull, 0xffffffff00000000ull}});
        out.push_back(Fe<4>{{~0ull, 0, ~0ull, 0xfffffffeffffffffull}});
        for (uint32_t seed = 1; seed <= 200; ++seed) {
            const cryptotest::Bytes b = cryptotest::pseudoRandom(32, seed);
            Fe<4> x;
            ecc::MontField<4>::fromBytes(x, b.data(), 32);
            // 32 random bytes can reach p or more, and the operands have to be below it. This
            // needs portable to be initialised, so values() is usable only after SetUp.
            portable.reduce(x, x);
            out.push_back(x);
        }
        return out;
    }
    Field fast;
    ecc::MontField<4> portable;
};

using Fields = ::testing::Types<ecc::P256Field, ecc::P256FieldAdx>;
TYPED_TEST_SUITE(P256FieldTest, Fields);

TYPED_TEST(P256FieldTest, ProductsAndSquaresMatchThePortableField)
{
    ASSERT_NO_FATAL_FAILURE(expectProductsAndSquaresMatch(this->portable, this->fast, this->values(), 7, 3));
}

TYPED_TEST(P256FieldTest, InverseMatchesThePortableFieldAndZeroMapsToZero)
{
    auto &portable = this->portable;
    auto &fast = this->fast;
    for (const Fe<4> &a : this->values()) {
        Fe<4> want, got;
        portable.inv(want, a);
        fast.inv(got, a);
        ASSERT_TRUE(ecc::MontField<4>::equal(want, got));
        // Zero has no inverse, so for it only the agreement of the two results is tested. For the
        // rest the product has to be one(), which is one in Montgomery form and not the plain
        // number 1.
        if (!ecc::MontField<4>::isZero(a)) {
            fast.mul(got, got, a);
            ASSERT_TRUE(ecc::MontField<4>::equal(got, fast.one()));
        }
    }
}

// The four-limb MULX product and square for any odd modulus: the P-256 order, the
// secp256k1 prime and 2^256 - 1, against the portable ones at the edges and at random.
TEST(MontField4Adx, ProductsAndInversesMatchThePortableField)
{
    if (!zandrel::crypto::cpuHas(zandrel::crypto::kCpuBmi2 | zandrel::crypto::kCpuAdx))
        GTEST_SKIP() << "this processor has no MULX/ADX";
    const u64 moduli[][4] = {
        {0xf3b9cac2fc632551ull, 0xbce6faada7179e84ull, 0xffffffffffffffffull, 0xffffffff00000000ull},
        {0xfffffffefffffc2full, ~0ull, ~0ull, ~0ull},
        {~0ull, ~0ull, ~0ull, ~0ull},
    };
    for (const auto &m : moduli) {
        ecc::MontField<4> portable;
        ecc::MontField<4, true> adx;
        portable.init(m);
        adx.init(m);
        std::vector<Fe<4>> v;
        Fe<4> e{};
        v.push_back(e);
        e.v[0] = 1;
        v.push_back(e);
        std::memcpy(e.v, m, sizeof(e.v));
        e.v[0] -= 1;
        v.push_back(e);
        for (uint32_t seed = 1; seed <= 100; ++seed) {
            const cryptotest::Bytes b = cryptotest::pseudoRandom(32, 500 + seed);
            ecc::MontField<4>::fromBytes(e, b.data(), 32);
            // Values at or above the modulus are dropped and not reduced, so the length of v can
            // differ between moduli.
            if (portable.isReduced(e))
                v.push_back(e);
        }
        ASSERT_NO_FATAL_FAILURE(expectProductsAndSquaresMatch(portable, adx, v, 5, 1));
        Fe<4> want, got;
        // Only the last value kept is inverted. The modulus 2^256 - 1 is composite and an element
        // need not have an inverse there, so the two results are compared with each other and not
        // multiplied back to one.
        portable.inv(want, v.back());
        adx.inv(got, v.back());
        EXPECT_TRUE(ecc::MontField<4>::equal(want, got));
    }
}

} // namespace

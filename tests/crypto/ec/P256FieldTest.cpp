#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "crypto/ec/P256Field.h"
#include "tests/crypto/CryptoTestUtil.h"

namespace {

using ecc::Fe;
using ecc::u64;

const u64 kP256[4] = {0xffffffffffffffffull, 0x00000000ffffffffull, 0, 0xffffffff00000001ull};

class P256FieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fast.init(kP256);
        portable.init(kP256);
    }
    // Pseudo-random field elements, and the edges 0, 1, p-1, p-2.
    std::vector<Fe<4>> values() const
    {
        std::vector<Fe<4>> out;
        Fe<4> e{};
        out.push_back(e);
        e.v[0] = 1;
        out.push_back(e);
        for (u64 k : {1ull, 2ull}) {
            std::memcpy(e.v, kP256, sizeof(e.v));
            e.v[0] -= k;
            out.push_back(e);
        }
        for (uint32_t seed = 1; seed <= 200; ++seed) {
            const cryptotest::Bytes b = cryptotest::pseudoRandom(32, seed);
            Fe<4> x;
            ecc::MontField<4>::fromBytes(x, b.data(), 32);
            portable.reduce(x, x);
            out.push_back(x);
        }
        return out;
    }
    ecc::P256Field fast;
    ecc::MontField<4> portable;
};

TEST_F(P256FieldTest, ProductsAndSquaresMatchThePortableField)
{
    const std::vector<Fe<4>> v = values();
    for (size_t i = 0; i < v.size(); ++i) {
        const Fe<4> &a = v[i], &b = v[(i * 7 + 3) % v.size()];
        Fe<4> want, got;
        portable.mul(want, a, b);
        fast.mul(got, a, b);
        ASSERT_TRUE(ecc::MontField<4>::equal(want, got)) << "product " << i;
        portable.sqr(want, a);
        fast.sqr(got, a);
        ASSERT_TRUE(ecc::MontField<4>::equal(want, got)) << "square " << i;
    }
}

TEST_F(P256FieldTest, InverseMatchesThePortableFieldAndZeroMapsToZero)
{
    for (const Fe<4> &a : values()) {
        Fe<4> want, got;
        portable.inv(want, a);
        fast.inv(got, a);
        ASSERT_TRUE(ecc::MontField<4>::equal(want, got));
        if (!ecc::MontField<4>::isZero(a)) {
            fast.mul(got, got, a);
            ASSERT_TRUE(ecc::MontField<4>::equal(got, fast.one()));
        }
    }
}

} // namespace

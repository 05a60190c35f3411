#include <gtest/gtest.h>

#include <vector>

#include "core/platform/CpuFeatures.h"
#include "crypto/bignum/MpMontKernel.h"
#include "tests/crypto/CryptoTestUtil.h"

namespace {

using mpnat::u64;

constexpr u64 kMask52 = (u64(1) << 52) - 1;

// The digits carried one by one, as the IFMA products' result must read.
std::vector<u64> carried(const std::vector<u64> &d)
{
    std::vector<u64> out(d.size());
    u64 carry = 0;
    for (size_t j = 0; j < d.size(); ++j) {
        const u64 x = d[j] + carry;
        out[j] = x & kMask52;
        carry = x >> 52;
    }
    return out;
}

} // namespace

// The IFMA products' last step: large digits, and carries that ripple through
// runs of 2^52 - 1 within a vector and across vector boundaries, at every length.
TEST(MpMontKernel, IfmaCarriesMatchOneByOne)
{
    if (!zandrel::crypto::cpuHas(zandrel::crypto::kCpuIfma512))
        GTEST_SKIP() << "this processor has no AVX-512 IFMA";
    for (size_t digits = 16; digits <= 80; digits += 8) {
        std::vector<std::vector<u64>> cases;
        std::vector<u64> d(digits, kMask52);
        d[0] = kMask52 + 1; // one carry through every digit
        d.back() = 0;
        cases.push_back(d);
        for (size_t start : {size_t(3), size_t(7), size_t(8), size_t(15)}) {
            std::vector<u64> e(digits, 5);
            for (size_t j = start; j < start + 9 && j + 1 < digits; ++j)
                e[j] = kMask52;
            e[start - 1] = (u64(3) << 52) + 7; // the run's first digit goes past 2^52 - 1
            cases.push_back(e);
            e[start - 1] = u64(1) << 53 | kMask52; // left at 2^52 - 1 after its own carry,
            e[start - 2] = u64(1) << 52; // and pushed over by the carry from below
            cases.push_back(e);
        }
        for (uint32_t seed = 1; seed <= 20; ++seed) {
            const cryptotest::Bytes b = cryptotest::pseudoRandom(8 * digits, 900 + seed);
            std::vector<u64> e(digits);
            for (size_t j = 0; j < digits; ++j) {
                u64 x = 0;
                for (int k = 0; k < 8; ++k)
                    x = x << 8 | b[8 * j + k];
                // Mostly near 2^52 - 1 so that runs form; some up to 2^59.
                e[j] = seed % 2 ? (x % 3 == 0 ? kMask52 : kMask52 + (x & 1)) : x >> 5;
            }
            e.back() = 0;
            cases.push_back(e);
        }
        for (const std::vector<u64> &c : cases) {
            std::vector<u64> got(digits);
            mpnat::carryIfma(got.data(), c.data(), digits);
            EXPECT_EQ(got, carried(c)) << digits << " digits";
        }
    }
}

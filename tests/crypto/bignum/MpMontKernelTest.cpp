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

namespace {

// Limbs from pseudo-random bytes (a test's operand of k limbs).
std::vector<u64> randomLimbs(size_t k, uint32_t seed)
{
    const cryptotest::Bytes b = cryptotest::pseudoRandom(8 * k, seed);
    std::vector<u64> out(k);
    for (size_t j = 0; j < k; ++j)
        for (int i = 0; i < 8; ++i)
            out[j] = out[j] << 8 | b[8 * j + size_t(i)];
    return out;
}

u64 negInverse(u64 n0)
{
    u64 inv = 1;
    for (int i = 0; i < 7; ++i)
        inv *= 2 - n0 * inv;
    return 0 - inv;
}

// a - 1 for a > 0, limb by limb.
std::vector<u64> minusOne(std::vector<u64> a)
{
    for (u64 &limb : a)
        if (limb-- != 0)
            break;
    return a;
}

struct KernelModulus {
    const char *name;
    std::vector<u64> n;
};

// Moduli at the carries' edges for k limbs: all ones (every sum at its
// largest), just above 2^(64k-1), a top limb of 1, zero top limbs (the
// padding of a shorter modulus), runs of ones and zeros, and random odd ones.
std::vector<KernelModulus> kernelModuli(size_t k)
{
    std::vector<KernelModulus> out;
    out.push_back({"all ones", std::vector<u64>(k, ~u64(0))});
    std::vector<u64> topOne(k, 0);
    topOne[0] = 1;
    topOne[k - 1] = 1;
    out.push_back({"top limb 1", topOne});
    std::vector<u64> padded = randomLimbs(k, 500 + uint32_t(k));
    padded[0] |= 1;
    padded[k - 1] = 0;
    padded[k - 2] = 0;
    out.push_back({"two zero top limbs", padded});
    std::vector<u64> half(k, 0);
    half[0] = 1;
    half[k - 1] = u64(1) << 63;
    out.push_back({"just above 2^(64k-1)", half});
    std::vector<u64> runs(k);
    for (size_t j = 0; j < k; ++j)
        runs[j] = j % 3 == 1 ? 0 : ~u64(0);
    out.push_back({"runs", runs});
    for (uint32_t seed = 0; seed < 3; ++seed) {
        std::vector<u64> n = randomLimbs(k, 600 + seed * 97 + uint32_t(k));
        n[0] |= 1;
        n[k - 1] |= u64(1) << 63;
        out.push_back({"random", n});
    }
    return out;
}

// Operands below n: 0, 1, n - 1, n - 2, a value of all ones below the top
// non-zero limb of n, and random ones cut below n.
std::vector<std::vector<u64>> kernelOperands(const std::vector<u64> &n, uint32_t seed)
{
    const size_t k = n.size();
    size_t top = k;
    while (n[top - 1] == 0)
        --top;
    std::vector<std::vector<u64>> out;
    out.push_back(std::vector<u64>(k, 0));
    std::vector<u64> one(k, 0);
    one[0] = 1;
    out.push_back(one);
    out.push_back(minusOne(n));
    out.push_back(minusOne(minusOne(n)));
    std::vector<u64> ones(k, 0);
    for (size_t j = 0; j + 1 < top; ++j)
        ones[j] = ~u64(0);
    out.push_back(ones);
    for (uint32_t s = 0; s < 3; ++s) {
        std::vector<u64> v = randomLimbs(k, seed + s);
        for (size_t j = top - 1; j < k; ++j)
            v[j] = 0;
        v[top - 1] = n[top - 1] >> 1;
        out.push_back(v);
    }
    return out;
}

} // namespace

namespace {

using MontMul = void (*)(u64 *r, const u64 *a, const u64 *b, const u64 *n, u64 n0, size_t k, u64 *t);
using MontSqr = void (*)(u64 *r, const u64 *a, const u64 *n, u64 n0, size_t k, u64 *t);

// A kernel's product (every pair of edge operands, the result in place of a
// and of b as the powers run it) and square (in place) against the portable
// product, on the edge moduli of k limbs.
void expectKernelMatchesPortable(const char *kernel, size_t k, MontMul mul, MontSqr sqr)
{
    for (const KernelModulus &mod : kernelModuli(k)) {
        const u64 n0 = negInverse(mod.n[0]);
        const auto operands = kernelOperands(mod.n, 700 + uint32_t(k));
        std::vector<u64> t(4 * k + 2), want(k), got(k);
        for (const auto &a : operands) {
            for (const auto &b : operands) {
                mpnat::montMulPortable(want.data(), a.data(), b.data(), mod.n.data(), n0, k, t.data());
                mul(got.data(), a.data(), b.data(), mod.n.data(), n0, k, t.data());
                EXPECT_EQ(got, want) << kernel << " product, " << mod.name << ", k " << k;
                got = a;
                mul(got.data(), got.data(), b.data(), mod.n.data(), n0, k, t.data());
                EXPECT_EQ(got, want) << kernel << " product into a, " << mod.name << ", k " << k;
                got = b;
                mul(got.data(), a.data(), got.data(), mod.n.data(), n0, k, t.data());
                EXPECT_EQ(got, want) << kernel << " product into b, " << mod.name << ", k " << k;
            }
            mpnat::montMulPortable(want.data(), a.data(), a.data(), mod.n.data(), n0, k, t.data());
            got = a;
            sqr(got.data(), got.data(), mod.n.data(), n0, k, t.data());
            EXPECT_EQ(got, want) << kernel << " square, " << mod.name << ", k " << k;
        }
    }
}

} // namespace

// The MULX/ADX product and square against the portable product at every
// length a modulus of 256 to 4096 bits pads to, on edge moduli and operands.
TEST(MpMontKernel, AdxProductAndSquareMatchPortable)
{
    if (!zandrel::crypto::cpuHas(zandrel::crypto::kCpuBmi2 | zandrel::crypto::kCpuAdx))
        GTEST_SKIP() << "this processor has no MULX/ADX";
    for (size_t k : {size_t(4), size_t(8), size_t(12), size_t(16), size_t(20), size_t(32), size_t(48), size_t(64)})
        expectKernelMatchesPortable("adx", k, mpnat::montMulAdx, mpnat::montSqrAdx);
}

// The product and square in windowed rows of eight (1024 to 4096 bits) likewise.
TEST(MpMontKernel, WindowProductAndSquareMatchPortable)
{
    if (!zandrel::crypto::cpuHas(zandrel::crypto::kCpuBmi2 | zandrel::crypto::kCpuAdx))
        GTEST_SKIP() << "this processor has no MULX/ADX";
    for (size_t k : {size_t(16), size_t(24), size_t(32), size_t(48), size_t(64)})
        expectKernelMatchesPortable("window", k, mpnat::montMulWindow, mpnat::montSqrWindow);
}

// The AVX2 table read gives the entry asked for at every place, the first
// and last included, and zeros for an index past the table, at the widths
// and table sizes the powers use.
TEST(MpMontKernel, Avx2SelectReadsTheEntryAskedFor)
{
    if (!zandrel::crypto::cpuHas(zandrel::crypto::kCpuAvx2))
        GTEST_SKIP() << "this processor has no AVX2";
    for (size_t k : {size_t(4), size_t(16), size_t(32), size_t(64)})
        for (size_t count : {size_t(1), size_t(8), size_t(16), size_t(32)}) {
            const std::vector<u64> table = randomLimbs(count * k, 800 + uint32_t(k + count));
            for (size_t index = 0; index <= count; ++index) {
                std::vector<u64> got(k, 1);
                mpnat::selectAvx2(got.data(), table.data(), count, k, index);
                const std::vector<u64> want = index < count ? std::vector<u64>(table.begin() + long(index * k),
                                                                                table.begin() + long((index + 1) * k))
                                                            : std::vector<u64>(k, 0);
                EXPECT_EQ(got, want) << "k " << k << ", entry " << index << " of " << count;
            }
        }
}

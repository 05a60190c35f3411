/*
 * Checks the big-integer code mainly against Python: a test runs an operation, line() writes its
 * operands and result as hex text, and verifyWithPython hands the collected text to a script whose
 * answer must be "ok". Other results are compared with ones that went to Python, or with fixed
 * values. The operands are fixed or drawn from fixed seeds, so a failure can be repeated. The
 * power tests also change the CPU feature mask, which outlives a call and has to be put back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "core/platform/CpuFeatures.h"
#include "core/strings/StringBuffer.h"
#include "crypto/bignum/ZandrelMp.h"
#include "tests/crypto/bignum/MpTestSupport.h"

using namespace mptest;
using cryptotest::Bytes;

namespace {

// Operands that stress carries: zero, one digit, all-ones across every 28-bit
// digit and 64-bit limb boundary, powers of two, and large random values.
std::vector<std::string> operandPool()
{
    std::vector<std::string> pool = {"0", "1", "2", "3", "fffffff", "10000000", "ffffffff", "100000000",
                                     "ffffffffffffff", "100000000000000", "ffffffffffffffff",
                                     "10000000000000000"};
    // Four bits to a hex digit: 84 gives 21 f's, which fill three 28-bit digits exactly.
    for (int bits : {56, 84, 112, 128, 168, 192, 224, 256, 280, 512, 1024})
        pool.push_back(std::string(size_t(bits / 4), 'f'));
    // A 1 and bits / 4 zeros: 2048 gives 2^2048. The division drops the remainder, so 127 gives 31
    // zeros, which is 2^124.
    for (int bits : {127, 1023, 2048})
        pool.push_back("1" + std::string(size_t(bits / 4), '0'));
    uint32_t seed = 7;
    for (size_t bytes : {3u, 9u, 17u, 33u, 64u, 65u, 127u, 256u, 512u, 1024u})
        pool.push_back(cryptotest::toHex(cryptotest::pseudoRandom(bytes, seed++)));
    return pool;
}

// Has the script check all the lines in one run and returns its output as it stands; the callers
// compare that with "ok\n", so any other output fails the test.
std::string verifyWithPython(const std::string &lines)
{
    const std::string path = cryptotest::writeTempFile(Bytes(lines.begin(), lines.end()), ".txt");
    std::string out = cryptotest::runPeer(std::string(ZD_PYTHON) + " " + ZD_SOURCE_DIR +
                                              "/tests/crypto/bignum/mp_peer.py " + path,
                                          {});
    std::remove(path.c_str());
    return out;
}

// Appends one line for the script: the operation, then the operands, then the result or results. 1
// + 2 = 3 reads "add 01 02 03", as hexOf writes whole bytes.
void line(std::string &out, const char *op, std::initializer_list<const mp_int *> values)
{
    out += op;
    for (const mp_int *v : values)
        out += " " + hexOf(*v);
    out += "\n";
}

} // namespace

TEST(ZandrelMp, ArithmeticAgreesWithPython)
{
    const auto pool = operandPool();
    std::string lines;
    for (size_t i = 0; i < pool.size(); ++i)
        for (size_t j = 0; j < pool.size(); ++j)
            for (int signs = 0; signs < 4; ++signs) {
                mp_int a, b, r, q, m;
                // Bit 0 of signs negates a and bit 1 negates b, so each pair runs in all four sign
                // combinations. setHex drops the minus from a zero.
                setHex(a, (signs & 1 ? "-" : "") + pool[i]);
                setHex(b, (signs & 2 ? "-" : "") + pool[j]);
                ASSERT_EQ(ZandrelMp::add(a, b, r), MP_OKAY);
                line(lines, "add", {&a, &b, &r});
                ASSERT_EQ(ZandrelMp::sub(a, b, r), MP_OKAY);
                line(lines, "sub", {&a, &b, &r});
                ASSERT_EQ(ZandrelMp::mul(a, b, r), MP_OKAY);
                line(lines, "mul", {&a, &b, &r});
                // Division by zero must be refused with MP_VAL. The rest of the round is skipped,
                // as it would use b as a divisor or modulus.
                if (ZandrelMp::isZero(b)) {
                    EXPECT_EQ(ZandrelMp::divmod(a, b, &q, &r), MP_VAL);
                    continue;
                }
                ASSERT_EQ(ZandrelMp::divmod(a, b, &q, &r), MP_OKAY);
                line(lines, "div", {&a, &b, &q, &r});
                // b is not zero here, so this leaves the positive moduli.
                if (b.sign == 0) {
                    ASSERT_EQ(ZandrelMp::mod(a, b, r), MP_OKAY);
                    line(lines, "mod", {&a, &b, &r});
                    ASSERT_EQ(ZandrelMp::gcd(a, b, r), MP_OKAY);
                    line(lines, "gcd", {&a, &b, &r});
                    // An inverse exists only when a and b share no factor, so a refusal is no
                    // failure here. Modulus 1 is left out, as every number is 0 under it.
                    if (ZandrelMp::invmod(a, b, r) == MP_OKAY && ZandrelMp::compareDigit(b, 1) > 0)
                        line(lines, "inv", {&a, &b, &r});
                }
            }
    EXPECT_EQ(verifyWithPython(lines), "ok\n");
}

TEST(ZandrelMp, OutputsMayAliasInputs)
{
    mp_int a, b;
    setHex(a, "123456789abcdef0123456789");
    setHex(b, "-fedcba987654321");
    // The output is also the first factor here, and in the add below it is both terms, so a digit
    // written too early would spoil the input still to be read.
    ASSERT_EQ(ZandrelMp::mul(a, b, a), MP_OKAY);
    EXPECT_EQ(hexOf(a), "-121fa00ad77d7422358d290922e59bccce1833a9");
    ASSERT_EQ(ZandrelMp::add(a, a, a), MP_OKAY);
    EXPECT_EQ(hexOf(a), "-243f4015aefae8446b1a521245cb37999c306752");
}

namespace {

// A modulus and the operands raised under it: a base, an exponent of at most
// 64 bytes and, for an odd modulus, a second exponent as long as the modulus.
struct PowerOperands {
    Bytes modulus, base, exponent, second;
};

// Three moduli of each size, two odd (through Montgomery) and one even, drawn
// from one seeded sequence whatever part of it a test takes.
std::vector<PowerOperands> powerOperands()
{
    std::vector<PowerOperands> all;
    uint32_t seed = 100;
    // Eight sizes of three moduli make 24 entries in order of size. The index ranges in the
    // PowerCases below rest on this, so a new size or round means changing them too.
    for (size_t bytes : {1u, 8u, 31u, 64u, 128u, 256u, 512u, 1024u}) {
        for (int round = 0; round < 3; ++round) {
            PowerOperands c{cryptotest::pseudoRandom(bytes, seed++), {}, {}, {}};
            c.modulus.back() |= round == 2 ? 0 : 1;
            // With the top bit set, the modulus has its full length: 64 bytes are exactly 512
            // bits.
            c.modulus[0] |= 0x80;
            // Three bytes longer than the modulus, so the power has to cope with a base that is
            // not yet reduced.
            c.base = cryptotest::pseudoRandom(bytes + 3, seed++);
            c.exponent = cryptotest::pseudoRandom(bytes > 64 ? 64 : bytes, seed++);
            // Tests the low bit itself, not the round. The seed moves on only when a second
            // exponent is drawn, so a change here alters all the operands after it.
            if (c.modulus.back() & 1)
                c.second = cryptotest::pseudoRandom(bytes, seed++);
            all.push_back(std::move(c));
        }
    }
    return all;
}

// A failed ASSERT in this helper returns from the helper only: the caller goes on to the next
// modulus and still restores the feature mask.
void appendModularPowers(const PowerOperands &c, std::string &lines)
{
    mp_int g, x, p, r, s;
    setHex(p, cryptotest::toHex(c.modulus));
    setHex(g, cryptotest::toHex(c.base));
    setHex(x, cryptotest::toHex(c.exponent));
    ASSERT_EQ(ZandrelMp::exptmod(g, x, p, r), MP_OKAY);
    line(lines, "pow", {&g, &x, &p, &r});
    // The short public exponents, odd (the last product leaves the plain result) and even.
    for (const char *e : {"1", "2", "3", "10000", "10001", "ffffff", "1000001"}) {
        mp_int small, out;
        setHex(small, e);
        ASSERT_EQ(ZandrelMp::exptmod(g, small, p, out), MP_OKAY);
        line(lines, "pow", {&g, &small, &p, &out});
    }
    // The calls below run for odd moduli only; an even one has no second exponent.
    if (!ZandrelMp::isOdd(p))
        return;
    ASSERT_EQ(ZandrelMp::exptmodSecret(g, x, p, s), MP_OKAY);
    // Python checks r through its "pow" line, so equality with r is enough for s, which gets no
    // line of its own.
    EXPECT_EQ(hexOf(s), hexOf(r));
    // Paired with a second power of the same size (the CRT form).
    mp_int x2, s1, s2, r2;
    setHex(x2, cryptotest::toHex(c.second));
    // The second power takes r as its base and x2 as its exponent, under the same modulus.
    ASSERT_EQ(ZandrelMp::exptmodSecretPair(g, x, p, s1, r, x2, p, s2), MP_OKAY);
    ASSERT_EQ(ZandrelMp::exptmod(r, x2, p, r2), MP_OKAY);
    EXPECT_EQ(hexOf(s1), hexOf(s));
    EXPECT_EQ(hexOf(s2), hexOf(r2));
    // Two powers on one chain of squarings, exponents of unequal
    // lengths, against the two powers multiplied.
    mp_int product, r1, both;
    // Expects g^x * r^x2 mod p. As r is g^x and r2 is r^x2, that equals r * r2.
    ASSERT_EQ(ZandrelMp::exptmodProduct(g, x, r, x2, p, product), MP_OKAY);
    ASSERT_EQ(ZandrelMp::mulmod(r, r2, p, both), MP_OKAY);
    EXPECT_EQ(hexOf(product), hexOf(both));
    // Now the second exponent comes first and both bases are g. Above 64 bytes of modulus x2 is
    // the longer one, so each position gets the longer exponent once.
    ASSERT_EQ(ZandrelMp::exptmodProduct(g, x2, g, x, p, product), MP_OKAY);
    ASSERT_EQ(ZandrelMp::exptmod(g, x2, p, r1), MP_OKAY);
    ASSERT_EQ(ZandrelMp::mulmod(r1, r, p, both), MP_OKAY);
    EXPECT_EQ(hexOf(product), hexOf(both));
}

struct PowerKernel {
    const char *name;
    uint32_t mask;
};

// A run of powerOperands(), from first to before last.
struct PowerCases {
    const char *name;
    size_t first, last;
};

// Failures name the kernel and the run, not their bytes.
void PrintTo(const PowerKernel &k, std::ostream *os) { *os << k.name; }
void PrintTo(const PowerCases &c, std::ostream *os) { *os << c.name; }

} // namespace

// Under every Montgomery kernel the processor has: portable, MULX/ADX, AVX-512
// IFMA, each with and without the AVX2 table reads. Each kernel and run of
// moduli is a test of its own, which ctest runs side by side: under the
// sanitizers the portable kernel takes seconds for each 1024-byte modulus.
class ZandrelMpPowers : public ::testing::TestWithParam<std::tuple<PowerKernel, PowerCases>> {};

TEST_P(ZandrelMpPowers, AgreeWithPython)
{
    const auto &[kernel, cases] = GetParam();
    // The whole sequence is built even for a run of one modulus, because the operands depend on
    // the seeds used up before them.
    const std::vector<PowerOperands> all = powerOperands();
    ASSERT_LE(cases.last, all.size());
    std::string lines;
    // Keep ASSERTs out of the stretch up to the restoring call: one that failed here would leave
    // the test with the mask still changed for whatever runs next in the process.
    const uint32_t saved = zandrel::crypto::setCpuFeatureMask(kernel.mask);
    for (size_t i = cases.first; i < cases.last; ++i)
        appendModularPowers(all[i], lines);
    zandrel::crypto::setCpuFeatureMask(saved);
    // A new mp_int is zero, so this is the power with exponent 0.
    mp_int zero, one, p, r;
    setHex(one, "1");
    setHex(p, "ffffffffffffffc5");
    ASSERT_EQ(ZandrelMp::exptmod(one, zero, p, r), MP_OKAY);
    line(lines, "pow", {&one, &zero, &p, &r});
    EXPECT_EQ(verifyWithPython(lines), "ok\n");
}

// Five kernels by three runs give 15 tests. Indexes 0 to 20 are the seven sizes up to 512 bytes,
// three moduli each.
INSTANTIATE_TEST_SUITE_P(
    Kernels, ZandrelMpPowers,
    ::testing::Combine(
        ::testing::Values(PowerKernel{"Portable", 0u}, PowerKernel{"Avx2", uint32_t(zandrel::crypto::kCpuAvx2)},
                          PowerKernel{"Mulx", uint32_t(zandrel::crypto::kCpuBmi2 | zandrel::crypto::kCpuAdx)},
                          PowerKernel{"MulxAvx2", uint32_t(zandrel::crypto::kCpuBmi2 | zandrel::crypto::kCpuAdx |
                                                           zandrel::crypto::kCpuAvx2)},
                          PowerKernel{"All", ~0u}),
        // The last three moduli are those of 1024 bytes: two odd ones, then the even one.
        ::testing::Values(PowerCases{"UpTo512Bytes", 0, 21}, PowerCases{"Of1024BytesFirst", 21, 22},
                          PowerCases{"Of1024BytesOthers", 22, 24})),
    [](const auto &info) {
        // Gives names such as Portable_UpTo512Bytes; googletest wants them unique and made of
        // letters, digits and underscores.
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

TEST(ZandrelMp, RadixTextBothWays)
{
    const auto pool = operandPool();
    std::string lines;
    // Every third value keeps the run short, and as 3 is odd the index switches between even and
    // odd, so the signs alternate.
    for (int radix = 2; radix <= 64; ++radix)
        for (size_t i = 0; i < pool.size(); i += 3) {
            mp_int a, back;
            setHex(a, (i % 2 ? "-" : "") + pool[i]);
            StringBuffer text;
            ASSERT_EQ(ZandrelMp::toRadixString(a, text, radix), MP_OKAY);
            // Python checks the text against the hex value, which covers toRadixString; readRadix
            // is then covered by the way back.
            lines += "radix " + std::to_string(radix) + " " + hexOf(a) + " " + text.getString() + "\n";
            ASSERT_EQ(ZandrelMp::readRadix(back, text.getString(), radix), MP_OKAY);
            EXPECT_EQ(hexOf(back), hexOf(a)) << "radix " << radix;
        }
    EXPECT_EQ(verifyWithPython(lines), "ok\n");
}

TEST(ZandrelMp, RadixEdges)
{
    mp_int a;
    StringBuffer out;
    EXPECT_EQ(ZandrelMp::toRadixString(a, out, 10), MP_OKAY);
    EXPECT_STREQ(out.getString(), "0");
    EXPECT_EQ(ZandrelMp::toRadixString(a, out, 1), MP_VAL);
    EXPECT_EQ(ZandrelMp::toRadixString(a, out, 65), MP_VAL);
    // Reading stops at the first character that is no digit of the radix and keeps what it has:
    // 12345 is 0x3039.
    ASSERT_EQ(ZandrelMp::readRadix(a, "-12345xyz", 10), MP_OKAY);
    EXPECT_EQ(hexOf(a), "-3039");
    ASSERT_EQ(ZandrelMp::readRadix(a, "ff", 16), MP_OKAY);
    EXPECT_EQ(hexOf(a), "ff");
    ASSERT_EQ(ZandrelMp::readRadix(a, "19", 8), MP_OKAY); // stops at the 9
    EXPECT_EQ(hexOf(a), "01");
    // Empty text is accepted and must overwrite the 1 left in a.
    ASSERT_EQ(ZandrelMp::readRadix(a, "", 10), MP_OKAY);
    EXPECT_TRUE(ZandrelMp::isZero(a));
}

TEST(ZandrelMp, SizesBitsAndDigits)
{
    // For 123456789abcdef00, 17 hex digits with a leading 1 make 65 bits, so 9 bytes; the lowest
    // set bit is bit 8, and getInt returns the low 32 bits, abcdef00.
    struct Case {
        const char *hex;
        uint32_t bytes;
        int bits, lsb;
        uint32_t low;
    } cases[] = {
        {"0", 0, 0, 0, 0},
        {"1", 1, 1, 0, 1},
        {"80", 1, 8, 7, 0x80},
        {"10000000", 4, 29, 28, 0x10000000},
        {"123456789abcdef00", 9, 65, 8, 0x89abcdef00u & 0xffffffffu},
    };
    for (const Case &c : cases) {
        mp_int a;
        setHex(a, c.hex);
        EXPECT_EQ(ZandrelMp::unsignedBinSize(a), c.bytes) << c.hex;
        EXPECT_EQ(ZandrelMp::countBits(a), c.bits) << c.hex;
        EXPECT_EQ(ZandrelMp::countLsb(a), c.lsb) << c.hex;
        EXPECT_EQ(ZandrelMp::getInt(a), c.low) << c.hex;
    }
    mp_int a;
    setHex(a, "ffffffff");
    EXPECT_EQ(ZandrelMp::compareDigit(a, 0xffffffffu), 0);
    EXPECT_EQ(ZandrelMp::compareDigit(a, 7), 1);
    setHex(a, "-1");
    EXPECT_EQ(ZandrelMp::compareDigit(a, 0), -1);
    // 2^32 has 32 zero low bits, so a comparison that looked at those alone would call it smaller.
    setHex(a, "100000000");
    EXPECT_EQ(ZandrelMp::compareDigit(a, 0xffffffffu), 1);
}

TEST(ZandrelMp, PrimesAndRandomBelow)
{
    // The last prime is 2^521 - 1: a 1 and 130 f's. Among the composites, 2c7 is 711 = 9 * 79, and
    // 128 f's are 2^512 - 1, which 3 divides.
    const std::string primes[] = {"2", "3", "7fffffff", "ffffffffffffffc5", "1" + std::string(130, 'f')};
    const std::string composites[] = {"0", "1", "4", "ffffffff", "fffffffffffffffd", "2c7", std::string(128, 'f')};
    for (const std::string &p : primes) {
        mp_int a;
        setHex(a, p);
        EXPECT_TRUE(ZandrelMp::isProbablePrime(a, 20)) << p;
    }
    for (const std::string &c : composites) {
        mp_int a;
        setHex(a, c);
        EXPECT_FALSE(ZandrelMp::isProbablePrime(a, 20)) << c;
    }
    mp_int bound, r;
    // 2^32 + 1, just too wide for 32 bits; a draw must stay strictly below it.
    setHex(bound, "100000001");
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(ZandrelMp::randomBelow(bound, r), MP_OKAY);
        EXPECT_LT(ZandrelMp::compare(r, bound), 0);
    }
    mp_int zero;
    // No value lies below zero, so a zero bound is refused.
    EXPECT_EQ(ZandrelMp::randomBelow(zero, r), MP_VAL);
}

// The inflate decoding table: every code of a set decodes to its symbol's
// entry from the root or a sub-table, pairs of short literals decode at once,
// and bit patterns outside an incomplete code decode to nothing.
#include <gtest/gtest.h>

#include <vector>

#include "compress/HuffDecodeTable.h"

namespace {

using Huff = HuffDecodeTable;

// Canonical codes as deflate assigns them, bit-reversed for LSB-first reading.
std::vector<uint32_t> codesOf(const std::vector<uint8_t> &lengths)
{
    uint32_t count[16] = {}, next[17] = {};
    for (uint8_t l : lengths)
        ++count[l];
    count[0] = 0;
    for (int l = 1; l <= 15; ++l)
        next[l + 1] = (next[l] + count[l]) << 1;
    std::vector<uint32_t> codes(lengths.size());
    for (size_t s = 0; s < lengths.size(); ++s) {
        uint32_t c = lengths[s] ? next[lengths[s]]++ : 0, r = 0;
        for (int i = 0; i < lengths[s]; ++i, c >>= 1)
            r = r << 1 | (c & 1);
        codes[s] = r;
    }
    return codes;
}

struct CodeSet {
    const char *name;
    std::vector<uint8_t> lengths;
    int32_t rootBits;
    bool hasPairs; // some two literal codes fit the root together
};

class HuffTable : public ::testing::TestWithParam<CodeSet> {};

// Literal-style meanings: symbol s is the byte s (s < 256), longer symbols
// are matches whose extra bits are s % 3.
std::vector<uint32_t> meaningsFor(size_t n)
{
    std::vector<uint32_t> m(n);
    for (size_t s = 0; s < n; ++s)
        m[s] = s < 256 ? Huff::meaning(Huff::kLiteral, uint32_t(s))
                       : Huff::meaning(Huff::kMatch, uint32_t(s), uint32_t(s % 3));
    return m;
}

TEST_P(HuffTable, EveryCodeDecodesToItsSymbolWhateverFollows)
{
    const CodeSet &set = GetParam();
    std::vector<uint32_t> meanings = meaningsFor(set.lengths.size());
    Huff t;
    ASSERT_TRUE(huffLengthsUsable(set.lengths.data(), int32_t(set.lengths.size())));
    ASSERT_TRUE(t.build(set.lengths.data(), int32_t(set.lengths.size()), meanings.data(), set.rootBits));
    std::vector<uint32_t> codes = codesOf(set.lengths);
    for (size_t s = 0; s < codes.size(); ++s) {
        if (!set.lengths[s])
            continue;
        for (uint64_t after : {uint64_t{0}, ~uint64_t{0}, uint64_t{0x5A5A5A5A5A5A5A5A}}) {
            uint64_t bits = codes[s] | after << set.lengths[s];
            uint32_t e = t.lookup(bits);
            ASSERT_EQ(Huff::value(e), s) << set.name << " symbol " << s;
            EXPECT_EQ(Huff::codeLength(e), set.lengths[s]) << set.name << " symbol " << s;
            if (s >= 256) {
                EXPECT_EQ(Huff::kind(e), Huff::kMatch);
                EXPECT_EQ(Huff::length(e), set.lengths[s] + s % 3u);
            }
        }
    }
}

// After pairing, a literal followed by a literal whose code fits the rest of
// the root gives both bytes and both lengths; anything else stays single.
TEST_P(HuffTable, PairedLiteralsDecodeBothBytes)
{
    const CodeSet &set = GetParam();
    std::vector<uint32_t> meanings = meaningsFor(set.lengths.size());
    Huff t;
    ASSERT_TRUE(t.build(set.lengths.data(), int32_t(set.lengths.size()), meanings.data(), set.rootBits));
    t.pairLiterals();
    std::vector<uint32_t> codes = codesOf(set.lengths);
    size_t pairs = 0;
    for (size_t a = 0; a < 256 && a < codes.size(); a += 7)
        for (size_t b = 0; b < codes.size(); b += 5) {
            if (!set.lengths[a] || !set.lengths[b])
                continue;
            uint64_t bits = codes[a] | uint64_t(codes[b]) << set.lengths[a];
            uint32_t e = t.lookup(bits);
            const bool fits = b < 256 && set.lengths[a] + set.lengths[b] <= set.rootBits;
            if (fits) {
                ++pairs;
                ASSERT_EQ(Huff::kind(e), Huff::kLiteralPair) << set.name << " " << a << "," << b;
                EXPECT_EQ(Huff::value(e), a | b << 8);
                EXPECT_EQ(Huff::aux(e), set.lengths[a]);
                EXPECT_EQ(Huff::length(e), set.lengths[a] + set.lengths[b]);
            } else {
                EXPECT_NE(Huff::kind(e), Huff::kLiteralPair) << set.name << " " << a << "," << b;
                EXPECT_EQ(Huff::value(e), a);
            }
        }
    EXPECT_EQ(pairs > 0, set.hasPairs) << set.name;
}

std::vector<uint8_t> fixedLiteralLengths()
{
    std::vector<uint8_t> l(288, 8);
    std::fill(l.begin() + 144, l.begin() + 256, 9);
    std::fill(l.begin() + 256, l.begin() + 280, 7);
    return l;
}

// 2 symbols of 1..14 bits each and two of 15: a complete code whose longest
// codes need the deepest sub-table.
std::vector<uint8_t> skewedLengths()
{
    std::vector<uint8_t> l;
    for (uint8_t len = 1; len <= 14; ++len)
        l.push_back(len);
    l.push_back(15);
    l.push_back(15);
    l.resize(270, 0);
    l[260] = l[15];
    l[15] = 0;
    return l;
}

std::vector<uint8_t> flatLengths(size_t n, uint8_t len)
{
    return std::vector<uint8_t>(n, len);
}

INSTANTIATE_TEST_SUITE_P(Sets, HuffTable,
                         ::testing::Values(CodeSet{"fixed", fixedLiteralLengths(), 10, false},
                                           CodeSet{"fixedSmallRoot", fixedLiteralLengths(), 7, false},
                                           CodeSet{"skewed", skewedLengths(), 10, true},
                                           CodeSet{"skewedRoot8", skewedLengths(), 8, true},
                                           CodeSet{"flat256", flatLengths(256, 8), 10, false},
                                           CodeSet{"flat32", flatLengths(32, 5), 10, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(HuffTable, SingleOneBitCodeLeavesTheOtherPatternInvalid)
{
    std::vector<uint8_t> lengths(30, 0);
    lengths[4] = 1;
    std::vector<uint32_t> meanings = meaningsFor(30);
    Huff t;
    ASSERT_TRUE(huffLengthsUsable(lengths.data(), 30));
    ASSERT_TRUE(t.build(lengths.data(), 30, meanings.data(), 8));
    EXPECT_EQ(Huff::value(t.lookup(0)), 4u);
    EXPECT_EQ(Huff::length(t.lookup(0)), 1u);
    EXPECT_EQ(Huff::kind(t.lookup(1)), Huff::kInvalid);
    // An invalid pattern still asks for the bit that shows it.
    EXPECT_EQ(Huff::length(t.lookup(1)), 1u);
}

TEST(HuffTable, EmptyCodeDecodesNothingAndOversizedRequestsFail)
{
    std::vector<uint8_t> none(32, 0);
    std::vector<uint32_t> meanings = meaningsFor(32);
    Huff t;
    ASSERT_TRUE(t.build(none.data(), 32, meanings.data(), 8));
    for (uint64_t bits : {uint64_t{0}, uint64_t{0xFF}, ~uint64_t{0}})
        EXPECT_EQ(Huff::kind(t.lookup(bits)), Huff::kInvalid);
    EXPECT_FALSE(t.build(none.data(), 32, meanings.data(), 0));
    EXPECT_FALSE(t.build(none.data(), 32, meanings.data(), 16));
}

} // namespace

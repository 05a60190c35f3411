// The counts that size conversion output: exact for well-formed text, and an
// upper bound that the conversions never exceed by more than their slack.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/strings/Utf8Codec.h"

namespace {

const unsigned char *bytes(const std::string &s) { return reinterpret_cast<const unsigned char *>(s.data()); }

struct CountCase {
    const char *name;
    std::string utf8;
    size_t units;
};

class Utf16Units : public ::testing::TestWithParam<CountCase> {};

TEST_P(Utf16Units, CountsEachCharacter)
{
    EXPECT_EQ(utf8codec::utf16UnitsOf(bytes(GetParam().utf8), GetParam().utf8.size()), GetParam().units);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf16Units,
    ::testing::Values(CountCase{"Empty", "", 0}, CountCase{"Ascii", "golf", 4},
                      CountCase{"TwoAndThreeByte", "\xC3\xA9\xEB\x8C\x80", 2},
                      CountCase{"FourByteIsAPair", "\xF0\x9F\x8F\x8C", 2},
                      CountCase{"PairAfterLongAscii", std::string(1001, 'a') + "\xF0\x9F\x8F\x8C", 1003}),
    [](const auto &info) { return std::string(info.param.name); });

// Random well-formed texts of every length across the 16-byte blocks and their tails.
TEST(Utf16Units, MatchesACharacterWalkOnLongTexts)
{
    std::mt19937 rng(3);
    const std::string forms[] = {"a", "\xC3\xA9", "\xEB\x8C\x80", "\xF0\x9F\x8F\x8C"};
    for (int round = 0; round < 50; ++round) {
        std::string text;
        size_t units = 0;
        const size_t chars = rng() % 9000;
        for (size_t i = 0; i < chars; ++i) {
            const size_t k = rng() % 4;
            text += forms[k];
            units += k == 3 ? 2 : 1;
        }
        ASSERT_EQ(utf8codec::utf16UnitsOf(bytes(text), text.size()), units) << "round " << round;
    }
}

TEST(Utf8Bytes, BoundsEachUnitByItsValue)
{
    // 'a', U+00E9, U+AC00, a surrogate pair: 1 + 2 + 3 + 3 + 3 bytes at most.
    const std::string le("a\0\xE9\0\x00\xAC\x3C\xD8\xCC\xDF", 10);
    EXPECT_EQ(utf8codec::utf8BytesOfUtf16Le(bytes(le), le.size()), 12u);
    EXPECT_EQ(utf8codec::utf8BytesOfUtf16Le(bytes(le), le.size() - 1), 9u);
}

TEST(Utf8Bytes, RoomCoversWorstCaseOfShortAndCountOfLongTexts)
{
    const std::string shortText(100, 'a'), longText(400000, 'a');
    std::string longUtf16, longKorean;
    for (int i = 0; i < 200000; ++i)
        longUtf16 += std::string("a\0", 2);
    for (int i = 0; i < 100000; ++i)
        longKorean += "\xEB\x8C\x80";
    EXPECT_EQ(utf8codec::utf16RoomOfUtf8(bytes(shortText), shortText.size()), 216u);
    EXPECT_EQ(utf8codec::utf16RoomOfUtf8(bytes(longText), longText.size()), 800016u);
    EXPECT_EQ(utf8codec::utf16RoomOfUtf8(bytes(longKorean), longKorean.size()), 200000u + utf8codec::kRoomSlack);
    EXPECT_EQ(utf8codec::utf8RoomOfUtf16Le(bytes(longUtf16), longUtf16.size()), 200000u + utf8codec::kRoomSlack);
    // Text beyond ASCII: the worst case is the smaller.
    EXPECT_EQ(utf8codec::utf8RoomOfUtf16Le(bytes(longText), longText.size()), 600008u);
}

} // namespace

/*
 * Checks Punycode conversion in both directions and the script counting that leads to a suggested
 * code page. The Punycode tests go through one helper that picks encoder or decoder, first with
 * fixed pairs and bad input, then against Python's codec. The UnicodeInfo tests feed UTF-16 units
 * to countScripts, then read the counters or let suggestCharset choose from them. The counting
 * must therefore come before the suggestion.
 */
#include <gtest/gtest.h>

#include "TextTestSupport.h"
#include "core/platform/Psdk.h"
#include "text/PunyCode.h"
#include "text/UnicodeInfo.h"
#include "text/ZdCharset.h"

using namespace texttest;

namespace {

// Returns the output on failure too, so the bad-input test can require that nothing is left in it.
std::string puny(const char *utf8, bool encode, bool *ok = nullptr)
{
    XString in, out;
    in.setFromUtf8(utf8);
    LogNull log;
    const bool r = encode ? _zdPunyCode::encodeXs(in, out, log) : _zdPunyCode::decodeXs(in, out, log);
    if (ok)
        *ok = r;
    return out.getUtf8();
}

} // namespace

TEST(PunyCode, KnownAnswers)
{
    // A lone U+00FC shows the arithmetic: its delta is 0xFC - 0x80 = 124, written as the digits
    // 19, 3, 0, or "tda". Plain characters come first, followed by a hyphen even when nothing else
    // follows, so "abc" becomes "abc-". The decoder must split at the last hyphen, as the text
    // ending in "<--" shows.
    const struct {
        const char *text, *code;
    } cases[] = {
        {"b\xC3\xBC" "cher", "bcher-kva"}, {"m\xC3\xBCnchen", "mnchen-3ya"}, {"M\xC3\x9Cnchen", "Mnchen-psa"},
        {"\xC3\xBC", "tda"}, {"abc", "abc-"}, {"", ""}, {"-> $1.00 <-", "-> $1.00 <--"},
        {"3\xE5\xB9\xB4" "B\xE7\xB5\x84\xE9\x87\x91\xE5\x85\xAB\xE5\x85\x88\xE7\x94\x9F", "3B-ww4c5e180e575a65lsy2b"},
    };
    for (const auto &c : cases) {
        bool ok = false;
        EXPECT_EQ(puny(c.text, true, &ok), c.code) << c.code;
        EXPECT_TRUE(ok);
        EXPECT_EQ(puny(c.code, false, &ok), c.text) << c.code;
        EXPECT_TRUE(ok);
    }
    // The digits after the hyphen are read in either case, while the plain letters before it keep
    // theirs.
    EXPECT_EQ(puny("BCHER-KVA", false), "B\xC3\xBC" "CHER");
}

TEST(PunyCode, BadInput)
{
    // In turn: a hyphen with no plain text before it, a character that is no digit, a number that
    // breaks off, and a run of 9s. The digit 9 is worth 35, above the highest threshold of 26, so
    // that number never ends.
    for (const char *bad : {"-abc", "bcher-kv!", "bcher-k", "99999999999"}) {
        bool ok = true;
        EXPECT_EQ(puny(bad, false, &ok), "") << bad;
        EXPECT_FALSE(ok) << bad;
    }
}

// The RFC 3492 samples and random strings agree with Python's punycode codec.
TEST(PunyCode, MatchesPython)
{
    const std::string texts[] = {
        "\xD9\x84\xD9\x8A\xD9\x87\xD9\x85\xD8\xA7\xD8\xA8\xD8\xAA\xD9\x83\xD9\x84\xD9\x85\xD9\x88\xD8\xB4\xD8\xB9\xD8"
        "\xB1\xD8\xA8\xD9\x8A\xD8\x9F",
        "\xE4\xBB\x96\xE4\xBB\xAC\xE4\xB8\xBA\xE4\xBB\x80\xE4\xB9\x88\xE4\xB8\x8D\xE8\xAF\xB4\xE4\xB8\xAD\xE6\x96\x87",
        "caf\xC3\xA9-\xF0\x9F\x98\x80-x", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4",
    };
    std::string all;
    for (const auto &t : texts)
        all += t + "\n";
    // The slice drops the empty piece after the last newline, so Python returns one line for each
    // text.
    const Bytes expect = runPython(
        "import sys\nfor l in sys.stdin.buffer.read().decode('utf-8').split('\\n')[:-1]:\n"
        "    sys.stdout.write(l.encode('punycode').decode() + '\\n')\n", all);
    std::string ours;
    for (const auto &t : texts)
        ours += puny(t.c_str(), true) + "\n";
    EXPECT_EQ(ours, expect);
    // These pieces of known answers make sure the script really encoded the samples; two equal but
    // wrong outputs would not contain them.
    EXPECT_NE(expect.find("egbpdaj6bu4bxfgehfvwxn"), std::string::npos);
    EXPECT_NE(expect.find("ihqwcrb4cv8a8dqg056pqjye"), std::string::npos);
}

TEST(UnicodeInfo, Counting)
{
    UnicodeInfo info;
    const uint16_t text[] = {'a', 0xE9, 0x20AC};
    info.countScripts(text, 3, nullptr);
    EXPECT_EQ(info.total(), 3);
    EXPECT_EQ(info.getCount(UnicodeInfo::kAscii), 1);
    EXPECT_EQ(info.getCount(UnicodeInfo::kLatin1), 1);
    EXPECT_EQ(info.getCount(UnicodeInfo::kUnknown), 1);
    // The Indic counters follow the Unicode blocks of 0x80: (0x0B80 - 0x0900) / 0x80 = 5 places
    // after Devanagari. Units are counted singly, so half of a surrogate pair is unknown.
    // Ideographic space and fullwidth forms feed no counter.
    const struct {
        uint16_t unit;
        int counter; // -1: none
    } cases[] = {
        {0x2014, UnicodeInfo::kLatin1}, {0x2015, UnicodeInfo::kUnknown}, {0x3000, -1}, {0xFF01, -1},
        {0x0153, UnicodeInfo::kLatin1}, {0x0151, UnicodeInfo::kCentralEuropean}, {0x0B85, UnicodeInfo::kDevanagari + 5},
        {0x0DA0, UnicodeInfo::kSinhala}, {0x1E00, UnicodeInfo::kVietnamese}, {0x10D0, UnicodeInfo::kGeorgian},
        {0xD83D, UnicodeInfo::kUnknown}, {0x0531, UnicodeInfo::kUnknown}, {0x30A2, UnicodeInfo::kJapanese},
        {0xAC00, UnicodeInfo::kKorean}, {0x4E00, UnicodeInfo::kChinese}, {0x0E01, UnicodeInfo::kThai},
    };
    for (const auto &c : cases) {
        // The same object serves every case, so countScripts has to start from zero; otherwise the
        // sum below would grow past 1.
        info.countScripts(&c.unit, 1, nullptr);
        int sum = 0;
        for (int i = 0; i < UnicodeInfo::kNumCounters; ++i)
            sum += info.getCount(i);
        EXPECT_EQ(sum, c.counter < 0 ? 0 : 1) << std::hex << c.unit;
        if (c.counter >= 0) {
            EXPECT_EQ(info.getCount(c.counter), 1) << std::hex << c.unit;
        }
    }
    // An index outside the counters reads as 0, on either side of the range.
    EXPECT_EQ(info.getCount(27), 0);
    EXPECT_EQ(info.getCount(-1), 0);
}

TEST(UnicodeInfo, Suggestion)
{
    // ASCII alone gives 0 and does not disturb another script. Kana with an accented Latin letter,
    // or Greek with Cyrillic, falls back to UTF-8 (65001). Chinese with Greek stays at 936, as GBK
    // contains Greek letters too.
    const struct {
        std::vector<uint16_t> text;
        int32_t cp;
    } cases[] = {
        {{'a', 'b', 'c'}, 0},         {{'a', 'b', 0xE9}, 28591},       {{'a', 0x10D}, 28592},
        {{0x3042, 'a'}, 932},         {{0x3042, 0xE9}, 65001},         {{0x3B1, 0x430}, 65001},
        {{0x4E2D, 0x3B1}, 936},       {{0x531, 0x532}, 65001},         {{0xAC00}, 949},
        {{0x5D0}, 28598},             {{0x627}, 28596},                {{0x430}, 28595},
        {{0x3B1}, 28597},             {{0xE01}, 874},
    };
    LogNull log;
    for (const auto &c : cases) {
        UnicodeInfo info;
        info.countScripts(c.text.data(), static_cast<int>(c.text.size()), nullptr);
        _zdCharset cs;
        info.suggestCharset(cs, nullptr, log);
        EXPECT_EQ(cs.getCodePage(), c.cp) << std::hex << c.text[0];
    }
}

// The block paths between UTF-8 and UTF-16/UTF-32 (whole ASCII runs, one
// mask test per character, chunked output room) against Python's codecs on
// long mixed texts, so every run length, alignment and chunk edge is crossed.
#include <gtest/gtest.h>

#include <random>

#include "TextTestSupport.h"

using namespace texttest;

namespace {

Bytes utf8Of(uint32_t cp)
{
    Bytes b;
    if (cp < 0x80) {
        b += static_cast<char>(cp);
    } else if (cp < 0x800) {
        b += static_cast<char>(0xC0 | (cp >> 6));
        b += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        b += static_cast<char>(0xE0 | (cp >> 12));
        b += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        b += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        b += static_cast<char>(0xF0 | (cp >> 18));
        b += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        b += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        b += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return b;
}

uint32_t randomCodePoint(std::mt19937 &rng)
{
    static const uint32_t ranges[][2] = {{0x80, 0x7FF}, {0x800, 0xD7FF}, {0xE000, 0xFFFF},
                                         {0xAC00, 0xD7A3}, {0x10000, 0x10FFFF}};
    const auto &r = ranges[rng() % 5];
    return r[0] + rng() % (r[1] - r[0] + 1);
}

// ASCII runs of every length, characters of every length, and ill-formed
// bytes (no 0xED, so that the library's own six-byte pair form never arises).
Bytes mixedUtf8(std::mt19937 &rng, size_t size)
{
    static const unsigned char bad[] = {0x80, 0x9F, 0xBF, 0xC0, 0xC1, 0xC2, 0xE0, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    Bytes s;
    while (s.size() < size) {
        switch (rng() % 4) {
        case 0:
            for (size_t k = rng() % 40; k; --k)
                s += static_cast<char>('!' + rng() % 90);
            break;
        case 1:
            s += static_cast<char>(bad[rng() % sizeof bad]);
            break;
        default:
            for (size_t k = 1 + rng() % 8; k; --k)
                s += utf8Of(randomCodePoint(rng));
        }
    }
    return s;
}

// The pieces of Python's "N:bytes" stream, one after another.
std::vector<Bytes> splitLengthPrefixed(const Bytes &joined)
{
    std::vector<Bytes> out;
    for (size_t i = 0; i < joined.size();) {
        const size_t colon = joined.find(':', i);
        const size_t n = std::stoul(joined.substr(i, colon - i));
        out.push_back(joined.substr(colon + 1, n));
        i = colon + 1 + n;
    }
    return out;
}

// Python's result for each sample, the samples joined by newlines.
std::vector<Bytes> pythonEach(const std::string &expr, const std::vector<Bytes> &samples)
{
    Bytes all;
    for (const auto &s : samples)
        all += s + '\n';
    const Bytes joined = runPython("import sys\n"
                                   "for s in sys.stdin.buffer.read().split(b'\\n')[:-1]:\n"
                                   "    r = " + expr + "\n"
                                   "    sys.stdout.buffer.write(b'%d:' % len(r) + r)\n",
                                   all);
    return splitLengthPrefixed(joined);
}

std::vector<Bytes> mixedSamples()
{
    std::mt19937 rng(11);
    std::vector<Bytes> samples;
    for (int i = 0; i < 150; ++i)
        samples.push_back(mixedUtf8(rng, 1 + rng() % 400));
    samples.push_back(mixedUtf8(rng, 50000)); // crosses the output chunks
    return samples;
}

} // namespace

TEST(UnicodeBlocks, Utf8ToUtf16AndUtf32MatchPython)
{
    const std::vector<Bytes> samples = mixedSamples();
    const struct {
        int32_t cp;
        const char *codec;
    } targets[] = {{1200, "utf-16-le"}, {12000, "utf-32-le"}, {12001, "utf-32-be"}};
    const auto clean = pythonEach("s.decode('utf-8','ignore').encode('utf-8')", samples);
    for (const auto &t : targets) {
        const auto expected = pythonEach(std::string("s.decode('utf-8','ignore').encode('") + t.codec + "')", samples);
        ASSERT_EQ(expected.size(), samples.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            ASSERT_EQ(firstDifference(convert(65001, t.cp, samples[i]), expected[i]), "")
                << t.cp << " sample " << i << " " << hex(samples[i].substr(0, 64));
            ASSERT_EQ(firstDifference(convert(t.cp, 65001, expected[i]), clean[i]), "") << t.cp << " back, " << i;
        }
    }
}

TEST(UnicodeBlocks, Utf16ToUtf8MatchesPython)
{
    // Lone surrogates in UTF-16 become their own 3-byte sequences.
    std::mt19937 rng(5);
    std::vector<Bytes> utf16;
    for (const auto &s : mixedSamples()) {
        Bytes u = convert(65001, 1200, s);
        for (size_t k = rng() % 4; k; --k) {
            const uint32_t lone = 0xD800 + rng() % 0x800;
            const size_t at = (rng() % (u.size() / 2 + 1)) * 2;
            u.insert(at, Bytes{static_cast<char>(lone & 0xFF), static_cast<char>(lone >> 8)});
        }
        utf16.push_back(u);
    }
    // Python splits at newlines, so the samples go over as hex.
    std::vector<Bytes> hexed;
    for (const auto &u : utf16) {
        Bytes h;
        static const char digits[] = "0123456789abcdef";
        for (unsigned char c : u)
            h += {digits[c >> 4], digits[c & 15]};
        hexed.push_back(h);
    }
    const auto expected =
        pythonEach("bytes.fromhex(s.decode()).decode('utf-16-le','surrogatepass').encode('utf-8','surrogatepass')",
                   hexed);
    ASSERT_EQ(expected.size(), utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i)
        ASSERT_EQ(firstDifference(convert(1200, 65001, utf16[i]), expected[i]), "") << "sample " << i;
}

// Pivot conversions go in pieces; long texts with and without ASCII between
// the characters cross every kind of piece boundary.
TEST(UnicodeBlocks, LongPivotsMatchPython)
{
    const Bytes blobs = runPython(
        "import random, sys\n"
        "r = random.Random(5)\n"
        "def text(ranges):\n"
        "    parts, size = [], 0\n"
        "    while size < 150000:\n"
        "        k = r.random()\n"
        "        lo, hi = ranges[r.randrange(len(ranges))]\n"
        "        n = 9000 if k < 0.05 else r.randint(1, 30)\n"
        "        s = ''.join(chr(r.randint(lo, hi)) for _ in range(n))\n"
        "        if k > 0.5: s += ''.join(chr(r.randint(0x21, 0x7e)) for _ in range(r.randint(1, 3)))\n"
        "        parts.append(s); size += len(s)\n"
        "    return ''.join(parts)\n"
        "for page, ranges in (('cp949', [(0xAC00, 0xD7A3)]), ('cp932', [(0x3041, 0x3093), (0x30A1, 0x30F6)]),\n"
        "                     ('cp1252', [(0xC0, 0xFF)])):\n"
        "    t = text(ranges)\n"
        "    for b in (t.encode('utf-8'), t.encode(page)):\n"
        "        sys.stdout.buffer.write(b'%d:' % len(b) + b)\n");
    const std::vector<Bytes> parts = splitLengthPrefixed(blobs);
    ASSERT_EQ(parts.size(), 6u);
    const int32_t pages[] = {949, 932, 1252};
    for (int k = 0; k < 3; ++k) {
        const Bytes &utf8 = parts[2 * k], &encoded = parts[2 * k + 1];
        bool ok = false;
        EXPECT_EQ(firstDifference(convert(pages[k], 65001, encoded, &ok), utf8), "") << pages[k];
        EXPECT_TRUE(ok);
        EXPECT_EQ(firstDifference(convert(65001, pages[k], utf8, &ok), encoded), "") << pages[k];
        EXPECT_TRUE(ok);
        EXPECT_EQ(firstDifference(convert(1200, pages[k], convert(65001, 1200, utf8)), encoded), "") << pages[k];
    }
}

// Long double-byte texts read through a table of every key: bad and unmapped
// pairs between good ones convert as they do, one by one, in short texts.
TEST(UnicodeBlocks, LongDoubleByteTextsConvertAsShortOnes)
{
    const Bytes pieces[] = {"\xB0\xA1", "\xC7\xD1", "a", "\xFF\xFF", "\xA1\x20", "\xC9\xFE", "\x80"};
    Bytes text, expected;
    std::mt19937 rng(9);
    while (text.size() < 40000) {
        const Bytes &piece = pieces[rng() % 7];
        text += piece;
        expected += convert(949, 65001, piece);
    }
    EXPECT_EQ(firstDifference(convert(949, 65001, text), expected), "");
}

/*
 * Tests the forms XString keeps of one text (UTF-8, ANSI, UTF-16 and UTF-32) and the conversions
 * between them. Expected bytes mostly come from Python, run once per call of the helper over a
 * table of sample texts, so the checks do not rest on XString's own converter. The form tests
 * follow which forms are valid: a write leaves the written form, a read adds its own. Others pass
 * large texts through fresh strings to exercise reuse of memory blocks, and the output tests cover
 * numeric code pages, including those that name binary-to-text encodings.
 */
#include "core/strings/XString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cwchar>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/core/PeerOutput.h"
#include "tests/core/StringTestSupport.h"
#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "text/EncodingConvert.h"

namespace {

// Takes the length from getSize, because UTF-16 output is full of zero bytes at which a plain C
// string would end.
std::string dbBytes(const DataBuffer &db)
{
    return std::string(reinterpret_cast<const char *>(db.getData()), db.getSize());
}

// Python's encodings of each text, keyed by codec name, for the whole table at once.
struct PeerForms {
    std::map<std::string, std::string> byCodec;
};

const std::vector<std::string> &sampleTexts()
{
    // The order matters: peerFormsOfSamples returns one entry per text in this order, and the
    // tests pair the two by index. No text may contain a zero character, since they are passed on
    // as C strings.
    static const std::vector<std::string> texts = {
        "",
        "plain ASCII text",
        "h\xC3\xA9llo w\xC3\xB6rld \xE2\x82\xAC",                                    // Latin-1, euro sign
        "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 \xED\x85\x8D\xEC\x8A\xA4\xED\x8A\xB8", // Korean
        "\xF0\x9D\x84\x9E clef \xF0\x9F\x98\x80 smile",                             // non-BMP
        "a\xF4\x8F\xBF\xBFz\xEF\xBF\xBD",                                           // U+10FFFF, U+FFFD
        "A\xED\x95\x9C\xF0\x9F\x98\x80\xC3\xA9",                                    // mixed widths
    };
    return texts;
}

std::vector<PeerForms> peerFormsOfSamples()
{
    std::ostringstream script;
    // Prints one line per argument with six hex fields. The cesu function splits the text into
    // UTF-16 units and encodes each as its own code point, so U+1F600 becomes two sequences of
    // three bytes instead of one of four. The surrogatepass option is needed because Python
    // otherwise refuses to encode surrogates.
    script << "import sys,struct\n"
              "def cesu(s):\n"
              "    u=s.encode('utf-16-le')\n"
              "    return ''.join(chr(x) for x in struct.unpack('<%dH'%(len(u)//2),u)).encode('utf-8','surrogatepass')\n"
              "for h in sys.argv[1:]:\n"
              "    s=bytes.fromhex(h[1:]).decode('utf-8')\n"
              "    print(' '.join(['x'+s.encode(c).hex() for c in ('utf-16-le','utf-16-be','utf-32-le','utf-16','utf-8-sig')]+['x'+cesu(s).hex()]))\n";
    // The script stands in double quotes on the shell command line, so it may use only single
    // quotes itself.
    std::string cmd = std::string(ZD_PYTHON) + " -c \"" + script.str() + "\"";
    // The x in front keeps an empty text from becoming an empty argument, which the shell would
    // drop and so shift the later samples. The script takes it off and puts one before each output
    // field.
    for (const std::string &t : sampleTexts())
        cmd += " x" + toHex(t.data(), t.size());
    const zdtest::CommandResult r = zdtest::runCommand(cmd);
    EXPECT_EQ(r.status, 0) << cmd;
    std::vector<PeerForms> all;
    std::istringstream lines(r.out);
    std::string line;
    // Must follow the order in which the script prints its fields: the five Python codecs, then
    // the hand-made CESU-8.
    static const char *const names[] = {"utf-16-le", "utf-16-be", "utf-32-le", "utf-16", "utf-8-sig", "cesu-8"};
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        PeerForms forms;
        std::string field;
        for (const char *name : names) {
            fields >> field;
            // Cuts off the leading x. Without that x the fields of the empty text would be blank,
            // and the stream would skip them.
            forms.byCodec[name] = fromHex(field.substr(1));
        }
        all.push_back(forms);
    }
    return all;
}

// Copies bytes into whole units and leaves one extra zero unit at the end, so the data can be
// passed as a terminated string. Four bytes of UTF-16 give three units, so callers that need the
// real count use size() - 1. Copying with memcpy avoids reading the string's bytes through a
// differently typed pointer.
template <typename Unit>
std::vector<Unit> unitsOf(const std::string &bytes)
{
    std::vector<Unit> units(bytes.size() / sizeof(Unit) + 1, 0);
    std::memcpy(units.data(), bytes.data(), bytes.size());
    return units;
}

// Matches Python's utf-32-le only where wchar_t is four bytes wide and the machine is
// little-endian. The length stops at the first zero unit.
std::string utf32Bytes(const wchar_t *w)
{
    return std::string(reinterpret_cast<const char *>(w), std::wcslen(w) * sizeof(wchar_t));
}

} // namespace

TEST(XStringUnicode, RoundTripsMatchPythonCodecs)
{
    const std::vector<PeerForms> peer = peerFormsOfSamples();
    // Stops the test on a wrong count, since the loop indexes the sample texts and the Python
    // results together.
    ASSERT_EQ(peer.size(), sampleTexts().size());
    for (size_t i = 0; i < peer.size(); ++i) {
        const std::string &utf8 = sampleTexts()[i];
        auto expect = [&](const char *codec) { return peer[i].byCodec.at(codec); };
        SCOPED_TRACE("sample " + std::to_string(i));

        XString fromUtf8;
        ASSERT_TRUE(fromUtf8.setFromUtf8(utf8.c_str()));
        DataBuffer db;
        fromUtf8.getUtf16Le(false, db);
        EXPECT_EQ(dbBytes(db), expect("utf-16-le"));
        // The buffer still holds the UTF-16LE bytes, and the expectation shows they are replaced.
        // getConvertedCp, by contrast, appends to its buffer.
        fromUtf8.getUtf16Be(false, db);
        EXPECT_EQ(dbBytes(db), expect("utf-16-be"));
        EXPECT_EQ(utf32Bytes(fromUtf8.getUtf32()), expect("utf-32-le"));
        XString counted;
        counted.setFromUtf8(utf8.c_str());
        // Two bytes per unit, so the count is in UTF-16 units: a character outside the BMP counts
        // as 2. A fresh string is used so that no earlier read has already made the wide form.
        EXPECT_EQ(counted.getNumChars(), expect("utf-16-le").size() / 2);

        XString withBom;
        withBom.setFromUtf8(utf8.c_str());
        DataBuffer out16, out8, out16be;
        // Python's utf-16 codec writes a mark and the machine's byte order, so on a little-endian
        // machine the expected bytes start with FF FE.
        EXPECT_TRUE(withBom.getConvertedCpWithBom(1200, out16));
        EXPECT_EQ(dbBytes(out16), expect("utf-16"));
        EXPECT_TRUE(withBom.getConvertedCpWithBom(65001, out8));
        EXPECT_EQ(dbBytes(out8), expect("utf-8-sig"));
        EXPECT_TRUE(withBom.getConvertedCpWithBom(1201, out16be));
        // The mark is added by hand, because Python's utf-16-be codec writes none.
        EXPECT_EQ(dbBytes(out16be), "\xFE\xFF" + expect("utf-16-be"));

        const std::vector<char16_t> u16 = unitsOf<char16_t>(expect("utf-16-le"));
        XString fromUtf16;
        // The count leaves out the zero unit that unitsOf adds.
        ASSERT_TRUE(fromUtf16.setFromUtf16N(u16.data(), static_cast<uint32_t>(u16.size() - 1)));
        EXPECT_EQ(fromUtf16.getUtf8(), utf8);
        EXPECT_EQ(utf32Bytes(fromUtf16.getUtf32()), expect("utf-32-le"));

        const std::vector<wchar_t> u32 = unitsOf<wchar_t>(expect("utf-32-le"));
        XString fromUtf32;
        ASSERT_TRUE(fromUtf32.setFromUtf32Str(u32.data()));
        fromUtf32.getUtf16Le(false, db);
        EXPECT_EQ(dbBytes(db), expect("utf-16-le"));
        EXPECT_EQ(fromUtf32.getUtf8(), utf8);

        XString cesu;
        cesu.setFromUtf8(utf8.c_str());
        EXPECT_EQ(std::string(cesu.getUtf8Cesu8()), expect("cesu-8"));
        // Repeats the CESU-8 check with the text held as UTF-16, so that both source forms are
        // covered.
        XString cesuFromWide;
        cesuFromWide.setFromUtf16N(u16.data(), static_cast<uint32_t>(u16.size() - 1));
        EXPECT_EQ(std::string(cesuFromWide.getUtf8Cesu8()), expect("cesu-8"));
    }
}

TEST(XStringUnicode, ByteOrderMarksOnInputAreDropped)
{
    XString x;
    x.setFromUtf8("\xEF\xBB\xBF" "abc");
    EXPECT_STREQ(x.getUtf8(), "abc");
    x.setFromUtf8N("\xEF\xBB\xBF", 3);
    EXPECT_TRUE(x.isEmpty());
    // The ANSI setter does not drop these bytes: in ANSI text they are three ordinary characters,
    // so with x the size is 4.
    x.setFromAnsi("\xEF\xBB\xBFx");
    EXPECT_EQ(x.getSizeCurrent(), 4u);

    const char16_t le[] = {0xFEFF, u'h', u'i', 0};
    // FFFE is the mark with its bytes exchanged. It is dropped too, but the units after it are
    // taken as they stand and not swapped, which is why h and i are written in normal order.
    const char16_t swapped[] = {0xFFFE, u'h', u'i', 0};
    for (const char16_t *units : {le, swapped}) {
        x.setFromUtf16Str(units);
        EXPECT_STREQ(x.getUtf8(), "hi");
    }
    const wchar_t w32[] = {0xFEFF, L'o', L'k', 0};
    x.setFromUtf32Str(w32);
    EXPECT_STREQ(x.getUtf8(), "ok");

    x.setFromUtf8("ab");
    const char16_t markOnly[] = {0xFEFF};
    EXPECT_TRUE(x.appendUtf16N(markOnly, 1));
    // A zero as first unit adds nothing despite the count of 5, and the call still succeeds, so
    // the text stays ab.
    const char16_t leadingZero[] = {0, u'x', u'y', u'z', u'w'};
    EXPECT_TRUE(x.appendUtf16N(leadingZero, 5));
    EXPECT_STREQ(x.getUtf8(), "ab");
    EXPECT_TRUE(x.appendUtf8("\xEF\xBB\xBFx"));
    EXPECT_STREQ(x.getUtf8(), "abx");
}

TEST(XStringUnicode, IllFormedUtf8KeepsWhatTheConverterGives)
{
    // In order: a byte that never occurs in UTF-8, an overlong form of the slash, a value above
    // U+10FFFF, and a sequence cut short. The letter after each shows where reading resumes.
    static const char *const inputs[] = {"a\xFF" "b", "\xC0\xAF" "x", "\xF4\x90\x80\x80" "z", "\xE2\x82" "q"};
    for (const char *in : inputs) {
        DataBuffer direct;
        EncodingConvert conv;
        LogNull log;
        // The expectation is whatever the converter itself gives, so this test pins agreement
        // between the two and no particular repair of bad bytes.
        conv.EncConvert(65001, 1200, reinterpret_cast<const unsigned char *>(in),
                        static_cast<uint32_t>(strlen(in)), direct, log);
        XString x;
        x.setFromUtf8(in);
        DataBuffer viaXString;
        x.getUtf16Db(false, viaXString);
        EXPECT_EQ(dbBytes(viaXString), dbBytes(direct)) << toHex(in, strlen(in));
    }
    // The 3-byte form of an unpaired surrogate is how the UTF-8 form holds one, so
    // the string reads it back as that unit, where the converter alone drops it.
    XString lone;
    lone.setFromUtf8("\xED\xA0\x80y");
    DataBuffer units;
    lone.getUtf16Db(false, units);
    // ED A0 80 stands for unit D800, stored as 00 D8, followed by y as 79 00. The explicit length
    // is needed because the literal contains zero bytes.
    EXPECT_EQ(dbBytes(units), std::string("\x00\xD8y\x00", 4));
    EXPECT_EQ(lone.getNumChars(), 2u);
}

namespace {

// Adds whole copies while they fit, so no multi-byte character is cut and the result may be a few
// bytes short of the size asked for. The unit must not be empty, or the loop would not end.
std::string repeatedTo(const std::string &unit, size_t bytes)
{
    std::string s;
    while (s.size() + unit.size() <= bytes)
        s += unit;
    return s;
}

// UTF-8 -> UTF-16 -> UTF-8 through two fresh strings; the text back.
std::string freshRoundTrip(const std::string &text)
{
    XString a, b;
    a.setFromUtf8N(text.data(), uint32_t(text.size()));
    // getSizeUtf16 counts bytes, while setFromUtf16N takes units.
    b.setFromUtf16N(a.getUtf16(), a.getSizeUtf16() / 2);
    return std::string(b.getUtf8(), b.getSizeUtf8());
}

} // namespace

// Large strings leave their blocks to the next ones on the thread: texts of
// other scripts and sizes, one after another, each comes back whole and
// nothing of an earlier, longer text shows through.
TEST(XStringLargeBlocks, FreshStringsReuseBlocksAndKeepTheirText)
{
    const std::string korean = "\xEB\x8C\x80\xED\x95\x9C\xEB\xAF\xBC\xEA\xB5\xAD \xEA\xB5\xAD\xEB\xAF\xBC ";
    const std::string ascii = "The quick brown fox jumps over the lazy dog. ";
    const std::string astral = "\xF0\x9F\x98\x80 a\xC3\xA9 ";
    const struct {
        // A reference, so the three strings above must outlive the table.
        const std::string &unit;
        size_t bytes;
    } cases[] = {{korean, 1 << 20}, {ascii, 300 << 10}, {astral, 2 << 20}, {korean, 700 << 10},
                 {ascii, 1 << 20},  {astral, 260 << 10}, {korean, 3 << 20}, {ascii, 4 << 20}};
    // On the second pass the 1 MiB Korean text follows the 4 MiB ASCII one, so a shorter text
    // comes right after the longest, where leftovers would show.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto &c : cases) {
            const std::string text = repeatedTo(c.unit, c.bytes);
            // Compared inside ASSERT_TRUE, so that a failure prints the size and pass and not
            // megabytes of text.
            ASSERT_TRUE(freshRoundTrip(text) == text) << c.bytes << " " << pass;
        }
}

// Appending to a large wide form moves its units into a kept block first.
TEST(XStringLargeBlocks, AppendingToALargeWideFormKeepsWhatWasThere)
{
    const std::string first = repeatedTo("abc\xEC\x9D\x80 ", 400 << 10);
    const std::string second = repeatedTo("\xF0\x9F\x98\x80z", 600 << 10);
    { // leaves blocks behind
        // Both strings are destroyed at the closing brace, before the strings under test are made,
        // so their blocks are free for reuse by then.
        XString big;
        big.setFromUtf8N(second.data(), uint32_t(second.size()));
        big.getUtf16();
        XString other;
        other.setFromUtf16N(big.getUtf16(), big.getSizeUtf16() / 2);
    }
    XString a, b;
    a.setFromUtf8N(first.data(), uint32_t(first.size()));
    b.setFromUtf8N(second.data(), uint32_t(second.size()));
    XString joined;
    joined.setFromUtf16N(a.getUtf16(), a.getSizeUtf16() / 2);
    // The wide form has to grow here: 58514 copies of five units are 585140 bytes, and 122880
    // copies of three units add 737280 more. The old units must be moved over before the new ones
    // are written.
    ASSERT_TRUE(joined.appendUtf16N(b.getUtf16(), b.getSizeUtf16() / 2));
    EXPECT_TRUE(std::string(joined.getUtf8(), joined.getSizeUtf8()) == first + second);
}

// Blocks kept by a thread go with it (the leak checker watches the test run).
TEST(XStringLargeBlocks, ThreadsFreeTheBlocksTheyKept)
{
    const std::string text = repeatedTo("\xED\x85\x8D\xEC\x8A\xA4 ", 1 << 20);
    std::string back;
    std::thread worker([&] {
        // Later rounds can take up the blocks that earlier ones left on this thread.
        for (int i = 0; i < 3; ++i)
            back = freshRoundTrip(text);
    });
    // The join comes before back is read, so the two threads do not touch it at the same time, and
    // the thread has ended before the test does.
    worker.join();
    EXPECT_TRUE(back == text);
}

TEST(XStringForms, WritesKeepOneFormAndReadsAddTheirs)
{
    XString x;
    // A new, empty string counts as valid in UTF-8 and ANSI, while the wide form comes only with
    // the first wide read.
    EXPECT_TRUE(x.isUtf8Valid());
    EXPECT_TRUE(x.isAnsiValid());
    EXPECT_FALSE(x.isWideValid());
    EXPECT_STREQ(x.getUtf8(), "");
    x.getUtf16();
    EXPECT_TRUE(x.isWideValid());
    // The size of this buffer includes the closing zero unit, the only one here.
    EXPECT_EQ(x.getUtf16Buffer().getSize(), 2u);

    x.setFromUtf8("text");
    EXPECT_FALSE(x.isAnsiValid());
    EXPECT_FALSE(x.isWideValid());
    // The reads add the two missing forms and leave UTF-8 valid, since ASCII text survives each
    // conversion. The ANSI write after them drops the other forms again.
    x.getUtf16();
    x.getAnsi();
    EXPECT_TRUE(x.isUtf8Valid() && x.isAnsiValid() && x.isWideValid());
    x.setFromAnsi("other");
    EXPECT_TRUE(x.isAnsiValid());
    EXPECT_FALSE(x.isUtf8Valid() || x.isWideValid());
    EXPECT_STREQ(x.getUtf8(), "other");

    const wchar_t w[] = L"wide\U0001F600";
    x.setFromUtf32Str(w);
    EXPECT_EQ(x.getNumChars(), 6u); // UTF-16 units, though the UTF-32 form is current
    // Four letters and a surrogate pair make 6 units of two bytes; the closing zero is not
    // counted, unlike in getUtf16Buffer.
    EXPECT_EQ(x.getSizeUtf16(), 12u);
    EXPECT_TRUE(x.isWideValid());
    EXPECT_FALSE(x.isUtf8Valid());
    EXPECT_STREQ(x.getUtf8(), "wide\xF0\x9F\x98\x80");

    XString copy;
    EXPECT_TRUE(copy.copyFromX(x));
    // A copy brings along both forms valid in the source. Copying a string onto itself, next, must
    // not clear it first.
    EXPECT_TRUE(copy.isUtf8Valid() && copy.isWideValid());
    EXPECT_TRUE(copy.copyFromX(copy));
    EXPECT_STREQ(copy.getUtf8(), "wide\xF0\x9F\x98\x80");

    // Keeps the UTF-8 form alone; the others are made again when read.
    copy.minimizeMemoryUsage();
    EXPECT_TRUE(copy.isUtf8Valid());
    EXPECT_FALSE(copy.isWideValid() || copy.isAnsiValid());
}

// Count and index are in UTF-16 units whichever form was written or read
// last, the UTF-32 wide form included.
TEST(XStringForms, CountAndIndexStayInUtf16UnitsWhicheverFormWasReadLast)
{
    // Some samples do not fit code page 1252. The ANSI read then loses characters, and the counts
    // below must not change because of it.
    AnsiCodePage cp(1252);
    const std::vector<PeerForms> peer = peerFormsOfSamples();
    ASSERT_EQ(peer.size(), sampleTexts().size());
    using Read = void (*)(XString &);
    // Lambdas without captures convert to plain function pointers. The writes further down capture
    // the sample data and therefore need std::function.
    const std::array<std::pair<const char *, Read>, 4> reads = {{
        {"utf8", [](XString &x) { x.getUtf8(); }},
        {"ansi", [](XString &x) { x.getAnsi(); }},
        {"wide", [](XString &x) { x.getWideStr(); }},
        {"utf16", [](XString &x) { x.getUtf16(); }},
    }};
    for (size_t t = 0; t < peer.size(); ++t) {
        const std::vector<char16_t> want = unitsOf<char16_t>(peer[t].byCodec.at("utf-16-le"));
        const uint32_t n = uint32_t(want.size() - 1);
        const std::vector<wchar_t> u32 = unitsOf<wchar_t>(peer[t].byCodec.at("utf-32-le"));
        const std::array<std::pair<const char *, std::function<void(XString &)>>, 3> writes = {{
            {"setFromUtf8", [&](XString &x) { x.setFromUtf8(sampleTexts()[t].c_str()); }},
            {"setFromUtf16N", [&](XString &x) { x.setFromUtf16N(want.data(), n); }},
            {"setFromUtf32Str", [&](XString &x) { x.setFromUtf32Str(u32.data()); }},
        }};
        for (const auto &write : writes) {
            // Starts sorted, because next_permutation returns false when it wraps round to the
            // sorted order. The loop thus covers all 24 orders, each on a new string.
            std::array<int, 4> order = {0, 1, 2, 3};
            do {
                XString x;
                write.second(x);
                std::string trace = std::string("sample ") + std::to_string(t) + ", " + write.first;
                for (int r : order) {
                    const Read read = reads[size_t(r)].second;
                    trace += std::string(", ") + reads[size_t(r)].first;
                    SCOPED_TRACE(trace);
                    read(x);
                    ASSERT_EQ(x.getNumChars(), n);
                    // An index read makes the UTF-16 form current: the form
                    // is read again before each.
                    for (uint32_t i = 0; i <= n; ++i) {
                        // The index runs up to n itself: there the string must give 0, which is
                        // the extra zero unit at the end of want.
                        read(x);
                        ASSERT_EQ(x.charAtUtf16(int32_t(i)), want[i]) << "index " << i;
                    }
                    read(x);
                    ASSERT_EQ(x.lastCharUtf16(), n ? want[n - 1] : 0);
                }
            } while (std::next_permutation(order.begin(), order.end()));
        }
    }
}

TEST(XStringForms, SettersAcceptTheirOwnText)
{
    XString x;
    // The text is long because the next call passes a pointer into the string's own buffer: the
    // setter has to copy from it before it frees or overwrites that memory. Offset 11 skips the
    // digits and the blank, and offset 6 in the shorter text is the start of longer.
    x.setFromUtf8("0123456789 and a longer tail that lives on the heap, well past eighty-one bytes");
    x.setFromUtf8(x.getUtf8() + 11);
    EXPECT_STREQ(x.getUtf8(), "and a longer tail that lives on the heap, well past eighty-one bytes");
    x.setFromUtf8N(x.getUtf8() + 6, 6);
    EXPECT_STREQ(x.getUtf8(), "longer");

    x.setFromUtf8("abcdef");
    const char16_t *u = x.getUtf16();
    // The source is the string's own wide form, so it must be read before this write replaces it.
    // Three units from index 2 are cde.
    x.setFromUtf16N(u + 2, 3);
    EXPECT_STREQ(x.getUtf8(), "cde");
}

TEST(XStringAnsi, LossyConversionLeavesAnsiStale)
{
    AnsiCodePage cp(1252);
    XString x;
    x.setFromUtf8("caf\xC3\xA9");
    EXPECT_STREQ(x.getAnsi(), "caf\xE9");
    EXPECT_TRUE(x.isAnsiValid());

    x.setFromUtf8("\xC3\xA9\xED\x95\x9C");
    // Only the accented letter exists in code page 1252, so the Korean one is missing from the
    // result. The form is not marked valid, which keeps UTF-8 as the source; the second read gives
    // the same and changes nothing.
    EXPECT_STREQ(x.getAnsi(), "\xE9");
    EXPECT_FALSE(x.isAnsiValid());
    EXPECT_STREQ(x.getAnsi(), "\xE9");
    EXPECT_FALSE(x.isAnsiValid());

    x.setFromAnsi("\xE9t\xE9");
    EXPECT_STREQ(x.getUtf8(), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(x.getNumChars(), 3u);
}

// Code pages 1 to 99 name binary-to-text encodings of the UTF-8 bytes;
// Python's base64, quopri, binascii and urllib give the expected texts.
TEST(XStringOutput, BinaryToTextCodePages)
{
    // Contains a non-ASCII letter, a blank, a slash and a tilde, characters that the encodings
    // treat differently. URL encoding, for one, escapes the slash but keeps the tilde.
    const std::string text = "h\xC3\xA9 a/b~";
    const zdtest::CommandResult r = zdtest::runCommand(std::string(ZD_PYTHON) + " -c \"import base64,quopri,urllib.parse\n"
                                 "b=bytes.fromhex('" + toHex(text.data(), text.size()) + "')\n"
                                 "print(base64.b64encode(b).decode())\n"
                                 "print(quopri.encodestring(b).decode())\n"
                                 "print(b.hex().upper())\n"
                                 "print(urllib.parse.quote(b, safe='~'))\n"
                                 "print(base64.b32encode(b).decode())\"");
    ASSERT_EQ(r.status, 0) << "python3 is needed for this test";
    std::istringstream lines(r.out);
    std::map<int32_t, std::string> expected;
    // The list must match the order of the print calls: base64, quoted-printable, hex, URL and
    // base32. One line is read for each, which holds only while the text is too short for Python
    // to wrap.
    for (int32_t cp : {1, 2, 3, 4, 7})
        std::getline(lines, expected[cp]);

    XString x(text.c_str());
    for (const auto &[cp, want] : expected) {
        DataBuffer out;
        // Text already in the buffer must survive, which shows that the conversion appends.
        out.appendStr(">");
        EXPECT_TRUE(x.getConvertedCp(cp, out)) << cp;
        EXPECT_EQ(dbBytes(out), ">" + want) << "code page " << cp;
        DataBuffer withBom;
        EXPECT_TRUE(x.getConvertedCpWithBom(cp, withBom)) << cp;
        EXPECT_EQ(dbBytes(withBom), want) << "code page " << cp << " carries no mark";
    }

    // A wide source encodes its UTF-8 bytes all the same.
    const char16_t units[] = {u'h', 0xE9, u' ', u'a', u'/', u'b', u'~', 0};
    XString wide;
    wide.setFromUtf16Str(units);
    DataBuffer out;
    EXPECT_TRUE(wide.getConvertedCp(1, out));
    EXPECT_EQ(dbBytes(out), expected[1]);

    // Neighbours: 0 copies the bytes; a number below 100 that names no
    // encoding fails and appends nothing.
    for (int32_t cp : {5, 9, 99}) {
        DataBuffer none;
        EXPECT_FALSE(x.getConvertedCp(cp, none)) << cp;
        EXPECT_EQ(none.getSize(), 0u) << cp;
    }
    out.clearData();
    EXPECT_TRUE(x.getConvertedCp(0, out));
    EXPECT_EQ(dbBytes(out), text);

    // By name, through the charset table.
    out.clearData();
    EXPECT_TRUE(x.getConverted("hex", false, out));
    EXPECT_EQ(dbBytes(out), expected[3]);
    out.clearData();
    EXPECT_TRUE(x.getConvertedByName("base64", out));
    EXPECT_EQ(dbBytes(out), expected[1]);
    out.clearData();
    EXPECT_TRUE(x.getConvertedByNameWithBom("base64", out));
    EXPECT_EQ(dbBytes(out), expected[1]);
}

TEST(XStringOutput, ConvertedCodePages)
{
    XString x;
    x.setFromUtf8("");
    DataBuffer out;
    EXPECT_TRUE(x.getConvertedCpWithBom(1200, out));
    EXPECT_EQ(dbBytes(out), "\xFF\xFE");

    const char16_t units[] = {u'h', u'i', 0};
    x.setFromUtf16Str(units);
    out.clearData();
    EXPECT_TRUE(x.getConvertedCp(1200, out));
    // The explicit length keeps the zero bytes in the literal. Four bytes for two characters also
    // show that no closing zero is written.
    EXPECT_EQ(dbBytes(out), std::string("h\0i\0", 4));

    x.setFromUtf8("raw \xC3\xA9");
    out.clearData();
    EXPECT_TRUE(x.getConvertedCp(0, out));
    EXPECT_EQ(dbBytes(out), "raw \xC3\xA9");
    out.clearData();
    // A negative number names no code page: the call fails and leaves the buffer empty.
    EXPECT_FALSE(x.getConvertedCp(-5, out));
    EXPECT_EQ(out.getSize(), 0u);

    DataBuffer be;
    x.setFromUtf8("A");
    // With true a zero unit follows the text, so A gives 00 41 00 00; the calls with false above
    // end at the last character.
    x.getUtf16Be(true, be);
    EXPECT_EQ(dbBytes(be), std::string("\0A\0\0", 4));
}

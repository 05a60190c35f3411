/*
 * Compares the stored code pages with the source they are generated from. A Python script imports
 * the generator and streams, page by page, the codes, their UTF-16 and the bytes those encode back
 * to; sourceSamples parses the stream, and the round-trip test runs each direction against it. The
 * other tests pin single mappings, the building and release of tables, and the loader of the
 * stored lists. Conversions share the built tables, so a test that cares whether one exists
 * releases them first.
 */
#include <gtest/gtest.h>

#include <map>

#include "TextTestSupport.h"
#include "platform/codepages/CodePageData.h"
#include "text/CodePageTables.h"
#include "text/EncodingConvert.h"
#include "text/HashConvert.h"

using namespace texttest;
using namespace std::string_literals;

namespace {

// Pages below 100 are refused by EncConvert (those numbers name the
// binary-to-text codings), so their tables are reached directly.
Bytes viaTables(int32_t cp, bool toUtf16, const Bytes &in, bool &ok)
{
    // Mac Arabic input is also put into logical order by EncConvert.
    if (cp >= 100 && cp != 10004)
        return toUtf16 ? convert(cp, 1200, in, &ok) : convert(1200, cp, in, &ok);
    EncodingConvert conv;
    LogNull log;
    DataBuffer out;
    const auto n = static_cast<uint32_t>(in.size());
    ok = toUtf16 ? conv.convertToUnicodeHC(cp, u8(in), n, out, log) : conv.convertFromUnicodeHC(cp, u8(in), n, out, log);
    return bytesOf(out);
}

// The three strings list the same codes in the same order. back can differ from input where two
// codes share a character: in 932, ED 40 decodes to U+7E8A, which encodes to FA 5C. Only
// multi-byte pages get the LF, in all three strings.
struct PageSample {
    Bytes input;  // every code of the page (single bytes followed by LF)
    Bytes utf16;  // what the source decodes them to
    Bytes back;   // what the source encodes those characters to
};

// The generator's own source (Python's codecs or iconv, with the documented
// deviations) for every stored page.
std::map<int32_t, PageSample> sourceSamples()
{
    // Each page is sent as a little-endian 32-bit page number and three blobs, each behind its own
    // 32-bit length; the reader below must follow any change to this layout. Pages whose source is
    // not available on this machine are left out, and 20127, which uses no source, is sent with
    // empty blobs.
    const std::string script = std::string("import sys, struct\nsys.path.insert(0, '") + ZD_SOURCE_DIR +
                               "/tools')\n" R"PY(
import gen_codepages as g
out = sys.stdout.buffer
def blob(b):
    out.write(struct.pack('<I', len(b)) + b)
pages = [cp for cp in g.SINGLE_IDENTITY + g.SINGLE_PLAIN if cp == 20127 or g.available(1252 if cp == 28591 else cp)]
for cp in pages + g.MULTI:
    if cp == 20127:
        singles, doubles, src = [], [], None
    elif cp in g.COMBINING:
        singles, doubles = g.single_byte_pairs(cp, True), g.accent_pairs(cp)
        src = g.Source(cp)
    elif cp in g.MULTI:
        singles, doubles = g.multi_byte_pairs(cp)
        src = g.Source(cp)
    else:
        singles, doubles = g.single_byte_pairs(cp, cp in g.SINGLE_IDENTITY), []
        src = g.Source(1252 if cp == 28591 else cp)
    seen = set()
    # Single bytes of a multi-byte page are kept apart from the next code by a LF.
    sep = b'\n' if cp in g.MULTI else b''
    inp, u16, back = bytearray(), bytearray(), bytearray()
    double_map = dict(doubles)
    codes = [(b, u, True) for b, u in singles] + [(c, u, False) for c, u in doubles]
    for code, unit, single in codes:
        raw = bytes([code]) if single else bytes([code >> 8, code & 0xFF])
        if raw in seen:
            continue
        seen.add(raw)
        if single and src.decode(raw) != chr(unit) and not (cp in g.EURO_AT_80 and unit == 0x20AC):
            continue   # an encode-only best fit
        inp += raw + (sep if single else b'')
        u16 += chr(unit).encode('utf-16-le') + (sep.decode().encode('utf-16-le') if single else b'')
        if cp in g.EURO_AT_80 and unit == 0x20AC:
            enc = b'\x80'
        elif unit < 0x80 and (cp in g.MULTI or cp in g.SINGLE_IDENTITY):
            enc = bytes([unit])   # ASCII identity wins over a second code
        elif cp in g.MULTI:
            enc = g.preferred_code(cp, src, unit, double_map)
        else:
            enc = src.encode(chr(unit))
        back += (enc or b'') + (sep if single else b'')
    out.write(struct.pack('<i', cp))
    blob(bytes(inp)); blob(bytes(u16)); blob(bytes(back))
)PY";
    const Bytes raw = runPython(script);
    std::map<int32_t, PageSample> samples;
    size_t at = 0;
    // Takes the low byte first, as '<I' and '<i' write it, and moves the position on. The cast to
    // unsigned char matters where char is signed: a byte such as 80 would otherwise fill the upper
    // bits with ones.
    auto u32 = [&]() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(static_cast<unsigned char>(raw[at + i])) << (8 * i);
        at += 4;
        return v;
    };
    auto blob = [&]() {
        const uint32_t n = u32();
        Bytes b = raw.substr(at, n);
        at += n;
        return b;
    };
    // The blobs are read in separate statements because their order in the stream is fixed.
    while (at + 4 <= raw.size()) {
        const int32_t cp = static_cast<int32_t>(u32());
        PageSample s;
        s.input = blob();
        s.utf16 = blob();
        s.back = blob();
        samples[cp] = s;
    }
    return samples;
}

} // namespace

// Every stored page converts every code it maps to UTF-16 and back as its source does.
TEST(CodePageTables, EveryStoredPageRoundTrips)
{
    const auto samples = sourceSamples();
    // Catches pages the generator has and the tables lack, and also a script that stopped early;
    // the lookup in the loop catches the opposite case.
    EXPECT_EQ(samples.size(), codepagedata::kNumStoredPages);
    for (size_t i = 0; i < codepagedata::kNumStoredPages; ++i) {
        const int32_t cp = codepagedata::kStoredPages[i].codePage;
        const auto it = samples.find(cp);
        ASSERT_NE(it, samples.end()) << cp;
        const PageSample &s = it->second;
        if (cp == 28600 || cp == 28601)
            continue; // stored but not converted
        bool ok = false;
        EXPECT_EQ(firstDifference(viaTables(cp, true, s.input, ok), s.utf16), "") << "to UTF-16, page " << cp;
        EXPECT_TRUE(ok) << cp;
        // Starts from the source's UTF-16, not from the result above, so an error in one direction
        // does not show up in the other.
        EXPECT_EQ(firstDifference(viaTables(cp, false, s.utf16, ok), s.back), "") << "from UTF-16, page " << cp;
        EXPECT_TRUE(ok) << cp;
    }
}

TEST(CodePageTables, DocumentedDeviations)
{
    bool ok = false;
    // 80 is the euro sign here, as in 1252; U+20AC is written low byte first.
    EXPECT_EQ(hex(convert(28591, 1200, "\x80"s)), "AC 20");
    EXPECT_EQ(hex(convert(1200, 28591, "\xAC\x20"s)), "80");
    // In 28592 the two directions differ: 80 decodes to the euro sign, yet it is U+0080 that
    // encodes to 80. 28597 has no euro at that code and gives U+0080.
    EXPECT_EQ(hex(convert(28592, 1200, "\x80"s)), "AC 20");
    EXPECT_EQ(hex(convert(1200, 28592, "\x80\0"s)), "80");
    EXPECT_EQ(hex(convert(28597, 1200, "\x80"s)), "80 00");
    // The no-break space becomes a plain space, and this is one-way: 20 decodes to U+0020.
    EXPECT_EQ(hex(convert(1200, 20127, "\xA0\x00"s)), "20");
    EXPECT_EQ(hex(convert(20127, 1200, " "s)), "20 00");
    // The yen sign goes to 5C, the code of the backslash.
    EXPECT_EQ(hex(convert(1200, 932, "\xA5\x00"s)), "5C");
    EXPECT_EQ(hex(convert(1200, 936, "\xA0\x00"s)), "20");
    // EBCDIC has no ASCII identity.
    EXPECT_EQ(hex(viaTables(37, true, "\xC1"s, ok)), "41 00");
    EXPECT_EQ(hex(viaTables(37, false, "A\0"s, ok)), "C1");
    EXPECT_NE(hex(viaTables(37, true, "\x41"s, ok)), "41 00");
    // The same byte that the tables decode above is refused by EncConvert, with no output.
    EXPECT_EQ(convert(37, 1200, "\xC1"s, &ok), "");
    EXPECT_FALSE(ok);
    // Windows writes the IBM extension, never the NEC-selected copy.
    EXPECT_EQ(hex(convert(1200, 932, "\x8A\x7E"s)), "FA 5C");
    // Reading accepts the NEC-selected copy too and gives the same U+7E8A.
    EXPECT_EQ(hex(convert(932, 1200, "\xED\x40"s, &ok)), "8A 7E");
}

TEST(CodePageTables, BuildReleaseAndRebuild)
{
    LogNull log;
    // Earlier tests in the same process may have built the tables of 1252.
    releaseCodePageTables();
    EXPECT_EQ(unicodeLookupOf(1252), nullptr);
    const Bytes first = convert(1252, 65001, "caf\xE9 \x80"s);
    EXPECT_NE(unicodeLookupOf(1252), nullptr);
    // Decoding builds only the table to Unicode; the one back is built by the first conversion
    // into 1252, two lines down.
    EXPECT_EQ(fromUnicodeTableOf(1252), nullptr);
    EXPECT_EQ(convert(65001, 1252, first), "caf\xE9 \x80");
    EXPECT_NE(fromUnicodeTableOf(1252), nullptr);
    releaseCodePageTables();
    // Conversions after a release build what they need again and give the same bytes.
    EXPECT_EQ(convert(1252, 65001, "caf\xE9 \x80"s), first);
    EXPECT_TRUE(ensureHashToUnicode(12345, log)); // no stored list: nothing to build
}

TEST(CodePageTables, StoredListOf1252)
{
    HashConvert *table = HashConvert::createNew(1252);
    ASSERT_NE(table, nullptr);
    table->init(269);
    LogNull log;
    const char *stored = nullptr;
    for (size_t i = 0; i < codepagedata::kNumStoredPages; ++i)
        if (codepagedata::kStoredPages[i].codePage == 1252)
            stored = codepagedata::kStoredPages[i].stored;
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored[0], 'x');
    // In this direction the key is a UTF-16 unit, low byte first, and the value is the page's
    // code: AC 20 gives 80.
    EXPECT_TRUE(loadStoredTable(stored, *table, kStoredFromUtf16, log));
    EXPECT_TRUE(table->getAsciiPassThrough());
    unsigned char out[2];
    int len = 0;
    const unsigned char euro[2] = {0xAC, 0x20};
    table->lookup(euro, out, len);
    EXPECT_EQ(len, 1);
    EXPECT_EQ(out[0], 0x80);
    delete table;
}

// The stored lists are plain ("x"), since the platform layer reads them too;
// the loader also reads the compressed form ("c": the 8-byte header and a
// bzip2 stream), made here by Python's bz2, and enters the same mappings.
TEST(CodePageTables, CompressedAndPlainFormsLoadAlike)
{
    const char *plain = nullptr;
    for (size_t i = 0; i < codepagedata::kNumStoredPages; ++i)
        if (codepagedata::kStoredPages[i].codePage == 1252)
            plain = codepagedata::kStoredPages[i].stored;
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain[0], 'x');
    // The leading form letter is not part of the base64 text, so the script cuts it off before
    // decoding, and "c" is put before the new block. The two packed 32-bit values are the 8-byte
    // header: the magic and the length of the unpacked list.
    const Bytes compressed = "c" + runPython("import sys, base64, bz2, struct\n"
                                             "lst = base64.b64decode(sys.stdin.buffer.read()[1:])\n"
                                             "assert len(lst) == 374\n"
                                             "block = struct.pack('<II', 0xB394A7E1, len(lst)) + bz2.compress(lst)\n"
                                             "sys.stdout.buffer.write(base64.b64encode(block))\n",
                                             plain);
    LogNull log;
    // Loads a list into a new table and writes out its mappings as "unit:byte " in ascending
    // order, so two loads can be compared as strings. ASCII is left out, and one output byte is
    // enough because 1252 is a single-byte page.
    const auto mapped = [&](const char *stored, bool &loaded) {
        HashConvert *table = HashConvert::createNew(1252);
        table->init(269);
        loaded = loadStoredTable(stored, *table, kStoredFromUtf16, log);
        std::string bytes;
        for (uint32_t u = 0x80; u < 0x10000; ++u) {
            const unsigned char key[2] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8)};
            unsigned char out[2];
            int len = 0;
            table->lookup(key, out, len);
            if (len)
                bytes += std::to_string(u) + ":" + std::to_string(out[0]) + " ";
        }
        delete table;
        return bytes;
    };
    bool plainOk = false, compressedOk = false;
    const std::string expect = mapped(plain, plainOk);
    EXPECT_TRUE(plainOk);
    EXPECT_EQ(mapped(compressed.c_str(), compressedOk), expect);
    EXPECT_TRUE(compressedOk);
    // 8364 is U+20AC and 128 is 80, so the two equal strings are not merely both empty.
    EXPECT_NE(expect.find("8364:128 "), std::string::npos);

    // A damaged block (wrong magic) enters nothing and says so.
    Bytes damaged = compressed;
    // This is the first base64 character, which holds the top six bits of the magic's first byte.
    // That byte is E1, so the character is '4'; 'A' in its place makes it 01, while the length and
    // the bzip2 stream stay intact.
    damaged[1] = damaged[1] == 'A' ? 'B' : 'A';
    bool damagedOk = true;
    EXPECT_EQ(mapped(damaged.c_str(), damagedOk), "");
    EXPECT_FALSE(damagedOk);
}

TEST(CodePageTables, IbmExtensionTable)
{
    const unsigned char *t = getIbmExtensionTable();
    ASSERT_NE(t, nullptr);
    // The second call returns the same pointer: the table is shared, not built per caller.
    EXPECT_EQ(t, getIbmExtensionTable());
    EXPECT_EQ(hex(Bytes(reinterpret_cast<const char *>(t), 2)), "FA 5C");              // 79 21
    // Entries are two bytes each, 94 to a row, with rows from 79 and columns from 21. For 7C 63
    // the row is 3 and the column 42 hex (66), so the entry is 3 * 94 + 66 = 348, at byte 696.
    EXPECT_EQ(hex(Bytes(reinterpret_cast<const char *>(t) + 2 * (3 * 94 + 0x42), 2)), "FC 40"); // 7C 63
    EXPECT_EQ(hex(Bytes(reinterpret_cast<const char *>(t) + 2 * (3 * 94 + 0x50), 2)), "FA 40"); // 7C 71
    int outside = 0;
    // Four rows, 79 to 7C, of 94 entries make 376.
    for (int i = 0; i < 376; ++i) {
        const int code = t[2 * i] << 8 | t[2 * i + 1];
        outside += code < 0xFA40 || code > 0xFC4B;
    }
    EXPECT_EQ(outside, 3);
}

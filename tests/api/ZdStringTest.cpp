#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "api/ZdString.h"
#include "tests/api/ApiPeer.h"

namespace {

std::string bytesOf(const char *s) { return s ? std::string(s) : std::string("<null>"); }
std::string bytesOf(const char16_t *s)
{
    return s ? std::string(reinterpret_cast<const char *>(s), std::char_traits<char16_t>::length(s) * 2) : "<null>";
}
std::string bytesOf(const wchar_t *s)
{
    return s ? std::string(reinterpret_cast<const char *>(s), std::wcslen(s) * 4) : "<null>";
}

struct CodePageCase {
    const char *name;
    uint32_t codePage;
    const char *codec;   // Python's
    const char *charset; // ours
    const char *utf8; // also a Python str literal: only ASCII quotes inside
};

const CodePageCase kCodePages[] = {
    {"Windows1252", 1252, "cp1252", "windows-1252", "caf\xC3\xA9 \xC3\x9C" "ber \xE2\x82\xAC 5"},
    {"Korean949", 949, "cp949", "ks_c_5601-1987", "\xED\x95\x9C\xEA\xB5\xAD \xEA\xB3\xA8\xED\x94\x84 Park"},
    {"Japanese932", 932, "cp932", "shift_jis", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE3\x82\xB4\xE3\x83\xAB\xE3\x83\x95"},
    {"Utf8", 65001, "utf-8", "utf-8", "caf\xC3\xA9 \xED\x95\x9C \xF0\x9F\x98\x80"},
};

void PrintTo(const CodePageCase &c, std::ostream *os) { *os << c.name; }

class ZdStringCodePage : public ::testing::TestWithParam<CodePageCase> {
};

} // namespace

TEST_P(ZdStringCodePage, EveryFormAgreesWithPythonsCodecs)
{
    const CodePageCase &c = GetParam();
    AnsiCodePage page(c.codePage);
    const std::string py = "'" + std::string(c.utf8) + "'";
    const std::string ansi = pyBytes(py + ".encode('" + c.codec + "')");
    const std::string utf16 = pyBytes(py + ".encode('utf-16-le')");
    const std::string utf32 = pyBytes(py + ".encode('utf-32-le')");

    ZdString fromUtf8(c.utf8, true);
    EXPECT_EQ(bytesOf(fromUtf8.getAnsi()), ansi);
    EXPECT_EQ(bytesOf(fromUtf8.getUtf16()), utf16);
    EXPECT_EQ(bytesOf(fromUtf8.getWideStr()), utf32);
    EXPECT_EQ(fromUtf8.getSizeAnsi(), static_cast<int>(ansi.size()));
    EXPECT_EQ(fromUtf8.getSizeUtf16(), static_cast<int>(utf16.size()));

    // Read as ANSI: setString and append in ANSI mode, prepend, the ANSI constructor.
    ZdString fromAnsi;
    ASSERT_TRUE(fromAnsi.setString(ansi.c_str()));
    EXPECT_EQ(bytesOf(fromAnsi.getUtf8()), c.utf8);
    ZdString appended(ansi.c_str());
    appended.append(ansi.c_str());
    EXPECT_EQ(bytesOf(appended.getUtf8()), std::string(c.utf8) + c.utf8);
    appended.prepend("<");
    EXPECT_TRUE(appended.beginsWith("<"));
    EXPECT_TRUE(appended.equals(("<" + ansi + ansi).c_str()));

    // UTF-16 and wide text in.
    ZdString fromWide;
    fromWide.setStringW(fromUtf8.getWideStr());
    EXPECT_EQ(bytesOf(fromWide.getUtf8()), c.utf8);
    ZdString fromUtf16;
    fromUtf16.setStringU(fromUtf8.getUtf16());
    EXPECT_EQ(bytesOf(fromUtf16.getString()), ansi);
    fromUtf16.put_Utf8(true);
    EXPECT_EQ(bytesOf(fromUtf16.getString()), c.utf8);

    // A named charset out, whatever the ANSI page.
    EXPECT_EQ(bytesOf(fromUtf8.getEnc("utf-16le")), std::string(utf16.c_str(), std::strlen(utf16.c_str())));
    EXPECT_EQ(bytesOf(fromUtf8.getEnc(c.charset)), ansi);
}

INSTANTIATE_TEST_SUITE_P(Pages, ZdStringCodePage, ::testing::ValuesIn(kCodePages),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ZdString, SupplementaryCharactersAndLoneSurrogates)
{
    struct Case {
        const char *name;
        std::u16string utf16;
        const char *pythonUtf8;
    };
    const Case cases[] = {
        {"pair", u"a\U0001F600b", "'a\\U0001F600b'.encode('utf-8')"},
        {"lone high", u"a\xD800z", "'a\\ud800z'.encode('utf-8', 'surrogatepass')"},
        {"lone low", u"\xDC00z", "'\\udc00z'.encode('utf-8', 'surrogatepass')"},
    };
    for (const Case &c : cases) {
        ZdString s;
        s.setStringU(c.utf16.c_str());
        EXPECT_EQ(bytesOf(s.getUtf8()), pyBytes(c.pythonUtf8)) << c.name;
    }
    ZdString wide;
    wide.setStringW(L"a\U0001F600b");
    EXPECT_EQ(std::wcslen(wide.getWideStr()), 3u);
    EXPECT_EQ(std::char_traits<char16_t>::length(wide.getUtf16()), 4u);
    EXPECT_EQ(wide.getSizeUtf8(), 6);
    wide.appendCharW(L'\U0001F600');
    wide.appendNW(L"\xFEFFxy", 2);
    EXPECT_EQ(bytesOf(wide.getUtf8()), pyBytes("'a\\U0001F600b\\U0001F600x'.encode('utf-8')"));
}

TEST(ZdString, AnsiModeReadsCodePageBytes)
{
    AnsiCodePage page(1252);
    ZdString s;
    s.append("caf\xE9");
    EXPECT_EQ(bytesOf(s.getUtf8()), "caf\xC3\xA9");
    s.put_Utf8(true);
    EXPECT_EQ(bytesOf(s.getString()), "caf\xC3\xA9");
    EXPECT_EQ(s.lastChar(), '\xE9');
    ZdString *copy = s.clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->get_Utf8());
    EXPECT_EQ(bytesOf(copy->getString()), "caf\xE9");
    delete copy;
    ZdString same(s);
    EXPECT_TRUE(same.get_Utf8());
    EXPECT_TRUE(same.equals(s));
}

TEST(ZdString, SearchingAndRanges)
{
    ZdString s("hello", true);
    EXPECT_TRUE(s.endsWith(static_cast<const char *>(nullptr)));
    EXPECT_FALSE(s.beginsWith(static_cast<const char *>(nullptr)));
    EXPECT_EQ(s.indexOf("xyz"), -1);
    EXPECT_EQ(s.indexOfW(L"llo"), 2);
    EXPECT_EQ(s.charAt(5), 0);
    EXPECT_EQ(s.charAt(-1), 0);
    EXPECT_EQ(s.charAt(1), 'e');
    struct Range {
        int start, count;
        const char *expected;
    };
    for (const Range &r : {Range{-5, 2, "he"}, Range{10, 1, ""}, Range{3, -1, "lo"}, Range{3, 99, "lo"}, Range{0, 0, ""}}) {
        std::unique_ptr<ZdString> part(s.substring(r.start, r.count));
        ASSERT_NE(part, nullptr);
        EXPECT_STREQ(part->getUtf8(), r.expected) << r.start << "," << r.count;
    }
    ZdString x("a[x]b<c>d", true);
    std::unique_ptr<ZdString> between(x.getBetween3("[", "]", "<"));
    ASSERT_NE(between, nullptr);
    EXPECT_STREQ(between->getUtf8(), "b");
    EXPECT_EQ(x.getBetween3("[", "#", nullptr), nullptr);
    EXPECT_TRUE(x.matches("a*d"));
    EXPECT_FALSE(x.matches("A*D"));
    EXPECT_TRUE(x.matchesNoCaseW(L"A*D"));
    EXPECT_TRUE(x.containsAnyOf("#<"));
    EXPECT_TRUE(x.containsNoCase("B<C"));
    ZdString y("a[x]b<c>d", true);
    EXPECT_TRUE(x.equals(y));
    EXPECT_EQ(x.compare(y), 0);
    y.appendUtf8("z");
    EXPECT_LT(x.compare(y), 0);
}

TEST(ZdString, Editing)
{
    ZdString s("x[x]x", true);
    EXPECT_EQ(s.replaceAllBetween("[", "]", "x", "y"), 1);
    EXPECT_STREQ(s.getUtf8(), "x[y]x");
    EXPECT_EQ(s.replaceAllW(L"x", L"zz"), 2);
    EXPECT_STREQ(s.getUtf8(), "zz[y]zz");
    s.removeDelimited("[", "]", true);
    EXPECT_STREQ(s.getUtf8(), "zzzz");
    s.setStringUtf8("  a \t\r\n b  ");
    s.collapseWhitespace();
    s.trim();
    EXPECT_STREQ(s.getUtf8(), "a b");
    s.chopAtStr(" b");
    EXPECT_STREQ(s.getUtf8(), "a");
    ZdString k("\xEA\xB3\xA8\xED\x94\x84 \xEC\xB9\xA8", true);
    EXPECT_EQ(k.countKoreanChars(), 3);
    EXPECT_EQ(k.countAsciiChars(), 1);
}

TEST(ZdString, GetEncKeepsOnlyItsLastResult)
{
    ZdString s("\xC3\xA9t\xC3\xA9", true);
    const char *latin1 = s.getEnc("iso-8859-1");
    EXPECT_EQ(bytesOf(latin1), "\xE9t\xE9");
    EXPECT_EQ(bytesOf(s.getEnc("utf-8")), "\xC3\xA9t\xC3\xA9");
}

TEST(ZdString, EncodingsAgreeWithPython)
{
    AnsiCodePage page(1252);
    const char *utf8 = "Gr\xC3\xBC\xC3\x9F" "e & caf\xC3\xA9?";
    const std::string py = "'" + std::string(utf8) + "'";
    struct Case {
        const char *name;
        bool (ZdString::*encode)(const char *);
        bool (ZdString::*decode)(const char *);
        const char *charset;
        std::string python;
    };
    const Case cases[] = {
        {"base64 utf-8", &ZdString::base64Encode, &ZdString::base64Decode, "utf-8",
         "base64.b64encode(" + py + ".encode('utf-8'))"},
        {"base64 1252", &ZdString::base64Encode, &ZdString::base64Decode, "windows-1252",
         "base64.b64encode(" + py + ".encode('cp1252'))"},
        {"hex utf-8", &ZdString::hexEncode, &ZdString::hexDecode, "utf-8",
         "binascii.hexlify(" + py + ".encode('utf-8')).upper()"},
        {"url utf-8", &ZdString::urlEncode, &ZdString::urlDecode, "utf-8",
         "urllib.parse.quote(" + py + ".encode('utf-8'), safe='').encode()"},
    };
    for (const Case &c : cases) {
        ZdString s(utf8, true);
        ASSERT_TRUE((s.*c.encode)(c.charset)) << c.name;
        EXPECT_EQ(bytesOf(s.getUtf8()), pyBytes(c.python)) << c.name;
        ASSERT_TRUE((s.*c.decode)(c.charset)) << c.name;
        EXPECT_STREQ(s.getUtf8(), utf8) << c.name;
    }
    ZdString w(utf8, true);
    ASSERT_TRUE(w.base64EncodeW(L"utf-8"));
    EXPECT_EQ(bytesOf(w.getUtf8()), pyBytes(cases[0].python));
}

TEST(ZdString, FilesByCharset)
{
    AnsiCodePage page(1252);
    const std::string path = ::testing::TempDir() + "zdstring_file.txt";
    ZdString s("caf\xC3\xA9", true);
    ASSERT_TRUE(s.saveToFile(path.c_str(), nullptr));
    ZdString back;
    ASSERT_TRUE(back.loadFile(path.c_str(), "no-such-charset"));
    EXPECT_EQ(bytesOf(back.getUtf8()), "caf\xC3\xA9");
    ASSERT_TRUE(s.saveToFile(path.c_str(), "utf-16le"));
    ASSERT_TRUE(back.loadFileW(std::wstring(path.begin(), path.end()).c_str(), L"utf-16le"));
    EXPECT_EQ(bytesOf(back.getUtf8()), "caf\xC3\xA9");
    EXPECT_FALSE(back.loadFile((path + ".missing").c_str(), "utf-8"));
    std::remove(path.c_str());
}

TEST(ZdString, Rfc822DatesAgreeWithPython)
{
    const win32::SYSTEMTIME time = {2026, 12, 6, 19, 10, 44, 35, 0};
    ZdString gmt;
    ASSERT_TRUE(gmt.appendDateRfc822Gmt(&time));
    EXPECT_EQ(std::string(gmt.getUtf8()),
              pyBytes("__import__('email.utils').utils.format_datetime(__import__('datetime').datetime(2026, 12, 19, "
                      "10, 44, 35, tzinfo=__import__('datetime').timezone.utc), usegmt=True).encode()"));
    EXPECT_FALSE(gmt.appendDateRfc822(nullptr));
    ZdString now;
    ASSERT_TRUE(now.appendCurrentDateRfc822());
    EXPECT_GT(now.getSizeUtf8(), 25);
}

TEST(ZdString, WholeTextCodersRoundTrip)
{
    struct Case {
        const char *name;
        bool (ZdString::*encode)();
        bool (ZdString::*decode)();
        const char *python;
    };
    const char *text = "b\xC3\xBC" "cher";
    const Case cases[] = {
        {"punycode", &ZdString::punycodeEncode, &ZdString::punycodeDecode, "'b\\u00fccher'.encode('punycode')"},
    };
    for (const Case &c : cases) {
        ZdString s(text, true);
        ASSERT_TRUE((s.*c.encode)()) << c.name;
        EXPECT_EQ(std::string(s.getUtf8()), pyBytes(c.python)) << c.name;
        ASSERT_TRUE((s.*c.decode)()) << c.name;
        EXPECT_STREQ(s.getUtf8(), text) << c.name;
    }
    ZdString secret("golf", true);
    secret.obfuscate();
    EXPECT_STRNE(secret.getUtf8(), "golf");
    secret.unobfuscate();
    EXPECT_STREQ(secret.getUtf8(), "golf");
    ZdString entities("a &lt;b&gt; &amp;amp; &eacute;", true);
    entities.decodeLtGtAmp();
    EXPECT_STREQ(entities.getUtf8(), "a <b> &amp; &eacute;");
    entities.entityDecode();
    EXPECT_STREQ(entities.getUtf8(), "a <b> & \xC3\xA9");
}

namespace {

// One search member in its four argument forms: char text in UTF-8 mode,
// char text in ANSI mode (page 949), wide text and another ZdString.
struct SearchFamily {
    const char *name;
    int (*narrow)(ZdString &, const char *);
    int (*wide)(ZdString &, const wchar_t *);
    int (*object)(ZdString &, ZdString &); // null when the member has no such form
};

const SearchFamily kSearchFamilies[] = {
    {"equals", [](ZdString &s, const char *t) { return int(s.equals(t)); },
     [](ZdString &s, const wchar_t *t) { return int(s.equalsW(t)); },
     [](ZdString &s, ZdString &o) { return int(s.equals(o)); }},
    {"equalsIgnoreCase", [](ZdString &s, const char *t) { return int(s.equalsIgnoreCase(t)); },
     [](ZdString &s, const wchar_t *t) { return int(s.equalsIgnoreCaseW(t)); },
     [](ZdString &s, ZdString &o) { return int(s.equalsIgnoreCase(o)); }},
    {"beginsWith", [](ZdString &s, const char *t) { return int(s.beginsWith(t)); },
     [](ZdString &s, const wchar_t *t) { return int(s.beginsWithW(t)); },
     [](ZdString &s, ZdString &o) { return int(s.beginsWith(o)); }},
    {"endsWith", [](ZdString &s, const char *t) { return int(s.endsWith(t)); },
     [](ZdString &s, const wchar_t *t) { return int(s.endsWithW(t)); },
     [](ZdString &s, ZdString &o) { return int(s.endsWith(o)); }},
    {"indexOf", [](ZdString &s, const char *t) { return s.indexOf(t); },
     [](ZdString &s, const wchar_t *t) { return s.indexOfW(t); }, [](ZdString &s, ZdString &o) { return s.indexOf(o); }},
    {"contains", [](ZdString &s, const char *t) { return int(s.contains(t)); },
     [](ZdString &s, const wchar_t *t) { return int(s.containsW(t)); }, nullptr},
    {"matches", [](ZdString &s, const char *t) { return int(s.matches(t)); },
     [](ZdString &s, const wchar_t *t) { return int(s.matchesW(t)); },
     [](ZdString &s, ZdString &o) { return int(s.matches(o)); }},
};

} // namespace

TEST(ZdString, SearchFamiliesAgreeAcrossArgumentForms)
{
    AnsiCodePage page(949);
    struct Probe {
        std::wstring wide;
        int expected[7]; // per family, in table order
    };
    const std::wstring text = L"\uD55C\uAD6D golf \uACE8\uD504";
    const Probe probes[] = {
        {text, {1, 1, 1, 1, 0, 1, 1}},
        {L"\uD55C\uAD6D", {0, 0, 1, 0, 0, 1, 0}},
        {L"\uACE8\uD504", {0, 0, 0, 1, 8, 1, 0}},
        {L"GOLF", {0, 0, 0, 0, -1, 0, 0}},
        {L"*golf*", {0, 0, 0, 0, -1, 0, 1}},
    };
    for (const Probe &p : probes) {
        ZdString probe;
        probe.setStringW(p.wide.c_str());
        const std::string utf8 = probe.getUtf8();
        const std::string ansi = probe.getAnsi();
        for (size_t f = 0; f < std::size(kSearchFamilies); ++f) {
            const SearchFamily &fam = kSearchFamilies[f];
            ZdString s;
            s.setStringW(text.c_str());
            s.put_Utf8(true);
            EXPECT_EQ(fam.narrow(s, utf8.c_str()), p.expected[f]) << fam.name << " utf8 " << utf8;
            s.put_Utf8(false);
            EXPECT_EQ(fam.narrow(s, ansi.c_str()), p.expected[f]) << fam.name << " ansi " << utf8;
            EXPECT_EQ(fam.wide(s, p.wide.c_str()), p.expected[f]) << fam.name << " wide " << utf8;
            if (fam.object) {
                EXPECT_EQ(fam.object(s, probe), p.expected[f]) << fam.name << " object " << utf8;
            }
        }
    }
}

namespace {

struct UnitsCase {
    const char *name;
    std::u16string units;
    std::string utf8;  // an unpaired surrogate as its own 3-byte sequence
};

const UnitsCase kUnitsCases[] = {
    {"Nul", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
    {"LoneHigh", {u'x', char16_t(0xD83D), u'y'}, "x\xED\xA0\xBDy"},
    {"LoneLow", {char16_t(0xDE00), u'z'}, "\xED\xB8\x80z"},
    {"Pair", {char16_t(0xD83D), char16_t(0xDE00)}, "\xF0\x9F\x98\x80"},
};

std::u16string unitsOf(ZdString &s)
{
    const int n = s.getSizeUtf16() / 2;
    const char16_t *p = s.getUtf16();
    return p ? std::u16string(p, size_t(n)) : std::u16string();
}

std::string utf8Of(ZdString &s)
{
    const int n = s.getSizeUtf8();
    const char *p = s.getUtf8();
    return p ? std::string(p, size_t(n)) : std::string();
}

} // namespace

// Every form of a text holds the same units, whichever form it was built in and
// whichever is read first: reading one (the UTF-32 one above all) never changes the text.
TEST(ZdString, FormsAgreeOnNulAndUnpairedSurrogates)
{
    for (const UnitsCase &c : kUnitsCases) {
        SCOPED_TRACE(c.name);
        std::wstring wide;
        for (size_t i = 0; i < c.units.size(); ++i) {
            const char32_t u = c.units[i];
            if (u >= 0xD800 && u <= 0xDBFF && i + 1 < c.units.size() && c.units[i + 1] >= 0xDC00 && c.units[i + 1] <= 0xDFFF)
                wide += wchar_t(0x10000 + ((u - 0xD800) << 10) + (c.units[++i] - 0xDC00));
            else
                wide += wchar_t(u);
        }
        ZdString fromUtf16, fromUtf32;
        ASSERT_TRUE(fromUtf16.appendNU(c.units.data(), int(c.units.size())));
        ASSERT_TRUE(fromUtf32.appendNW(wide.data(), int(wide.size())));
        for (ZdString *s : {&fromUtf16, &fromUtf32}) {
            EXPECT_EQ(std::wstring(s->getWideStr(), wide.size()), wide);
            EXPECT_EQ(unitsOf(*s), c.units);
            EXPECT_EQ(s->getNumChars(), int(c.units.size()));
            EXPECT_EQ(utf8Of(*s), c.utf8);
            EXPECT_EQ(std::wstring(s->getWideStr(), wide.size()), wide);
            EXPECT_EQ(unitsOf(*s), c.units);
        }
    }
}

// substring counts UTF-16 units; a cut through a pair keeps the half it took.
TEST(ZdString, SubstringThroughAPairKeepsItsHalf)
{
    ZdString text;
    ASSERT_TRUE(text.setStringUtf8("\xF0\x9F\x98\x80z"));
    std::unique_ptr<ZdString> high(text.substring(0, 1)), rest(text.substring(1, 2));
    ASSERT_TRUE(high && rest);
    EXPECT_EQ(high->getNumChars(), 1);
    EXPECT_EQ(unitsOf(*high), std::u16string(1, char16_t(0xD83D)));
    EXPECT_EQ(utf8Of(*high), "\xED\xA0\xBD");
    EXPECT_EQ(rest->getNumChars(), 2);
    EXPECT_EQ(unitsOf(*rest), (std::u16string{char16_t(0xDE00), u'z'}));
    EXPECT_EQ(utf8Of(*rest), "\xED\xB8\x80z");
}

// The Win32 conversions of the ANSI and OEM code pages against Python's
// codecs: the same stored tables as the library's converter, read by the
// platform layer.
#include "platform/win32/CodePage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "tests/core/PeerTool.h"

namespace {

struct PageCase {
    UINT codePage;
    const char *codec;
};

void PrintTo(const PageCase &page, std::ostream *os) { *os << page.codec; }

// Every byte and (for a double-byte page) every 7th two-byte code that the
// codec reads as one character and writes back the same: the bytes, then the
// characters as UTF-32LE. Windows writes the IBM extension for the rows ED
// and EE of 932 (NEC's copies of it), so those rows are left out.
struct Sample {
    std::string bytes;
    std::wstring text;
};

Sample sampleOf(const PageCase &page)
{
    const std::string script = std::string(ZD_PYTHON) + " -c \"import sys\n"
                               "codec = sys.argv[1]\n"
                               "raw, text = bytearray(), ''\n"
                               "codes = [bytes([b]) for b in range(1, 256)]\n"
                               "codes += [bytes([l, t]) for l in range(0x81, 0xFF) for t in range(0x40, 0xFF)][::7]\n"
                               "for c in codes:\n"
                               "    if codec == 'cp932' and c[0] in (0xED, 0xEE):\n"
                               "        continue\n"
                               "    try:\n"
                               "        u = c.decode(codec)\n"
                               "        if len(u) != 1 or u.encode(codec) != c or (len(c) == 2 and len(u.encode(codec)) != 2):\n"
                               "            continue\n"
                               "    except UnicodeError:\n"
                               "        continue\n"
                               "    raw += c\n"
                               "    text += u\n"
                               "sys.stdout.write(raw.hex() + ' ' + text.encode('utf-32-le').hex())\n\" " +
                               page.codec;
    const PeerResult r = runPeer(script);
    EXPECT_EQ(r.status, 0) << "python3 is needed: " << script;
    Sample s;
    const size_t space = r.out.find(' ');
    if (space == std::string::npos)
        return s;
    s.bytes = fromHex(r.out.substr(0, space));
    const std::string units = fromHex(r.out.substr(space + 1));
    for (size_t i = 0; i + 3 < units.size(); i += 4)
        s.text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(units[i]) |
                                              static_cast<unsigned char>(units[i + 1]) << 8 |
                                              static_cast<unsigned char>(units[i + 2]) << 16));
    return s;
}

std::wstring toWide(UINT codePage, const std::string &bytes)
{
    const int n = win32::MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    win32::MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    return out;
}

std::string toBytes(UINT codePage, const std::wstring &text, BOOL *usedDefault = nullptr)
{
    const int n = win32::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                             nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    win32::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                               usedDefault);
    return out;
}

class AnsiAndOemPages : public ::testing::TestWithParam<PageCase> {};

TEST_P(AnsiAndOemPages, ConvertAsPythonsCodecBothWays)
{
    const PageCase &page = GetParam();
    const Sample s = sampleOf(page);
    ASSERT_GT(s.text.size(), 60u) << page.codec;
    ASSERT_EQ(toWide(page.codePage, s.bytes), s.text) << page.codec;
    BOOL usedDefault = TRUE;
    EXPECT_EQ(toHex(toBytes(page.codePage, s.text, &usedDefault).data(), s.bytes.size()),
              toHex(s.bytes.data(), s.bytes.size()))
        << page.codec;
    EXPECT_FALSE(usedDefault) << page.codec;

    // Through the process's ANSI and OEM page settings.
    setenv("ZANDREL_ANSI_CODEPAGE", std::to_string(page.codePage).c_str(), 1);
    setenv("ZANDREL_OEM_CODEPAGE", std::to_string(page.codePage).c_str(), 1);
    EXPECT_EQ(toWide(win32::CP_ACP, s.bytes), s.text) << page.codec;
    EXPECT_EQ(toWide(win32::CP_OEMCP, s.bytes), s.text) << page.codec;
    unsetenv("ZANDREL_ANSI_CODEPAGE");
    unsetenv("ZANDREL_OEM_CODEPAGE");

    // A character the page lacks becomes the default character and says so.
    const std::wstring lacking = L"a\U0001F600b";
    EXPECT_EQ(toBytes(page.codePage, lacking, &usedDefault), "a?b") << page.codec;
    EXPECT_TRUE(usedDefault) << page.codec;
}

INSTANTIATE_TEST_SUITE_P(
    Pages, AnsiAndOemPages,
    ::testing::Values(PageCase{437, "cp437"}, PageCase{850, "cp850"}, PageCase{866, "cp866"},
                      PageCase{874, "cp874"}, PageCase{932, "cp932"}, PageCase{936, "gbk"}, PageCase{949, "cp949"},
                      PageCase{950, "cp950"}, PageCase{1250, "cp1250"}, PageCase{1251, "cp1251"},
                      PageCase{1252, "cp1252"}, PageCase{1253, "cp1253"}, PageCase{1255, "cp1255"},
                      PageCase{1256, "cp1256"}, PageCase{1258, "cp1258"}),
    [](const auto &info) { return "cp" + std::to_string(info.param.codePage); });

TEST(CodePageEdges, BadBytesTerminatorAndUnknownPages)
{
    // A lead byte without a trail that makes a code, and a cut code at the end.
    EXPECT_EQ(toWide(949, "\xB0\xA1" "a\xB0"), L"\uAC00a\uFFFD");
    EXPECT_EQ(toWide(932, "\x82\x20"), L"\uFFFD ");
    // EUC-JP's JIS X 0212 codes are one bad sequence, never a JIS X 0208 character.
    EXPECT_EQ(toWide(51932, "a\x8F\xB0\xA1z"), L"a\uFFFDz");
    // Windows reads the holes of 1252 as C1 controls, both ways.
    EXPECT_EQ(toWide(1252, "\x81\x80"), L"\u0081\u20AC");
    EXPECT_EQ(toBytes(1252, L"\u0081\u20AC"), "\x81\x80");
    // -1 counts and converts the terminating zero.
    wchar_t out[8] = {};
    EXPECT_EQ(win32::MultiByteToWideChar(949, 0, "\xC7\xD1", -1, out, 8), 2);
    EXPECT_EQ(std::wstring(out), L"\uD55C");
    char narrow[8] = {};
    EXPECT_EQ(win32::WideCharToMultiByte(949, 0, L"\uD55C", -1, narrow, 8, nullptr, nullptr), 3);
    EXPECT_STREQ(narrow, "\xC7\xD1");
    // Too small a destination fails; a page without a table fails.
    EXPECT_EQ(win32::MultiByteToWideChar(949, 0, "abc", 3, out, 2), 0);
    EXPECT_EQ(win32::MultiByteToWideChar(54321, 0, "abc", 3, out, 8), 0);
    EXPECT_EQ(win32::WideCharToMultiByte(54321, 0, L"abc", 3, narrow, 8, nullptr, nullptr), 0);
}

} // namespace

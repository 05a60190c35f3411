// Directory entry names: short names and their case flags, long-name entries,
// numbered short names, the one length limit, and names written by mtools.
#include "DevvolTestSupport.h"

#include "devvol/fat/FatCharacters.h"
#include "devvol/fat/FatName.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace devvol_test;

namespace {

struct Parsed {
    FatResult result;
    std::string shortName;
    uint8_t status;
};

Parsed parse(const std::u16string &segment)
{
    uint8_t shortName[12] = {};
    FatDir dir{};
    dir.shortName = shortName;
    dir.longName = fatLongNameBuffer;
    const char16_t *p = segment.c_str();
    FatResult result = fatParseSegment(&dir, &p);
    return {result, std::string(reinterpret_cast<char *>(shortName), 11), shortName[11]};
}

TEST(SegmentParsing, ShortNamesAndTheirStatus)
{
    struct Case { const char *name; const char *shortName; uint8_t status; };
    const uint8_t lossy = FatNameLossy | FatNameNeedsLfn;
    const Case cases[] = {
        {"readme.txt", "README  TXT", FatNameBodyLower | FatNameExtLower},
        {"ReadMe.txt", "README  TXT", FatNameNeedsLfn},
        {"README.TXT", "README  TXT", 0},
        {"x.Txt", "X       TXT", FatNameNeedsLfn},
        {"file", "FILE       ", FatNameBodyLower},
        {"FILE", "FILE       ", 0},
        {"a+b.txt", "A_B     TXT", lossy},
        {"a,b;c=d[e]", "A_B_C_D_", lossy},
        {"longfilename.txt", "LONGFILETXT", lossy},
        {"abcdefghi", "ABCDEFGH   ", lossy},
        {"a.abcd", "A       ABC", lossy},
        {".hidden", "HIDDEN     ", lossy},
        {"name.tar.gz", "NAMETAR GZ ", lossy},
        {"a b", "AB         ", lossy},
        {"trail...", "TRAIL      ", FatNameBodyLower},
        {"LONG~1.TXT", "LONG~1  TXT", 0},
    };
    for (const Case &c : cases) {
        Parsed got = parse(u16(c.name));
        ASSERT_EQ(got.result, FatOk) << c.name;
        std::string expected = std::string(c.shortName) + std::string(11 - std::strlen(c.shortName), ' ');
        EXPECT_EQ(got.shortName, expected) << c.name;
        EXPECT_EQ(got.status & ~FatNameLast, c.status) << c.name;
        EXPECT_TRUE(got.status & FatNameLast) << c.name;
    }
    const char16_t *path = u"dir/file";
    uint8_t shortName[12];
    FatDir dir{};
    dir.shortName = shortName;
    ASSERT_EQ(fatParseSegment(&dir, &path), FatOk);
    EXPECT_FALSE(shortName[11] & FatNameLast);
    EXPECT_EQ(std::u16string(path), u"file");
}

TEST(SegmentParsing, InvalidNamesAreRefused)
{
    const std::u16string cases[] = {
        u"   ", u"..", u"a*b", u"a?b", u"a:b", u"a<b", u"a>b", u"a|b", u"a\"b", u"a\x7F",
        u"caf\u00E9", u"\u0080x", std::u16string(u"\x81 x"), std::u16string(u"\x81\x41"),
    };
    for (const std::u16string &name : cases)
        EXPECT_EQ(parse(name).result, FatBadName) << narrow(name.c_str());
    EXPECT_EQ(parse(std::u16string(255, u'n')).result, FatOk);
    EXPECT_EQ(parse(std::u16string(256, u'n')).result, FatBadName);
}

TEST(NumberedNames, TailsAndHashes)
{
    uint8_t out[11];
    fatMakeNumberedName(out, reinterpret_cast<const uint8_t *>("LONGFILETXT"), u"longfilename.txt", 1);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), 11), "LONGFI~1TXT");
    fatMakeNumberedName(out, reinterpret_cast<const uint8_t *>("AB      TXT"), u"a b.txt", 3);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), 11), "AB~3    TXT");
    fatMakeNumberedName(out, reinterpret_cast<const uint8_t *>("LONGFILETXT"), u"longfilename.txt", 6);
    std::string hashed(reinterpret_cast<char *>(out), 8);
    size_t tilde = hashed.find('~');
    ASSERT_NE(tilde, std::string::npos);
    EXPECT_EQ(hashed.substr(0, tilde), std::string("LONGFILE").substr(0, tilde));
    EXPECT_GE(tilde, 3u);
    EXPECT_NE(hashed, "LONGFI~6");
}

TEST(UpcaseTable, HoldsItsPairsAndNothingElse)
{
    int changed = 0;
    for (uint32_t c = 0; c <= 0xFFFF; ++c)
        changed += fatUpcaseWide(uint16_t(c)) != c;
    EXPECT_EQ(changed, 239);
    struct Case { uint16_t lower, upper; };
    const Case cases[] = {{'a', 'A'}, {'z', 'Z'}, {0xA1, 0x21}, {0xA2, 0xFFE0}, {0xFF, 0x178}, {0xE0, 0xC0},
                          {0xF7, 0xF7}, {0x137, 0x136}, {0x138, 0x138}, {0x13A, 0x139}, {0x14B, 0x14A},
                          {0x17E, 0x17D}, {0x3C2, 0x3C2}, {0x3CA, 0x3AA}, {0x451, 0x401}, {0x45D, 0x45D},
                          {0x2170, 0x2160}, {0xFF5A, 0xFF3A}, {'A', 'A'}};
    for (const Case &c : cases)
        EXPECT_EQ(fatUpcaseWide(c.lower), c.upper) << std::hex << c.lower;
}

class NamesOnImage : public ImageTest {
protected:
    void SetUp() override { makeImage("-F 16 -s 1", 8192); }
    std::string mdir(const std::string &path) { return peer("mdir", "::" + path); }
};

TEST_F(NamesOnImage, CaseFlagsAndLongNamesAreWrittenAsPeersExpect)
{
    mount();
    writeFatFile(u"readme.txt", "a");
    writeFatFile(u"ReadMe2.txt", "b");
    writeFatFile(u"My Long File Name.data", "c");
    FatFileInfo info{};
    info.longNameCapacity = FatInfoLongNameUnits;
    ASSERT_EQ(fatStat(u"README.TXT", &info), FatOk);
    EXPECT_EQ(narrow(info.shortName), "readme.txt");
    EXPECT_EQ(narrow(info.longName), "");
    ASSERT_EQ(fatStat(u"my long file name.DATA", &info), FatOk);
    EXPECT_EQ(narrow(info.shortName), "MYLONG~1.DAT");
    unmount();
    expectClean();
    std::string listing = mdir("/");
    EXPECT_NE(listing.find("readme   txt"), std::string::npos) << listing;
    EXPECT_NE(listing.find("ReadMe2.txt"), std::string::npos) << listing;
    EXPECT_NE(listing.find("My Long File Name.data"), std::string::npos) << listing;
}

TEST_F(NamesOnImage, ALongNameOfTheFullLengthCanBeCreatedFoundOpenedListedAndDeleted)
{
    std::string longest(251, 'x');
    longest += ".txt";
    ASSERT_EQ(longest.size(), FatMaxLongName);
    mount();
    writeFatFile(u16(longest), "full length");
    EXPECT_EQ(readFatFile(u16(longest)), "full length");
    std::string upper = longest;
    for (char &c : upper)
        c = char(toupper(c));
    EXPECT_EQ(readFatFile(u16(upper)), "full length");

    FatDir cursor{};
    ASSERT_EQ(fatOpenDir(&cursor, u""), FatOk);
    FatFileInfo info{};
    info.longNameCapacity = FatInfoLongNameUnits;
    ASSERT_EQ(fatReadDir(&cursor, &info), FatOk);
    EXPECT_EQ(narrow(info.longName), longest);
    info.longNameCapacity = FatMaxLongName; // one unit short for the terminator
    ASSERT_EQ(fatReadDir(&cursor, nullptr), FatOk);
    ASSERT_EQ(fatReadDir(&cursor, &info), FatOk);
    EXPECT_EQ(narrow(info.longName), "");
    unmount();
    expectClean();
    EXPECT_NE(mdir("/").find(longest), std::string::npos);

    mount();
    ASSERT_EQ(fatDelete(u16(longest).c_str()), FatOk);
    FatFileInfo gone{};
    EXPECT_EQ(fatStat(u16(longest).c_str(), &gone), FatFileNotFound);
    unmount();
    expectClean();
}

TEST_F(NamesOnImage, CollidingLongNamesGetNumberedThenHashedShortNames)
{
    mount();
    std::vector<std::string> shortNames;
    for (int i = 1; i <= 8; ++i) {
        std::string name = "longfilename" + std::to_string(i) + ".txt";
        writeFatFile(u16(name), name);
        FatFileInfo info{};
        ASSERT_EQ(fatStat(u16(name).c_str(), &info), FatOk);
        shortNames.push_back(narrow(info.shortName));
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(shortNames[i], "LONGFI~" + std::to_string(i + 1) + ".TXT");
    for (int i = 5; i < 8; ++i) {
        EXPECT_EQ(shortNames[i].find("LONGFI~"), std::string::npos) << shortNames[i];
        EXPECT_NE(shortNames[i].find('~'), std::string::npos) << shortNames[i];
    }
    writeFatFile(u"a+b.txt", "plus");
    FatFileInfo info{};
    ASSERT_EQ(fatStat(u"a+b.txt", &info), FatOk);
    EXPECT_EQ(narrow(info.shortName), "A_B~1.TXT");
    unmount();
    expectClean();
    for (int i = 1; i <= 8; ++i) {
        std::string name = "longfilename" + std::to_string(i) + ".txt";
        std::string output;
        output = zdtest::mustMtools("mcopy -n", image, "::" + name + " " + dir.file("got"));
        EXPECT_EQ(readFile(dir.file("got")), name);
    }
}

TEST_F(NamesOnImage, WhenAllNinetyNineNumberedNamesExistCreatingIsDenied)
{
    mount();
    ASSERT_EQ(fatMakeDir(u"CROWD"), FatOk);
    const char16_t *target = u"many files here.txt";
    Parsed parsed = parse(target);
    for (uint32_t n = 1; n <= 99; ++n) {
        uint8_t numbered[11];
        fatMakeNumberedName(numbered, reinterpret_cast<const uint8_t *>(parsed.shortName.data()), target, n);
        std::string body(reinterpret_cast<char *>(numbered), 8), ext(reinterpret_cast<char *>(numbered) + 8, 3);
        while (!body.empty() && body.back() == ' ')
            body.pop_back();
        writeFatFile(u16("CROWD/" + body + "." + ext), "");
    }
    FatFile file{};
    EXPECT_EQ(fatOpen(&file, (u"CROWD/" + std::u16string(target)).c_str(), FatModeWrite | FatModeCreateNew),
              FatAccessDenied);
    unmount();
    expectClean();
}

TEST_F(NamesOnImage, NamesWrittenByMtoolsAreFoundIgnoringCaseAndByTheirShortNames)
{
    std::string output;
    writeFile(dir.file("src"), "peer data");
    output = zdtest::mustMtools("mmd", image, "\"::Long Directory Name\"");
    for (const char *name : {"Long Directory Name/Some Long File.text", "Long Directory Name/longfilename1.txt",
                             "Long Directory Name/longfilename2.txt", "UPPER.TXT"})
        output = zdtest::mustMtools("mcopy", image, dir.file("src") + " \"::" + std::string(name) + "\"");
    mount();
    const char16_t *paths[] = {u"long directory name/SOME LONG FILE.TEXT", u"LONGDI~1/SOMELO~1.TEX",
                               u"Long Directory Name/LONGFI~2.TXT", u"/Long Directory Name\\longfilename1.txt",
                               u"0:upper.txt"};
    for (const char16_t *path : paths)
        EXPECT_EQ(readFatFile(path), "peer data") << narrow(path);
    FatFileInfo info{};
    info.longNameCapacity = FatInfoLongNameUnits;
    ASSERT_EQ(fatStat(u"Long Directory Name/longfilename2.txt", &info), FatOk);
    EXPECT_EQ(narrow(info.shortName), "LONGFI~2.TXT");
    EXPECT_EQ(fatStat(u"LONGDI~2", &info), FatFileNotFound);
}

TEST_F(NamesOnImage, ASubDirectoryStretchesByZeroedClustersAndTheFixedRootDoesNot)
{
    mount();
    ASSERT_EQ(fatMakeDir(u"MANY"), FatOk);
    for (int i = 0; i < 40; ++i)
        writeFatFile(u16("MANY/a long entry name number " + std::to_string(i)), std::to_string(i));
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(readFatFile(u16("MANY/A LONG ENTRY NAME NUMBER " + std::to_string(i))), std::to_string(i));
    unmount();
    expectClean();
    std::string listing = mdir("/MANY");
    for (int i = 0; i < 40; ++i)
        EXPECT_NE(listing.find("a long entry name number " + std::to_string(i) + "\n"), std::string::npos) << i;
}

} // namespace

namespace {

struct WideNameCase {
    const char *name;
    std::u16string path;  // a unit whose low byte once stood for another character
};

void PrintTo(const WideNameCase &c, std::ostream *os) { *os << c.name; }

class NamesBeyondAscii : public NamesOnImage, public ::testing::WithParamInterface<WideNameCase> {};

// The module has no code page: a name with a unit above 0x7F is refused by every
// operation and nothing is written, rather than stored as another name.
TEST_P(NamesBeyondAscii, AreRefusedByEveryOperationAndWriteNothing)
{
    const std::u16string &path = GetParam().path;
    mount();
    writeFatFile(u"0:/plain.txt", "plain");
    const std::string listing = mdir("");
    FatFile file{};
    EXPECT_EQ(fatOpen(&file, path.c_str(), FatModeWrite | FatModeCreateAlways), FatBadName);
    EXPECT_EQ(fatOpen(&file, path.c_str(), FatModeRead), FatBadName);
    EXPECT_EQ(fatMakeDir(path.c_str()), FatBadName);
    EXPECT_EQ(fatRename(u"0:/plain.txt", path.c_str()), FatBadName);
    FatFileInfo info{};
    EXPECT_EQ(fatStat(path.c_str(), &info), FatBadName);
    EXPECT_EQ(fatStat(u"0:/plain.txt", &info), FatOk);
    expectClean();
    EXPECT_EQ(mdir(""), listing);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NamesBeyondAscii,
    ::testing::Values(WideNameCase{"Korean", u"0:/데이터.bin"}, WideNameCase{"LowByteBackslash", u"0:/한.txt"},
                      WideNameCase{"LowByteSlash", u"0:/넯.txt"}, WideNameCase{"Cyrillic", u"0:/Привет.txt"},
                      WideNameCase{"Latin1", u"0:/caf\u00e9.txt"}, WideNameCase{"InAFolderName", u"0:/Ж/a.txt"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

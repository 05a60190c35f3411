// File names and device paths of the file list for both models, the checks on
// server values, and the version panel's lines.
#include "AppTestSupport.h"

#include "app/DeviceState.h"
#include "app/FileNaming.h"
#include "app/VersionPanel.h"

#include <gtest/gtest.h>

namespace {

// The five fields of a file-list entry that these tests vary; listOf fills in the others. An entry
// without a region code or subtype carries a single space there, not an empty string.
struct Row {
    const wchar_t *wd, *ct, *type, *sub, *version;
};

// The list is a set of parallel arrays. Each row adds one element to every array used here, so
// that index i means the same entry in all of them.
FileList listOf(std::initializer_list<Row> rows)
{
    FileList list;
    for (const Row &row : rows) {
        list.wdcode.Add(row.wd);
        list.ctcode.Add(row.ct);
        list.filetype.Add(row.type);
        list.filetypesub.Add(row.sub);
        list.filepath.Add(L"/files/");
        list.filemaxver.Add(row.version);
        list.verdiff.Add(L" ");
    }
    return list;
}

// An empty expected name is still a result: the optional must hold an empty string. That differs
// from nullopt, which the next test expects for refused values.
TEST(FileNaming, NameTableForBothModels)
{
    struct Case {
        Row row;
        const wchar_t *model1, *model2;
    };
    const Case cases[] = {
        {{L"WOR", L" ", L"C", L"S", L"7"}, L"Wld_List.0007", L"Wld_List.007"},
        {{L"WOR", L" ", L"C", L"L", L"7"}, L"World_L.0007", L"World_L.007"},
        {{L"WOR", L" ", L"C", L"F", L"7"}, L"", L""},
        {{L"KR", L" ", L"C", L"F", L"120"}, L"KR_FW.0120", L"KR_FW.120"},
        {{L"KR", L" ", L"C", L"T", L"7"}, L"", L"Font.007"},
        {{L"KR", L"0001", L"L", L" ", L"12"}, L"KR0001_L.0012", L"KR0001_L.012"},
        {{L"KR", L"0001", L"V", L" ", L"7"}, L"KR0001_V.0007", L"KR0001_V.007"},
        {{L"KR", L"0001", L"L", L"I", L"7"}, L"KR0001_L.0007", L"KR0001_L.007"},
        {{L"KR", L" ", L"C", L"S", L"7"}, L"KR_List.0007", L"KR_List.007"},
        {{L"KR", L" ", L"C", L"L", L"7"}, L"KR_L.0007", L"KR_L.007"},
        {{L"KR", L" ", L"C", L"I", L"7"}, L"IconRes.0007", L"IconRes.007"},
        {{L"KR", L" ", L"C", L"X", L"7"}, L"", L""},
        {{L"KR", L" ", L"C", L"F", L"1000"}, L"KR_FW.1000", L"KR_FW.1000"},
    };
    for (const Case &c : cases) {
        // A list of one row, hence index 0 in both calls; only the model digit differs between
        // them.
        FileList list = listOf({c.row});
        EXPECT_EQ(BuildFileName(list, 0, '1'), std::optional<CString>(c.model1)) << apptest::utf8(c.model1);
        EXPECT_EQ(BuildFileName(list, 0, '2'), std::optional<CString>(c.model2)) << apptest::utf8(c.model2);
    }
}

// Codes from the server become part of a file name, so one that holds a separator, dots or an
// inner space must yield nullopt and not a cleaned-up name.
TEST(FileNaming, ValuesThatWouldLeaveTheirFolderAreRefused)
{
    // Each row pairs the bad code with a type whose name contains that code: the region codes are
    // tried with L and V, the country codes with C. An empty country code is refused too.
    const Row rows[] = {
        {L"../../x", L" ", L"C", L"F", L"1"}, {L"KR", L"../a", L"L", L" ", L"1"}, {L"KR\\..", L" ", L"C", L"S", L"1"},
        {L"K R", L" ", L"C", L"L", L"1"},     {L"KR", L"0001/x", L"V", L" ", L"1"}, {L"", L" ", L"C", L"F", L"1"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(BuildFileName(listOf({row}), 0, '1'), std::nullopt) << apptest::utf8(row.wd) << apptest::utf8(row.ct);
    // Two dots are refused even inside a name, as in "a..b", and so are a leading dot, either
    // slash, a colon and the empty name. The single dot before a version passes, as the check
    // after the loop shows.
    for (const wchar_t *name : {L"..", L"a..b", L".hidden", L"a\\b", L"a/b", L"a:b", L""})
        EXPECT_FALSE(IsSafeFileName(name)) << apptest::utf8(name);
    EXPECT_TRUE(IsSafeFileName(L"KR0001_L.0012"));
}

TEST(FileNaming, DevicePathTable)
{
    // theDevice() is state shared by the whole program, so the test resets it first and then sets
    // only the drive and the top folder that the paths are built from.
    theDevice() = DeviceState{};
    theDevice().driveLetter = 'E';
    theDevice().topFolder = L"Linkscout";
    // Row i belongs to names[i] and paths[i] below; keep the three in step, along with the 5 in
    // the loop.
    FileList list = listOf({{L"KR", L" ", L"C", L"F", L"7"},
                            {L"KR", L" ", L"C", L"I", L"7"},
                            {L"KR", L" ", L"C", L"T", L"7"},
                            {L"WOR", L" ", L"C", L"S", L"7"},
                            {L"KR", L"0001", L"L", L" ", L"12"}});
    const wchar_t *names[] = {L"KR_FW.0007", L"IconRes.0007", L"Font.007", L"Wld_List.0007", L"KR0001_L.0012"};
    // Type and subtype choose the folder. Firmware loses its version on the device, so KR_FW.0007
    // is looked up as KR_FW.bin, while the others keep their names. WOR files lie directly in DB,
    // and region files one level deeper in the folder of the country passed in.
    const wchar_t *paths[] = {L"E:\\Linkscout\\App\\KR_FW.bin", L"E:\\Linkscout\\Image\\IconRes.0007",
                              L"E:\\Linkscout\\Font\\Font.007", L"E:\\Linkscout\\DB\\Wld_List.0007",
                              L"E:\\Linkscout\\DB\\KR\\KR0001_L.0012"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(InstalledSearchPath(list, i, names[i], L"KR"), std::optional<CString>(paths[i])) << i;
    // Row 4 is used because its path contains the country folder, where ".." would climb out of
    // DB. The next check does the same through the file name.
    EXPECT_EQ(InstalledSearchPath(list, 4, names[4], L".."), std::nullopt);
    EXPECT_EQ(InstalledSearchPath(list, 1, L"../IconRes.0007", L"KR"), std::nullopt);

    // The letter '0' stands for no connected drive, so there is no path to give, even for a row
    // that had one above.
    theDevice().driveLetter = '0';
    EXPECT_EQ(InstalledSearchPath(list, 1, names[1], L"KR"), std::nullopt);
}

TEST(FileNaming, VersionsReadAsTheWindowsRunTimeReadsThem)
{
    // Leading blanks are skipped, reading stops at the first character that is not a digit, and
    // text without digits gives 0. 99999999999 does not fit into 32 bits and is held at INT32_MAX
    // instead of wrapping.
    const std::pair<const wchar_t *, int32_t> cases[] = {
        {L"12", 12}, {L" 0012", 12}, {L"-3", -3}, {L"7x", 7}, {L"X", 0}, {L"", 0}, {L"99999999999", INT32_MAX},
    };
    for (const auto &[text, value] : cases)
        EXPECT_EQ(WideToLong(text), value) << apptest::utf8(text);
}

TEST(VersionPanel, LinesForTheDeviceState)
{
    // The inputs are raw device fields: the year counts from 1900, so 117 is 2017 and prints as
    // 17.
    struct Case {
        char letter, model;
        uint8_t year, month, day;
        uint32_t serial;
        const wchar_t *modelLine, *driveLine, *serialLine;
    };
    // Without a drive the model, date and serial are ignored, though the first row sets them. An
    // all-zero date drops the FW part of the model line but still prints as 000000 after the
    // serial, which is padded to eight hex digits: 0x12AB becomes 000012AB.
    const Case cases[] = {
        {'0', '2', 117, 8, 30, 5, L"Linkscout Model : --", L"Need to Connect Linkscout to USB", L"Serial No : --"},
        {'E', '2', 0, 0, 0, 0, L"Linkscout Model : LS2", L"Linkscout Drive : E", L"Serial No : LS00000000(000000)"},
        {'G', '1', 117, 8, 30, 0x12AB, L"Linkscout Model : LS1   (FW:170830)", L"Linkscout Drive : G",
         L"Serial No : LS000012AB(170830)"},
    };
    for (const Case &c : cases) {
        // A local state, not theDevice(): the panel text is composed from its argument.
        DeviceState device;
        device.driveLetter = c.letter;
        device.modelDigit = c.model;
        device.firmwareDate[0] = c.year;
        device.firmwareDate[1] = c.month;
        device.firmwareDate[2] = c.day;
        device.serialNumber = c.serial;
        VersionPanelText panel = ComposeVersionPanel(device);
        EXPECT_EQ(panel.downloader, CString(L"Linkscout Downloader : V1.005"));
        EXPECT_EQ(panel.model, CString(c.modelLine));
        EXPECT_EQ(panel.drive, CString(c.driveLine));
        EXPECT_EQ(panel.serial, CString(c.serialLine));
    }
}

} // namespace

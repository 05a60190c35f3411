// The device as plain folders mapped to drive letters: detection, the installed
// versions, the update list from a file-list answer, the firmware version record,
// and the path and folder utilities on device paths.
#include "AppTestSupport.h"
#include "DialogReadout.h"

#include "app/DeviceState.h"
#include "app/DialogUtils.h"
#include "app/InstalledVersion.h"
#include "app/LinkscoutManagerDlg.h"

#include <gtest/gtest.h>

namespace {

using apptest::MessageBoxRecorder;
using apptest::ScopedEnv;
using apptest::TempFolder;

// A letter of '0' stands for no device found; the model is then expected to be '1' and the top
// folder empty.
struct DetectionCase {
    const char *name;
    std::vector<std::pair<char, std::vector<std::string>>> drives; // letter, top folders on it
    char letter, model;
    const wchar_t *top;
};

// Without this, a failure message would show the struct as raw bytes.
void PrintTo(const DetectionCase &c, std::ostream *os) { *os << c.name; }

class DeviceDetection : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(DeviceDetection, FirstDriveInLetterOrderWins)
{
    const DetectionCase &c = GetParam();
    TempFolder root("detect");
    std::vector<std::pair<char, std::string>> roots;
    for (const auto &[letter, folders] : c.drives) {
        std::string drive = std::string(1, letter);
        // The drive's root is made even when the case lists no folders, so the mapping still
        // points at something that exists.
        root.makeFolder(drive);
        for (const std::string &folder : folders)
            root.makeFolder(drive + "/" + folder);
        roots.emplace_back(letter, (root.path() / drive).string());
    }
    ScopedEnv env{{"LINKSCOUT_DRIVES", apptest::driveSetting(roots)}};
    // The device state is shared by the whole process, so it is reset here; otherwise a find from
    // an earlier case could pass for this one's.
    theDevice() = DeviceState{};
    EXPECT_EQ(FindDeviceDrive(), c.letter);
    EXPECT_EQ(theDevice().modelDigit, c.model);
    EXPECT_EQ(theDevice().topFolder, CString(c.top));
}

// "twoDevices" maps G before E and still expects E, so the letter decides and not the order of the
// setting. With both folders on one drive, the shorter name and model 2 win. "Linkscou" is also a
// prefix of "Linkscout", so "model1" would come out as model 2 if names were compared by prefix.
INSTANTIATE_TEST_SUITE_P(
    Drives, DeviceDetection,
    ::testing::Values(DetectionCase{"none", {{'E', {"Other"}}}, '0', '1', L""},
                      DetectionCase{"model1", {{'E', {"Linkscout"}}}, 'E', '1', L"Linkscout"},
                      DetectionCase{"model2", {{'F', {"Linkscou"}}}, 'F', '2', L"Linkscou"},
                      DetectionCase{"twoDevices", {{'G', {"Linkscou"}}, {'E', {"Linkscout"}}}, 'E', '1', L"Linkscout"},
                      DetectionCase{"bothFolders", {{'E', {"Linkscout", "Linkscou"}}}, 'E', '2', L"Linkscou"},
                      DetectionCase{"fileNotFolder", {{'E', {}}}, '0', '1', L""}),
    [](const auto &info) { return std::string(info.param.name); });

// Detection under a legacy ANSI code page, with a Korean folder beside the
// device's own: the drive paths go through the page's conversion, so every
// page with a table must find the device. Only 949 can name the Korean folder
// in its own bytes (C7 D1 B1 B9 BE EE in Python's cp949).
class DeviceDetectionInAnsiPage : public ::testing::TestWithParam<int> {};

TEST_P(DeviceDetectionInAnsiPage, FindsTheDeviceBesideAKoreanFolder)
{
    const int codePage = GetParam();
    TempFolder root("detect-cp" + std::to_string(codePage));
    // The UTF-8 bytes spell the same three syllables as the wide literal further down, so the
    // folder on disk and the device path have to meet through the conversion.
    root.makeFolder("E/\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4");
    root.makeFolder("E/Linkscou/App");
    ScopedEnv env{{"LINKSCOUT_DRIVES", apptest::driveSetting({{'E', (root.path() / "E").string()}})},
                  {"ZANDREL_ANSI_CODEPAGE", std::to_string(codePage)}};
    theDevice() = DeviceState{};
    EXPECT_EQ(FindDeviceDrive(), 'E');
    EXPECT_EQ(theDevice().modelDigit, '2');
    EXPECT_EQ(theDevice().topFolder, CString(L"Linkscou"));
    EXPECT_TRUE(IsDirectoryPath("E:\\Linkscou\\App"));
    EXPECT_FALSE(IsDirectoryPath("E:\\Linkscout"));

    const CString korean(L"E:\\\uD55C\uAD6D\uC5B4");
    // The wide path finds the folder under every page, even where the ANSI form below cannot name
    // it.
    EXPECT_TRUE(PathExists(korean));
    const std::string ansi = WideToAnsiStatic(korean);
    if (codePage == 949) {
        EXPECT_EQ(ansi, "E:\\\xC7\xD1\xB1\xB9\xBE\xEE");
        EXPECT_TRUE(IsDirectoryPath(ansi.c_str()));
        EXPECT_EQ(GetFolderOfPath(korean + L"\\AppVer.txt", false), korean + L"\\");
    } else {
        // The other pages have no Korean syllables, so each of the three becomes one question mark
        // and the ANSI path no longer leads to the folder.
        EXPECT_EQ(ansi, "E:\\???") << codePage;
        EXPECT_FALSE(IsDirectoryPath(ansi.c_str())) << codePage;
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, DeviceDetectionInAnsiPage, ::testing::Values(949, 932, 936, 950, 437, 1252),
                         [](const auto &info) { return "cp" + std::to_string(info.param); });

// A model-1 device in a folder, with the dialog open on it (English locale).
class DeviceFolder : public ::testing::Test {
protected:
    DeviceFolder() : root("device-" + testName()) {}

    void SetUp() override
    {
        theDevice() = DeviceState{};
        // Three digits and 1021 zero bytes make a record of 1024 bytes, the size the firmware test
        // below also writes.
        root.write("Linkscout/App/AppVer.txt", std::string("100") + std::string(1021, '\0'));
        root.makeFolder("Linkscout/DB");
        root.makeFolder("Linkscout/Font");
        root.makeFolder("Linkscout/Image");
    }

    // Kept apart from SetUp so that a test can put its files on the device before the dialog
    // exists. A failed ASSERT in here leaves only this function; the calling test goes on.
    void open()
    {
        ASSERT_TRUE(dialog.Create(IDD_LINKSCOUTMANAGER_DIALOG));
        ASSERT_TRUE(dialog.ApplyCountryListAnswer(R"({"countryList":[{"name":"Korea","code":"KR"},{"name":"Japan","code":"JP"}]})"));
        auto &combo = static_cast<CComboBox &>(*dialog.GetDlgItem(IDC_COMBO_COUNTRY));
        combo.SetCurSel(1);
        // SetCurSel sends no notification of its own, so the selection change is sent by hand, as
        // a user's click would cause it.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_COMBO_COUNTRY, CBN_SELCHANGE));
        ASSERT_EQ(dialog.CurrentCountryCode(), CString(L"KR"));
    }

    static std::string testName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

    std::vector<std::wstring> listRows() const { return apptest::updateListRows(dialog); }

    // The order of these members matters: env takes its value from root, so root comes first.
    // Destruction runs backwards, so the dialog goes while the message box hook, the drive mapping
    // and the folder are still there.
    TempFolder root;
    ScopedEnv env{{"LINKSCOUT_DRIVES", apptest::driveSetting({{'E', root.path().string()}})}, {"LC_ALL", "en_US.UTF-8"}};
    MessageBoxRecorder boxes;
    CLinkscoutManagerDlg dialog;
};

TEST_F(DeviceFolder, UpdateListFromAFileListAnswer)
{
    root.write("Linkscout/Image/IconRes.0010", "icons");
    root.write("Linkscout/DB/KR/KR0001_L.0010", "course");
    root.write("Linkscout/DB/Wld_List.0005", "world");
    open();
    auto &combo = static_cast<CComboBox &>(*dialog.GetDlgItem(IDC_COMBO_COUNTRY));
    CString prompt;
    combo.GetLBText(0, prompt);
    EXPECT_EQ(prompt, CString(L"Please select country..."));
    // The prompt and the two countries.
    EXPECT_EQ(combo.GetCount(), 3);

    // The entries cover a newer version, an equal one and files that are not installed. The last
    // one carries path characters in its country code, which must never end up in a file name.
    const char *answer = R"({"FileList":[
        {"wdcode":"KR","ctcode":"","filetype":"C","filetypesub":"F","filepath":"/fw/","filemaxver":"120","verdiff":""},
        {"wdcode":"KR","ctcode":"","filetype":"C","filetypesub":"I","filepath":"/sys/","filemaxver":"10","verdiff":""},
        {"wdcode":"KR","ctcode":"0001","filetype":"L","filetypesub":"","filepath":"/db/","filemaxver":"12","verdiff":""},
        {"wdcode":"KR","ctcode":"0002","filetype":"V","filetypesub":"","filepath":"/db/","filemaxver":"3","verdiff":""},
        {"wdcode":"WOR","ctcode":"","filetype":"C","filetypesub":"S","filepath":"/w/","filemaxver":"6","verdiff":""},
        {"wdcode":"WOR","ctcode":"","filetype":"C","filetypesub":"L","filepath":"/w/","filemaxver":"3","verdiff":""},
        {"wdcode":"KR","ctcode":"","filetype":"C","filetypesub":"S","filepath":"/c/","filemaxver":"1","verdiff":""},
        {"wdcode":"..\\..\\x","ctcode":"","filetype":"C","filetypesub":"F","filepath":"/fw/","filemaxver":"9","verdiff":""}]})";
    ASSERT_TRUE(dialog.ApplyFileListAnswer(answer));

    std::vector<std::wstring> names;
    for (int i = 0; i < dialog.FileNames().GetSize(); ++i)
        names.push_back(dialog.FileNames()[i].str());
    // The lists keep the order and length of the answer. Versions are padded to four digits, so
    // code 0001, type L and version 12 give KR0001_L.0012. The rejected entry gets an empty name
    // but keeps its place, so an index means the same entry in all the lists.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"KR_FW.0120", L"IconRes.0010", L"KR0001_L.0012", L"KR0002_V.0003",
                                                L"Wld_List.0006", L"World_L.0003", L"KR_List.0001", L""}));
    std::vector<std::wstring> versions;
    for (int i = 0; i < dialog.InstalledVersions().GetSize(); ++i)
        versions.push_back(dialog.InstalledVersions()[i].str());
    // "X" marks a file that is not installed. The first 100 comes from AppVer.txt, the others from
    // file extensions without their leading zeros, such as 5 from Wld_List.0005.
    EXPECT_EQ(versions, (std::vector<std::wstring>{L"100", L"10", L"10", L"X", L"5", L"X", L"X", L"X"}));
    // This is the file found on the device with its old version, not the name the server offers.
    EXPECT_EQ(dialog.InstalledPaths()[2], CString(L"E:\\Linkscout\\DB\\KR\\KR0001_L.0010"));
    EXPECT_EQ(dialog.InstalledPaths()[7], CString());
    EXPECT_EQ(ServerFirmwareVersion(), 120);

    // IconRes is 10 on both sides and gets no row, and the two world entries share one. The last
    // row counts the course files to update: KR0001_L goes from 10 to 12 and counts, while
    // KR0002_V is not installed and does not. The rejected code is shown without its backslashes.
    std::vector<std::wstring> expected = {L"Firmware Update",
                                          L"World Information Update",
                                          L"Country Information Update",
                                          L"Skipped invalid server entry: ....x/ /C/F",
                                          L"골프장 정보 업데이트할 파일 갯수 : 1"};
    EXPECT_EQ(listRows(), expected);
    EXPECT_TRUE(dialog.GetDlgItem(IDC_BUTTON_DOWNLOAD)->IsWindowEnabled());
}

TEST_F(DeviceFolder, NothingOutOfDateLeavesDownloadOff)
{
    root.write("Linkscout/Image/IconRes.0010", "icons");
    open();
    ASSERT_TRUE(dialog.ApplyFileListAnswer(R"({"FileList":[
        {"wdcode":"KR","ctcode":"","filetype":"C","filetypesub":"I","filepath":"/","filemaxver":"10","verdiff":""},
        {"wdcode":"KR","ctcode":"0002","filetype":"V","filetypesub":"","filepath":"/","filemaxver":"3","verdiff":""}]})"));
    // The icons are current, and a course file missing from the device is not offered as an
    // update, so neither entry enables the download.
    EXPECT_EQ(listRows(), std::vector<std::wstring>{L"No Update Information"});
    EXPECT_FALSE(dialog.GetDlgItem(IDC_BUTTON_DOWNLOAD)->IsWindowEnabled());

    // The prompt line clears the names and versions, so nothing is listed.
    auto &combo = static_cast<CComboBox &>(*dialog.GetDlgItem(IDC_COMBO_COUNTRY));
    combo.SetCurSel(0);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_COMBO_COUNTRY, CBN_SELCHANGE));
    EXPECT_EQ(dialog.FileNames().GetSize(), 0);
    EXPECT_TRUE(listRows().empty());
}

TEST_F(DeviceFolder, FirmwareVersionReadsAllLeadingDigits)
{
    open();
    // The leading digits are read as a number, so zeros in front vanish and reading stops at the
    // first other character: "12a" gives 12. A record without digits gives 0.
    const std::pair<std::string, const wchar_t *> records[] = {
        {"1000", L"1000"}, {"100", L"100"}, {"007", L"7"}, {"12a", L"12"}, {"", L"0"}};
    for (const auto &[record, version] : records) {
        root.write("Linkscout/App/AppVer.txt", record + std::string(1024 - record.size(), '\0'));
        EXPECT_EQ(ReadFirmwareVersion(), CString(version)) << record;
    }
    std::filesystem::remove(root.path() / "Linkscout/App/AppVer.txt");
    // A missing record reads as version 1, unlike an empty one, which reads as 0.
    EXPECT_EQ(ReadFirmwareVersion(), CString(L"1"));
}

TEST_F(DeviceFolder, InstalledFileIsTheFirstMatchOfAnyExtension)
{
    root.write("Linkscout/DB/KR/KR0001_L.0010", "x");
    // Version 0012 is not on the device; the search ignores the extension asked for, finds the
    // .0010 file and reports its version as 10.
    InstalledFile found = FindInstalledFile(L"E:\\Linkscout\\DB\\KR\\KR0001_L.0012");
    EXPECT_EQ(found.path, CString(L"E:\\Linkscout\\DB\\KR\\KR0001_L.0010"));
    EXPECT_EQ(found.version, CString(L"10"));
    InstalledFile missing = FindInstalledFile(L"E:\\Linkscout\\DB\\KR\\KR0009_L.0012");
    // With no match the path is the search pattern itself and names no real file, so a caller has
    // to check the version for "X" before using it.
    EXPECT_EQ(missing.path, CString(L"E:\\Linkscout\\DB\\KR\\KR0009_L.*"));
    EXPECT_EQ(missing.version, CString(L"X"));
    // Only leading zeros are trimmed; those at the end belong to the number.
    EXPECT_EQ(TrimVersionText(ExtractExtension(L"Font.100")), CString(L"100"));
    EXPECT_EQ(TrimVersionText(ExtractExtension(L"IconRes.0010")), CString(L"10"));
    // A name without a dot comes back whole, not as an empty string.
    EXPECT_EQ(ExtractExtension(L"NoDot"), CString(L"NoDot"));
}

TEST_F(DeviceFolder, PathAndFolderUtilities)
{
    // Only the .bak file is left, so a lookup that accepted a longer name for AppVer.txt would
    // show up in the next check.
    root.write("Linkscout/App/AppVer.txt.bak", "old");
    std::filesystem::remove(root.path() / "Linkscout/App/AppVer.txt");
    EXPECT_EQ(PathExists(L"E:\\Linkscout\\App\\AppVer.txt"), 0);
    // Forward, mixed, doubled and trailing separators must all lead to the same entries.
    EXPECT_EQ(PathExists(L"E:/Linkscout\\App/AppVer.txt.bak"), 1);
    EXPECT_EQ(PathExists(L"E:\\\\Linkscout\\App\\"), 1);
    EXPECT_EQ(FolderExists(L"E:\\"), 1);
    EXPECT_EQ(FolderExists(L"E:/Linkscout/DB"), 1);
    // A letter without a mapping and paths without a letter count as missing; they must not be
    // looked up in the host's own folders.
    EXPECT_EQ(FolderExists(L"Q:\\"), 0);
    EXPECT_EQ(FolderExists(L"Linkscout\\DB"), 0);
    EXPECT_EQ(FolderExists(L"\\x\\y"), 0);

    EXPECT_EQ(GetFolderOfPath(L"E:\\Linkscout\\DB\\KR\\KR0001_L.0012", false), CString(L"E:\\Linkscout\\DB\\KR\\"));
    // The flag turns the result to upper case; without it the spelling is kept, as in the line
    // before.
    EXPECT_EQ(GetFolderOfPath(L"e:\\linkscout\\x.bin", true), CString(L"E:\\LINKSCOUT\\"));
    EXPECT_EQ(GetFolderOfPath(L"", true), CString());

    // Neither JP nor Sub exists yet, so the call has to create both levels.
    EXPECT_EQ(CreateFolderChain(L"E:\\Linkscout\\DB\\JP\\Sub\\"), 1);
    EXPECT_TRUE(std::filesystem::is_directory(root.path() / "Linkscout/DB/JP/Sub"));
    // A plain file in the middle of the chain blocks it, and the call reports 0.
    EXPECT_EQ(CreateFolderChain(L"E:\\Linkscout\\App\\AppVer.txt.bak\\Sub\\"), 0);
    EXPECT_EQ(CreateFolderChain(L"Q:\\A\\"), 0);

    std::string first = WideToUtf8Static(L"골프");
    std::string second = WideToUtf8Static(L"x");
    EXPECT_EQ(first, "\xea\xb3\xa8\xed\x94\x84");
    // This fixture sets no ANSI page, and the UTF-8 bytes, three for each syllable, must then read
    // back as the same text.
    EXPECT_EQ(AnsiToWideStatic(first.c_str()), CString(L"골프"));
}

} // namespace

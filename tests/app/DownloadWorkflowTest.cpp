// The Download button on a device in a folder, fed by the scripted update
// server: every out-of-date file fetched byte for byte before its old version
// goes, AppVer.txt rewritten after the firmware, the count and the progress,
// failures that leave the device as it was, and hostile entries that write
// nothing.
#include "AppTestSupport.h"
#include "DeviceImage.h"
#include "DialogReadout.h"
#include "UpdatePeer.h"

#include "app/DeviceState.h"
#include "app/LinkscoutManagerDlg.h"
#include "tests/support/FatImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using apptest::fileAnswer;
using apptest::jsonAnswer;
using apptest::MessageBoxRecorder;
using apptest::ScopedEnv;
using apptest::TempFolder;
using apptest::UpdatePeer;
using enginetest::Route;

constexpr const wchar_t *kFailed = L"Fail to download. Please run this program again.";
constexpr const char *kCountries = R"({"countryList":[{"name":"Korea","code":"KR"}]})";

// Bytes that a text transfer or a cut would change.
std::string content(const std::string &name, size_t size)
{
    // The length 6 is given because the leading NUL would otherwise end the literal at once. The
    // size is a lower bound: name and prefix are not cut, so the 19-character URL of KR0002_V with
    // size 1 gives 25 bytes.
    std::string bytes = name + std::string("\0\r\n\x1f\x8b\xff", 6);
    for (size_t i = bytes.size(); i < size; ++i)
        bytes += static_cast<char>((i * 131 + name.size()) & 0xFF);
    return bytes;
}

// One object of FileList, from which the client builds the name to fetch. KR, F, /fw/ and 120 are
// asked for as /fw/KR_FW.120; KR, 0001, L, /db/KR/ and 12 as /db/KR/KR0001_L.012, the version
// padded to three digits. Values go in unescaped, so they must hold no quote or backslash.
std::string entry(const char *wd, const char *ct, const char *type, const char *sub, const char *path, int version)
{
    return std::string(R"({"wdcode":")") + wd + R"(","ctcode":")" + ct + R"(","filetype":")" + type +
           R"(","filetypesub":")" + sub + R"(","filepath":")" + path + R"(","filemaxver":")" +
           std::to_string(version) + R"(","verdiff":"note"})";
}

std::string fileList(const std::vector<std::string> &entries)
{
    std::string json = R"({"FileList":[)";
    for (size_t i = 0; i < entries.size(); ++i)
        json += (i ? "," : "") + entries[i];
    return json + "]}";
}

// A model-2 device ("Linkscou") in a folder below a parent that stands for
// everything outside the drive.
class DownloadRun : public ::testing::Test {
protected:
    // Lays out a device with firmware 100. theDevice() is shared by the whole program, so it is
    // reset before the dialog looks for a drive. AppVer.txt is 3 digits and 1021 NULs, 1024 bytes
    // in all, a size the later checks expect back.
    DownloadRun() : parent("download-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        theDevice() = DeviceState{};
        write("App/AppVer.txt", std::string("100") + std::string(1021, '\0'));
        for (const char *folder : {"DB", "Font", "Image"})
            parent.makeFolder(std::string("drive/Linkscou/") + folder);
    }

    std::filesystem::path device(const std::string &relative) const
    {
        return parent.path() / "drive" / "Linkscou" / relative;
    }
    void write(const std::string &relative, const std::string &bytes) const
    {
        parent.write("drive/Linkscou/" + relative, bytes);
    }
    // A file that cannot be opened reads as "(missing)", so that a comparison tells it apart from
    // an empty one.
    std::string read(const std::string &relative) const
    {
        std::ifstream in(device(relative), std::ios::binary);
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("(missing)");
    }

    // Starts the server and opens the dialog on country 1.
    void open(const std::string &list, const std::vector<Route> &files)
    {
        // The JSON answers stand in the order the dialog uses them: countries, an empty object,
        // then the file list once a country is chosen. The server must be started before the next
        // statement, which needs its host.
        ASSERT_TRUE(peer.start({jsonAnswer(kCountries), jsonAnswer("{}"), jsonAnswer(list)}, files));
        server.emplace(std::initializer_list<std::pair<const char *, std::optional<std::string>>>{
            {"LINKSCOUT_SERVER", peer.host()}});
        ASSERT_TRUE(dialog.Create(IDD_LINKSCOUTMANAGER_DIALOG));
        apptest::chooseCountry(dialog, 1);
    }

    // Clicks Download; the message boxes it showed.
    std::vector<std::wstring> download()
    {
        // The recorder keeps the boxes of the whole test, so those of this click start at the old
        // count. A second download() thus returns its own boxes alone.
        size_t before = boxes.texts().size();
        // Sent to the dialog and not to the button, so the handler runs even while the button is
        // disabled; tests that care check enabled() first. SendMessage() returns when the handler
        // is done, so the boxes can be read right after it.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BUTTON_DOWNLOAD, BN_CLICKED));
        std::vector<std::wstring> shown(boxes.texts().begin() + static_cast<long>(before), boxes.texts().end());
        // The contiguity check that follows cannot reach a folder's raw volume.
        std::erase_if(shown, [](const std::wstring &t) { return t.ends_with(L" is not found."); });
        return shown;
    }

    bool enabled(int id) { return dialog.GetDlgItem(id)->IsWindowEnabled(); }

    // Request targets in the order they were logged. The tests compare them with file URLs alone,
    // which relies on the JSON queries not being GETs.
    std::vector<std::string> fetched()
    {
        std::vector<std::string> targets;
        for (const std::string &get : peer.requests("GET"))
            targets.push_back(enginetest::loggedField(get, "target"));
        return targets;
    }

    // Searches the whole parent and not the drive alone, so a stray file beside the drive counts
    // too. The ending may stand anywhere in the path: Font.101.part is a hit.
    bool temporaryFilesLeft() const
    {
        for (const std::string &path : apptest::listTree(parent.path().string()))
            if (path.find(".part") != std::string::npos || path.find(".tmp") != std::string::npos)
                return true;
        return false;
    }

    // Declared first because env needs its path, and so destroyed last: the dialog, the peer and
    // the environment settings go before the folder they use.
    TempFolder parent;
    // http_proxy gets no value, so that a proxy from the tester's shell does not come between the
    // dialog and the local server.
    ScopedEnv env{{"LINKSCOUT_DRIVES", apptest::driveSetting({{'E', (parent.path() / "drive").string()}})},
                  {"LC_ALL", "en_US.UTF-8"}, {"http_proxy", std::nullopt}};
    std::optional<ScopedEnv> server;
    int progressAtCount = -1;
    // The bar is read while the count box is up, since it is back at 0 once the run ends; -1
    // remains if no such box came. The callback uses dialog, which is declared later, so it may
    // run only while the dialog lives.
    MessageBoxRecorder boxes{[this](const CString &text) {
        if (text.Find(L"Downloaded") == 0)
            progressAtCount = static_cast<CProgressCtrl &>(*dialog.GetDlgItem(IDC_PROGRESS)).GetPos();
    }};
    UpdatePeer peer;
    CLinkscoutManagerDlg dialog;
};

// Out of date are the icons (10 to 11), the font (100 to 101), course 0001 (10 to 12), the world
// list (5 to 6) and the firmware (100 to 120). Course 0002 and KR_List are not on the device yet.
// Course 0003 is already at 5 and must be left alone.
TEST_F(DownloadRun, FetchesEveryOutOfDateFileAndReplacesTheOldVersions)
{
    write("Image/IconRes.010", "old icons");
    write("Font/Font.100", "old font");
    write("DB/KR/KR0001_L.010", "old course");
    write("DB/KR/KR0003_L.005", "current course");
    write("DB/Wld_List.005", "old world");
    struct Served {
        const char *url, *device;
        size_t size;
    };
    // In the order of the list below, because fetched() is compared with these URLs in sequence.
    // The firmware changes its name on the device, KR_FW.120 to KR_FW.bin, so its version has to
    // be kept in AppVer.txt.
    const Served served[] = {
        {"/fw/KR_FW.120", "App/KR_FW.bin", 70000},      {"/sys/IconRes.011", "Image/IconRes.011", 4096},
        {"/font/Font.101", "Font/Font.101", 3000},       {"/db/KR/KR0001_L.012", "DB/KR/KR0001_L.012", 513},
        {"/db/KR/KR0002_V.003", "DB/KR/KR0002_V.003", 1}, {"/w/Wld_List.006", "DB/Wld_List.006", 20000},
        {"/c/KR_List.001", "DB/KR/KR_List.001", 100},
    };
    std::vector<Route> files;
    for (const Served &s : served)
        files.push_back({s.url, {fileAnswer(content(s.url, s.size))}});
    open(fileList({entry("KR", "", "C", "F", "/fw/", 120), entry("KR", "", "C", "I", "/sys/", 11),
                   entry("KR", "", "C", "T", "/font/", 101), entry("KR", "0001", "L", "", "/db/KR/", 12),
                   entry("KR", "0002", "V", "", "/db/KR/", 3), entry("WOR", "", "C", "S", "/w/", 6),
                   entry("KR", "", "C", "S", "/c/", 1), entry("KR", "0003", "L", "", "/db/KR/", 5)}),
         files);
    ASSERT_TRUE(enabled(IDC_BUTTON_DOWNLOAD));

    // Six files counted: the "V" course file is fetched but not counted.
    EXPECT_EQ(download(), std::vector<std::wstring>{L"Downloaded 6 files."});
    // The bar ends at the number of entries in the list: the seven fetched and the current course
    // 0003.
    EXPECT_EQ(progressAtCount, 8);
    EXPECT_EQ(static_cast<CProgressCtrl &>(*dialog.GetDlgItem(IDC_PROGRESS)).GetPos(), 0);

    std::vector<std::string> urls;
    for (const Served &s : served) {
        urls.push_back(s.url);
        // A plain == keeps up to 70000 binary bytes out of the failure message, where EXPECT_EQ
        // would print both strings.
        EXPECT_TRUE(read(s.device) == content(s.url, s.size)) << s.device << " differs from what was served";
    }
    EXPECT_EQ(fetched(), urls);
    for (const char *old : {"Image/IconRes.010", "Font/Font.100", "DB/KR/KR0001_L.010", "DB/Wld_List.005"})
        EXPECT_FALSE(std::filesystem::exists(device(old))) << old;
    EXPECT_EQ(read("DB/KR/KR0003_L.005"), "current course");
    EXPECT_EQ(read("App/AppVer.txt"), std::string("120") + std::string(1021, '\0'));
    EXPECT_FALSE(temporaryFilesLeft());

    EXPECT_EQ(apptest::updateListRows(dialog), std::vector<std::wstring>{L"No Update Information"});
    EXPECT_TRUE(enabled(IDC_COMBO_COUNTRY));
    EXPECT_TRUE(enabled(IDC_BUTTON_TIME_SYNC));
    EXPECT_FALSE(enabled(IDC_BUTTON_DOWNLOAD));

    // GETs carry the client's own default fields.
    for (const std::string &get : peer.requests("GET")) {
        EXPECT_NE(enginetest::loggedHeader(get, "user-agent"), "");
        EXPECT_NE(enginetest::loggedHeader(get, "accept-language"), "");
    }
}

TEST_F(DownloadRun, AFourDigitFirmwareVersionIsReadBackWhole)
{
    write("App/KR_FW.bin", "old firmware");
    open(fileList({entry("KR", "", "C", "F", "/fw/", 1000)}), {{"/fw/KR_FW.1000", {fileAnswer("firmware 1000")}}});
    EXPECT_EQ(download(), std::vector<std::wstring>{L"Downloaded 1 files."});
    EXPECT_EQ(read("App/KR_FW.bin"), "firmware 1000");
    // The fourth digit takes the place of one NUL: 4 + 1020 is 1024 again.
    EXPECT_EQ(read("App/AppVer.txt"), std::string("1000") + std::string(1020, '\0'));
    // A reader that stopped after three digits would see 100 here, below 1000, and offer the same
    // firmware again.
    EXPECT_EQ(dialog.InstalledVersions()[0], CString(L"1000"));
    EXPECT_EQ(apptest::updateListRows(dialog), std::vector<std::wstring>{L"No Update Information"});

    // The next run finds nothing to fetch.
    EXPECT_EQ(download(), std::vector<std::wstring>{L"No files to download."});
    EXPECT_EQ(fetched().size(), 1u);
}

TEST_F(DownloadRun, EntriesWithoutAPlaceOrANameAreSkippedUncounted)
{
    // A common file of an unknown kind has no device place; a model-2 font
    // keeps its name, so the second entry is fetched.
    open(fileList({entry("KR", "", "C", "X", "/x/", 4), entry("KR", "", "C", "T", "/font/", 101)}),
         {{"/font/Font.101", {fileAnswer("font")}}, {"/x/", {fileAnswer("folder")}}});
    EXPECT_EQ(download(), std::vector<std::wstring>{L"Downloaded 1 files."});
    // The folder /x/ is served too, so a request for the entry without a place would be answered
    // and show up here.
    EXPECT_EQ(fetched(), std::vector<std::string>{"/font/Font.101"});
    EXPECT_EQ(read("Font/Font.101"), "font");
}

struct FailureCase {
    const char *name;
    const char *failingSub; // the entry that fails: "T" font or "F" firmware
    std::string raw;
    // What the server does with the connection after the raw answer: keep, close or reset it.
    const char *then;
};

void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.name; }

class DownloadFailure : public DownloadRun, public ::testing::WithParamInterface<FailureCase> {};

// The first entry is fetched, the second fails, the third is never asked for.
TEST_P(DownloadFailure, StopsTheRunAndLeavesTheOldFileInPlace)
{
    const FailureCase &c = GetParam();
    const bool firmware = std::string(c.failingSub) == "F";
    const std::string oldPath = firmware ? "App/KR_FW.bin" : "Font/Font.100";
    const std::string failingUrl = firmware ? "/fw/KR_FW.120" : "/font/Font.101";
    write("Image/IconRes.010", "old icons");
    write(oldPath, "old version of the failing file");
    write("DB/Wld_List.005", "old world");
    const std::string list = fileList({entry("KR", "", "C", "I", "/sys/", 11),
                                       firmware ? entry("KR", "", "C", "F", "/fw/", 120)
                                                : entry("KR", "", "C", "T", "/font/", 101),
                                       entry("WOR", "", "C", "S", "/w/", 6)});
    std::vector<Route> good = {{"/sys/IconRes.011", {fileAnswer("new icons")}},
                               {failingUrl, {fileAnswer("new version")}},
                               {"/w/Wld_List.006", {fileAnswer("new world")}}};
    // The same routes with the second one spoiled. The third stays good, so its absence from
    // fetched() shows that the run stopped, not that a route was missing.
    std::vector<Route> failing = good;
    failing[1] = {failingUrl, {c.raw}, c.then};
    open(list, failing);
    // Taken before the run: AppVer.txt may change only once the new firmware is in place, so a
    // failed firmware fetch must leave 100 recorded.
    const std::string appVer = read("App/AppVer.txt");

    // The failure box comes first and the count still follows: the icons fetched before the
    // failure stay on the device and make the 1.
    EXPECT_EQ(download(), (std::vector<std::wstring>{kFailed, L"Downloaded 1 files."}));
    EXPECT_EQ(read("Image/IconRes.011"), "new icons");
    EXPECT_EQ(read(oldPath), "old version of the failing file");
    EXPECT_EQ(read("DB/Wld_List.005"), "old world");
    EXPECT_FALSE(std::filesystem::exists(device("DB/Wld_List.006")));
    EXPECT_EQ(fetched(), (std::vector<std::string>{"/sys/IconRes.011", failingUrl}));
    EXPECT_EQ(read("App/AppVer.txt"), appVer);
    EXPECT_FALSE(temporaryFilesLeft());

    // Once the server answers again, a second run completes the update.
    peer.setRoutes({jsonAnswer(list)}, good);
    // Choosing the same country again asks for the list anew, so one JSON answer is enough. The
    // icons are now at 11, which leaves two entries: the one that failed and the world list.
    apptest::chooseCountry(dialog, 1);
    ASSERT_TRUE(enabled(IDC_BUTTON_DOWNLOAD));
    EXPECT_EQ(download(), std::vector<std::wstring>{L"Downloaded 2 files."});
    EXPECT_EQ(read(firmware ? oldPath : "Font/Font.101"), "new version");
    EXPECT_EQ(read("DB/Wld_List.006"), "new world");
    EXPECT_EQ(apptest::updateListRows(dialog), std::vector<std::wstring>{L"No Update Information"});
    EXPECT_FALSE(temporaryFilesLeft());
    // The font cases list no firmware, so AppVer.txt has no new version to show there.
    if (firmware) {
        EXPECT_EQ(read("App/AppVer.txt"), std::string("120") + std::string(1021, '\0'));
    }
}

// Announces 5000 bytes and sends 100: the status says 200, and only the missing 4900 bytes tell
// that the file is incomplete.
const std::string kCutBody = "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + std::string(100, 'c');

INSTANTIATE_TEST_SUITE_P(
    Answers, DownloadFailure,
    ::testing::Values(FailureCase{"font_404", "T", enginetest::sized("404 Not Found", "gone"), "keep"},
                      FailureCase{"font_500", "T", enginetest::sized("500 Internal Server Error", "oops"), "keep"},
                      FailureCase{"font_cut_off", "T", kCutBody, "close"},
                      FailureCase{"font_reset", "T", kCutBody, "reset"},
                      FailureCase{"firmware_404", "F", enginetest::sized("404 Not Found", "gone"), "keep"},
                      FailureCase{"firmware_cut_off", "F", kCutBody, "close"}),
    [](const auto &info) { return std::string(info.param.name); });

struct HostileCase {
    const char *name;
    std::string entry; // one object of "FileList"
};

void PrintTo(const HostileCase &c, std::ostream *os) { *os << c.name; }

class HostileEntry : public DownloadRun, public ::testing::WithParamInterface<HostileCase> {};

// Beside a good icon entry, the hostile one shows a line, is never fetched and
// writes nothing anywhere.
TEST_P(HostileEntry, IsListedAsSkippedAndWritesNothing)
{
    write("Image/IconRes.010", "old icons");
    // The folder exists, so a write that climbed out of the drive would not fail for want of it
    // and would show in the tree comparison.
    parent.makeFolder("outside");
    const std::string served = "/x/../../outside/evil";
    open(R"({"FileList":[)" + entry("KR", "", "C", "I", "/sys/", 11) + "," + GetParam().entry + "]}",
         {{"/sys/IconRes.011", {fileAnswer("new icons")}}, {served, {fileAnswer("evil")}}});
    std::vector<std::wstring> rows = apptest::updateListRows(dialog);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], L"System File Update");
    EXPECT_EQ(rows[1].rfind(L"Skipped invalid server entry: ", 0), 0u) << apptest::utf8(rows[1]);
    // Taken with the dialog already open, so the two trees differ by the download alone. The one
    // expected change, IconRes.010 giving way to IconRes.011, is then taken out of both sides;
    // what is left must match, partial files and the outside folder included.
    std::vector<std::string> before = apptest::listTree(parent.path().string());

    EXPECT_EQ(download(), std::vector<std::wstring>{L"Downloaded 1 files."});
    EXPECT_EQ(fetched(), std::vector<std::string>{"/sys/IconRes.011"});
    std::vector<std::string> after = apptest::listTree(parent.path().string());
    std::erase(before, "drive/Linkscou/Image/IconRes.010");
    std::erase(after, "drive/Linkscou/Image/IconRes.011");
    EXPECT_EQ(after, before);
}

// In the last case the path starts with @. Set straight behind a host name in a URL, that would
// turn the name into user information and the text after the @ into the host.
INSTANTIATE_TEST_SUITE_P(
    Values, HostileEntry,
    ::testing::Values(
        HostileCase{"dot_dot_country", R"({"wdcode":\u002e\u002e,"ctcode":"","filetype":"C","filetypesub":"F",)"
                                       R"("filepath":"/x/","filemaxver":"9","verdiff":""})"},
        HostileCase{"slash_in_course", R"({"wdcode":"KR","ctcode":\u002e\u002e\u002f\u002e\u002e\u002fx,)"
                                       R"("filetype":"L","filetypesub":"","filepath":"/x/","filemaxver":"9","verdiff":""})"},
        HostileCase{"backslash_in_country", R"({"wdcode":\u002e\u002e\u005cx,"ctcode":"","filetype":"C",)"
                                            R"("filetypesub":"S","filepath":"/x/","filemaxver":"9","verdiff":""})"},
        HostileCase{"type_with_separators", R"({"wdcode":"KR","ctcode":"0001","filetype":\u0056\u005c\u002e\u002e,)"
                                            R"("filetypesub":"","filepath":"/x/","filemaxver":"9","verdiff":""})"},
        HostileCase{"quote_and_control_bytes", R"({"wdcode":\u0022\u000a\u0007,"ctcode":"","filetype":"C",)"
                                               R"("filetypesub":"L","filepath":"/x/","filemaxver":"9","verdiff":""})"},
        HostileCase{"url_to_another_host", R"({"wdcode":"KR","ctcode":"","filetype":"C","filetypesub":"L",)"
                                           R"("filepath":"@example.invalid/","filemaxver":"9","verdiff":""})"}),
    [](const auto &info) { return std::string(info.param.name); });

// On a fusefat-mounted image the new files reach the volume before the FAT
// module reads it raw again: the contiguity check after the run finds the new
// font and icon files in one run each and says nothing.
TEST(DownloadOnImage, NewFilesAreOnTheVolumeForTheRawCheck)
{
    theDevice() = DeviceState{};
    apptest::DeviceImage device("download-on-image", "Linkscou");
    // mtools works on the image directly, so the old files go in before mount(). DeviceImage
    // records firmware 100 by default, which makes 120 an update.
    device.addFile("/Linkscou/Font/Font.100", "old font");
    device.addFile("/Linkscou/Image/IconRes.100", "old icons");
    device.addFile("/Linkscou/App/KR_FW.bin", "old firmware");
    const std::string font = content("font", 20000), icons = content("icons", 10240), firmware = content("fw", 3000);
    UpdatePeer peer;
    ASSERT_TRUE(peer.start({jsonAnswer(kCountries), jsonAnswer("{}"),
                            jsonAnswer(fileList({entry("KR", "", "C", "T", "/f/", 101), entry("KR", "", "C", "I", "/i/", 101),
                                                 entry("KR", "", "C", "F", "/a/", 120)}))},
                           {{"/f/Font.101", {fileAnswer(font)}}, {"/i/IconRes.101", {fileAnswer(icons)}},
                            {"/a/KR_FW.120", {fileAnswer(firmware)}}}));
    ASSERT_TRUE(device.mount()) << "the device tests need FUSE: " << device.why();
    {
        // The inner block ends the dialog and restores the environment before unmount() below, so
        // the dialog is no longer using the mount by then.
        ScopedEnv env{{"LINKSCOUT_DRIVES", device.driveEntry('E')}, {"LC_ALL", "en_US.UTF-8"},
                      {"LINKSCOUT_SERVER", peer.host()}, {"http_proxy", std::nullopt}};
        MessageBoxRecorder boxes;
        CLinkscoutManagerDlg dialog;
        ASSERT_TRUE(dialog.Create(IDD_LINKSCOUTMANAGER_DIALOG));
        apptest::chooseCountry(dialog, 1);
        size_t before = boxes.texts().size();
        ::testing::internal::CaptureStdout();
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BUTTON_DOWNLOAD, BN_CLICKED));
        const std::string diagnostics = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(std::vector<std::wstring>(boxes.texts().begin() + static_cast<long>(before), boxes.texts().end()),
                  std::vector<std::wstring>{L"Downloaded 3 files."});
        // The check looked at the new files (and found them contiguous: no message).
        for (const char *checked : {"] 0:/Linkscou/Font/Font.101\n", "] 0:/Linkscou/Image/IconRes.101\n"})
            EXPECT_NE(diagnostics.find(checked), std::string::npos) << diagnostics;
        EXPECT_NE(diagnostics.find("delete file=E:\\Linkscou\\Font\\Font.100"), std::string::npos) << diagnostics;
        dialog.DestroyWindow();
    }
    // From here fsck and mtools read the image file past the mount, so the mount has to be undone
    // first for its writes to be in that file.
    device.unmount();
    EXPECT_TRUE(device.consistent());
    // The option -/ goes down into subfolders and -b lists bare paths, so one text search covers
    // the whole tree.
    const std::string listing = zdtest::mustMtools("mdir", device.image().string(), "-/ -b ::/Linkscou");
    EXPECT_EQ(listing.find("Font.100"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("IconRes.100"), std::string::npos) << listing;
    EXPECT_EQ(listing.find(".part"), std::string::npos) << listing;
    struct Expected {
        const char *path;
        std::string bytes;
    };
    // AppVer.txt is rewritten whole: the marker that DeviceImage put at byte 16 is gone and NULs
    // stand in its place, still 1024 bytes in all.
    for (const Expected &e : {Expected{"Font/Font.101", font}, Expected{"Image/IconRes.101", icons},
                              Expected{"App/KR_FW.bin", firmware},
                              Expected{"App/AppVer.txt", std::string("120") + std::string(1021, '\0')}}) {
        const std::filesystem::path copy = device.image().parent_path() / "copy.bin";
        // Removed in each round, so that a copy that did not arrive cannot pass with the previous
        // file's bytes.
        std::filesystem::remove(copy);
        zdtest::mustMtools("mcopy", device.image().string(), std::string("-n ::/Linkscou/") + e.path + " " + copy.string());
        std::ifstream in(copy, std::ios::binary);
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == e.bytes) << e.path << " differs";
    }
}

} // namespace

// The contiguity check of the font and icon files on a fusefat-mounted FAT
// image: fragmented files are copied anew, the original is kept until the copy
// is in place, and a device that goes away (or an Exit) in the middle of the
// check's message boxes leaves everything consistent.
#include "AppTestSupport.h"
#include "DeviceImage.h"

#include "app/DeviceState.h"
#include "app/LinkscoutManagerDlg.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace {

using apptest::DeviceImage;
using apptest::MessageBoxRecorder;
using apptest::randomBytes;
using apptest::ScopedEnv;

// Writes a file into the gap that a deleted one leaves, so that it ends up in two pieces.
void addFragmented(const DeviceImage &device, const std::string &path, const std::string &content)
{
    device.addFile("/gap.bin", randomBytes(3000, 1));
    device.addFile("/wall.bin", randomBytes(3000, 2));
    device.removeFile("/gap.bin");
    device.addFile(path, content);
}

bool oneRun(const std::string &clusters) { return !clusters.empty() && clusters.find("> <") == std::string::npos; }

std::string readAll(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DeviceLinear : public ::testing::Test {
protected:
    DeviceLinear() : device(std::make_unique<DeviceImage>(testName(), "Linkscou")) {}

    void SetUp() override { theDevice() = DeviceState{}; }

    void mount()
    {
        ASSERT_TRUE(device->mount()) << "the device tests need FUSE: " << device->why();
        env = std::make_unique<ScopedEnv>(std::initializer_list<std::pair<const char *, std::optional<std::string>>>{
            {"LINKSCOUT_DRIVES", device->driveEntry('E')}, {"LC_ALL", "en_US.UTF-8"}});
    }

    std::filesystem::path onDevice(const std::string &relative) const { return device->mountPoint() / relative; }

    // The message boxes the dialog shows as it starts on the mounted device, which is when it runs the check.
    static std::vector<std::wstring> boxesShownAtStart()
    {
        MessageBoxRecorder boxes;
        CLinkscoutManagerDlg dialog;
        EXPECT_TRUE(dialog.Create(IDD_LINKSCOUTMANAGER_DIALOG));
        return boxes.texts();
    }

    static std::string testName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

    const std::string font = randomBytes(20000, 7);
    const std::string icons = randomBytes(10240, 8);
    std::unique_ptr<DeviceImage> device;
    std::unique_ptr<ScopedEnv> env;
};

TEST_F(DeviceLinear, ContiguousFilesShowNothing)
{
    device->addFile("/Linkscou/Font/Font.100", font);
    device->addFile("/Linkscou/Image/IconRes.100", icons);
    mount();
    EXPECT_TRUE(boxesShownAtStart().empty());
}

TEST_F(DeviceLinear, FragmentedFontIsCopiedAnewIntoOneRun)
{
    addFragmented(*device, "/Linkscou/Font/Font.100", font);
    device->addFile("/Linkscou/Image/IconRes.100", icons);
    ASSERT_FALSE(oneRun(device->clusters("/Linkscou/Font/Font.100")));
    mount();
    EXPECT_EQ(boxesShownAtStart(), (std::vector<std::wstring>{L"0:/Linkscou/Font/Font.100 is not linear.",
                                                              L"Before org file is removed."}));
    EXPECT_EQ(readAll(onDevice("Linkscou/Font/Font.100")), font);
    EXPECT_FALSE(std::filesystem::exists(onDevice("Linear.tmp")));
    device->unmount();
    EXPECT_TRUE(oneRun(device->clusters("/Linkscou/Font/Font.100"))) << device->clusters("/Linkscou/Font/Font.100");
    EXPECT_TRUE(device->consistent());
}

// A run ended while "Before org file is removed." showed leaves Linear.tmp in
// the root; the next start's copy rewrites it without harm to either FAT.
TEST_F(DeviceLinear, StaleTemporaryFileIsRewrittenAndTheVolumeStaysClean)
{
    addFragmented(*device, "/Linkscou/Font/Font.100", font);
    device->addFile("/Linkscou/Image/IconRes.100", icons);
    device->addFile("/Linear.tmp", randomBytes(30000, 9));
    mount();
    EXPECT_EQ(boxesShownAtStart(), (std::vector<std::wstring>{L"0:/Linkscou/Font/Font.100 is not linear.",
                                                              L"Before org file is removed."}));
    device->unmount();
    EXPECT_TRUE(device->consistent());
    EXPECT_TRUE(oneRun(device->clusters("/Linkscou/Font/Font.100"))) << device->clusters("/Linkscou/Font/Font.100");
    ASSERT_TRUE(device->mount());
    EXPECT_EQ(readAll(onDevice("Linkscou/Font/Font.100")), font);
    EXPECT_FALSE(std::filesystem::exists(onDevice("Linear.tmp")));
}

TEST_F(DeviceLinear, MissingFontLeavesTheIconsChecked)
{
    addFragmented(*device, "/Linkscou/Image/IconRes.100", icons);
    mount();
    EXPECT_EQ(boxesShownAtStart(), (std::vector<std::wstring>{L"0:/Linkscou/Image/IconRes.100 is not linear.",
                                                              L"Before org file is removed."}));
}

// A file shorter than one sector has nothing to compare and is never copied.
TEST_F(DeviceLinear, FileOfLessThanASectorPasses)
{
    device->addFile("/Linkscou/Font/Font.100", randomBytes(300, 3));
    mount();
    EXPECT_TRUE(boxesShownAtStart().empty());
}

// The temporary file cannot be made (a folder holds its name): the original stays.
TEST_F(DeviceLinear, FailedCopyKeepsTheOriginal)
{
    addFragmented(*device, "/Linkscou/Font/Font.100", font);
    device->addFolder("/Linear.tmp");
    mount();
    const std::vector<std::wstring> boxes = boxesShownAtStart();
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], L"0:/Linkscou/Font/Font.100 is not linear.");
    EXPECT_EQ(boxes[1], L"0:/Linkscou/Font/Font.100 could not be copied; the original is kept.");
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), L"Before org file is removed."), 0);
    EXPECT_EQ(readAll(onDevice("Linkscou/Font/Font.100")), font);
}

// The device is pulled while the check's message box is up: the box's loop
// delivers the device change, and the copy then builds no path at all.
TEST_F(DeviceLinear, DeviceThatGoesAwayDuringTheCheckIsLeftAlone)
{
    addFragmented(*device, "/Linkscou/Font/Font.100", font);
    mount();
    bool pulled = false;
    MessageBoxRecorder boxes([&](const CString &text) {
        if (pulled || text.Find(L" is not linear.") < 0)
            return;
        pulled = true;
        device->unmount();
        apptest::pumpUntil([] { return !HasDevice(); }, 30000);
    });
    CLinkscoutManagerDlg dialog;
    ASSERT_TRUE(dialog.Create(IDD_LINKSCOUTMANAGER_DIALOG));
    EXPECT_TRUE(pulled);
    EXPECT_EQ(theDevice().driveLetter, '0');
    EXPECT_EQ(boxes.texts(), std::vector<std::wstring>{L"0:/Linkscou/Font/Font.100 is not linear."});
    CString drive;
    dialog.GetDlgItem(IDC_STATIC_DRIVE)->GetWindowText(drive);
    EXPECT_EQ(drive, CString(L"Need to Connect Linkscout to USB"));
    EXPECT_FALSE(std::filesystem::exists("0:\\Linear.tmp"));
    EXPECT_TRUE(device->consistent());
    EXPECT_FALSE(oneRun(device->clusters("/Linkscou/Font/Font.100")));
}

// Exit pressed while the check's box is up: the modal loop ends once the check has run to its end.
TEST_F(DeviceLinear, ExitDuringTheCheckEndsTheDialogAfterIt)
{
    addFragmented(*device, "/Linkscou/Font/Font.100", font);
    mount();
    CLinkscoutManagerDlg dialog;
    MessageBoxRecorder boxes([&](const CString &text) {
        if (text.Find(L" is not linear.") >= 0)
            dialog.GetDlgItem(IDOK)->SendMessage(BM_CLICK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(boxes.texts().size(), 2u);
    EXPECT_EQ(readAll(onDevice("Linkscou/Font/Font.100")), font);
}

} // namespace

namespace {

struct SizeCase {
    const char *name;
    size_t size;
    bool fragmented;
};

void PrintTo(const SizeCase &c, std::ostream *os) { *os << c.name; }

class DeviceLinearSize : public DeviceLinear, public ::testing::WithParamInterface<SizeCase> {};

// The check reads within the last whole sector, so the partial one after it
// never moves the count: right for every size, contiguous or not.
TEST_P(DeviceLinearSize, CountsWholeSectorsWhateverTheTail)
{
    const SizeCase &c = GetParam();
    const std::string content = randomBytes(c.size, 11);
    if (c.fragmented)
        addFragmented(*device, "/Linkscou/Font/Font.100", content);
    else
        device->addFile("/Linkscou/Font/Font.100", content);
    ASSERT_EQ(oneRun(device->clusters("/Linkscou/Font/Font.100")), !c.fragmented);
    mount();
    const std::vector<std::wstring> boxes = boxesShownAtStart();
    if (c.fragmented)
        EXPECT_EQ(boxes, (std::vector<std::wstring>{L"0:/Linkscou/Font/Font.100 is not linear.",
                                                    L"Before org file is removed."}));
    else
        EXPECT_TRUE(boxes.empty()) << boxes.size() << " boxes";
}

constexpr size_t kWhole = 20 * 512;

INSTANTIATE_TEST_SUITE_P(
    Tails, DeviceLinearSize,
    ::testing::Values(SizeCase{"Tail0_Contiguous", kWhole, false}, SizeCase{"Tail1_Contiguous", kWhole + 1, false},
                      SizeCase{"Tail480_Contiguous", kWhole + 480, false},
                      SizeCase{"Tail481_Contiguous", kWhole + 481, false},
                      SizeCase{"Tail511_Contiguous", kWhole + 511, false}, SizeCase{"Tail0_Fragmented", kWhole, true},
                      SizeCase{"Tail1_Fragmented", kWhole + 1, true}, SizeCase{"Tail480_Fragmented", kWhole + 480, true},
                      SizeCase{"Tail481_Fragmented", kWhole + 481, true},
                      SizeCase{"Tail511_Fragmented", kWhole + 511, true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

// The device on a FAT image mounted with fusefat: detection at start-up, the
// device information and serial number through the control-file mailbox (with
// the simulated firmware answering), Time Sync, and the records sent.
#include "AppTestSupport.h"
#include "DeviceImage.h"
#include "SimulatedFirmware.h"

#include "app/DeviceState.h"
#include "app/LinkscoutManagerDlg.h"
#include "app/Mailbox.h"
#include "devvol/rawvol/DeviceSectorDriver.h"
#include "tests/support/RealtimeClock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <memory>

namespace {

using apptest::DeviceImage;
using apptest::MessageBoxRecorder;
using apptest::ScopedEnv;
using apptest::SimulatedFirmware;
using Mode = SimulatedFirmware::Mode;

constexpr uint32_t kSerial = 0x0012ABCD;
constexpr std::array<uint8_t, 3> kDate = {117, 8, 30};

// A mounted device with its firmware; the dialog is opened by the test.
class DeviceMailbox : public ::testing::Test {
protected:
    void SetUp() override { theDevice() = DeviceState{}; }

    void attach(const std::string &topFolder, Mode mode)
    {
        device = std::make_unique<DeviceImage>(testName(), topFolder);
        ASSERT_TRUE(device->mount()) << "the device tests need FUSE: " << device->why();
        uint64_t mailbox = device->mailboxOffset();
        ASSERT_NE(mailbox, 0u);
        firmware = std::make_unique<SimulatedFirmware>(device->image(), mailbox, mode, kSerial, kDate);
        ASSERT_TRUE(firmware->running()) << "the simulated firmware needs fanotify: " << firmware->why();
        env = std::make_unique<ScopedEnv>(std::initializer_list<std::pair<const char *, std::optional<std::string>>>{
            {"LINKSCOUT_DRIVES", device->driveEntry('E')}, {"LC_ALL", "en_US.UTF-8"}});
        ASSERT_TRUE(dialog.Create(IDD_LINKSCOUTMANAGER_DIALOG));
    }

    static std::string testName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

    CString text(int id) const
    {
        CString value;
        dialog.GetDlgItem(id)->GetWindowText(value);
        return value;
    }

    std::vector<std::string> commandNames() const
    {
        std::vector<std::string> names;
        for (const auto &record : firmware->commands())
            names.emplace_back(reinterpret_cast<const char *>(record.data()));
        return names;
    }

    // Declared in the order they must go: the dialog first, the mount last.
    std::unique_ptr<DeviceImage> device;
    std::unique_ptr<SimulatedFirmware> firmware;
    std::unique_ptr<ScopedEnv> env;
    MessageBoxRecorder boxes;
    CLinkscoutManagerDlg dialog;
};

struct ReplyCase {
    const char *name;
    Mode mode;
    const wchar_t *modelLine;
    uint32_t serialAfterChange;
};

void PrintTo(const ReplyCase &c, std::ostream *os) { *os << c.name; }

class DeviceReply : public DeviceMailbox, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(DeviceReply, ReadsTheDeviceInformationOnlyFromAValidReply)
{
    const ReplyCase &c = GetParam();
    attach("Linkscou", c.mode);
    EXPECT_EQ(theDevice().driveLetter, 'E');
    EXPECT_EQ(text(IDC_STATIC_MODEL), CString(c.modelLine));
    EXPECT_EQ(text(IDC_STATIC_DRIVE), CString(L"Linkscout Drive : E"));
    EXPECT_TRUE(dialog.GetDlgItem(IDC_BUTTON_TIME_SYNC)->IsWindowEnabled());
    EXPECT_EQ(commandNames(), std::vector<std::string>{"tollen-bulk-fabricator-gateway"});
    EXPECT_TRUE(boxes.texts().empty());

    // A device change runs the keyword exchange twice: its own, then the device information's.
    dialog.SendMessage(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
    EXPECT_EQ(theDevice().serialNumber, c.serialAfterChange);
    EXPECT_EQ(commandNames().size(), c.mode == Mode::NoReply ? 1u : 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DeviceReply,
    ::testing::Values(ReplyCase{"GoodReply", Mode::GoodReply, L"Linkscout Model : LS2   (FW:170830)", kSerial},
                      ReplyCase{"WrongMagic", Mode::WrongMagic, L"Linkscout Model : LS2", 0},
                      ReplyCase{"WrongVendor", Mode::WrongVendor, L"Linkscout Model : LS2", 0},
                      ReplyCase{"NoReply", Mode::NoReply, L"Linkscout Model : LS2", 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DeviceMailbox, TimeSyncSendsTheClockAfterTheKeyword)
{
    attach("Linkscou", Mode::GoodReply);
    const std::time_t before = std::time_t(zdtest::realtimeSeconds());
    dialog.GetDlgItem(IDC_BUTTON_TIME_SYNC)->SendMessage(BM_CLICK);
    const std::time_t after = std::time_t(zdtest::realtimeSeconds());
    // The firmware looks at the mailbox when the volume is read next.
    alignas(512) uint8_t sector[512];
    ASSERT_TRUE(rawVolumeRead(0, sector, 1));
    std::vector<std::array<uint8_t, 512>> records = firmware->commands();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_STREQ(reinterpret_cast<const char *>(records[1].data()), "tollen-bulk-fabricator-gateway");
    const auto &setTime = records[2];
    EXPECT_STREQ(reinterpret_cast<const char *>(setTime.data()), "SetTime");
    // The clock sent is the local time of the click (an hour or a day may turn meanwhile).
    std::tm sent{};
    sent.tm_year = (setTime[12] | setTime[13] << 8) + 2000 - 1900;
    sent.tm_mon = setTime[14] - 1;
    sent.tm_mday = setTime[15];
    sent.tm_hour = setTime[8];
    sent.tm_min = setTime[9];
    sent.tm_sec = setTime[10];
    sent.tm_isdst = -1;
    std::time_t when = std::mktime(&sent);
    EXPECT_GE(when, before);
    EXPECT_LE(when, after);

    auto &list = static_cast<CListCtrl &>(*dialog.GetDlgItem(IDC_LIST_UPDATE));
    ASSERT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.GetItemText(0, 0), CString(L"Time Sync ... Done."));
}

// The mailbox paths name the eight-letter folder, so a model-1 device gets no command.
TEST_F(DeviceMailbox, TimeSyncWithoutAControlFileSaysTheClockWasNotSet)
{
    attach("Linkscout", Mode::GoodReply);
    EXPECT_EQ(theDevice().modelDigit, '1');
    dialog.GetDlgItem(IDC_BUTTON_TIME_SYNC)->SendMessage(BM_CLICK);
    EXPECT_TRUE(firmware->commands().empty());
    ASSERT_EQ(dialog.UpdateTexts().GetSize(), 1);
    EXPECT_EQ(dialog.UpdateTexts()[0], CString(L"Time Sync ... Failed. The device clock was not set."));
}

} // namespace

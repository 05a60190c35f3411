// A new version that fits on the device only once its old version is gone: the
// old one is deleted first and the new one fetched; one that does not fit even
// then leaves the old one and says the device is full, naming the file.
#include "UpdateRig.h"

#include <gtest/gtest.h>

namespace {

using apptest::ServedFile;
using apptest::UpdateRig;

constexpr size_t kMiB = 1024 * 1024;
constexpr const char *kOld = "/Linkscou/DB/KOR/KORGW1_L.001";
constexpr const char *kNew = "/Linkscou/DB/KOR/KORGW1_L.002";

std::string testName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

// A 16 MiB device that holds a 9 MiB course file.
class DeviceRoom : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig.device().addFolder("/Linkscou/DB/KOR");
        rig.device().addFile(kOld, oldCourse);
    }

    void update(const std::string &newCourse)
    {
        ServedFile course{"KOR", "GW1", "L", "", "/DBfiles/KOR/GW1/", "2", "", "KORGW1_L.002", newCourse};
        ServedFile icon{"KOR", "", "C", "I", "/DBfiles/Common/", "101", "", "IconRes.101", "icon"};
        rig.server().describe({{"Korea", "KOR"}}, {{"KOR", {course, icon}}});
        ASSERT_TRUE(rig.attach()) << rig.why();
        rig.start();
        rig.chooseCountry(1);
        ASSERT_TRUE(rig.clickDownload());
    }

    void expectCleanVolume()
    {
        rig.unmount();
        bool clean = false;
        std::string report = rig.fsck(&clean);
        EXPECT_TRUE(clean) << report;
    }

    UpdateRig rig{testName(), 100, 16 * 1024};
    const std::string oldCourse = apptest::randomBytes(9 * kMiB, 1);
};

TEST_F(DeviceRoom, NewVersionThatFitsOnlyWithoutTheOldOneReplacesIt)
{
    const std::string newCourse = apptest::randomBytes(9 * kMiB, 2);
    update(newCourse);
    EXPECT_EQ(rig.takeBoxes(), std::vector<std::wstring>{L"Downloaded 2 files."});
    expectCleanVolume();
    EXPECT_FALSE(rig.imageHas(kOld));
    EXPECT_EQ(apptest::sha256(rig.imageFile(kNew)), apptest::sha256(newCourse));
    EXPECT_EQ(rig.imageFile("/Linkscou/Image/IconRes.101"), "icon");
}

TEST_F(DeviceRoom, NewVersionLargerThanTheDeviceLeavesTheOldOneAndSaysSo)
{
    update(apptest::randomBytes(17 * kMiB, 3));
    std::vector<std::wstring> boxes = rig.takeBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    const std::wstring prefix = L"The device is full: E:\\Linkscou\\DB\\KOR\\KORGW1_L.002 needs 17825792 bytes, but only ";
    EXPECT_EQ(boxes[0].substr(0, prefix.size()), prefix) << apptest::utf8(boxes[0]);
    EXPECT_EQ(boxes[1], L"No files to download.");
    expectCleanVolume();
    EXPECT_EQ(apptest::sha256(rig.imageFile(kOld)), apptest::sha256(oldCourse));
    EXPECT_FALSE(rig.imageHas(kNew));
}

} // namespace

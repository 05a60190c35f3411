#include "platform/win32/DriveMap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

class DriveSetting : public ::testing::Test {
protected:
    void TearDown() override { unsetenv("LINKSCOUT_DRIVES"); }
};

TEST(DriveMapParsing, TheSettingMapsLettersToRootsAndRawVolumes)
{
    auto drives = win32::parseDriveSetting("e=/mnt/dev:/dev/sdb1;F=/tmp/vol:/tmp/vol.img;G=/only/root;"
                                           "bad;7=/x;E=/again:/dup;H=:/no/root;I=/r:");
    ASSERT_EQ(drives.size(), 4u);
    EXPECT_EQ(drives[0].letter, 'E');
    EXPECT_EQ(drives[0].root, "/mnt/dev");
    EXPECT_EQ(drives[0].rawVolume, "/dev/sdb1");
    EXPECT_EQ(drives[1].rawVolume, "/tmp/vol.img");
    EXPECT_EQ(drives[2].root, "/only/root");
    EXPECT_EQ(drives[2].rawVolume, "");
    EXPECT_EQ(drives[3].letter, 'I');
    EXPECT_TRUE(win32::parseDriveSetting("").empty());
}

TEST(DriveMapParsing, RemovableMountsGetLettersFromDInMountOrder)
{
    const char *mountInfo =
        "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
        "40 28 8:17 / /media/usb\\040stick rw,nosuid shared:1 - vfat /dev/sdb1 rw,fmask=0022\n"
        "41 28 8:33 / /mnt/card rw - exfat /dev/sdc1 rw\n"
        "42 28 0:50 / /run/media/me/DEV rw master:2 - fuse.fusefat /tmp/dev.img rw\n"
        "43 28 0:51 / /mnt/other rw - ext4 /dev/sdd1 rw\n"
        "garbage line\n"
        "44 28 8:49 / /mnt/floppy rw - msdos /dev/fd0 rw";
    auto drives = win32::parseMountInfo(mountInfo);
    ASSERT_EQ(drives.size(), 4u);
    EXPECT_EQ(drives[0].letter, 'D');
    EXPECT_EQ(drives[0].root, "/media/usb stick");
    EXPECT_EQ(drives[0].rawVolume, "/dev/sdb1");
    EXPECT_EQ(drives[1].letter, 'E');
    EXPECT_EQ(drives[1].root, "/mnt/card");
    EXPECT_EQ(drives[2].root, "/run/media/me/DEV");
    EXPECT_EQ(drives[2].rawVolume, "/tmp/dev.img");
    EXPECT_EQ(drives[3].letter, 'G');

    std::string many;
    for (int i = 0; i < 30; ++i)
        many += "1 1 1:1 / /media/m" + std::to_string(i) + " rw - vfat /dev/x rw\n";
    auto full = win32::parseMountInfo(many);
    ASSERT_EQ(full.size(), 23u);
    EXPECT_EQ(full.back().letter, 'Z');
}

TEST_F(DriveSetting, LookupMaskAndPathsFollowTheSetting)
{
    setenv("LINKSCOUT_DRIVES", "G=/mnt/g:/dev/sdg;E=/mnt/dev/:/tmp/e.img", 1);
    auto drives = win32::mappedDrives();
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].letter, 'E');
    EXPECT_EQ(win32::GetLogicalDrives(), (1u << 4) | (1u << 6));
    ASSERT_TRUE(win32::lookupDrive('g'));
    EXPECT_EQ(win32::lookupDrive('G')->rawVolume, "/dev/sdg");
    EXPECT_FALSE(win32::lookupDrive('F'));
    EXPECT_FALSE(win32::lookupDrive('0'));

    struct Case { const char *windows; const char *posix; };
    const Case cases[] = {
        {"E:\\Linkscout\\App\\AppVer.txt", "/mnt/dev/Linkscout/App/AppVer.txt"},
        {"e:/a//b\\\\c", "/mnt/dev/a/b/c"}, {"E://Linkscou", "/mnt/dev/Linkscou"},
        {"E:", "/mnt/dev"}, {"E:\\", "/mnt/dev"}, {"E:rel", "/mnt/dev/rel"},
        {"\\\\.\\E:", "/tmp/e.img"}, {"\\\\.\\g:", "/dev/sdg"},
        {"E:\\a\\.\\b\\..\\c", "/mnt/dev/a/c"}, {"E:\\..\\..\\etc\\passwd", "/mnt/dev/etc/passwd"},
        {"E:/a/../..", "/mnt/dev"}, {"E:..", "/mnt/dev"}, {"E:\\a..b\\.x", "/mnt/dev/a..b/.x"},
    };
    for (const Case &c : cases) {
        auto posix = win32::toPosixPath(c.windows);
        ASSERT_TRUE(posix) << c.windows;
        EXPECT_EQ(*posix, c.posix) << c.windows;
    }
    for (const char *missing : {"F:\\x", "relative\\path", "\\\\.\\F:", "", "E", "\\\\.\\E:\\x"})
        EXPECT_FALSE(win32::toPosixPath(missing)) << missing;

    setenv("LINKSCOUT_DRIVES", "", 1);
    EXPECT_EQ(win32::GetLogicalDrives(), 0u);
}

TEST_F(DriveSetting, WithoutTheSettingTheMapComesFromMountInfo)
{
    unsetenv("LINKSCOUT_DRIVES");
    std::ifstream in("/proc/self/mountinfo");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto expected = win32::parseMountInfo(text);
    auto drives = win32::mappedDrives();
    ASSERT_EQ(drives.size(), expected.size());
    for (size_t i = 0; i < drives.size(); ++i)
        EXPECT_EQ(drives[i].root, expected[i].root);
}

} // namespace

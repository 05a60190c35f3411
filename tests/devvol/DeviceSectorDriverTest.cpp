// The sector-driver link table and the application's driver over the raw volume.
#include "DevvolTestSupport.h"
#include "MemoryDisk.h"

#include "devvol/rawvol/DeviceSectorDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace devvol_test;

namespace {

char g_letter = 'E';
char currentLetter() { return g_letter; }

class DeviceDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetModuleState();
        g_letter = 'E';
        rawVolumeSetDriveLetterSource(currentLetter);
        rawVolumeAttach(&volume);
    }
    void TearDown() override
    {
        resetModuleState();
        unsetenv("LINKSCOUT_DRIVES");
    }
    void mapImage(const std::string &image) { setenv("LINKSCOUT_DRIVES", ("E=/mnt/e:" + image).c_str(), 1); }

    ScratchDir dir;
    RawVolume volume;
};

TEST_F(DeviceDriver, LinksTakeDriveZeroThenOneThenAreRefused)
{
    char path[4] = "xyz";
    EXPECT_EQ(fatLinkDriver(&deviceSectorDriver, path), 0);
    EXPECT_STREQ(path, "0:/");
    EXPECT_EQ(fatLinkDriver(&deviceSectorDriver, path), 0);
    EXPECT_STREQ(path, "1:/");
    EXPECT_EQ(fatLinkDriver(&deviceSectorDriver, path), 1);
    EXPECT_STREQ(path, "1:/");
    EXPECT_EQ(fatLinkedDriverCount(), 2);
    EXPECT_EQ(fatUnlinkDriver("0:"), 0);
    EXPECT_EQ(fatUnlinkDriver("0:"), 1);
    EXPECT_EQ(fatUnlinkDriver("7:"), 1);
    EXPECT_EQ(fatLinkedDriverCount(), 1);
    EXPECT_EQ(fatLinkDriverLun(&deviceSectorDriver, path, 3), 0);
    EXPECT_STREQ(path, "0:/"); // the free position, not the one still linked
    EXPECT_EQ(fatLinkDriver(nullptr, path), 1);
    EXPECT_EQ(fatDriveStatus(1), 0);
}

TEST_F(DeviceDriver, ReadsAndWritesReachTheirOwnSectorsBeyondFourGigabytes)
{
    std::string image = dir.file("big.img");
    zdtest::mustRun("truncate -s 5G " + image);
    mapImage(image);
    char path[4];
    ASSERT_EQ(fatLinkDriver(&deviceSectorDriver, path), 0);
    uint8_t status = fatDriveInitialize(0);
    ASSERT_EQ(status, 0);

    std::string high = patternBytes(512, 0x800001);
    uint8_t buffer[512];
    std::memcpy(buffer, high.data(), 512);
    ASSERT_EQ(fatDriveWrite(0, buffer, 0x800001, 1), DriveOk);
    std::memset(buffer, 0, 512);
    ASSERT_EQ(fatDriveRead(0, buffer, 1, 1), DriveOk);
    EXPECT_NE(std::memcmp(buffer, high.data(), 512), 0);
    ASSERT_EQ(fatDriveRead(0, buffer, 0x800001, 1), DriveOk);
    EXPECT_EQ(std::memcmp(buffer, high.data(), 512), 0);
    EXPECT_EQ(fatLastReadSector, 0x800001u);
    EXPECT_EQ(fatDriveRead(0, buffer, uint32_t((5ull << 30) / 512), 1), DriveError);
    EXPECT_EQ(fatLastReadSector, uint32_t((5ull << 30) / 512));

    uint32_t sectors = 0;
    ASSERT_EQ(fatDriveControl(0, DriveGetSectorCount, &sectors), DriveOk);
    EXPECT_EQ(sectors, (5ull << 30) / 512);
    uint8_t size[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    ASSERT_EQ(fatDriveControl(0, DriveGetSectorSize, size), DriveOk);
    EXPECT_EQ(size[0], 0x00);
    EXPECT_EQ(size[1], 0x02);
    EXPECT_EQ(size[2], 0xAA);
    uint32_t block = 0;
    ASSERT_EQ(fatDriveControl(0, DriveGetBlockSize, &block), DriveOk);
    EXPECT_EQ(block, 512u);
    EXPECT_EQ(fatDriveControl(0, DriveFlush, nullptr), DriveOk);
    EXPECT_EQ(fatDriveControl(0, 9, &block), DriveBadParameter);
}

TEST_F(DeviceDriver, AVolumeThatCannotBeOpenedIsNotReadyUntilItCan)
{
    std::string image = dir.file("v.img");
    makeFatImage(image, "-F 12", 1024);
    mapImage(image);
    g_letter = 'Q';
    char path[4];
    ASSERT_EQ(fatLinkDriver(&deviceSectorDriver, path), 0);
    EXPECT_EQ(fatDriveInitialize(0), DriveNotInitialized);
    uint32_t sectors = 0;
    EXPECT_EQ(fatDriveControl(0, DriveGetSectorCount, &sectors), DriveNotReady);
    FatVolume fat{};
    ASSERT_EQ(fatMount(&fat, u"0:", 0), FatOk);
    FatFileInfo info{};
    EXPECT_EQ(fatStat(u"ANY", &info), FatDeviceNotReady);
    EXPECT_EQ(fatStat(u"ANY", &info), FatDeviceNotReady);
    g_letter = 'E';
    EXPECT_EQ(fatStat(u"ANY", &info), FatFileNotFound);
    EXPECT_TRUE(rawVolumeOpenDrive());
    g_letter = '0';
    EXPECT_FALSE(rawVolumeOpenDrive());
    EXPECT_FALSE(rawVolumeRead(0, &info, 1));
}

} // namespace

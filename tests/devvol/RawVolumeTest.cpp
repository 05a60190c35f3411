// The raw volume layer on both families: 64-bit positions on a device larger than
// 4 GiB, the end of the device, and the handle's lifetime.
#include "DevvolTestSupport.h"

#include "devvol/rawvol/RawVolume9x.h"
#include "devvol/rawvol/RawVolumeNt.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace devvol_test;

namespace {

// 10485760 sectors. Byte offsets stop fitting in 32 bits at sector 8388608 (0x800000), so the last
// fifth of the device needs 64-bit positions.
constexpr uint64_t FiveGiB = 5ull << 30;

int openDescriptors()
{
    // The count includes ".", ".." and the descriptor opendir itself holds. These are the same on
    // each call, so only differences between two counts mean anything.
    int count = 0;
    DIR *fds = opendir("/proc/self/fd");
    while (readdir(fds))
        ++count;
    closedir(fds);
    return count;
}

void pwriteAt(const std::string &image, uint64_t offset, const std::string &data)
{
    int fd = ::open(image.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, data.data(), data.size(), off_t(offset)), ssize_t(data.size()));
    ::close(fd);
}

std::string preadAt(const std::string &image, uint64_t offset, size_t size)
{
    std::string data(size, '\0');
    int fd = ::open(image.c_str(), O_RDONLY);
    EXPECT_EQ(::pread(fd, data.data(), size, off_t(offset)), ssize_t(size));
    ::close(fd);
    return data;
}

class RawVolumeFamilies : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        image = dir.file("big.img");
        // truncate makes a sparse file, so the 5 GiB take up almost no disk space.
        zdtest::mustRun("truncate -s 5G " + image);
        // E has an image behind its mount point, while F has a mount point alone and so no raw
        // volume to read.
        setenv("LINKSCOUT_DRIVES", ("E=/mnt/e:" + image + ";F=/mnt/f").c_str(), 1);
        // For "nt" the variable stays unset, since NT is the family used without it.
        if (std::string(GetParam()) != "nt")
            setenv("ZANDREL_WINDOWS_FAMILY", GetParam(), 1);
    }
    void TearDown() override
    {
        unsetenv("ZANDREL_WINDOWS_FAMILY");
        unsetenv("LINKSCOUT_DRIVES");
    }
    ScratchDir dir;
    std::string image;
};

TEST_P(RawVolumeFamilies, SectorsOfAVolumeLargerThanFourGigabytesAreReachedAtTheirOwnPlace)
{
    RawVolume volume;
    ASSERT_TRUE(volume.open("e:\\anything"));
    EXPECT_EQ(volume.sectorCount(), FiveGiB / 512);
    // Each value passes a limit: 70000 does not fit in 16 bits, 4194304 starts at 2 GiB, where a
    // signed 32-bit offset turns negative, and 0x800001 starts at 4 GiB + 512, which cut to 32
    // bits would be sector 1. The last value is the device's final sector.
    const uint32_t sectors[] = {0, 70000, 4194304, 0x800001, 10000000, uint32_t(FiveGiB / 512 - 1)};
    for (uint32_t sector : sectors) {
        std::string data = patternBytes(512, sector);
        ASSERT_TRUE(volume.writeSectors(sector, data.data(), 1)) << sector;
        EXPECT_EQ(preadAt(image, uint64_t(sector) * 512, 512), data) << sector;
    }
    EXPECT_EQ(preadAt(image, 35840000, 512), patternBytes(512, 70000));
    std::string direct = patternBytes(1024, 99);
    // Sector 0x800000 starts at exactly 4 GiB. The two sectors written here replace what the loop
    // left in 0x800001.
    pwriteAt(image, 0x800000ull * 512, direct);
    char back[1024];
    ASSERT_TRUE(volume.readSectors(0x800000, back, 2));
    EXPECT_EQ(std::memcmp(back, direct.data(), 1024), 0);
    // Sector 1 is where 0x800001 would land if its offset lost the upper bits, so it must not hold
    // the second half of the pattern.
    ASSERT_TRUE(volume.readSectors(1, back, 1));
    EXPECT_NE(std::memcmp(back, direct.data() + 512, 512), 0);
}

TEST_P(RawVolumeFamilies, TransfersPastTheEndOrOnUnmappedDrivesFail)
{
    RawVolume volume;
    ASSERT_TRUE(volume.open("E:\\"));
    uint32_t last = uint32_t(FiveGiB / 512 - 1);
    char buffer[1024] = {};
    EXPECT_TRUE(volume.readSectors(last, buffer, 1));
    EXPECT_FALSE(volume.readSectors(last, buffer, 2));
    EXPECT_FALSE(volume.readSectors(last + 1, buffer, 1));
    EXPECT_FALSE(volume.writeSectors(last + 1, buffer, 1));
    // In 32 bits 0xFFFFFFFF + 2 wraps to 1, which would look like a request inside the device.
    EXPECT_FALSE(volume.writeSectors(0xFFFFFFFF, buffer, 2));
    volume.close();
    // A second close must do no harm, and reads after it must fail.
    volume.close();
    EXPECT_FALSE(volume.readSectors(0, buffer, 1));

    RawVolume unmapped;
    bool opened = unmapped.open("Q:\\");
    EXPECT_FALSE(unmapped.readSectors(0, buffer, 1));
    RawVolume noRawVolume;
    // The result of open is ignored because only the failing read is required of both families.
    noRawVolume.open("F:\\");
    EXPECT_FALSE(noRawVolume.readSectors(0, buffer, 1));
    EXPECT_EQ(opened, std::string(GetParam()) != "nt"); // the legacy device opens without a drive
}

TEST_P(RawVolumeFamilies, AShortTransferIsAFailure)
{
    std::string small = dir.file("small.img");
    writeFile(small, patternBytes(8 * 512, 1));
    setenv("LINKSCOUT_DRIVES", ("E=/mnt/e:" + small).c_str(), 1);
    RawVolume volume;
    ASSERT_TRUE(volume.open("E:"));
    char buffer[1024];
    ASSERT_TRUE(volume.readSectors(6, buffer, 2));

    // A file-size limit inside the volume cuts the write short.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit cut = saved;
    // The limit is 3172 bytes: sectors 0 to 5 fit whole and sector 6 gets 100 bytes. The write at
    // 6 is therefore cut short, while the one at 5 ends at 3072 and succeeds.
    cut.rlim_cur = 6 * 512 + 100;
    // Writing past the limit raises SIGXFSZ, which by default ends the process; ignored, it lets
    // the write return to the caller.
    sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
    bool wrote = volume.writeSectors(6, buffer, 2);
    bool wroteBelow = volume.writeSectors(5, buffer, 1);
    // The limit holds for the whole process, so it is lifted before the checks, whose output may
    // itself go to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    EXPECT_FALSE(wrote);
    EXPECT_TRUE(wroteBelow);

    // The file now has 3684 bytes: sector 6 is whole and sector 7 has only 100 bytes, so any read
    // that touches 7 comes up short.
    ASSERT_EQ(truncate(small.c_str(), 7 * 512 + 100), 0); // shrinks behind the open volume
    EXPECT_FALSE(volume.readSectors(6, buffer, 2));
    EXPECT_FALSE(volume.readSectors(7, buffer, 1));
    EXPECT_TRUE(volume.readSectors(6, buffer, 1));
}

TEST_P(RawVolumeFamilies, DestroyingAnOpenVolumeClosesItsHandle)
{
    int before = openDescriptors();
    {
        RawVolume volume;
        ASSERT_TRUE(volume.open("E:\\"));
        char buffer[512];
        ASSERT_TRUE(volume.readSectors(0, buffer, 1));
        EXPECT_GT(openDescriptors(), before);
        ASSERT_TRUE(volume.open("E:\\")); // opening again keeps one handle, not two
        ASSERT_TRUE(volume.readSectors(0, buffer, 1));
        EXPECT_LE(openDescriptors(), before + 2);
    }
    // Compared after the block, when the destructor has run without a call to close.
    EXPECT_EQ(openDescriptors(), before);
}

INSTANTIATE_TEST_SUITE_P(Families, RawVolumeFamilies, ::testing::Values("nt", "9x", "95b", "95"));

TEST(RawVolumeChoice, TheVersionQueryPicksTheImplementation)
{
    // The values pin the boundary: 0x80000000 itself still counts as NT and 0x80000001 does not.
    // In 0x0A280105 the low bytes give version 5.1, with the top bit clear.
    EXPECT_TRUE(RawVolume::isNtFamily(0x80000000u));
    EXPECT_TRUE(RawVolume::isNtFamily(0x0A280105u));
    EXPECT_FALSE(RawVolume::isNtFamily(0x80000001u));
    EXPECT_FALSE(RawVolume::isNtFamily(0xC0000A04u));

    unsetenv("ZANDREL_WINDOWS_FAMILY");
    RawVolume nt;
    EXPECT_NE(dynamic_cast<RawVolumeNt *>(&nt.implementation()), nullptr);
    EXPECT_TRUE(nt.lock());
    EXPECT_TRUE(nt.unlock());
    // The legacy implementation used directly refuses to open while the family is NT.
    RawVolume9x legacyOnNt;
    EXPECT_FALSE(legacyOnNt.open("E:\\"));

    setenv("ZANDREL_WINDOWS_FAMILY", "9x", 1);
    RawVolume legacy;
    auto *impl = dynamic_cast<RawVolume9x *>(&legacy.implementation());
    ASSERT_NE(impl, nullptr);
    setenv("LINKSCOUT_DRIVES", "E=/mnt/e:/dev/null", 1);
    ASSERT_TRUE(legacy.open("e:"));
    EXPECT_TRUE(impl->usesExtendedCalls());
    EXPECT_TRUE(legacy.lock());
    EXPECT_TRUE(legacy.unlock());
    // On this family open succeeds even for an unmapped drive, so it is the lock that fails here.
    // The unlock after it still reports success.
    EXPECT_FALSE(legacy.open("Q:") && legacy.lock());
    EXPECT_TRUE(legacy.unlock());
    // impl stays in use across these opens: each open looks at the family again, and the answer
    // goes from true for 9x to false for 95 and back to true for 95b.
    setenv("ZANDREL_WINDOWS_FAMILY", "95", 1);
    ASSERT_TRUE(legacy.open("E:"));
    EXPECT_FALSE(impl->usesExtendedCalls());
    setenv("ZANDREL_WINDOWS_FAMILY", "95b", 1);
    ASSERT_TRUE(legacy.open("E:"));
    EXPECT_TRUE(impl->usesExtendedCalls());
    unsetenv("ZANDREL_WINDOWS_FAMILY");
    unsetenv("LINKSCOUT_DRIVES");
}

} // namespace

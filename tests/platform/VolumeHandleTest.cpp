#include "platform/win32/VolumeHandle.h"

#include <gtest/gtest.h>

#include "tests/support/DriveSetting.h"

#include "tests/support/Command.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string makeImage(const char *folder, size_t bytes)
{
    std::string pattern = std::string(folder) + "/volume-XXXXXX";
    int fd = mkstemp(pattern.data());
    EXPECT_GE(fd, 0);
    std::vector<uint8_t> data(bytes);
    for (size_t i = 0; i < bytes; ++i)
        data[i] = uint8_t(i * 31 + i / 512);
    EXPECT_EQ(::write(fd, data.data(), bytes), ssize_t(bytes));
    ::close(fd);
    return pattern;
}

class VolumeHandleOn : public ::testing::TestWithParam<const char *> {};

// On ext4 (/tmp) reads bypass the cache; tmpfs takes O_DIRECT only on newer kernels.
TEST_P(VolumeHandleOn, ReadsAnyBufferAndSeesItsOwnWrites)
{
    std::string image = makeImage(GetParam(), 3 << 20);
    win32::VolumeHandle volume;
    ASSERT_TRUE(volume.openPath(image));
    EXPECT_EQ(volume.sectorCount(), (3u << 20) / 512);
    if (std::string(GetParam()) == "/tmp") {
        EXPECT_TRUE(volume.readsDirect());
    }

    std::vector<uint8_t> big((2 << 20) + 1);
    uint8_t *unaligned = big.data() + 1; // larger than the bounce buffer, and not aligned
    ASSERT_TRUE(volume.readSectors(3, unaligned, 4096));
    for (size_t i = 0; i < 4096 * 512; i += 4099)
        ASSERT_EQ(unaligned[i], uint8_t((3 * 512 + i) * 31 + (3 * 512 + i) / 512)) << i;

    std::vector<uint8_t> sector(512, 0x5A);
    ASSERT_TRUE(volume.writeSectors(100, sector.data(), 1));
    alignas(4096) uint8_t back[512];
    ASSERT_TRUE(volume.readSectors(100, back, 1));
    EXPECT_EQ(std::memcmp(back, sector.data(), 512), 0);
    EXPECT_FALSE(volume.readSectors(6144, back, 1));
    EXPECT_FALSE(volume.writeSectors(6143, big.data(), 2));
    volume.close();
    EXPECT_FALSE(volume.readSectors(0, back, 1));
    EXPECT_EQ(volume.sectorCount(), 0u);
    std::remove(image.c_str());
}

INSTANTIATE_TEST_SUITE_P(FileSystems, VolumeHandleOn, ::testing::Values("/tmp", "/dev/shm"));

// Reads run on several threads at once (the FAT module reads ahead on its
// own): aligned and unaligned buffers, so that the bounce block is contended.
TEST_P(VolumeHandleOn, ReadsOnSeveralThreadsAtOnceEachGetTheirSectors)
{
    std::string image = makeImage(GetParam(), 3 << 20);
    win32::VolumeHandle volume;
    ASSERT_TRUE(volume.openPath(image));
    std::vector<std::thread> readers;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&, t] {
            std::vector<uint8_t> block((64 << 10) + 1);
            uint8_t *buffer = block.data() + (t % 2); // odd threads read into unaligned memory
            for (int round = 0; round < 40; ++round) {
                const uint32_t first = uint32_t((t * 977 + round * 131) % 6000);
                if (!volume.readSectors(first, buffer, 128 < 6144 - first ? 128 : 6144 - first)) {
                    ++wrong[t];
                    continue;
                }
                const size_t at = size_t(first) * 512 + 777;
                if (buffer[777] != uint8_t(at * 31 + at / 512))
                    ++wrong[t];
            }
        });
    for (std::thread &reader : readers)
        reader.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
    volume.close();
    std::remove(image.c_str());
}

TEST(VolumeHandle, DevicePathsGoThroughTheDriveMap)
{
    std::string image = makeImage("/tmp", 4096);
    zdtest::DriveSetting drives("E=/mnt/e:" + image);
    win32::VolumeHandle volume;
    EXPECT_TRUE(volume.openDevice("\\\\.\\E:"));
    EXPECT_EQ(volume.sectorCount(), 8u);
    EXPECT_FALSE(volume.openDevice("\\\\.\\F:"));
    EXPECT_FALSE(volume.isOpen());
    EXPECT_FALSE(volume.openDevice("E:\\"));
    std::remove(image.c_str());
}

// A loop device over an image file, detached at destruction.
struct LoopDevice {
    std::string path;
    std::string error;

    explicit LoopDevice(const std::string &image)
    {
        zdtest::CommandResult attach = zdtest::runCommand("losetup -f --show " + image, {}, zdtest::Stderr::Merge);
        error = attach.out;
        if (attach.ok() && error.starts_with("/dev/loop"))
            path = error.substr(0, error.find('\n'));
    }
    ~LoopDevice()
    {
        if (!path.empty()) {
            EXPECT_TRUE(zdtest::runCommand("losetup -d " + path).ok());
        }
    }
};

// A 5 GiB sparse image behind a loop device: the size comes from BLKGETSIZE64 and
// reads go through O_DIRECT on the block device, as they do on a real card reader.
TEST(VolumeHandle, BlockDevicesReportTheirSizeAndAreReadDirect)
{
    constexpr uint64_t Bytes = 5ull << 30;
    constexpr uint64_t High = 0x800001; // past 4 GiB
    std::string image = makeImage("/tmp", 512);
    ASSERT_EQ(truncate(image.c_str(), off_t(Bytes)), 0);
    std::vector<uint8_t> sector(512);
    for (size_t i = 0; i < sector.size(); ++i)
        sector[i] = uint8_t(i ^ 0x3C);
    {
        LoopDevice loop(image);
        ASSERT_FALSE(loop.path.empty()) << "this test needs a loop device (root and the loop driver): "
                                        << loop.error;
        win32::VolumeHandle volume;
        {
            zdtest::DriveSetting drives("E=/mnt/e:" + loop.path);
            ASSERT_TRUE(volume.openDevice("\\\\.\\E:"));
        }
        EXPECT_EQ(volume.sectorCount(), Bytes / 512);
        EXPECT_TRUE(volume.readsDirect());
        ASSERT_TRUE(volume.writeSectors(High, sector.data(), 1));
        std::vector<uint8_t> back(512);
        ASSERT_TRUE(volume.readSectors(High, back.data(), 1));
        EXPECT_EQ(back, sector);
        ASSERT_TRUE(volume.readSectors(1, back.data(), 1));
        EXPECT_NE(back, sector);
        EXPECT_FALSE(volume.readSectors(Bytes / 512, back.data(), 1));
    }
    std::vector<uint8_t> onImage(512);
    int fd = ::open(image.c_str(), O_RDONLY);
    ASSERT_EQ(::pread(fd, onImage.data(), 512, off_t(High * 512)), 512);
    ::close(fd);
    EXPECT_EQ(onImage, sector);
    std::remove(image.c_str());
}

} // namespace

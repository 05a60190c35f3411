// Volume creation, free-space counting and the text functions.
#include "DevvolTestSupport.h"
#include "MemoryDisk.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

using namespace devvol_test;

namespace {

// Copies the bytes instead of casting the pointer, so the field may lie at any offset. The result
// has the host's byte order and equals the on-disk value on a little-endian host.
uint32_t le32(const uint8_t *p) { uint32_t v; std::memcpy(&v, p, 4); return v; }
uint16_t le16(const uint8_t *p) { uint16_t v; std::memcpy(&v, p, 2); return v; }

// Formats a blank disk in memory, so that the resulting sectors can be inspected directly. Linking
// is left to each test, since some set a drive status first or format with nothing linked.
class FormatOnMemory : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetModuleState();
        memoryDisk(0).clear();
    }
    void TearDown() override { resetModuleState(); }
    void link(uint64_t sectors, uint32_t blockSize = 512)
    {
        memoryDisk(0).sectorCount = sectors;
        memoryDisk(0).blockSize = blockSize;
        char path[4];
        linkMemoryDisk(0, &volume, path);
    }
    FatVolume volume{};
};

TEST_F(FormatOnMemory, AFourGigabyteDeviceGetsTheAutomaticFat32Layout)
{
    // 0x800000 sectors of 512 bytes are 4 GiB.
    link(0x800000);
    ASSERT_EQ(fatFormat(u"0:", FatFormatWholeDevice, 0), FatOk);
    const uint8_t *boot = memoryDisk(0).sector(0);
    EXPECT_EQ(boot[13], 64);
    // The 511 reserved sectors and the 1025 sectors of the FAT add up to 1536, the dataStart
    // expected after the mount. The area in front of the data therefore has room for a single FAT.
    EXPECT_EQ(le16(boot + 14), 511);
    EXPECT_EQ(le32(boot + 36), 1025u);
    EXPECT_EQ(boot[21], 0xF0);
    EXPECT_EQ(std::memcmp(boot + 71, "NO NAME    FAT32   ", 19), 0);
    // Sector 6 holds the backup of the boot sector and has to match it byte for byte.
    EXPECT_EQ(std::memcmp(memoryDisk(0).sector(6), boot, 512), 0);
    ASSERT_EQ(fatMount(&volume, u"0:", 1), FatOk);
    EXPECT_EQ(volume.fatType, Fat32);
    EXPECT_EQ(volume.dataStart, 1536u);
    // The entry count includes the two reserved entries at the front, and the root directory of a
    // FAT32 volume takes one cluster, so three are not free.
    EXPECT_EQ(volume.freeClusterCount, volume.fatEntryCount - 3);
    writeFatFile(u"0:/AFTER.TXT", "formatted");
    EXPECT_EQ(readFatFile(u"AFTER.TXT"), "formatted");
}

TEST_F(FormatOnMemory, ArgumentsDevicesAndUnitsThatCannotBeUsed)
{
    EXPECT_EQ(fatFormat(u"0:", 2, 0), FatBadParameter);
    EXPECT_EQ(fatFormat(u"3:", 1, 0), FatBadVolumeNumber);
    // Has to come before link: the volume number is valid, but no volume object has been
    // registered for it yet.
    EXPECT_EQ(fatFormat(u"0:", 1, 0), FatNoVolumeObject);
    link(127);
    EXPECT_EQ(fatFormat(u"0:", 1, 0), FatDeviceError);
    memoryDisk(0).sectorCount = 4200; // FAT16 by count, fewer than 4086 clusters once laid out
    EXPECT_EQ(fatFormat(u"0:", 1, 1), FatFormatFailed);
    resetModuleState();
    // The status is set before the link so that it is in place when the format initialises the
    // drive. A write-protected drive and one that is not ready give different results.
    memoryDisk(0).initializeStatus = DriveWriteProtected;
    link(100000);
    EXPECT_EQ(fatFormat(u"0:", 1, 0), FatReadOnlyMedium);
    resetModuleState();
    memoryDisk(0).initializeStatus = DriveNotInitialized;
    link(100000);
    EXPECT_EQ(fatFormat(u"0:", 1, 0), FatDeviceNotReady);
}

TEST_F(FormatOnMemory, AllocationUnitsAreBytesOrSectorsAndOddOnesMeanAutomatic)
{
    struct Case { uint32_t unit; uint8_t sectorsPerCluster; };
    // Powers of two from 512 up are bytes and smaller ones are sectors: 4096 gives 8 sectors, 2
    // gives 2. Both are limited to 128, which is what 131072 bytes (256 sectors) and 256 sectors
    // become. 3000 is no power of two and is treated like 0.
    const Case cases[] = {{0, 4}, {3000, 4}, {131072, 128}, {4096, 8}, {2, 2}, {256, 128}, {512, 1}};
    for (const Case &c : cases) {
        link(200000); // v = 100: automatic 2048-byte clusters
        ASSERT_EQ(fatFormat(u"0:", FatFormatWholeDevice, c.unit), FatOk) << c.unit;
        EXPECT_EQ(memoryDisk(0).sector(0)[13], c.sectorsPerCluster) << c.unit;
        resetModuleState();
        memoryDisk(0).clear();
    }
}

TEST_F(FormatOnMemory, FreeCountComesFromAValidFsInfoWithoutReadingTheFat)
{
    link(100000);
    ASSERT_EQ(fatFormat(u"0:", FatFormatWholeDevice, 512), FatOk);
    ASSERT_EQ(fatMount(&volume, u"0:", 1), FatOk);
    // Cleared after the mount, which may read whatever it needs; only the count itself must not
    // touch the device.
    memoryDisk(0).reads.clear();
    uint32_t freeClusters = 0;
    FatVolume *used = nullptr;
    ASSERT_EQ(fatGetFree(u"0:", &freeClusters, &used), FatOk);
    EXPECT_EQ(used, &volume);
    EXPECT_TRUE(memoryDisk(0).reads.empty());
    EXPECT_EQ(freeClusters, volume.fatEntryCount - 3);
}

// One row of the image test: size, partition rule and allocation unit go into the format, while
// type is the FAT type expected to come out. A unit of 0 leaves the choice to the format.
struct ImageFormat {
    uint32_t kib;
    uint8_t rule;
    uint32_t unit;
    uint8_t type;
};

std::string caseName(const ImageFormat &f)
{
    return std::string(f.type == Fat12 ? "Fat12" : f.type == Fat16 ? "Fat16" : "Fat32") +
           (f.rule == FatFormatWholeDevice ? "_WholeDevice_" : "_Partitioned_") + std::to_string(f.kib) + "KiB_" +
           (f.unit ? "Cluster" + std::to_string(f.unit) : std::string("ClusterAuto"));
}
void PrintTo(const ImageFormat &f, std::ostream *os) { *os << caseName(f); }

class FormatOnImage : public ::testing::TestWithParam<ImageFormat> {};

// Formats an empty image file, writes to it and hands it to the outside tools: sfdisk for the
// partition table, fsck.fat for the structure, and mtools for the contents and the free space.
TEST_P(FormatOnImage, FormattedVolumesAreCleanForFsckAndUsableByMtools)
{
    const ImageFormat &c = GetParam();
    ScratchDir dir;
    std::string image = dir.file("new.img");
    std::string output;
    output = zdtest::mustRun("truncate -s " + std::to_string(c.kib) + "K " + image);
    std::string data = patternBytes(100000, c.kib);
    uint32_t freeClusters = 0, clusterBytes = 0;
    {
        MountedImage mounted(image);
        ASSERT_EQ(fatFormat(u"0:", c.rule, c.unit), FatOk);
        writeFatFile(u"0:/Formatted Volume File.bin", data);
        ASSERT_EQ(fatMakeDir(u"DIR"), FatOk);
        EXPECT_EQ(mounted.volume().fatType, c.type);
        FatVolume *used = nullptr;
        // Throws away the known count so that fatGetFree has to go through the FAT. The result is
        // then compared with the figure mdir prints.
        mounted.volume().freeClusterCount = FatUnknownCount; // count the FAT itself
        ASSERT_EQ(fatGetFree(u"", &freeClusters, &used), FatOk);
        clusterBytes = used->sectorsPerCluster * 512u;
        // Brings the volume's pending state onto the image before the tools read it.
        ASSERT_EQ(fatSyncVolume(used), FatOk);
    }
    // mtools takes a byte offset after "@@": the partition starts at sector 63, so 63 * 512 =
    // 32256.
    std::string target = c.rule == FatFormatPartitioned ? image + "@@" + std::to_string(63 * 512) : image;
    std::string volume = image;
    if (c.rule == FatFormatPartitioned) {
        output = zdtest::mustRun("sfdisk -d " + image);
        EXPECT_NE(output.find("start=          63"), std::string::npos) << output;
        // fsck.fat is given a file that begins with the boot sector, so the partition is copied
        // out without the 63 sectors in front.
        volume = dir.file("partition.img");
        output = zdtest::mustRun("dd if=" + image + " of=" + volume + " bs=512 skip=63 status=none");
    }
    bool clean = false;
    std::string report = fsckReport(volume, &clean);
    EXPECT_TRUE(clean) << report;
    output = zdtest::mustMtools("mcopy -n", target, "\"::Formatted Volume File.bin\" " + dir.file("out"));
    EXPECT_TRUE(readFile(dir.file("out")) == data);
    output = zdtest::mustMtools("mdir", target, "::");
    // Widened before multiplying, so the number of bytes cannot overflow 32 bits.
    std::string freeText = std::to_string(uint64_t(freeClusters) * clusterBytes);
    std::string grouped;
    for (size_t i = 0; i < freeText.size(); ++i) {
        // Groups the digits in threes from the right, as mdir prints them: 1234567 becomes "1 234
        // 567". The test for i keeps a space from appearing in front when the length is a multiple
        // of three.
        if (i && (freeText.size() - i) % 3 == 0)
            grouped += ' ';
        grouped += freeText[i];
    }
    EXPECT_NE(output.find(grouped + " bytes free"), std::string::npos) << output << grouped;
}

INSTANTIATE_TEST_SUITE_P(Layouts, FormatOnImage,
                         ::testing::Values(ImageFormat{2048, FatFormatWholeDevice, 0, Fat12},
                                           ImageFormat{16384, FatFormatWholeDevice, 1024, Fat16},
                                           ImageFormat{40960, FatFormatWholeDevice, 512, Fat32},
                                           ImageFormat{16384, FatFormatPartitioned, 0, Fat12},
                                           ImageFormat{40960, FatFormatPartitioned, 512, Fat32}),
                         [](const auto &info) { return caseName(info.param); });

// Mounts a small FAT12 image for each test and gives the output tests a helper that captures what
// one call writes.
class TextIo : public ::testing::Test {
protected:
    void SetUp() override
    {
        image = dir.file("t.img");
        makeFatImage(image, "-F 12", 1024);
        mounted = std::make_unique<MountedImage>(image);
    }
    void TearDown() override { mounted.reset(); }

    // Runs an output call on a new file and returns what it wrote.
    template <typename Write>
    std::string written(Write write, int *result)
    {
        FatFile file{};
        EXPECT_EQ(fatOpen(&file, u"OUT.TXT", FatModeWrite | FatModeCreateAlways), FatOk);
        *result = write(&file);
        // Closed before the file is read back, so that text still in the buffer is included.
        EXPECT_EQ(fatClose(&file), FatOk);
        return readFatFile(u"OUT.TXT");
    }

    ScratchDir dir;
    std::string image;
    std::unique_ptr<MountedImage> mounted;
};

TEST_F(TextIo, FormattedOutputPadsAndSignsNumbers)
{
    struct Case { const char16_t *format; int64_t value; const char *text; };
    // Fixes the finer rules: zeros go between the sign and the digits, a width never cuts a longer
    // number, and %b gives at most 16 digits, so 0x12345 prints as the bits of 0x2345.
    const Case cases[] = {
        {u"%05d", -5, "-0005"}, {u"%5d", -5, "   -5"}, {u"%-5d|", -5, "-5   |"}, {u"%d", INT_MIN, "-2147483648"},
        {u"%u", 4294967295LL, "4294967295"}, {u"%x", 255, "ff"}, {u"%X", 255, "FF"}, {u"%08X", 0xBEEF, "0000BEEF"},
        {u"%b", 5, "101"}, {u"%o", 8, "10"}, {u"%ld", 7, "7"}, {u"%lX", 0xFFFFFFFFLL, "FFFFFFFF"},
        {u"%c", 'Q', "Q"}, {u"[%%]", 0, "[%]"}, {u"%3d", 12345, "12345"}, {u"%b", 0x12345, "0010001101000101"},
    };
    for (const Case &c : cases) {
        int result = 0;
        // The table holds 64-bit values so that both -5 and 4294967295 fit. The casts reduce them
        // to the 32 bits that the call receives, and the format decides about the sign.
        std::string text = written([&](FatFile *f) { return fatPrintf(f, c.format, int32_t(uint32_t(c.value))); }, &result);
        EXPECT_EQ(text, c.text) << narrow(c.format);
        EXPECT_EQ(result, int(std::strlen(c.text))) << narrow(c.format);
    }
    int result = 0;
    EXPECT_EQ(written([](FatFile *f) { return fatPrintf(f, u"%-6s|%6s|%s", u"ab", u"cd", u"line\n"); }, &result),
              "ab    |    cd|line\r\n");
    // 6 + 1 + 6 + 1 + 4 characters and 2 for the line end: the carriage return that is added
    // counts in the result.
    EXPECT_EQ(result, 20);
    // A percent sign at the very end has no conversion and ends the output without being printed.
    EXPECT_EQ(written([](FatFile *f) { return fatPrintf(f, u"tail%"); }, &result), "tail");
}

TEST_F(TextIo, StringsAndCharactersWriteLineFeedsAsCrLf)
{
    int result = 0;
    EXPECT_EQ(written([](FatFile *f) { return fatPutString(u"one\ntwo", f); }, &result), "one\r\ntwo");
    // Three letters, CR and LF, and three letters again: the count is of characters written, not
    // of characters passed in.
    EXPECT_EQ(result, 8);
    EXPECT_EQ(written([](FatFile *f) { return fatPutChar(u'\n', f); }, &result), "\r\n");
    EXPECT_EQ(result, 2);
    std::u16string longText = u16(patternBytes(0, 0) + std::string(200, 'k'));
    EXPECT_EQ(written([&](FatFile *f) { return fatPutString(longText.c_str(), f); }, &result), std::string(200, 'k'));
    EXPECT_EQ(result, 200);

    writeFatFile(u"RO.TXT", "");
    FatFile file{};
    // It is the open mode that refuses the writes here. Both calls report this as -1 instead of a
    // count.
    ASSERT_EQ(fatOpen(&file, u"RO.TXT", FatModeRead), FatOk);
    EXPECT_EQ(fatPutString(u"refused", &file), -1);
    EXPECT_EQ(fatPrintf(&file, u"%d", 1), -1);
    ASSERT_EQ(fatClose(&file), FatOk);
}

TEST_F(TextIo, LinesAreReadWithoutCarriageReturns)
{
    writeFatFile(u"LINES.TXT", "ab\r\ncd");
    FatFile file{};
    ASSERT_EQ(fatOpen(&file, u"LINES.TXT", FatModeRead), FatOk);
    char16_t line[16];
    ASSERT_NE(fatGetLine(line, 16, &file), nullptr);
    // The carriage return is dropped and the line feed kept. The last line has no line feed and is
    // returned without one; only the call after it gives null.
    EXPECT_EQ(std::u16string(line), u"ab\n");
    ASSERT_NE(fatGetLine(line, 16, &file), nullptr);
    EXPECT_EQ(std::u16string(line), u"cd");
    EXPECT_EQ(fatGetLine(line, 16, &file), nullptr);
    ASSERT_EQ(fatSeek(&file, 0), FatOk);
    // The size includes the terminating zero, so a buffer of 2 takes one character and the line is
    // cut after "a".
    ASSERT_NE(fatGetLine(line, 2, &file), nullptr);
    EXPECT_EQ(std::u16string(line), u"a");
    ASSERT_EQ(fatClose(&file), FatOk);
}

} // namespace

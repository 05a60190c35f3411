// Mounting: FAT type by cluster count against mkfs.fat images, partition tables,
// FSInfo, FAT entry access and the volume registry.
#include "DevvolTestSupport.h"
#include "MemoryDisk.h"

#include "devvol/fat/FatMemory.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace devvol_test;

namespace {

struct ThresholdCase {
    int fatBits;
    uint32_t clusters;
    uint8_t expectedType;
    bool peersAgree; // dosfstools and mtools put 4085 and 65525 clusters in the next type
};

std::string caseName(const ThresholdCase &c)
{
    return "Fat" + std::to_string(c.fatBits) + "Made_" + std::to_string(c.clusters) + "Clusters";
}
void PrintTo(const ThresholdCase &c, std::ostream *os) { *os << caseName(c); }

class ClusterThreshold : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(ClusterThreshold, MountsTheTypeOfTheCountAndWritesWhatPeersRead)
{
    const ThresholdCase &c = GetParam();
    ScratchDir dir;
    std::string image = dir.file("t.img");
    makeImageWithClusters(image, c.fatBits, c.clusters);
    std::string data = patternBytes(70000, c.clusters);
    {
        MountedImage mounted(image);
        writeFatFile(u"0:/T.BIN", data);
        EXPECT_EQ(mounted.volume().fatType, c.expectedType);
        EXPECT_EQ(mounted.volume().fatEntryCount, c.clusters + 2);
        EXPECT_TRUE(readFatFile(u"T.BIN") == data);
    }
    if (!c.peersAgree)
        return;
    bool clean = false;
    std::string report = fsckReport(image, &clean);
    EXPECT_TRUE(clean) << report;
    std::string copied;
    zdtest::mustMtools("mcopy", image, "::T.BIN " + dir.file("out.bin"));
    EXPECT_TRUE(readFile(dir.file("out.bin")) == data);
}

INSTANTIATE_TEST_SUITE_P(Counts, ClusterThreshold,
                         ::testing::Values(ThresholdCase{12, 4084, Fat12, true},
                                           ThresholdCase{12, 4085, Fat12, false},
                                           ThresholdCase{16, 4086, Fat16, true},
                                           ThresholdCase{16, 65524, Fat16, true},
                                           ThresholdCase{16, 65525, Fat16, false},
                                           ThresholdCase{32, 65526, Fat32, true}),
                         [](const auto &info) { return caseName(info.param); });

class FatCopies : public ::testing::TestWithParam<int> {};

TEST_P(FatCopies, EveryCopyOfTheFatIsKeptEqual)
{
    int copies = GetParam();
    ScratchDir dir;
    std::string image = dir.file("f.img");
    makeFatImage(image, "-F 16 -s 1 -f " + std::to_string(copies), 8192);
    {
        MountedImage mounted(image);
        for (int i = 0; i < 5; ++i)
            writeFatFile(u16("0:/FILE" + std::to_string(i) + ".DAT"), patternBytes(9000 * (i + 1), i));
        ASSERT_EQ(fatDelete(u"FILE2.DAT"), FatOk);
        const FatVolume &v = mounted.volume();
        EXPECT_EQ(v.fatCount, copies);
        std::vector<uint8_t> first = readSectors(image, v.fatStart, v.sectorsPerFat);
        for (int copy = 1; copy < copies; ++copy)
            EXPECT_EQ(readSectors(image, v.fatStart + copy * v.sectorsPerFat, v.sectorsPerFat), first);
    }
    bool clean = false;
    std::string report = fsckReport(image, &clean);
    EXPECT_TRUE(clean) << report;
}

INSTANTIATE_TEST_SUITE_P(OneAndTwo, FatCopies, ::testing::Values(1, 2));

TEST(PartitionedImage, MountsTheFatVolumeBehindAnMbrAndSharesFilesWithMtools)
{
    ScratchDir dir;
    std::string image = dir.file("disk.img");
    std::string output;
    output = zdtest::mustRun("truncate -s 48M " + image + " && printf 'start=2048, size=40960, type=83\\n"
                         "start=43008, type=6\\n' | sfdisk -q " + image);
    // The first partition holds no FAT (no signature), so the second one is used.
    makeFatImage(image, "-F 16 --offset=43008", 0);
    std::string data = patternBytes(5000, 7);
    writeFile(dir.file("in.txt"), data);
    output = zdtest::mustMtools("mcopy", image + "@@" + std::to_string(43008 * 512), dir.file("in.txt") + " ::IN.TXT");

    MountedImage mounted(image);
    EXPECT_TRUE(readFatFile(u"0:/IN.TXT") == data);
    EXPECT_EQ(mounted.volume().volumeStart, 43008u);
    EXPECT_EQ(mounted.volume().fatType, Fat16);
}

class MemoryMount : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetModuleState();
        memoryDisk(0).clear();
        memoryDisk(1).clear();
    }
    void TearDown() override { resetModuleState(); }

    // A small mkfs.fat volume on memory disk `lun`, registered for its drive.
    void mountImage(uint8_t lun, const std::string &options, uint32_t kib, FatVolume *volume)
    {
        std::string image = m_dir.file("m" + std::to_string(lun) + ".img");
        makeFatImage(image, options, kib);
        memoryDisk(lun).load(image);
        char path[4];
        linkMemoryDisk(lun, volume, path);
    }

    ScratchDir m_dir;
    FatVolume m_volume{};
};

TEST_F(MemoryMount, PartitionSearchSkipsUnusedEntriesAndUnreadableBootSectors)
{
    std::string image = m_dir.file("v.img");
    makeFatImage(image, "-F 12", 1024);
    std::string volume = readFile(image);
    MemoryDisk &disk = memoryDisk(0);
    disk.sectorCount = 4096;
    uint8_t *mbr = disk.sector(0);
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    auto entry = [&](int i, uint8_t type, uint32_t start) {
        uint8_t *e = mbr + 446 + 16 * i;
        e[4] = type;
        std::memcpy(e + 8, &start, 4);
    };
    entry(0, 0, 100);   // unused: never read
    entry(1, 6, 200);   // unreadable
    entry(2, 6, 1000);  // the volume
    disk.failReads.insert(200);
    for (size_t n = 0; n < volume.size() / 512; ++n)
        std::memcpy(disk.sector(1000 + uint32_t(n)), volume.data() + n * 512, 512);
    char path[4];
    linkMemoryDisk(0, &m_volume, path);

    FatDir root{};
    ASSERT_EQ(fatOpenDir(&root, u"0:"), FatOk);
    EXPECT_EQ(m_volume.volumeStart, 1000u);
    EXPECT_EQ(disk.readsOf(100), 0u);
    EXPECT_EQ(disk.readsOf(200), 1u);
}

TEST_F(MemoryMount, NoBootRecordOrUnreadableDeviceGiveTheirCodes)
{
    MemoryDisk &disk = memoryDisk(0);
    disk.sectorCount = 64;
    char path[4];
    linkMemoryDisk(0, &m_volume, path);
    FatDir dir{};
    EXPECT_EQ(fatOpenDir(&dir, u""), FatNoValidVolume);
    disk.failReads.insert(0);
    EXPECT_EQ(fatOpenDir(&dir, u""), FatDeviceError);
    EXPECT_EQ(m_volume.fatType, FatNotMounted);
}

TEST_F(MemoryMount, VolumePrefixesChooseTheRegisteredObject)
{
    struct Case { const char16_t *path; int volume; const char16_t *rest; };
    const Case cases[] = {
        {u"1:/a", 1, u"/a"}, {u"0:x", 0, u"x"}, {u"a", 0, u"a"}, {u"/a:b", -1, u"/a:b"},
        {u"2:", -1, u"2:"}, {u"10:", -1, u"10:"}, {u"x:", -1, u"x:"},
    };
    for (const Case &c : cases) {
        const char16_t *p = c.path;
        EXPECT_EQ(fatParseVolume(&p), c.volume) << narrow(c.path);
        EXPECT_EQ(std::u16string(p), std::u16string(c.rest));
    }
    const char16_t *none = nullptr;
    EXPECT_EQ(fatParseVolume(&none), -1);

    FatVolume second{};
    mountImage(0, "-F 12", 1024, &m_volume);
    mountImage(1, "-F 16 -s 1", 8192, &second);
    FatFile file{};
    ASSERT_EQ(fatOpen(&file, u"1:/NEW.TXT", FatModeWrite | FatModeCreateNew), FatOk);
    ASSERT_EQ(fatClose(&file), FatOk);
    EXPECT_EQ(second.fatType, Fat16);
    EXPECT_EQ(m_volume.fatType, FatNotMounted);
    EXPECT_EQ(fatOpen(&file, u"2:/NEW.TXT", FatModeRead), FatBadVolumeNumber);
    EXPECT_EQ(fatOpen(&file, u"0:/NEW.TXT", FatModeRead), FatFileNotFound);
    EXPECT_EQ(fatMount(nullptr, u"1:", 0), FatOk);
    EXPECT_EQ(fatOpen(&file, u"1:/NEW.TXT", FatModeRead), FatNoVolumeObject);
}

TEST_F(MemoryMount, RepeatedOperationsDoNotReadTheBootRecordAgain)
{
    mountImage(0, "-F 12", 1024, &m_volume);
    FatFileInfo info{};
    EXPECT_EQ(fatStat(u"NONE", &info), FatFileNotFound);
    EXPECT_EQ(fatStat(u"NONE", &info), FatFileNotFound);
    EXPECT_EQ(memoryDisk(0).readsOf(0), 1u);
}

TEST_F(MemoryMount, ReregisteringStalesOpenObjectsAndKeepsUnflushedChanges)
{
    mountImage(0, "-F 16 -s 1", 8192, &m_volume);
    FatFile file{};
    ASSERT_EQ(fatOpen(&file, u"A.TXT", FatModeWrite | FatModeCreateNew), FatOk);
    uint32_t written = 0;
    std::string data = patternBytes(3000, 1);
    ASSERT_EQ(fatWrite(&file, data.data(), uint32_t(data.size()), &written), FatOk);
    ASSERT_EQ(fatSync(&file), FatOk);
    ASSERT_EQ(fatSeek(&file, 20000), FatOk); // allocates clusters: the FAT window is dirty now
    ASSERT_TRUE(m_volume.windowDirty);

    EXPECT_EQ(fatMount(&m_volume, u"0:", 0), FatOk);
    EXPECT_FALSE(m_volume.windowDirty);
    EXPECT_EQ(fatWrite(&file, data.data(), 1, &written), FatStaleObject);

    // The clusters allocated before the re-registration are in the FAT on the disk.
    FatVolume fresh{};
    memoryDisk(0).save(m_dir.file("after.img"));
    uint32_t freeClusters = 0;
    FatVolume *used = nullptr;
    ASSERT_EQ(fatMount(&fresh, u"0:", 1), FatOk);
    ASSERT_EQ(fatGetFree(u"0:", &freeClusters, &used), FatOk);
    uint32_t clusterBytes = fresh.sectorsPerCluster * 512u;
    uint32_t allocated = fresh.fatEntryCount - 2 - freeClusters;
    EXPECT_EQ(allocated, (20000 + clusterBytes - 1) / clusterBytes);
}

TEST_F(MemoryMount, ARemountAfterTheDriveWasLostKeepsUnflushedChanges)
{
    mountImage(0, "-F 16 -s 1", 8192, &m_volume);
    ASSERT_EQ(fatMount(&m_volume, u"0:", 1), FatOk);
    ASSERT_EQ(fatWriteFatEntry(&m_volume, 50, FatEndOfChain), FatOk);
    uint32_t fatSector = m_volume.windowSector;
    ASSERT_TRUE(m_volume.windowDirty);
    memoryDisk(0).status = DriveNotInitialized;
    FatFileInfo info{};
    EXPECT_EQ(fatStat(u"NONE", &info), FatFileNotFound); // mounts anew
    EXPECT_EQ(fatLoad16(memoryDisk(0).sector(fatSector) + 100), 0xFFFF);
}

TEST_F(MemoryMount, RegisteringAnUninitialisedObjectWritesNothing)
{
    mountImage(0, "-F 12", 1024, &m_volume);
    FatVolume garbage;
    std::memset(&garbage, 0xA5, sizeof garbage);
    garbage.fatType = Fat16;
    garbage.windowDirty = 1;
    EXPECT_EQ(fatMount(&garbage, u"0:", 0), FatOk);
    EXPECT_EQ(memoryDisk(0).writes, 0u);
    FatFileInfo info{};
    EXPECT_EQ(fatStat(u"NONE", &info), FatFileNotFound);
    EXPECT_EQ(garbage.fatType, Fat12);
}

TEST_F(MemoryMount, FailedFirstInitialisationIsRetried)
{
    mountImage(0, "-F 12", 1024, &m_volume);
    MemoryDisk &disk = memoryDisk(0);
    disk.initializeStatus = DriveNotInitialized;
    FatFileInfo info{};
    EXPECT_EQ(fatStat(u"X", &info), FatDeviceNotReady);
    EXPECT_EQ(fatStat(u"X", &info), FatDeviceNotReady);
    EXPECT_EQ(disk.initializeCalls, 2u);
    disk.initializeStatus = 0;
    EXPECT_EQ(fatStat(u"X", &info), FatFileNotFound);
    EXPECT_EQ(fatStat(u"X", &info), FatFileNotFound);
    EXPECT_EQ(disk.initializeCalls, 3u);
}

TEST_F(MemoryMount, WriteProtectionRefusesWriteAccessOnly)
{
    mountImage(0, "-F 12", 1024, &m_volume);
    memoryDisk(0).initializeStatus = DriveWriteProtected;
    memoryDisk(0).status = DriveWriteProtected;
    FatFile file{};
    EXPECT_EQ(fatOpen(&file, u"NEW", FatModeWrite | FatModeCreateNew), FatReadOnlyMedium);
    FatDir dir{};
    EXPECT_EQ(fatOpenDir(&dir, u"/"), FatOk);
    EXPECT_EQ(fatMakeDir(u"D"), FatReadOnlyMedium);
}

TEST_F(MemoryMount, DriveReportingNotInitialisedStalesObjectsAndRemounts)
{
    mountImage(0, "-F 12", 1024, &m_volume);
    FatDir dir{};
    ASSERT_EQ(fatOpenDir(&dir, u""), FatOk);
    uint16_t firstMount = m_volume.mountId;
    memoryDisk(0).status = DriveNotInitialized;
    FatFileInfo info{};
    EXPECT_EQ(fatReadDir(&dir, &info), FatStaleObject);
    memoryDisk(0).status = 0;
    EXPECT_EQ(fatReadDir(&dir, &info), FatOk);
    memoryDisk(0).status = DriveNotInitialized;
    ASSERT_EQ(fatMount(&m_volume, u"0:", 1), FatOk);
    memoryDisk(0).status = 0;
    EXPECT_NE(m_volume.mountId, firstMount);
    EXPECT_EQ(fatReadDir(&dir, &info), FatStaleObject);
}

TEST_F(MemoryMount, Fat12EntriesThatStraddleTwoSectorsReadAndWrite)
{
    mountImage(0, "-F 12 -s 1", 2048, &m_volume);
    ASSERT_EQ(fatMount(&m_volume, u"0:", 1), FatOk);
    ASSERT_EQ(m_volume.fatType, Fat12);
    const uint32_t values[] = {0xABC, 0x123, 0xFFF, 0};
    for (uint32_t cluster : {340u, 341u, 342u}) {
        for (uint32_t value : values) {
            ASSERT_EQ(fatWriteFatEntry(&m_volume, cluster, value), FatOk);
            EXPECT_EQ(fatReadFatEntry(&m_volume, cluster), value) << cluster;
        }
    }
    ASSERT_EQ(fatWriteFatEntry(&m_volume, 341, 0xABC), FatOk);
    ASSERT_EQ(fatSyncVolume(&m_volume), FatOk);
    // Cluster 341 is at bytes 511 and 512 of the FAT: upper nibble of 511, all of 512.
    const uint8_t *first = memoryDisk(0).sector(m_volume.fatStart);
    const uint8_t *second = memoryDisk(0).sector(m_volume.fatStart + 1);
    EXPECT_EQ(first[511] >> 4, 0xC);
    EXPECT_EQ(second[0], 0xAB);

    for (uint32_t cluster : {0u, 1u, m_volume.fatEntryCount}) {
        EXPECT_EQ(fatReadFatEntry(&m_volume, cluster), 1u);
        EXPECT_EQ(fatWriteFatEntry(&m_volume, cluster, 5), FatStructureError);
    }
}

TEST_F(MemoryMount, Fat32EntriesKeepTheirTopFourBits)
{
    mountImage(0, "-F 32 -s 1", 40000, &m_volume);
    ASSERT_EQ(fatMount(&m_volume, u"0:", 1), FatOk);
    ASSERT_EQ(fatWriteFatEntry(&m_volume, 100, 0xF0000000 | 0x55), FatOk);
    uint8_t *entry = m_volume.window + (100 * 4) % 512;
    entry[3] |= 0xA0;
    ASSERT_EQ(fatWriteFatEntry(&m_volume, 100, 0x0FFFFFFF), FatOk);
    EXPECT_EQ(entry[3], 0xAF);
    EXPECT_EQ(fatReadFatEntry(&m_volume, 100), 0x0FFFFFFFu);
    ASSERT_EQ(fatWriteFatEntry(&m_volume, 100, 0), FatOk);
}

TEST_F(MemoryMount, BadFsInfoLeavesCountsUnknownUntilCounted)
{
    std::string image = m_dir.file("fs.img");
    makeFatImage(image, "-F 32 -s 1", 40000);
    MemoryDisk &disk = memoryDisk(0);
    disk.load(image);
    disk.sector(1)[0] ^= 0xFF; // lead signature
    char path[4];
    linkMemoryDisk(0, &m_volume, path);
    ASSERT_EQ(fatMount(&m_volume, u"0:", 1), FatOk);
    EXPECT_EQ(m_volume.freeClusterCount, FatUnknownCount);
    EXPECT_EQ(m_volume.lastAllocatedCluster, FatUnknownCount);
    EXPECT_EQ(m_volume.fsInfoFlags, 0);

    std::array<uint8_t, 512> before;
    std::memcpy(before.data(), disk.sector(1), 512);
    writeFatFile(u"A.BIN", patternBytes(5000, 3));
    EXPECT_EQ(std::memcmp(before.data(), disk.sector(1), 512), 0);

    uint32_t freeClusters = 0;
    FatVolume *used = nullptr;
    ASSERT_EQ(fatGetFree(u"", &freeClusters, &used), FatOk);
    ASSERT_EQ(fatSyncVolume(&m_volume), FatOk);
    const uint8_t *fsInfo = disk.sector(1);
    uint32_t stored;
    std::memcpy(&stored, fsInfo + 488, 4);
    EXPECT_EQ(stored, freeClusters);
    EXPECT_EQ(fsInfo[0], 0x52);
}

} // namespace

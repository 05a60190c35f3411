// Damaged volumes: truncated images, bad boot records, broken or looping chains
// and entries out of range give a result code, never a crash or a hang.
#include "DevvolTestSupport.h"
#include "MemoryDisk.h"

#include "devvol/fat/FatChain.h"
#include "devvol/fat/FatMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace devvol_test;

namespace {

// Puts small FAT volumes into a known state, breaks chosen bytes of them and checks the result
// code of the next call. prepare builds an image with mtools, loads it on memory disk 0 and mounts
// it. Tests then change the disk's sectors through pointers from rootEntry or sector, or links of
// a chain through setFatEntry. The module may still hold what it read before, so a remount has to
// come between a change and the check. The module state is shared by the whole program, so it is
// reset before and after each test.
class Damaged : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetModuleState();
        memoryDisk(0).clear();
    }
    void TearDown() override { resetModuleState(); }

    // A mkfs.fat volume with a few files, loaded on memory disk 0 and mounted.
    void prepare(const std::string &options, uint32_t kib)
    {
        std::string image = dir.file("d.img");
        makeFatImage(image, options, kib);
        std::string output;
        writeFile(dir.file("big"), patternBytes(20000, 1));
        output = zdtest::mustMtools("mmd", image, "::SUB");
        output = zdtest::mustMtools("mcopy", image, dir.file("big") + " ::BIG.BIN");
        output = zdtest::mustMtools("mcopy", image, dir.file("big") + " \"::SUB/Long Name.bin\"");
        memoryDisk(0).load(image);
        char path[4];
        linkMemoryDisk(0, &volume, path);
        // An ASSERT in a helper returns from the helper only; the test that called prepare goes on
        // after a failed mount.
        ASSERT_EQ(fatMount(&volume, u"0:", 1), FatOk);
    }
    // The 32-byte entry of a root file, in the memory disk.
    uint8_t *rootEntry(const char *shortName)
    {
        // On FAT32 rootStart is a cluster number and has to be converted; on FAT12 and FAT16 the
        // fixed root gives a sector number directly.
        uint32_t first = volume.fatType == Fat32 ? fatClusterToSector(&volume, volume.rootStart) : volume.rootStart;
        for (uint32_t s = first; s < first + 4; ++s)
            for (uint32_t i = 0; i < 16; ++i) {
                uint8_t *e = memoryDisk(0).sector(s) + i * 32;
                // Names are stored as 11 bytes padded with spaces and without the dot, so callers
                // pass "BIG     BIN" for BIG.BIN.
                if (std::memcmp(e, shortName, 11) == 0)
                    return e;
            }
        // Records the failure but still returns a valid pointer, because callers read or write
        // through the result at once.
        ADD_FAILURE() << shortName;
        return memoryDisk(0).sector(first);
    }
    // Rewrites one FAT entry on the disk (first copy) and remounts.
    void setFatEntry(uint32_t cluster, uint32_t value)
    {
        // The new value has to reach the disk before the remount, hence the sync; the remount then
        // makes the module start again from what the disk holds.
        ASSERT_EQ(fatWriteFatEntry(&volume, cluster, value), FatOk);
        ASSERT_EQ(fatSyncVolume(&volume), FatOk);
        remount();
    }
    void remount() { ASSERT_EQ(fatMount(&volume, u"0:", 1), FatOk); }

    FatResult readWhole(const char16_t *path)
    {
        FatFile file{};
        FatResult result = fatOpen(&file, path, FatModeRead);
        if (result != FatOk)
            return result;
        // The buffer takes its size from the directory entry, not from the chain, so a chain
        // shorter than the size shows up as an error of the read.
        std::string data(file.size, '\0');
        uint32_t got = 0;
        result = fatRead(&file, data.data(), uint32_t(data.size()), &got);
        fatClose(&file);
        return result;
    }

    ScratchDir dir;
    // The module keeps using this object after the mount, so TearDown must drop the registration
    // before the fixture is destroyed.
    FatVolume volume{};
};

TEST_F(Damaged, BootRecordsWithBadFieldsAreNoValidVolume)
{
    std::string image = dir.file("b.img");
    makeFatImage(image, "-F 16 -s 1", 8192);
    std::string good = readFile(image);
    struct Field { const char *what; size_t offset; std::vector<uint8_t> bytes; };
    // Offsets are those of the boot record, values little-endian: 00 04 is 1024 bytes per sector,
    // and 17 root entries are 544 bytes, which do not fill whole sectors. One FAT sector holds 256
    // FAT16 entries, far too few for an 8 MiB volume with 512-byte clusters.
    const Field cases[] = {
        {"bytes per sector", 11, {0x00, 0x04}}, {"sectors per cluster 0", 13, {0}}, {"sectors per cluster 3", 13, {3}},
        {"reserved 0", 14, {0, 0}}, {"three FATs", 16, {3}}, {"root entries 17", 17, {17, 0}},
        {"no root entries", 17, {0, 0}}, {"total below system", 19, {10, 0}},
        {"FAT too small", 22, {1, 0}}, {"signature", 510, {0x55, 0x55}},
        {"huge total", 19, {0, 0}}, {"no FAT text", 54, {'X', 'X', 'X'}},
    };
    for (const Field &c : cases) {
        // Each case starts from the good image, so one field at a time is responsible for the
        // refusal.
        std::string bad = good;
        for (size_t i = 0; i < c.bytes.size(); ++i)
            bad[c.offset + i] = char(c.bytes[i]);
        // A 16-bit total of zero hands over to the 32-bit total at offset 32, which becomes
        // 0xFFFFFFF0 here.
        if (std::string(c.what) == "huge total")
            std::memcpy(bad.data() + 32, "\xF0\xFF\xFF\xFF", 4);
        writeFile(image, bad);
        resetModuleState();
        memoryDisk(0).clear();
        memoryDisk(0).load(image);
        char path[4];
        linkMemoryDisk(0, &volume, path);
        FatDir root{};
        // Nothing has mounted the volume explicitly, so opening the root is the first access and
        // reports the bad boot record.
        EXPECT_EQ(fatOpenDir(&root, u""), FatNoValidVolume) << c.what;
    }
}

TEST_F(Damaged, Fat32WithTooManyClustersOrABadRootIsRefusedOrAnError)
{
    prepare("-F 32 -s 1", 40000);
    uint8_t *boot = memoryDisk(0).sector(0);
    // Data clusters are numbered from 2, so 1 can never be a root. The remount still succeeds; the
    // error comes when the root is opened.
    fatStore32(boot + 44, 1); // root cluster 1
    remount();
    FatDir root{};
    EXPECT_EQ(fatOpenDir(&root, u""), FatStructureError);
    fatStore32(boot + 44, 0x0FFFFFF0);
    remount();
    EXPECT_EQ(fatOpenDir(&root, u""), FatStructureError);
    boot[13] = 1;
    // With one sector per cluster, and even after taking off two FATs of 0x00800000 sectors, about
    // 0xEF000000 clusters remain, while FAT32 numbers have only 28 bits.
    fatStore32(boot + 32, 0xF0000000u); // more clusters than FAT32 can number
    fatStore32(boot + 36, 0x00800000u);
    // Option 0 leaves the mounting to the first access, so this call succeeds and the refusal
    // appears in fatOpenDir.
    ASSERT_EQ(fatMount(&volume, u"0:", 0), FatOk);
    EXPECT_EQ(fatOpenDir(&root, u""), FatNoValidVolume);
}

TEST_F(Damaged, ATruncatedImageGivesDeviceErrors)
{
    std::string image = dir.file("t.img");
    makeFatImage(image, "-F 16 -s 1", 8192);
    std::string output;
    writeFile(dir.file("big"), patternBytes(200000, 1));
    output = zdtest::mustMtools("mcopy", image, dir.file("big") + " ::BIG.BIN");
    // 200 KiB are 400 sectors: the boot record, FATs and root are still there, but the 391
    // clusters of BIG.BIN run past the end.
    zdtest::mustRun("truncate -s 200K " + image);
    MountedImage mounted(image);
    EXPECT_EQ(readWhole(u"BIG.BIN"), FatDeviceError);
    FatFile file{};
    ASSERT_EQ(fatOpen(&file, u"NEW.BIN", FatModeWrite | FatModeCreateNew), FatOk);
    std::string data = patternBytes(400000, 2);
    uint32_t n = 0;
    EXPECT_EQ(fatWrite(&file, data.data(), uint32_t(data.size()), &n), FatDeviceError);
    // Closing needs only the FAT and the root, which lie in the part that is left, so it succeeds
    // after the failed write.
    EXPECT_EQ(fatClose(&file), FatOk);
    EXPECT_EQ(readWhole(u"NEW.BIN"), FatOk);
}

TEST_F(Damaged, ChainsThatEndEarlyOrBreakAreStructureErrors)
{
    prepare("-F 16 -s 1", 8192);
    uint32_t start = fatEntryCluster(&volume, rootEntry("BIG     BIN"));
    // BIG.BIN was copied to a fresh volume, so its clusters follow each other. Ending the chain at
    // start + 3 leaves 4 clusters, 2048 bytes, for a size of 20000.
    setFatEntry(start + 3, FatEndOfChain); // ends early
    EXPECT_EQ(readWhole(u"BIG.BIN"), FatStructureError);
    setFatEntry(start + 3, 0);             // runs into a free cluster
    EXPECT_EQ(readWhole(u"BIG.BIN"), FatStructureError);
    setFatEntry(start + 3, 1);
    EXPECT_EQ(readWhole(u"BIG.BIN"), FatStructureError);
    FatFile file{};
    ASSERT_EQ(fatOpen(&file, u"BIG.BIN", FatModeRead), FatOk);
    // The first element tells the module how many elements the table has, so it must match the
    // array.
    uint32_t table[32] = {32};
    file.seekTable = table;
    EXPECT_EQ(fatSeek(&file, 0xFFFFFFFF), FatStructureError);
    fatClose(&file);
    EXPECT_EQ(fatDelete(u"BIG.BIN"), FatStructureError);
}

TEST_F(Damaged, LoopingChainsEndWithoutHanging)
{
    prepare("-F 12 -s 1", 2048);
    uint32_t start = fatEntryCluster(&volume, rootEntry("BIG     BIN"));
    // Six clusters, 3072 bytes, now form the loop, and reading 20000 bytes goes round it more than
    // six times.
    setFatEntry(start + 5, start); // the file's chain loops back to its start
    EXPECT_EQ(readWhole(u"BIG.BIN"), FatOk); // the size ends the read
    FatFile file{};
    ASSERT_EQ(fatOpen(&file, u"BIG.BIN", FatModeRead | FatModeWrite), FatOk);
    uint32_t table[64] = {64};
    file.seekTable = table;
    // Filling the seek table needs the end of the chain, which a loop does not have, so it must
    // give up with an error.
    EXPECT_EQ(fatSeek(&file, 0xFFFFFFFF), FatStructureError);
    fatClose(&file);
    ASSERT_EQ(fatOpen(&file, u"BIG.BIN", FatModeRead | FatModeWrite), FatOk);
    // The target lies past the 20000 bytes of the file; the distance, about 196 clusters, has to
    // limit the walk.
    ASSERT_EQ(fatSeek(&file, 100000), FatOk);
    fatClose(&file);

    FatDir sub{};
    ASSERT_EQ(fatOpenDir(&sub, u"SUB"), FatOk);
    // setFatEntry mounts again, so the cursor opened before it is out of date and SUB is opened
    // anew below.
    setFatEntry(sub.startCluster, sub.startCluster); // a directory chain that loops
    FatFileInfo info{};
    info.longNameCapacity = FatInfoLongNameUnits;
    ASSERT_EQ(fatOpenDir(&sub, u"SUB"), FatOk);
    int entries = 0;
    // The limit of 100000 turns an endless listing into a failed check instead of a test that
    // hangs.
    while (fatReadDir(&sub, &info) == FatOk && info.shortName[0] && entries < 100000)
        ++entries;
    EXPECT_LT(entries, 100000);
    EXPECT_EQ(readWhole(u"SUB/NOT THERE"), FatFileNotFound);
    EXPECT_EQ(fatDelete(u"BIG.BIN"), FatOk);
}

TEST_F(Damaged, EntriesWithClustersOutOfRange)
{
    prepare("-F 16 -s 1", 8192);
    // Offset 26 holds the low half of the start cluster. 0xFFF0 lies above the roughly 16000
    // clusters of this volume, and 1 lies below the first valid number, 2.
    fatStore16(rootEntry("BIG     BIN") + 26, 0xFFF0);
    fatStore16(rootEntry("SUB        ") + 26, 1);
    remount();
    EXPECT_EQ(readWhole(u"BIG.BIN"), FatStructureError);
    FatDir sub{};
    EXPECT_EQ(fatOpenDir(&sub, u"SUB"), FatStructureError);
    EXPECT_EQ(readWhole(u"SUB/Long Name.bin"), FatStructureError);
    EXPECT_EQ(fatMakeDir(u"SUB/NEW"), FatStructureError);
    EXPECT_EQ(fatDelete(u"SUB"), FatStructureError);
    EXPECT_EQ(fatRename(u"SUB", u"MOVED/SUB"), FatPathNotFound);
    FatFile file{};
    // Opening does not look at the start cluster, so it succeeds; the first write has to follow it
    // and fails.
    ASSERT_EQ(fatOpen(&file, u"BIG.BIN", FatModeWrite), FatOk);
    uint32_t n = 0;
    EXPECT_EQ(fatWrite(&file, "x", 1, &n), FatStructureError);
    fatClose(&file);
}

TEST_F(Damaged, MalformedLongNameEntriesAreIgnored)
{
    prepare("-F 16 -s 1", 8192);
    FatDir sub{};
    ASSERT_EQ(fatOpenDir(&sub, u"SUB"), FatOk);
    uint8_t *entries = memoryDisk(0).sector(fatClusterToSector(&volume, sub.startCluster));
    // Entries 0 and 1 are the dot entries. With 512-byte clusters the 16 entries of this sector
    // are the whole first cluster of SUB.
    for (uint32_t i = 2; i < 16; ++i) {
        uint8_t *e = entries + i * 32;
        if (e[11] == FatAttrLongName)
            e[0] = uint8_t(FatLastLongPart | (i % 2 ? 0 : 0x3F)); // part 0, or part 63
    }
    remount();
    FatFileInfo info{};
    info.longNameCapacity = FatInfoLongNameUnits;
    ASSERT_EQ(fatOpenDir(&sub, u"SUB"), FatOk);
    ASSERT_EQ(fatReadDir(&sub, &info), FatOk);
    // Without a valid long-name sequence the short entry stands alone: it is listed with an empty
    // long name and is found only by its short name.
    EXPECT_EQ(narrow(info.shortName), "LONGNA~1.BIN");
    EXPECT_EQ(narrow(info.longName), "");
    EXPECT_EQ(readWhole(u"SUB/Long Name.bin"), FatFileNotFound);
    EXPECT_EQ(readWhole(u"SUB/LONGNA~1.BIN"), FatOk);
}

} // namespace

// The read-ahead asks the driver only for sectors of the file being read and
// never for sectors past the device: a fragmented file and one whose chain
// wraps to the start of the data area, on FAT12, FAT16 and FAT32.
#include "DevvolTestSupport.h"
#include "MemoryDisk.h"
#include "devvol/fat/FatReadAhead.h"

#include <gtest/gtest.h>

#include <set>

using namespace devvol_test;

namespace {

struct VolumeCase {
    const char *name, *options;
    uint32_t kib;
};

void PrintTo(const VolumeCase &c, std::ostream *os) { *os << c.name; }

class ReadAheadBounds : public ::testing::TestWithParam<VolumeCase> {
protected:
    void SetUp() override
    {
        resetModuleState();
        memoryDisk(0).clear();
        makeFatImage(dir.file("r.img"), GetParam().options, GetParam().kib);
        memoryDisk(0).load(dir.file("r.img"));
        char path[4];
        linkMemoryDisk(0, &volume, path);
        FatVolume *mounted = nullptr;
        uint32_t free = 0;
        ASSERT_EQ(fatGetFree(u"", &free, &mounted), FatOk);
        clusterBytes = volume.sectorsPerCluster * FatSectorSize;
    }
    void TearDown() override { resetModuleState(); }

    // The data sectors of the file's chain.
    std::set<uint32_t> chainSectors(const std::u16string &name)
    {
        FatFile file{};
        std::set<uint32_t> sectors;
        EXPECT_EQ(fatOpen(&file, name.c_str(), FatModeRead), FatOk);
        for (uint32_t c = file.startCluster; c >= 2 && c < volume.fatEntryCount; c = fatReadFatEntry(&volume, c))
            for (uint32_t i = 0; i < volume.sectorsPerCluster; ++i)
                sectors.insert(fatClusterToSector(&volume, c) + i);
        EXPECT_EQ(fatClose(&file), FatOk);
        return sectors;
    }

    // Reads the file in order in pieces of `piece` bytes and checks every
    // data request the driver saw.
    void readAndCheck(const std::u16string &name, const std::string &expected, uint32_t piece)
    {
        SCOPED_TRACE(piece);
        const std::set<uint32_t> mine = chainSectors(name);
        FatFile file{};
        ASSERT_EQ(fatOpen(&file, name.c_str(), FatModeRead), FatOk);
        memoryDisk(0).readRuns.clear();
        memoryDisk(0).readBufferOffsets.clear();
        std::string back, chunk(piece, '\0');
        uint32_t got = 0;
        do {
            ASSERT_EQ(fatRead(&file, chunk.data(), piece, &got), FatOk);
            back.append(chunk.data(), got);
        } while (got == piece);
        ASSERT_EQ(fatClose(&file), FatOk);
        EXPECT_TRUE(back == expected);
        const uint64_t deviceEnd = memoryDisk(0).sectorCount;
        for (const auto &[sector, count] : memoryDisk(0).readRuns) {
            EXPECT_LE(uint64_t(sector) + count, deviceEnd) << sector << "+" << count;
            if (sector < volume.dataStart)
                continue; // the FAT
            for (uint32_t i = 0; i < count; ++i)
                if (!mine.count(sector + i)) {
                    ADD_FAILURE() << "request " << sector << "+" << count << " reads sector " << sector + i
                                  << ", which is not the file's";
                    break;
                }
        }
    }

    ScratchDir dir;
    FatVolume volume{};
    uint32_t clusterBytes = 0;
};

// Two files written in turn, eight clusters at a time: each is runs of eight
// clusters with the other file's clusters between them.
TEST_P(ReadAheadBounds, FragmentedFileStaysInItsChain)
{
    FatFile a{}, b{};
    ASSERT_EQ(fatOpen(&a, u"FRAG.BIN", FatModeWrite | FatModeCreateAlways), FatOk);
    ASSERT_EQ(fatOpen(&b, u"GAP.BIN", FatModeWrite | FatModeCreateAlways), FatOk);
    const uint32_t block = 8 * clusterBytes;
    const std::string data = patternBytes(6 * block, 21), other = patternBytes(block, 22);
    uint32_t n = 0;
    for (uint32_t i = 0; i < 6; ++i) {
        ASSERT_EQ(fatWrite(&a, data.data() + i * block, block, &n), FatOk);
        ASSERT_EQ(fatWrite(&b, other.data(), block, &n), FatOk);
    }
    ASSERT_EQ(fatClose(&a), FatOk);
    ASSERT_EQ(fatClose(&b), FatOk);
    for (uint32_t piece : {512u, 2048u, 3 * 512u, 65536u})
        readAndCheck(u"FRAG.BIN", data, piece);
}

// A file allocated from the last clusters on: its chain goes on at the start
// of the data area, and the device ends right after its first part.
TEST_P(ReadAheadBounds, ChainThatWrapsNeverReadsPastTheDevice)
{
    volume.lastAllocatedCluster = volume.fatEntryCount - 5;
    const std::string data = patternBytes(12 * clusterBytes, 23);
    writeFatFile(u"WRAP.BIN", data);
    FatFile file{};
    ASSERT_EQ(fatOpen(&file, u"WRAP.BIN", FatModeRead), FatOk);
    EXPECT_EQ(file.startCluster, volume.fatEntryCount - 4);
    ASSERT_EQ(fatClose(&file), FatOk);
    // The device ends where the last cluster does.
    EXPECT_EQ(fatClusterToSector(&volume, volume.fatEntryCount - 1) + volume.sectorsPerCluster,
              memoryDisk(0).sectorCount);
    for (uint32_t piece : {512u, 2048u, 65536u})
        readAndCheck(u"WRAP.BIN", data, piece);
}

INSTANTIATE_TEST_SUITE_P(Volumes, ReadAheadBounds,
                         ::testing::Values(VolumeCase{"Fat12Floppy", "-F 12", 1440},
                                           VolumeCase{"Fat16", "-F 16 -s 1", 8192},
                                           VolumeCase{"Fat32", "-F 32 -s 1", 40960}),
                         [](const ::testing::TestParamInfo<VolumeCase> &i) { return std::string(i.param.name); });

// Volumes that hold a file longer than what is read ahead, so that the
// chain's look-ahead walks FAT sectors well past the ones the reader is in.
class ReadAheadFatBlocks : public ReadAheadBounds {};

// A contiguous file of 12 MiB read in small pieces: every call crosses
// clusters, the reader looks up its own FAT entries and the read-ahead walks
// the chain 8 MiB ahead. Each block of the FAT is then asked of the device
// once, not again on every call.
TEST_P(ReadAheadFatBlocks, SmallPiecesReadEachFatBlockOnce)
{
    const std::string data = patternBytes(12u << 20, 24);
    writeFatFile(u"LONG.BIN", data);
    const uint32_t entryBits = volume.fatType == Fat32 ? 32 : 16;
    const uint32_t chainFatSectors = uint32_t(uint64_t(data.size() / clusterBytes) * entryBits / 8 / FatSectorSize) + 1;
    const uint32_t blocks = (chainFatSectors + 15) / 16 + 1;
    for (uint32_t piece : {4096u, 3 * 512u}) {
        readAndCheck(u"LONG.BIN", data, piece);
        uint32_t fatReads = 0;
        for (const auto &[sector, count] : memoryDisk(0).readRuns)
            fatReads += sector - volume.fatStart < volume.sectorsPerFat;
        EXPECT_LE(fatReads, blocks) << "piece " << piece << ", FAT sectors of the chain " << chainFatSectors;
    }
}

// The runs read ahead for a long file are whole huge pages of memory, which
// direct reads fill in one request (see platform/win32/TransferMemory.h).
TEST_P(ReadAheadFatBlocks, FullRunsLandInHugePageBlocks)
{
    const std::string data = patternBytes(12u << 20, 25);
    writeFatFile(u"LONG.BIN", data);
    for (uint32_t piece : {4096u, 65536u}) {
        readAndCheck(u"LONG.BIN", data, piece);
        const MemoryDisk &disk = memoryDisk(0);
        uint32_t fullRuns = 0;
        for (size_t i = 0; i < disk.readRuns.size(); ++i) {
            if (disk.readRuns[i].second != FatReadAheadSectors)
                continue;
            ++fullRuns;
            EXPECT_EQ(disk.readBufferOffsets[i], 0u) << "run at sector " << disk.readRuns[i].first;
        }
        EXPECT_GE(fullRuns, 4u) << "piece " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(Volumes, ReadAheadFatBlocks,
                         ::testing::Values(VolumeCase{"Fat16", "-F 16 -s 2", 24576},
                                           VolumeCase{"Fat32", "-F 32 -s 1", 40960}),
                         [](const ::testing::TestParamInfo<VolumeCase> &i) { return std::string(i.param.name); });

} // namespace

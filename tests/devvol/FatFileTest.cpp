// File operations: reading, writing, seeking (normal and fast), truncating and
// closing, with the bytes checked against mtools and the volume against fsck.fat.
#include "DevvolTestSupport.h"
#include "MemoryDisk.h"

#include "devvol/rawvol/DeviceSectorDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace devvol_test;

namespace {

// Fetches one file out of the image with mtools and returns its bytes. Repeated calls in a test
// share the host file peer.out, so -n is needed to let mcopy overwrite it without asking. The name
// goes into a command line as it is, so a name with spaces has to bring its own quotes.
std::string mcopyOut(const ScratchDir &dir, const std::string &image, const std::string &name)
{
    std::string output;
    std::string out = dir.file("peer.out");
    output = zdtest::mustMtools("mcopy -n", image, "::" + name + " " + out);
    return readFile(out);
}

// One row of the peer test: the options for makeFatImage, the image size in KiB and the family
// passed to MountedImage. caseName cuts the options apart by position, so they must start with "-F
// " and two digits, and an "-s" option must come last.
struct PeerCase {
    const char *options;
    uint32_t kib;
    const char *family;
};

// "-F 16 -s 2", 16384, "nt" -> "Fat16_Cluster2_16384KiB_nt".
std::string caseName(const PeerCase &c)
{
    std::string options = c.options, name = "Fat" + options.substr(3, 2);
    const size_t s = options.find("-s ");
    // Takes everything after "-s " to the end of the string. Another option behind it would put
    // spaces into the name, which GoogleTest does not accept in a parameter name.
    name += s == std::string::npos ? "_ClusterAuto" : "_Cluster" + options.substr(s + 3);
    return name + "_" + std::to_string(c.kib) + "KiB_" + c.family;
}
// GoogleTest calls this when it prints a parameter, so that a failure shows the case name instead
// of a dump of the struct's bytes.
void PrintTo(const PeerCase &c, std::ostream *os) { *os << caseName(c); }

class PeerFiles : public ::testing::TestWithParam<PeerCase> {};

// Exchanges files in both directions. mtools fills the image before it is mounted here and the
// driver reads those M files back, then the driver writes O files and PIECES.BIN, and mtools reads
// them once the mount is gone.
TEST_P(PeerFiles, FilesWrittenHereAndByMtoolsReadTheSameBothWays)
{
    const PeerCase &c = GetParam();
    ScratchDir dir;
    std::string image = dir.file("p.img");
    makeFatImage(image, c.options, c.kib);
    // The sizes sit on and around the edges: empty, one byte either side of a 512-byte sector, one
    // byte either side of 4096 (one cluster with "-s 8", four with "-s 2"), and 70001, which is
    // 136 whole sectors and 369 bytes.
    const uint32_t sizes[] = {0, 1, 511, 512, 513, 4095, 4096, 4097, 70001};

    std::string output;
    for (uint32_t size : sizes) {
        std::string in = dir.file("in" + std::to_string(size));
        // The M files take size + 100 as the second pattern argument and the O files take size, so
        // the two sets are not built from the same call.
        writeFile(in, patternBytes(size, size + 100));
        output = zdtest::mustMtools("mcopy", image, in + " ::M" + std::to_string(size) + ".BIN");
    }
    {
        // Lives only in this inner block: the mount has to end before fsck.fat and mtools open the
        // same image further down.
        MountedImage mounted(image, c.family);
        for (uint32_t size : sizes) {
            EXPECT_TRUE(readFatFile(u16("M" + std::to_string(size) + ".BIN")) == patternBytes(size, size + 100)) << size;
            writeFatFile(u16("0:/O" + std::to_string(size) + ".BIN"), patternBytes(size, size));
        }
        // Odd-sized pieces, then an overwrite in the middle: every buffer path of write.
        FatFile file{};
        ASSERT_EQ(fatOpen(&file, u"PIECES.BIN", FatModeWrite | FatModeRead | FatModeCreateNew), FatOk);
        std::string model = patternBytes(9000, 5);
        uint32_t n = 0;
        // Pieces of 1000 bytes do not line up with sectors. The second one, for example, first
        // fills the 24 bytes up to 1024, then covers the whole sector up to 1536 and leaves 464
        // bytes in the next.
        for (size_t at = 0; at < model.size(); at += 1000)
            ASSERT_EQ(fatWrite(&file, model.data() + at, uint32_t(std::min<size_t>(1000, model.size() - at)), &n), FatOk);
        std::string patch = patternBytes(1500, 6);
        // The patch covers bytes 3000 to 4499: the last 72 bytes of one sector, two whole sectors
        // from 3072 to 4095, and the first 404 bytes of another. The partial sectors at both ends
        // must keep their old neighbouring bytes.
        ASSERT_EQ(fatSeek(&file, 3000), FatOk);
        ASSERT_EQ(fatWrite(&file, patch.data(), uint32_t(patch.size()), &n), FatOk);
        model.replace(3000, patch.size(), patch);
        ASSERT_EQ(fatClose(&file), FatOk);
        EXPECT_TRUE(readFatFile(u"PIECES.BIN") == model);
        // The model string ends with this block, so its bytes are parked in a host file for the
        // mtools comparison after the unmount.
        writeFile(dir.file("model"), model);
    }
    expectClean(image);
    for (uint32_t size : sizes)
        EXPECT_TRUE(mcopyOut(dir, image, "O" + std::to_string(size) + ".BIN") == patternBytes(size, size)) << size;
    EXPECT_TRUE(mcopyOut(dir, image, "PIECES.BIN") == readFile(dir.file("model")));
}

// The family is part of the name because two rows share "-F 16 -s 2" and 16384 KiB, and two share
// "-F 12" and 2048 KiB. GoogleTest requires names to be unique within a suite.
INSTANTIATE_TEST_SUITE_P(Types, PeerFiles,
                         ::testing::Values(PeerCase{"-F 12", 2048, "nt"}, PeerCase{"-F 16 -s 2", 16384, "nt"},
                                           PeerCase{"-F 32 -s 1", 40000, "nt"}, PeerCase{"-F 32 -s 8", 300000, "nt"},
                                           PeerCase{"-F 16 -s 2", 16384, "9x"}, PeerCase{"-F 12", 2048, "95"}),
                         [](const auto &info) { return caseName(info.param); });

class RecordedSector : public ::testing::TestWithParam<const char *> {};

// The application's road: read the first bytes of the control file, take the
// recorded sector and read it (and the reply sector after it) raw.
TEST_P(RecordedSector, FirstReadOfAFileRecordsItsFirstSectorForTheRawLayer)
{
    ScratchDir dir;
    std::string image = dir.file("d.img");
    // With two sectors per cluster the 1024-byte control file fills exactly one cluster, so its
    // two sectors are neighbours and can later be read raw without following the FAT.
    makeFatImage(image, "-F 32 -s 2", 80000);
    std::string control = patternBytes(1024, 9);
    writeFile(dir.file("AppVer.txt"), control);
    std::string output;
    output = zdtest::mustMtools("mmd", image, "::Linkscou ::Linkscou/App");
    output = zdtest::mustMtools("mcopy", image, dir.file("AppVer.txt") + " ::Linkscou/App/AppVer.txt");

    MountedImage mounted(image, GetParam());
    FatFile file{};
    ASSERT_EQ(fatOpen(&file, u"0:/Linkscou/App/AppVer.txt", FatModeRead), FatOk);
    char head[32];
    uint32_t got = 0;
    ASSERT_EQ(fatRead(&file, head, sizeof head, &got), FatOk);
    const FatVolume &v = mounted.volume();
    // Worked out by hand from the volume's fields rather than with fatClusterToSector. Cluster
    // numbers start at 2, so cluster 2 lies at dataStart itself.
    uint32_t firstSector = v.dataStart + (file.startCluster - 2) * v.sectorsPerCluster;
    EXPECT_EQ(fatLastReadSector, firstSector);
    // Bytes 32 to 63 lie in the same sector, so the recorded sector must not move. This read also
    // replaces the contents of head, which is why head is compared with offset 32 at the end.
    ASSERT_EQ(fatRead(&file, head, sizeof head, &got), FatOk);
    EXPECT_EQ(fatLastReadSector, firstSector);
    ASSERT_EQ(fatClose(&file), FatOk);

    uint8_t sectors[1024];
    // The recorded sector is a global that outlives the closed file, and the raw layer takes it as
    // it stands. The mount must still be there for this call.
    ASSERT_TRUE(rawVolumeRead(fatLastReadSector, sectors, 2));
    EXPECT_EQ(std::memcmp(sectors, control.data(), 1024), 0);
    EXPECT_EQ(std::memcmp(head, control.data() + 32, 32), 0);
}

INSTANTIATE_TEST_SUITE_P(Families, RecordedSector, ::testing::Values("nt", "9x", "95"));

// Adds a mount that creates the image and mounts it in one step. Tests that need mtools to put
// files on the image first call makeImage and ImageTest::mount themselves, with the mtools
// commands in between.
class FileOnImage : public ImageTest {
protected:
    void mount(const std::string &options, uint32_t kib)
    {
        makeImage(options, kib);
        // The qualification is needed: the two-argument mount hides the base class function of the
        // same name.
        ImageTest::mount();
    }
};

// Places a file 4.5 GiB into a 5 GiB volume. A byte offset kept in 32 bits would wrap there and
// land at 0.5 GiB, so the data is checked by a raw sector read and by mtools as well as through
// the driver.
TEST_F(FileOnImage, AFileBeyondFourGigabytesLiesWherePeersFindIt)
{
    mount("-F 32 -s 8", 5u << 20);
    FatVolume &v = mounted->volume();
    // Mounted explicitly because the next lines already need dataStart and sectorsPerCluster.
    ASSERT_EQ(fatMount(&v, u"0:", 1), FatOk);
    const uint32_t farSector = 0x900000; // 4.5 GiB
    // The division rounds down to the cluster that holds farSector, so that cluster may begin a
    // few sectors earlier. The check below therefore compares with the start of farCluster and not
    // with farSector.
    uint32_t farCluster = (farSector - v.dataStart) / v.sectorsPerCluster + 2;
    // The search for a free cluster goes on behind the last allocated one, so setting this to the
    // cluster before makes farCluster the first to be handed out.
    v.lastAllocatedCluster = farCluster - 1;
    std::string data = patternBytes(100000, 45);
    writeFatFile(u"Far Away.bin", data);
    FatFile file{};
    // Created as "Far Away.bin", opened in capitals here and read in small letters below: lookups
    // ignore case.
    ASSERT_EQ(fatOpen(&file, u"FAR AWAY.BIN", FatModeRead), FatOk);
    uint32_t first = fatClusterToSector(&v, file.startCluster);
    ASSERT_EQ(fatClose(&file), FatOk);
    EXPECT_EQ(first, fatClusterToSector(&v, farCluster));
    EXPECT_GT(first, 0x800000u);
    EXPECT_TRUE(readFatFile(u"far away.bin") == data);
    unmount();
    // Sector numbers count from the start of the image, since the volume begins at sector 0. The
    // read comes after the unmount, so it sees what really reached the image.
    std::vector<uint8_t> raw = readSectors(image, first, 2);
    EXPECT_EQ(std::memcmp(raw.data(), data.data(), raw.size()), 0);
    expectClean();
    EXPECT_TRUE(mcopyOut(dir, image, "\"Far Away.bin\"") == data);
}

TEST_F(FileOnImage, SeeksStopAtTheSizeForReadersAndExtendTheFileForWriters)
{
    mount("-F 16 -s 1", 8192);
    writeFatFile(u"S.BIN", patternBytes(1000, 1));
    FatFile file{};
    uint32_t got = 0;
    char byte;
    ASSERT_EQ(fatOpen(&file, u"S.BIN", FatModeRead), FatOk);
    // A file opened only for reading cannot grow, so the position stops at the size, 1000. The
    // read that follows succeeds with 0 bytes, which is how the end of a file shows.
    ASSERT_EQ(fatSeek(&file, 5000), FatOk);
    EXPECT_EQ(file.position, 1000u);
    EXPECT_EQ(fatRead(&file, &byte, 1, &got), FatOk);
    EXPECT_EQ(got, 0u);
    ASSERT_EQ(fatClose(&file), FatOk);

    ASSERT_EQ(fatOpen(&file, u"S.BIN", FatModeWrite), FatOk);
    // With write access the seek itself extends the file: the size is 5000 before anything has
    // been written. The one byte written next makes it 5001.
    ASSERT_EQ(fatSeek(&file, 5000), FatOk);
    EXPECT_EQ(file.size, 5000u);
    EXPECT_TRUE(file.mode & FatModeChanged);
    ASSERT_EQ(fatWrite(&file, "Z", 1, &got), FatOk);
    ASSERT_EQ(fatClose(&file), FatOk);
    unmount();
    expectClean();
    std::string peer = mcopyOut(dir, image, "S.BIN");
    ASSERT_EQ(peer.size(), 5001u);
    // Only the old 1000 bytes and the new last one are pinned; the test expects nothing of the
    // bytes between.
    EXPECT_EQ(peer.substr(0, 1000), patternBytes(1000, 1));
    EXPECT_EQ(peer[5000], 'Z');
}

TEST_F(FileOnImage, ASeekToAClusterEndKeepsThatClusterAndTheNextReadFollowsTheChain)
{
    mount("-F 16 -s 2", 16384);
    std::string data = patternBytes(5000, 2);
    writeFatFile(u"C.BIN", data);
    FatFile file{};
    ASSERT_EQ(fatOpen(&file, u"C.BIN", FatModeRead), FatOk);
    // Clusters are 1024 bytes here, so this position is both the end of the first cluster and the
    // start of the second. The seek stays on the first; the read below moves on through the FAT
    // entry. Stopping this way also works at the end of a file, where no next cluster exists.
    ASSERT_EQ(fatSeek(&file, 1024), FatOk);
    EXPECT_EQ(file.currentCluster, file.startCluster);
    char byte;
    uint32_t got = 0;
    ASSERT_EQ(fatRead(&file, &byte, 1, &got), FatOk);
    EXPECT_EQ(byte, data[1024]);
    EXPECT_EQ(file.currentCluster, fatReadFatEntry(&mounted->volume(), file.startCluster));
    ASSERT_EQ(fatSeek(&file, 4000), FatOk);
    ASSERT_EQ(fatSeek(&file, 100), FatOk); // backwards: walks from the start again
    ASSERT_EQ(fatRead(&file, &byte, 1, &got), FatOk);
    EXPECT_EQ(byte, data[100]);
    ASSERT_EQ(fatClose(&file), FatOk);
}

TEST_F(FileOnImage, OpenRefusesDirectoriesReadOnlyFilesAndExistingNamesAsAsked)
{
    // The image is made and filled before the mount, because the read-only attribute and the
    // directory come from mtools.
    makeImage("-F 12", 2048);
    std::string output;
    writeFile(dir.file("ro.txt"), "read only");
    output = zdtest::mustMtools("mcopy", image, dir.file("ro.txt") + " ::RO.TXT");
    output = zdtest::mustMtools("mattrib", image, "+r ::RO.TXT");
    output = zdtest::mustMtools("mmd", image, "::SUB");
    ImageTest::mount();

    struct Case { const char16_t *path; uint8_t mode; FatResult result; };
    // The rows separate similar errors. A missing last part gives FatFileNotFound, while a missing
    // or non-directory part before it gives FatPathNotFound. A directory is not found as a file
    // when opened for reading, but is denied when the mode could create or write.
    const Case cases[] = {
        {u"SUB", FatModeRead, FatFileNotFound},
        {u"RO.TXT", FatModeWrite, FatAccessDenied},
        {u"RO.TXT", FatModeWrite | FatModeCreateAlways, FatAccessDenied},
        {u"SUB", FatModeWrite | FatModeOpenAlways, FatAccessDenied},
        {u"RO.TXT", FatModeRead, FatOk},
        {u"/", FatModeRead, FatBadName},
        {u"MISSING/X", FatModeRead, FatPathNotFound},
        {u"RO.TXT/X", FatModeRead, FatPathNotFound},
        {u"SUB/MISSING", FatModeRead, FatFileNotFound},
    };
    for (const Case &c : cases) {
        FatFile file{};
        EXPECT_EQ(fatOpen(&file, c.path, c.mode), c.result) << narrow(c.path);
        // Only the row that opens has something to close; after a refused open there is no file to
        // release.
        if (c.result == FatOk) {
            EXPECT_EQ(fatClose(&file), FatOk);
        }
    }
    writeFatFile(u"NEW.TXT", "x");
    FatFile file{};
    EXPECT_EQ(fatOpen(&file, u"NEW.TXT", FatModeWrite | FatModeCreateNew), FatAlreadyExists);
}

TEST_F(FileOnImage, AFullFixedRootRefusesNewEntries)
{
    mount("-F 12 -r 16", 2048);
    // The names F0 to F15 fit the short form in capitals, so each takes a single directory entry
    // and sixteen of them fill the root. The files are empty and use no clusters, so the refusals
    // below come from the full root and not from a lack of space.
    for (int i = 0; i < 16; ++i)
        writeFatFile(u16("F" + std::to_string(i)), "");
    FatFile file{};
    EXPECT_EQ(fatOpen(&file, u"ONEMORE", FatModeWrite | FatModeCreateNew), FatAccessDenied);
    EXPECT_EQ(fatMakeDir(u"DIR"), FatAccessDenied);
    EXPECT_EQ(mounted->volume().rootEntryCount, 16);
}

TEST_F(FileOnImage, AWriteThatFillsTheVolumeEndsEarlyWithoutAnError)
{
    mount("-F 12", 1024);
    FatFile file{};
    ASSERT_EQ(fatOpen(&file, u"BIG", FatModeWrite | FatModeCreateNew), FatOk);
    std::string data = patternBytes(2 * 1024 * 1024, 3);
    uint32_t written = 0;
    // The data is twice the size of the volume. Running out of space is not reported as an error:
    // the result is FatOk and only the count tells how much fitted, so callers have to compare it
    // with what they asked for.
    ASSERT_EQ(fatWrite(&file, data.data(), uint32_t(data.size()), &written), FatOk);
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, data.size());
    ASSERT_EQ(fatClose(&file), FatOk);
    // Starts at 1 so that the 0 expected below must have come from the call.
    uint32_t freeClusters = 1;
    FatVolume *volume = nullptr;
    ASSERT_EQ(fatGetFree(u"", &freeClusters, &volume), FatOk);
    EXPECT_EQ(freeClusters, 0u);
    unmount();
    expectClean();
    EXPECT_TRUE(mcopyOut(dir, image, "BIG") == data.substr(0, written));
}

TEST_F(FileOnImage, FragmentedFileReadsTheSameThroughTheSeekTable)
{
    // Clusters are 512 bytes, so A takes 6, B 4, D 3 and E 1. Deleting A and D leaves holes of 6
    // and 3 clusters with B and E still in place. C needs 79 clusters and so lies in at least
    // three runs: 6, 3 and the remaining 70 behind E.
    mount("-F 16 -s 1", 8192);
    writeFatFile(u"A.BIN", patternBytes(3000, 1));
    writeFatFile(u"B.BIN", patternBytes(2000, 2));
    writeFatFile(u"D.BIN", patternBytes(1500, 4));
    writeFatFile(u"E.BIN", patternBytes(100, 5));
    ASSERT_EQ(fatDelete(u"A.BIN"), FatOk);
    ASSERT_EQ(fatDelete(u"D.BIN"), FatOk);
    std::string data = patternBytes(40000, 3);
    // Begin the next allocation at the first free cluster so that C fills the holes.
    mounted->volume().lastAllocatedCluster = 0;
    writeFatFile(u"C.BIN", data);

    FatFile file{};
    ASSERT_EQ(fatOpen(&file, u"C.BIN", FatModeRead), FatOk);
    // On the way in, the first element tells how many elements the table has. After the table is
    // built it holds how many are used.
    uint32_t table[64] = {64};
    file.seekTable = table;
    // With a seek table attached, the offset 0xFFFFFFFF does not move the position; it asks for
    // the table to be built.
    ASSERT_EQ(fatSeek(&file, 0xFFFFFFFF), FatOk);
    // A table holds its length, a pair for each run and a closing 0. Three runs take 1 + 6 + 1 = 8
    // elements, and (8 - 2) / 2 gives 3 again.
    uint32_t runs = (table[0] - 2) / 2;
    EXPECT_GE(runs, 3u);
    uint32_t clusters = 0;
    for (uint32_t r = 0; r < runs; ++r)
        clusters += table[1 + 2 * r];
    // The first element of each pair is the run's cluster count. Added up they must cover the
    // whole file: 40000 bytes round up to 79 clusters.
    EXPECT_EQ(clusters, (40000u + 511) / 512);
    EXPECT_EQ(table[table[0] - 1], 0u);

    // The first run ends at byte 3072 and the second at 4608. The offsets jump back and forth,
    // read across the first border from 2999 and 3000, start exactly on it at 3072, start in the
    // third run at 5000, and leave a single byte to read at 39999.
    for (uint32_t offset : {39999u, 0u, 2999u, 3000u, 3072u, 20000u, 512u, 5000u}) {
        ASSERT_EQ(fatSeek(&file, offset), FatOk);
        char buffer[700];
        uint32_t got = 0;
        ASSERT_EQ(fatRead(&file, buffer, sizeof buffer, &got), FatOk);
        ASSERT_EQ(got, std::min<uint32_t>(700, 40000 - offset));
        EXPECT_EQ(std::memcmp(buffer, data.data() + offset, got), 0) << offset;
    }
    // A table that is too small fails, but its first element then holds the size needed, so a
    // caller can provide a larger one and ask again.
    uint32_t small[3] = {3};
    file.seekTable = small;
    EXPECT_EQ(fatSeek(&file, 0xFFFFFFFF), FatSeekTableTooSmall);
    EXPECT_EQ(small[0], table[0]);
    ASSERT_EQ(fatClose(&file), FatOk);

    unmount();
    expectClean();
    EXPECT_TRUE(mcopyOut(dir, image, "C.BIN") == data);
}

TEST_F(FileOnImage, SeekTablesOfEmptyFilesAndTwoRunFiles)
{
    mount("-F 16 -s 1", 8192);
    writeFatFile(u"EMPTY", "");
    FatFile file{};
    ASSERT_EQ(fatOpen(&file, u"EMPTY", FatModeRead), FatOk);
    // The 9s make sure that the closing 0 is written and was not there before. An empty file has
    // no runs, so the length and the closing 0 are all that is used.
    uint32_t table[4] = {4, 9, 9, 9};
    file.seekTable = table;
    ASSERT_EQ(fatSeek(&file, 0xFFFFFFFF), FatOk);
    EXPECT_EQ(table[0], 2u);
    EXPECT_EQ(table[1], 0u);
    ASSERT_EQ(fatClose(&file), FatOk);

    // Two runs: X between the two halves of T.
    writeFatFile(u"T", patternBytes(512, 1));
    // X takes the cluster right behind T, so the four bytes appended to T below must go to a
    // cluster after X. T then has two runs and needs 1 + 2 * 2 + 1 = 6 elements.
    writeFatFile(u"X", patternBytes(512, 2));
    ASSERT_EQ(fatOpen(&file, u"T", FatModeWrite | FatModeRead), FatOk);
    uint32_t n = 0;
    ASSERT_EQ(fatSeek(&file, 512), FatOk);
    ASSERT_EQ(fatWrite(&file, "more", 4, &n), FatOk);
    uint32_t three[3] = {3};
    file.seekTable = three;
    EXPECT_EQ(fatSeek(&file, 0xFFFFFFFF), FatSeekTableTooSmall);
    EXPECT_EQ(three[0], 6u);
    ASSERT_EQ(fatClose(&file), FatOk);
}

TEST_F(FileOnImage, TruncateFreesTheChainBehindThePosition)
{
    mount("-F 32 -s 1", 40000);
    std::string data = patternBytes(30000, 8);
    writeFatFile(u"CUT.BIN", data);
    writeFatFile(u"ZERO.BIN", data);
    // Counted when both files are complete, so that the difference at the end is exactly what the
    // two truncations gave back.
    uint32_t before = 0;
    FatVolume *volume = nullptr;
    ASSERT_EQ(fatGetFree(u"", &before, &volume), FatOk);

    FatFile file{};
    ASSERT_EQ(fatOpen(&file, u"CUT.BIN", FatModeWrite), FatOk);
    ASSERT_EQ(fatSeek(&file, 10000), FatOk);
    ASSERT_EQ(fatTruncate(&file), FatOk);
    ASSERT_EQ(fatClose(&file), FatOk);
    ASSERT_EQ(fatOpen(&file, u"ZERO.BIN", FatModeWrite), FatOk);
    // The position is 0 right after opening, so the whole chain goes and the start cluster becomes
    // 0, which stands for a file without clusters.
    ASSERT_EQ(fatTruncate(&file), FatOk);
    EXPECT_EQ(file.startCluster, 0u);
    ASSERT_EQ(fatClose(&file), FatOk);
    ASSERT_EQ(fatOpen(&file, u"ZERO.BIN", FatModeRead), FatOk);
    EXPECT_EQ(fatTruncate(&file), FatAccessDenied);
    ASSERT_EQ(fatClose(&file), FatOk);

    uint32_t after = 0;
    ASSERT_EQ(fatGetFree(u"", &after, &volume), FatOk);
    // With 512-byte clusters 30000 bytes take 59 and 10000 take 20. CUT.BIN gives back 39 and
    // ZERO.BIN all 59, together 98.
    EXPECT_EQ(after - before, 59u - 20u + 59u);
    unmount();
    expectClean();
    EXPECT_TRUE(mcopyOut(dir, image, "CUT.BIN") == data.substr(0, 10000));
    EXPECT_EQ(mcopyOut(dir, image, "ZERO.BIN"), "");
}

TEST_F(FileOnImage, CreatingOverAFileFreesItsClustersFirst)
{
    mount("-F 16 -s 1", 8192);
    writeFatFile(u"OVER.BIN", patternBytes(50000, 1));
    uint32_t before = 0;
    FatVolume *volume = nullptr;
    ASSERT_EQ(fatGetFree(u"", &before, &volume), FatOk);
    writeFatFile(u"OVER.BIN", patternBytes(1000, 2));
    uint32_t after = 0;
    ASSERT_EQ(fatGetFree(u"", &after, &volume), FatOk);
    // 50000 bytes took 98 clusters and 1000 take 2. If the old chain were left allocated, the free
    // count would shrink instead and the unsigned difference would be huge.
    EXPECT_EQ(after - before, 98u - 2u);
    unmount();
    expectClean();
    EXPECT_TRUE(mcopyOut(dir, image, "OVER.BIN") == patternBytes(1000, 2));
}

// Runs on a disk in memory that logs read requests, counts writes and can be told to fail chosen
// sectors. Tests can so check how the driver reaches the device, not only which bytes come back.
class FileOnMemory : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetModuleState();
        memoryDisk(0).clear();
        makeFatImage(dir.file("m.img"), "-F 16 -s 1", 8192);
        memoryDisk(0).load(dir.file("m.img"));
        char path[4];
        linkMemoryDisk(0, &volume, path);
        writeFatFile(u"DATA.BIN", patternBytes(5000, 4));
        // Mounting and writing DATA.BIN have already used the disk, so the log and the counter are
        // cleared to let each test begin at zero.
        memoryDisk(0).reads.clear();
        memoryDisk(0).writes = 0;
    }
    // The module was linked to this fixture's volume, so its state is reset before that member is
    // destroyed.
    void TearDown() override { resetModuleState(); }

    ScratchDir dir;
    FatVolume volume{};
};

TEST_F(FileOnMemory, SeekingToASectorBoundaryReadsNothingUntilTheNextRead)
{
    auto dataReads = [&] {
        const std::vector<uint32_t> &reads = memoryDisk(0).reads;
        // Sectors below dataStart hold the FAT and, on this FAT16 volume, the root directory.
        // Leaving them out keeps the opening and the walk along the chain from being counted.
        return std::count_if(reads.begin(), reads.end(), [&](uint32_t s) { return s >= volume.dataStart; });
    };
    FatFile file{};
    ASSERT_EQ(fatOpen(&file, u"DATA.BIN", FatModeRead), FatOk);
    ASSERT_EQ(fatSeek(&file, 1024), FatOk);
    EXPECT_EQ(dataReads(), 0);
    // Byte 1030 lies inside a sector, so the seek loads that sector into the file's buffer. The
    // read below is served from there and the count stays at 1.
    ASSERT_EQ(fatSeek(&file, 1030), FatOk);
    EXPECT_EQ(dataReads(), 1);
    char byte;
    uint32_t got = 0;
    ASSERT_EQ(fatRead(&file, &byte, 1, &got), FatOk);
    EXPECT_EQ(dataReads(), 1);
    EXPECT_EQ(byte, patternBytes(5000, 4)[1030]);
    ASSERT_EQ(fatClose(&file), FatOk);
}

TEST_F(FileOnMemory, ClosingAFileThatWasOnlyReadWritesNothing)
{
    FatFile file{};
    ASSERT_EQ(fatOpen(&file, u"DATA.BIN", FatModeRead), FatOk);
    char buffer[3000];
    uint32_t got = 0;
    ASSERT_EQ(fatRead(&file, buffer, sizeof buffer, &got), FatOk);
    ASSERT_EQ(fatClose(&file), FatOk);
    EXPECT_EQ(memoryDisk(0).writes, 0u);
    // Closing makes the object invalid, so a second close is refused.
    EXPECT_EQ(fatClose(&file), FatStaleObject);
}

TEST_F(FileOnMemory, ATransferFailureStaysWithTheFileUntilItIsOpenedAgain)
{
    FatFile file{};
    ASSERT_EQ(fatOpen(&file, u"DATA.BIN", FatModeRead), FatOk);
    uint32_t firstSector = fatClusterToSector(&volume, file.startCluster);
    // Makes the file's third sector fail, bytes 1024 to 1535, which lies inside the 2000-byte
    // request.
    memoryDisk(0).failReads.insert(firstSector + 2);
    char buffer[2000];
    uint32_t got = 0;
    EXPECT_EQ(fatRead(&file, buffer, sizeof buffer, &got), FatDeviceError);
    // The device works again from here on, yet reading and seeking still fail: the error is kept
    // in the open file. Closing is still possible, and a new open starts without the error.
    memoryDisk(0).failReads.clear();
    EXPECT_EQ(fatRead(&file, buffer, sizeof buffer, &got), FatDeviceError);
    EXPECT_EQ(fatSeek(&file, 0), FatDeviceError);
    EXPECT_EQ(fatClose(&file), FatOk);
    ASSERT_EQ(fatOpen(&file, u"DATA.BIN", FatModeRead), FatOk);
    EXPECT_EQ(fatRead(&file, buffer, sizeof buffer, &got), FatOk);
    ASSERT_EQ(fatClose(&file), FatOk);
}

TEST_F(FileOnMemory, WholeSectorsGoStraightToTheCallerAndSeeTheDirtyBuffer)
{
    FatFile file{};
    ASSERT_EQ(fatOpen(&file, u"DATA.BIN", FatModeRead | FatModeWrite), FatOk);
    uint32_t n = 0;
    ASSERT_EQ(fatSeek(&file, 600), FatOk);
    ASSERT_EQ(fatWrite(&file, "XY", 2, &n), FatOk); // stays in the dirty sector buffer
    ASSERT_EQ(fatSeek(&file, 0), FatOk);
    std::string back(2048, '\0');
    memoryDisk(0).reads.clear();
    // The request covers the first four sectors, and the changed bytes 600 and 601 lie in the
    // second. The direct transfer must not hand out the device's older contents for it.
    ASSERT_EQ(fatRead(&file, back.data(), 2048, &n), FatOk);
    EXPECT_EQ(memoryDisk(0).reads.size(), 1u); // one request across the four clusters that follow on
    EXPECT_EQ(fatLastReadSector, volume.dataStart + (file.startCluster - 2) * volume.sectorsPerCluster);
    std::string expected = patternBytes(5000, 4).substr(0, 2048);
    expected[600] = 'X';
    expected[601] = 'Y';
    EXPECT_TRUE(back == expected);
    ASSERT_EQ(fatClose(&file), FatOk);
}

// Files written in turn interleave their one-sector clusters: a read runs on
// only through clusters that lie one after another on the device.
TEST_F(FileOnMemory, WholeSectorReadsRunOnlyThroughClustersThatFollowOn)
{
    FatFile a{}, b{};
    ASSERT_EQ(fatOpen(&a, u"A.BIN", FatModeWrite | FatModeCreateAlways), FatOk);
    ASSERT_EQ(fatOpen(&b, u"B.BIN", FatModeWrite | FatModeCreateAlways), FatOk);
    const std::string data = patternBytes(3 * 512, 7);
    uint32_t n = 0;
    // Taking turns with one cluster each gives the order A, B, A, B, A, B on the disk, so no two
    // clusters of A are neighbours and its three sectors need three requests.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(fatWrite(&a, data.data() + i * 512, 512, &n), FatOk);
        ASSERT_EQ(fatWrite(&b, data.data(), 512, &n), FatOk);
    }
    ASSERT_EQ(fatClose(&a), FatOk);
    ASSERT_EQ(fatClose(&b), FatOk);
    ASSERT_EQ(fatOpen(&a, u"A.BIN", FatModeRead), FatOk);
    std::string back(data.size(), '\0');
    memoryDisk(0).reads.clear();
    ASSERT_EQ(fatRead(&a, back.data(), uint32_t(back.size()), &n), FatOk);
    const std::vector<uint32_t> &reads = memoryDisk(0).reads;
    EXPECT_EQ(std::count_if(reads.begin(), reads.end(), [&](uint32_t s) { return s >= volume.dataStart; }), 3);
    EXPECT_TRUE(back == data);
    ASSERT_EQ(fatClose(&a), FatOk);
}

// A file read in order is read ahead: whatever the request size, the data
// arrives in a few large driver requests, each call still records the first
// sector it reads, and the bytes are the file's.
TEST_F(FileOnMemory, ReadingInOrderFetchesAheadInLargeRequests)
{
    const std::string data = patternBytes(600 * 1024, 11);
    writeFatFile(u"BIG.BIN", data);
    // The first three sizes are whole sectors. 3000 is not, so it checks only the bytes; the
    // sector and request counts are left out for it.
    for (uint32_t request : {512u, 4096u, 65536u, 3000u}) {
        SCOPED_TRACE(request);
        FatFile file{};
        ASSERT_EQ(fatOpen(&file, u"BIG.BIN", FatModeRead), FatOk);
        // The expected sectors are counted up from here, which holds because BIG.BIN lies in one
        // unbroken run on this volume.
        const uint32_t first = fatClusterToSector(&volume, file.startCluster);
        memoryDisk(0).reads.clear();
        std::string back;
        std::string chunk(request, '\0');
        uint32_t got = 0;
        // A short read ends the loop. Where the file divides evenly, as with 512 and 4096, that is
        // one more call returning 0 bytes; with 65536 it is the tenth call, returning 24576.
        do {
            const uint32_t at = file.position;
            ASSERT_EQ(fatRead(&file, chunk.data(), request, &got), FatOk);
            back.append(chunk.data(), got);
            // The last, short call is left out, because a call that returns nothing has no first
            // sector to record.
            if (request % FatSectorSize == 0 && got == request) {
                ASSERT_EQ(fatLastReadSector, first + at / FatSectorSize) << at;
            }
        } while (got == request);
        ASSERT_EQ(fatClose(&file), FatOk);
        EXPECT_TRUE(back == data);
        if (request % FatSectorSize == 0) {
            const std::vector<uint32_t> &reads = memoryDisk(0).reads;
            // The file has 1200 sectors, so reading 512 bytes at a time would take 1200 requests
            // without reading ahead.
            EXPECT_LE(std::count_if(reads.begin(), reads.end(), [&](uint32_t s) { return s >= volume.dataStart; }), 3);
        }
    }
}

// A sector that cannot be read fails the same call it fails without reading
// ahead, and a write lands before what was read ahead of it is used.
TEST_F(FileOnMemory, ReadAheadKeepsFailuresAndWrites)
{
    const std::string data = patternBytes(600 * 1024, 12);
    writeFatFile(u"BIG.BIN", data);
    FatFile file{};
    ASSERT_EQ(fatOpen(&file, u"BIG.BIN", FatModeRead | FatModeWrite), FatOk);
    const uint32_t first = fatClusterToSector(&volume, file.startCluster);
    memoryDisk(0).failReads.insert(first + 300); // byte 153600, in the 38th 4 KiB request
    std::string chunk(4096, '\0');
    uint32_t n = 0;
    // These 37 calls end at sector 296, before the bad one. Reading ahead may run into sector 300
    // much earlier, but the error must not show until a call really asks for it.
    for (uint32_t call = 0; call < 37; ++call) {
        ASSERT_EQ(fatRead(&file, chunk.data(), 4096, &n), FatOk) << call;
        ASSERT_TRUE(chunk == data.substr(call * 4096, 4096)) << call;
    }
    EXPECT_EQ(fatRead(&file, chunk.data(), 4096, &n), FatDeviceError);
    // The failing call begins at sector 37 * 8 = 296, and this start is what gets recorded
    // although the bad sector is 300.
    EXPECT_EQ(fatLastReadSector, first + 296);
    ASSERT_EQ(fatClose(&file), FatOk);
    memoryDisk(0).failReads.clear();

    ASSERT_EQ(fatOpen(&file, u"BIG.BIN", FatModeRead | FatModeWrite), FatOk);
    // Three reads in order bring the position to 12288 and give the driver reason to fetch what
    // follows, including the range patched next.
    for (int call = 0; call < 3; ++call)
        ASSERT_EQ(fatRead(&file, chunk.data(), 4096, &n), FatOk);
    const std::string patch = patternBytes(4096, 13);
    ASSERT_EQ(fatSeek(&file, 16384), FatOk);
    ASSERT_EQ(fatWrite(&file, patch.data(), 4096, &n), FatOk);
    ASSERT_EQ(fatSeek(&file, 12288), FatOk);
    std::string back(3 * 4096, '\0');
    ASSERT_EQ(fatRead(&file, back.data(), 4096, &n), FatOk);
    // Covers the patched block from 16384 and the untouched one from 20480. Data fetched before
    // the write would show the old bytes in the first half.
    ASSERT_EQ(fatRead(&file, back.data() + 4096, 8192, &n), FatOk);
    EXPECT_TRUE(back == data.substr(12288, 4096) + patch + data.substr(20480, 4096));
    ASSERT_EQ(fatClose(&file), FatOk);
}

} // namespace

namespace {

class Fat12Window : public ImageTest {};

// Cluster 341's FAT12 entry has its low byte at the end of the first FAT sector
// and its high nibble at the start of the second: both reach the device when it
// is written, not when the window next moves.
TEST_F(Fat12Window, AnEntryAcrossTwoSectorsIsWrittenWhole)
{
    makeImage("-F 12 -s 1", 1440);
    mount();
    FatFile file{};
    ASSERT_EQ(fatOpen(&file, u"0:/LONG.BIN", FatModeWrite | FatModeCreateAlways), FatOk);
    // 360 clusters starting at 2 reach up to cluster 361, so the chain runs through 341 and its
    // entry must point to 342.
    const std::string data = patternBytes(360 * 512, 5);
    uint32_t written = 0;
    ASSERT_EQ(fatWrite(&file, data.data(), uint32_t(data.size()), &written), FatOk);
    ASSERT_EQ(written, data.size());
    ASSERT_EQ(file.startCluster, 2u) << "the file must start at the first cluster for the entries below";
    // The device as it is now, with the file still open (a cable pulled here).
    const std::vector<uint8_t> fat = readSectors(image, 1, 2);
    // Entry 341 starts at byte 341 * 3 / 2 = 511 of the FAT, which begins at sector 1. As an odd
    // entry it has its low four bits in the upper half of byte 511 and its high eight bits in byte
    // 512. For 342, which is 0x156, these are 6 and 0x15.
    const uint32_t entry341 = uint32_t(fat[511] >> 4) | uint32_t(fat[512]) << 4;
    EXPECT_EQ(entry341, 342u);
    ASSERT_EQ(fatClose(&file), FatOk);
    unmount();
    expectClean();
}

} // namespace

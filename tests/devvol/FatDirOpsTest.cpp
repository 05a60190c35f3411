// Directory operations: listing, stat, delete, make, attributes, rename and
// time stamps, each checked against fsck.fat and mtools.
#include "DevvolTestSupport.h"
#include "MemoryDisk.h"

#include "devvol/fat/FatChain.h"
#include "devvol/fat/FatMemory.h"
#include "devvol/rawvol/DeviceSectorDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace devvol_test;

namespace {

// Runs directory operations on a FAT16 image file mounted through the application's driver, then
// lets fsck.fat and mtools judge the same image. The usual path is to make changes through the
// module, check them through the module, unmount, and only then call expectClean and peer, so that
// the tools see the finished volume. dotDotCluster and startCluster compare the parent link stored
// in a directory with the parent's real position. listDirectory gives whole listings as pairs of
// short and long name.
class DirOps : public ImageTest {
protected:
    // The label puts a volume-label entry into the root, which listings have to skip. One sector
    // per cluster keeps clusters at 512 bytes.
    void SetUp() override { makeImage("-F 16 -s 1 -n MYLABEL", 8192); }
    // Start cluster of the ".." entry of a directory.
    uint32_t dotDotCluster(const char16_t *path)
    {
        FatDir cursor{};
        EXPECT_EQ(fatOpenDir(&cursor, path), FatOk);
        uint8_t sector[512];
        // Reads the device directly, past the module's own view, so the entry must already have
        // been written out. The second 32 bytes of a directory's first sector are its ".." entry.
        EXPECT_TRUE(rawVolumeRead(fatClusterToSector(cursor.volume, cursor.startCluster), sector, 1));
        EXPECT_EQ(std::memcmp(sector + 32, "..         ", 11), 0);
        return fatEntryCluster(cursor.volume, sector + 32);
    }
    uint32_t startCluster(const char16_t *path)
    {
        FatDir cursor{};
        EXPECT_EQ(fatOpenDir(&cursor, path), FatOk);
        return cursor.startCluster;
    }

};

// Needs a mounted volume. The capacity is passed on as the room for long names, so callers can
// test names that do not fit.
std::vector<std::pair<std::string, std::string>> listDirectory(const char16_t *path, uint32_t capacity = FatInfoLongNameUnits)
{
    std::vector<std::pair<std::string, std::string>> names;
    FatDir cursor{};
    EXPECT_EQ(fatOpenDir(&cursor, path), FatOk);
    for (;;) {
        FatFileInfo info{};
        info.longNameCapacity = capacity;
        EXPECT_EQ(fatReadDir(&cursor, &info), FatOk);
        // The end of a directory is not an error: the call returns FatOk with an empty short name.
        if (!info.shortName[0])
            break;
        names.emplace_back(narrow(info.shortName), narrow(info.longName));
    }
    // Reading on after the end must report the end again, not start over or fail.
    FatFileInfo after{};
    EXPECT_EQ(fatReadDir(&cursor, &after), FatOk);
    EXPECT_EQ(after.shortName[0], 0);
    EXPECT_EQ(fatCloseDir(&cursor), FatOk);
    return names;
}

TEST_F(DirOps, ListingSkipsTheLabelAndDotEntriesAndShowsWhatFits)
{
    std::string output;
    writeFile(dir.file("src"), "x");
    peer("mmd", "::SUB");
    for (const char *name : {"FILE", "readme.txt", "Caf\xC3\xA9 Long Name.txt", "SUB/A Long Name In Sub.txt"})
        peer("mcopy", dir.file("src") + " \"::" + std::string(name) + "\"");
    mount();
    auto root = listDirectory(u"");
    // readme.txt fits the 8.3 form, so its lower case shows in the short name and the long name
    // stays empty.
    std::vector<std::pair<std::string, std::string>> expected = {
        {"SUB", ""}, {"FILE", ""}, {"readme.txt", ""}, {"CAF\x90LO~1.TXT", ""}}; // mtools stores É in CP850
    EXPECT_EQ(root, expected);
    auto sub = listDirectory(u"/SUB");
    ASSERT_EQ(sub.size(), 1u);
    EXPECT_EQ(sub[0].second, "A Long Name In Sub.txt");
    // The name has 22 characters and needs 23 units with its terminating zero. With too little
    // room it is left out, not cut short.
    EXPECT_EQ(listDirectory(u"SUB", 10)[0].second, "");
    EXPECT_EQ(listDirectory(u"SUB", 23)[0].second, "A Long Name In Sub.txt");

    FatDir cursor{};
    // A file is no directory to open, so it gives the same result as a missing path, and the
    // cursor is left without a volume.
    EXPECT_EQ(fatOpenDir(&cursor, u"FILE"), FatPathNotFound);
    EXPECT_EQ(cursor.volume, nullptr);
    EXPECT_EQ(fatOpenDir(&cursor, u"NOPE"), FatPathNotFound);
    EXPECT_EQ(fatOpenDir(&cursor, u"NOPE/DEEPER"), FatPathNotFound);
    FatFileInfo info{};
    // The root has no directory entry of its own, so there is nothing fatStat could report.
    EXPECT_EQ(fatStat(u"/", &info), FatBadName);
    EXPECT_EQ(fatStat(u"", &info), FatBadName);
}

TEST_F(DirOps, MadeDirectoriesHoldDotEntriesAndReceivePeerFiles)
{
    mount();
    ASSERT_EQ(fatMakeDir(u"TOP"), FatOk);
    ASSERT_EQ(fatMakeDir(u"TOP/Nested Directory"), FatOk);
    EXPECT_EQ(fatMakeDir(u"TOP"), FatAlreadyExists);
    EXPECT_EQ(fatMakeDir(u""), FatAlreadyExists);
    EXPECT_EQ(fatMakeDir(u"MISSING/X"), FatPathNotFound);
    writeFatFile(u"TOP/Nested Directory/inner.txt", "inner");
    // A ".." entry holds 0 when the parent is the root, and otherwise the start cluster of the
    // parent.
    EXPECT_EQ(dotDotCluster(u"TOP"), 0u);
    EXPECT_EQ(dotDotCluster(u"TOP/Nested Directory"), startCluster(u"TOP"));
    unmount();
    expectClean();
    writeFile(dir.file("src"), "from mtools");
    peer("mcopy", dir.file("src") + " \"::TOP/Nested Directory/peer.txt\"");
    EXPECT_NE(peer("mdir", "::TOP").find("Nested Directory"), std::string::npos);
    mount();
    // The path differs in case from the stored names, since FAT names are matched without regard
    // to case.
    EXPECT_EQ(readFatFile(u"top/nested directory/PEER.TXT"), "from mtools");
    EXPECT_EQ(readFatFile(u"top/nested directory/inner.txt"), "inner");
}

TEST_F(DirOps, DeleteRemovesFilesAndEmptyDirectoriesOnly)
{
    mount();
    ASSERT_EQ(fatMakeDir(u"EMPTY"), FatOk);
    ASSERT_EQ(fatMakeDir(u"FULL"), FatOk);
    writeFatFile(u"FULL/gone.txt", "1");
    writeFatFile(u"FULL/kept.txt", "2");
    ASSERT_EQ(fatDelete(u"FULL/gone.txt"), FatOk); // a deleted entry before a live one
    writeFatFile(u"A file with a long name.txt", patternBytes(5000, 1));
    ASSERT_EQ(fatSetAttributes(u"FULL/kept.txt", FatAttrReadOnly, FatAttrReadOnly), FatOk);

    EXPECT_EQ(fatDelete(u"EMPTY"), FatOk);
    // The check for emptiness must look past the deleted entry of gone.txt and find kept.txt
    // behind it.
    EXPECT_EQ(fatDelete(u"FULL"), FatAccessDenied);
    EXPECT_EQ(fatDelete(u"FULL/kept.txt"), FatAccessDenied);
    EXPECT_EQ(fatDelete(u"a file with a long name.TXT"), FatOk);
    EXPECT_EQ(fatDelete(u"/"), FatBadName);
    EXPECT_EQ(fatDelete(u"EMPTY"), FatFileNotFound);
    unmount();
    expectClean();
    std::string listing = peer("mdir", "-a ::");
    EXPECT_EQ(listing.find("EMPTY"), std::string::npos);
    EXPECT_EQ(listing.find("long name"), std::string::npos);
    EXPECT_NE(listing.find("FULL"), std::string::npos);
    EXPECT_NE(peer("mattrib", "::FULL/kept.txt").find("R"), std::string::npos);
}

// A long-named entry reached through its short name takes its long-name entries along.
TEST_F(DirOps, EntriesFoundByTheirShortNamesLeaveNoLongNamePartsBehind)
{
    mount();
    // A long-name entry holds 13 characters, so the 24 of this name take two of them plus the
    // short entry. Removing it by its short name must clear all three.
    writeFatFile(u"First long file name.txt", "one");
    writeFatFile(u"Second long file name.txt", "two");
    writeFatFile(u"Third long file name.txt", "three");
    ASSERT_EQ(fatDelete(u"FIRSTL~1.TXT"), FatOk);
    ASSERT_EQ(fatRename(u"SECOND~1.TXT", u"Renamed long file name.txt"), FatOk);
    // The new name needs no long-name entries, so any that were left from the old name would show
    // up beside it.
    ASSERT_EQ(fatRename(u"THIRDL~1.TXT", u"SHORT.TXT"), FatOk);
    auto listing = listDirectory(u"");
    std::vector<std::pair<std::string, std::string>> expected = {
        {"RENAME~1.TXT", "Renamed long file name.txt"}, {"SHORT.TXT", ""}};
    EXPECT_EQ(listing, expected);
    unmount();
    expectClean();
    std::string names = peer("mdir", "-a ::");
    EXPECT_EQ(names.find("First"), std::string::npos) << names;
    EXPECT_EQ(names.find("Second"), std::string::npos) << names;
    EXPECT_EQ(names.find("Third"), std::string::npos) << names;
}

TEST_F(DirOps, RenameMovesEntriesAndRelinksMovedDirectories)
{
    mount();
    ASSERT_EQ(fatMakeDir(u"A"), FatOk);
    ASSERT_EQ(fatMakeDir(u"B"), FatOk);
    ASSERT_EQ(fatMakeDir(u"A/Child Dir"), FatOk);
    writeFatFile(u"A/Child Dir/f.txt", "child file");
    writeFatFile(u"plain.txt", "plain");
    ASSERT_EQ(fatSetAttributes(u"plain.txt", FatAttrHidden, FatAttrHidden), FatOk);

    ASSERT_EQ(fatRename(u"plain.txt", u"0:/B/Renamed Plain.TXT"), FatOk);
    ASSERT_EQ(fatRename(u"A/Child Dir", u"B/moved"), FatOk);
    // Moving a directory changes its parent, so its ".." entry must be rewritten to the start
    // cluster of B; a move to the root must turn it into 0.
    EXPECT_EQ(dotDotCluster(u"B/moved"), startCluster(u"B"));
    ASSERT_EQ(fatRename(u"B/moved", u"top level"), FatOk);
    EXPECT_EQ(dotDotCluster(u"top level"), 0u);
    EXPECT_EQ(readFatFile(u"TOP LEVEL/F.TXT"), "child file");
    FatFileInfo info{};
    ASSERT_EQ(fatStat(u"B/renamed plain.txt", &info), FatOk);
    // The move carries attributes and size along: Hidden was set above, and Archive comes from
    // creating the file.
    EXPECT_EQ(info.attributes, FatAttrHidden | FatAttrArchive);
    EXPECT_EQ(info.size, 5u);

    EXPECT_EQ(fatRename(u"B", u"A"), FatAlreadyExists);
    EXPECT_EQ(fatRename(u"/", u"C"), FatFileNotFound);
    EXPECT_EQ(fatRename(u"MISSING", u"C"), FatFileNotFound);
    EXPECT_EQ(fatRename(u"B", u"1:/C"), FatBadVolumeNumber);
    EXPECT_EQ(fatRename(u"B", u"3:/C"), FatBadVolumeNumber);
    // A directory moved below itself would be cut off from the root. The second case, with DEEP in
    // between, shows that more than the direct parent of the target is checked.
    EXPECT_EQ(fatRename(u"A", u"A/INSIDE"), FatAccessDenied);
    ASSERT_EQ(fatMakeDir(u"A/DEEP"), FatOk);
    EXPECT_EQ(fatRename(u"A", u"A/DEEP/INSIDE"), FatAccessDenied);
    unmount();
    expectClean();
    std::string output;
    output = zdtest::mustMtools("mcopy -n", image, "\"::B/Renamed Plain.TXT\" " + dir.file("out"));
    EXPECT_EQ(readFile(dir.file("out")), "plain");
    EXPECT_NE(peer("mdir", "-b \"::top level\"").find("top level/f.txt"), std::string::npos);
}

TEST_F(DirOps, AttributesChangeOnlyWithinTheMaskAndPeersSeeThem)
{
    mount();
    writeFatFile(u"ATTR.TXT", "a");
    ASSERT_EQ(fatMakeDir(u"D"), FatOk);
    // The directory bit can be neither set nor cleared here, even when the mask names it;
    // otherwise D would turn into a file entry with a directory's clusters.
    ASSERT_EQ(fatSetAttributes(u"D", FatAttrDirectory, FatAttrDirectory), FatOk);
    ASSERT_EQ(fatSetAttributes(u"D", 0, FatAttrDirectory), FatOk);
    FatFileInfo info{};
    ASSERT_EQ(fatStat(u"D", &info), FatOk);
    EXPECT_EQ(info.attributes, FatAttrDirectory);
    // The values offer all bits, but the mask lets through only ReadOnly and System. Hidden
    // therefore stays off, and Archive keeps the state it got at creation.
    ASSERT_EQ(fatSetAttributes(u"ATTR.TXT", 0xFF, FatAttrReadOnly | FatAttrSystem), FatOk);
    ASSERT_EQ(fatStat(u"ATTR.TXT", &info), FatOk);
    EXPECT_EQ(info.attributes, FatAttrReadOnly | FatAttrSystem | FatAttrArchive);
    EXPECT_EQ(fatSetAttributes(u"", 0, 0), FatBadName);
    unmount();
    expectClean();
    std::string attrs = peer("mattrib", "::ATTR.TXT");
    EXPECT_NE(attrs.find('R'), std::string::npos) << attrs;
    EXPECT_NE(attrs.find('S'), std::string::npos) << attrs;
    EXPECT_EQ(attrs.find('H'), std::string::npos) << attrs;
}

TEST_F(DirOps, TimeStampsAreStoredAndShownByPeers)
{
    mount();
    writeFatFile(u"WHEN.TXT", "t");
    FatFileInfo stamp{};
    // The year counts from 1980 in the upper 7 bits, then come 4 bits of month and 5 of day: 41, 3
    // and 4 give 0x5264, which is 2021-03-04.
    stamp.date = uint16_t(((2021 - 1980) << 9) | (3 << 5) | 4);
    // Hours, minutes and seconds take 5, 6 and 5 bits, with seconds in steps of two: 5, 6 and 4
    // give 0x28C4, which is 05:06:08.
    stamp.time = uint16_t((5 << 11) | (6 << 5) | 4);
    ASSERT_EQ(fatSetTime(u"WHEN.TXT", &stamp), FatOk);
    FatFileInfo info{};
    ASSERT_EQ(fatStat(u"WHEN.TXT", &info), FatOk);
    EXPECT_EQ(info.date, stamp.date);
    EXPECT_EQ(info.time, stamp.time);
    EXPECT_EQ(fatSetTime(u"/", &stamp), FatBadName);
    unmount();
    expectClean();
    std::string listing = peer("mdir", "::WHEN.TXT");
    EXPECT_NE(listing.find("2021-03-04"), std::string::npos) << listing;
    EXPECT_NE(listing.find("5:06"), std::string::npos) << listing;
}

TEST_F(DirOps, ADirectoryThatCannotBeRegisteredGivesItsClusterBack)
{
    // A small fixed root, and the 224 entries of a floppy's.
    const struct {
        const char *options;
        uint32_t kib;
        int files;
    } cases[] = {{"-F 12 -r 16", 1024, 16}, {"-F 12", 1440, 224}};
    // Each file has a short name and takes one entry, so the files fill the fixed root, which
    // cannot grow. Being empty, they take no clusters.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options);
        makeImage(c.options, c.kib);
        mount();
        for (int i = 0; i < c.files; ++i)
            writeFatFile(u16("F" + std::to_string(i)), "");
        uint32_t before = 0, after = 0;
        FatVolume *volume = nullptr;
        // Also hands back the mounted volume, which the sync at the end of the round needs.
        ASSERT_EQ(fatGetFree(u"", &before, &volume), FatOk);
        // The new directory needs a cluster for its dot entries and an entry in the root. The
        // entry cannot be had, so the cluster has to be freed again, or the free count would drop
        // by one.
        EXPECT_EQ(fatMakeDir(u"0:/NEWDIR"), FatAccessDenied);
        // The device holds the freed cluster already, before anything else is written.
        expectClean();
        ASSERT_EQ(fatGetFree(u"", &after, &volume), FatOk);
        EXPECT_EQ(after, before);
        // Writes out whatever the module still holds, so the last check after the unmount covers
        // the final state of the volume.
        ASSERT_EQ(fatSyncVolume(volume), FatOk);
        unmount();
        expectClean();
    }
}

} // namespace

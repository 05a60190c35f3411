// Directories read in order (listed, or searched for a name) come through
// blocks read in one request each: the same names in the same order as mdir
// shows, far fewer driver requests, no stale sector after a change made here
// or on the device, failures where they were, and fatLastReadSector as if
// each sector had been read alone.
#include "DevvolTestSupport.h"
#include "MemoryDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace devvol_test;

namespace {

struct Layout {
    const char *name;
    const char *options;
    uint32_t kib;
    bool root;  // the names in the fixed root instead of ::LIST
    int names;
};

// Three entries a name: two long-name parts and the short entry.
constexpr uint32_t EntriesPerName = 3;

const Layout layouts[] = {
    {"Fat12Clusters512B", "-F 12 -s 1", 2048, false, 1000},  // FAT12 entries across FAT sectors
    {"Fat16Clusters4KiB", "-F 16 -s 8", 32768, false, 1000},
    {"Fat16FixedRoot", "-F 16 -s 4", 16384, true, 150},
    {"Fat32Clusters512B", "-F 32 -s 1", 40960, false, 1000},
};

std::string nameOf(int i)
{
    char name[40];
    std::snprintf(name, sizeof name, "%04d a long file name.txt", i);
    return name;
}

void PrintTo(const Layout &layout, std::ostream *os) { *os << layout.name; }

class ListedDirectory : public ::testing::TestWithParam<Layout> {
protected:
    void SetUp() override
    {
        const Layout &l = GetParam();
        resetModuleState();
        memoryDisk(0).clear();
        image = dir.file("list.img");
        makeFatImage(image, l.options, l.kib);
        const std::string names = dir.file("LIST");
        std::filesystem::create_directories(names);
        for (int i = 0; i < l.names; ++i)
            std::ofstream(names + "/" + nameOf(i));
        if (l.root)
            zdtest::mustMtools("mcopy", image, zdtest::shellQuote(names) + "/* ::");
        else
            zdtest::mustMtools("mcopy", image, "-s " + zdtest::shellQuote(names) + " ::LIST");
        memoryDisk(0).load(image);
        char drive[4];
        linkMemoryDisk(0, &volume, drive);
        path = l.root ? u"0:/" : u"0:/LIST";
    }
    void TearDown() override { resetModuleState(); }

    // The names as mdir lists them from what the memory disk holds now.
    std::vector<std::string> peerNames()
    {
        memoryDisk(0).save(image);
        std::istringstream lines(zdtest::mustMtools("mdir", image, GetParam().root ? "-b ::" : "-b ::LIST"));
        std::vector<std::string> names;
        for (std::string line; std::getline(lines, line);)
            if (!line.empty())
                names.push_back(line.substr(line.rfind('/') + 1));
        return names;
    }

    // Changes the directory with mtools, as the system's own mount of the
    // device would, behind the module's back.
    void changeOutside(const std::string &args)
    {
        memoryDisk(0).save(image);
        zdtest::mustMtools("mren", image, args);
        memoryDisk(0).sectors.clear();
        memoryDisk(0).load(image);
    }

    // One listing step: its name (long, else short), empty at the end. The
    // last sector recorded is the one the window holds, as when every window
    // load was a read of its own.
    std::string step(FatDir &cursor, FatResult expected = FatOk, FatFileInfo *out = nullptr)
    {
        FatFileInfo own{};
        FatFileInfo &info = out ? *out : own;
        info.longNameCapacity = FatInfoLongNameUnits;
        EXPECT_EQ(fatReadDir(&cursor, &info), expected);
        if (expected == FatOk) {
            EXPECT_EQ(fatLastReadSector, volume.windowSector);
        }
        return narrow(info.longName[0] ? info.longName : info.shortName);
    }

    std::vector<std::string> listRest(FatDir &cursor)
    {
        std::vector<std::string> names;
        for (std::string name; !(name = step(cursor)).empty();)
            names.push_back(name);
        return names;
    }

    std::vector<std::string> listAll()
    {
        FatDir cursor{};
        EXPECT_EQ(fatOpenDir(&cursor, path.c_str()), FatOk);
        std::vector<std::string> names = listRest(cursor);
        EXPECT_EQ(fatCloseDir(&cursor), FatOk);
        return names;
    }

    // Sectors the names' entries fill, and driver requests that reached them.
    uint32_t directorySectors() const { return (GetParam().names * EntriesPerName + 2) * FatEntrySize / FatSectorSize; }
    uint32_t directoryReads() const
    {
        const uint32_t first = GetParam().root ? volume.rootStart : volume.dataStart;
        const std::vector<uint32_t> &reads = memoryDisk(0).reads;
        return uint32_t(std::count_if(reads.begin(), reads.end(), [&](uint32_t s) { return s >= first; }));
    }

    ScratchDir dir;
    std::string image;
    std::u16string path;
    FatVolume volume{};
};

TEST_P(ListedDirectory, NamesComeInMdirsOrderInFarFewerRequests)
{
    memoryDisk(0).reads.clear();
    const std::vector<std::string> names = listAll();
    ASSERT_EQ(names.size(), size_t(GetParam().names));
    EXPECT_EQ(names, peerNames());
    // Sector by sector this was one request for each directory sector.
    EXPECT_LE(directoryReads(), 4 + directorySectors() / 64) << directorySectors() << " sectors";
    // A second listing reads the device again.
    memoryDisk(0).reads.clear();
    EXPECT_EQ(listAll(), names);
    EXPECT_GT(directoryReads(), 1u);
}

// Deleting, renaming and creating names just ahead of the cursor (in sectors
// the listing has read in one block) between two steps of one listing, and
// a file written there and closed: the rest of the listing shows them.
TEST_P(ListedDirectory, ChangesMadeBetweenStepsShowInTheSameListing)
{
    const std::vector<std::string> before = peerNames();
    const std::u16string folder = GetParam().root ? u"0:/" : u"0:/LIST/";
    FatFile file{};
    ASSERT_EQ(fatOpen(&file, (folder + u16(before[25])).c_str(), FatModeWrite), FatOk);
    FatDir cursor{};
    ASSERT_EQ(fatOpenDir(&cursor, path.c_str()), FatOk);
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i)
        names.push_back(step(cursor));
    uint32_t written = 0;
    ASSERT_EQ(fatWrite(&file, "grown", 5, &written), FatOk);
    ASSERT_EQ(fatClose(&file), FatOk);
    for (int i = 20; i < 30; ++i) {
        FatFileInfo info{};
        names.push_back(step(cursor, FatOk, &info));
        EXPECT_EQ(info.size, names.back() == before[25] ? 5u : 0u) << names.back();
    }
    ASSERT_EQ(fatDelete((folder + u16(before[30])).c_str()), FatOk);
    ASSERT_EQ(fatRename((folder + u16(before[35])).c_str(), (folder + u"renamed while listed.txt").c_str()), FatOk);
    writeFatFile(folder + u"made while listed.txt", "x");
    const std::vector<std::string> rest = listRest(cursor);
    names.insert(names.end(), rest.begin(), rest.end());
    const std::vector<std::string> expected = peerNames();
    EXPECT_EQ(names, expected);
    EXPECT_EQ(std::count(names.begin(), names.end(), "renamed while listed.txt"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "made while listed.txt"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), before[30]), 0);
    EXPECT_EQ(listAll(), expected);
}

// A listing opened again, or rewound, after the device was changed behind
// the module's back shows the change, also in sectors the earlier listing
// had read in one block.
TEST_P(ListedDirectory, ChangesFromOutsideShowInTheNextListing)
{
    const std::vector<std::string> before = peerNames();
    const std::string where = GetParam().root ? "::" : "::LIST/";
    FatDir cursor{};
    ASSERT_EQ(fatOpenDir(&cursor, path.c_str()), FatOk);
    for (int i = 0; i < 20; ++i)
        step(cursor);
    changeOutside(zdtest::shellQuote(where + before[30]) + " " + zdtest::shellQuote(where + "renamed outside.txt"));
    std::vector<std::string> again = listAll();
    EXPECT_EQ(again, peerNames());
    EXPECT_EQ(std::count(again.begin(), again.end(), "renamed outside.txt"), 1);

    ASSERT_EQ(fatOpenDir(&cursor, path.c_str()), FatOk);
    for (int i = 0; i < 20; ++i)
        step(cursor);
    changeOutside(zdtest::shellQuote(where + before[35]) + " " + zdtest::shellQuote(where + "renamed again.txt"));
    ASSERT_EQ(fatReadDir(&cursor, nullptr), FatOk);
    again = listRest(cursor);
    EXPECT_EQ(again, peerNames());
    EXPECT_EQ(std::count(again.begin(), again.end(), "renamed again.txt"), 1);
}

// A look-up by name scans the directory in order too: the last name and a
// missing one are found and missed as before, in blocks.
TEST_P(ListedDirectory, LookUpsByNameReadInBlocks)
{
    const std::u16string folder = GetParam().root ? u"0:/" : u"0:/LIST/";
    const std::string last = peerNames().back();
    memoryDisk(0).reads.clear();
    FatFile file{};
    ASSERT_EQ(fatOpen(&file, (folder + u16(last)).c_str(), FatModeRead), FatOk);
    EXPECT_EQ(fatClose(&file), FatOk);
    EXPECT_LE(directoryReads(), 4 + directorySectors() / 64) << directorySectors() << " sectors";
    memoryDisk(0).reads.clear();
    EXPECT_EQ(fatOpen(&file, (folder + u"no such name.txt").c_str(), FatModeRead), FatFileNotFound);
    EXPECT_LE(directoryReads(), 4 + directorySectors() / 64);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ListedDirectory, ::testing::ValuesIn(layouts),
                         [](const auto &info) { return std::string(info.param.name); });

// A sector that cannot be read fails the step that reaches it, as it did
// sector by sector, and is recorded as the last one read; the sectors before
// it are read one at a time, as before, not in a large request again at
// every step.
class ListedDirectoryOnBadSector : public ListedDirectory {};

TEST_P(ListedDirectoryOnBadSector, FailsTheStepThatReachesIt)
{
    FatDir cursor{};
    ASSERT_EQ(fatOpenDir(&cursor, path.c_str()), FatOk);
    const uint32_t first = fatClusterToSector(&volume, cursor.startCluster);
    const uint32_t bad = 40; // sectors into the directory
    memoryDisk(0).failReads.insert(first + bad);
    memoryDisk(0).reads.clear();
    const std::vector<std::string> expected = peerNames();
    // A name is listed when its short entry lies before the bad sector (the
    // dot entries come first).
    size_t listed = 0;
    while ((listed * EntriesPerName + 4) / FatEntriesPerSector < bad)
        ++listed;
    for (size_t i = 0; i < listed; ++i)
        ASSERT_EQ(step(cursor), expected[i]) << i;
    step(cursor, FatDeviceError);
    EXPECT_EQ(fatLastReadSector, first + bad);
    EXPECT_LE(directoryReads(), bad + 3);

    memoryDisk(0).failReads.clear();
    memoryDisk(0).reads.clear();
    EXPECT_EQ(listAll(), expected);
    EXPECT_LE(directoryReads(), 4 + directorySectors() / 64);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ListedDirectoryOnBadSector, ::testing::Values(layouts[1], layouts[3]),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

// What a run leaves beside the files it writes: the part files of an earlier
// run that lost its device go (only those of the library's naming), and a
// folder made for an entry that failed goes again while it is empty.
#include "UpdateRig.h"

#include <gtest/gtest.h>

namespace {

using apptest::Fault;
using apptest::ServedFile;
using apptest::UpdateRig;

std::string testName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

class Leftovers : public ::testing::Test {
protected:
    void run(const std::vector<ServedFile> &files, const std::vector<Fault> &faults = {})
    {
        rig.server().describe({{"Korea", "KOR"}}, {{"KOR", files}}, {}, faults);
        ASSERT_TRUE(rig.attach()) << rig.why();
        rig.start();
        rig.chooseCountry(1);
        ASSERT_TRUE(rig.clickDownload());
        rig.unmount();
        bool clean = false;
        std::string report = rig.fsck(&clean);
        EXPECT_TRUE(clean) << report;
    }

    UpdateRig rig{testName()};
};

TEST_F(Leftovers, StalePartFilesOfTheTargetGoAndNothingElse)
{
    const std::string folder = "/Linkscou/DB/KOR/";
    rig.device().addFolder("/Linkscou/DB/KOR");
    const std::vector<std::string> stale = {"KORGW1_L.002.part-Ab3xY9", "korgw1_l.002.part-000000"};
    const std::vector<std::string> kept = {
        "KORGW1_L.002.part-Ab3xY",    // five characters
        "KORGW1_L.002.part-Ab3xY9Z",  // seven
        "KORGW1_L.002.part-Ab3_Y9",   // not a letter or digit
        "KORGW1_L.002.part-Ab3xY9.x", // more after them
        "KORGW2_L.002.part-Ab3xY9",   // beside another name
        "KORGW1_L.002.parts-Ab3xY9",
    };
    for (const std::string &name : stale)
        rig.device().addFile(folder + name, "complete but never renamed");
    for (const std::string &name : kept)
        rig.device().addFile(folder + name, "kept");
    run({{"KOR", "GW1", "L", "", "/DBfiles/KOR/GW1/", "2", "", "KORGW1_L.002", "new course"}});
    EXPECT_EQ(rig.takeBoxes(), std::vector<std::wstring>{L"Downloaded 1 files."});

    std::set<std::string> listing = rig.imageListing();
    for (const std::string &name : stale)
        EXPECT_EQ(listing.count(folder + name), 0u) << name;
    for (const std::string &name : kept)
        EXPECT_EQ(rig.imageFile(folder + name), "kept") << name;
    EXPECT_EQ(rig.imageFile(folder + "KORGW1_L.002"), "new course");
}

TEST_F(Leftovers, FolderMadeForAFailedEntryGoesWhileEmpty)
{
    const std::set<std::string> before = rig.imageListing();
    run({{"KOR", "GW1", "L", "", "/DBfiles/KOR/GW1/", "2", "", "KORGW1_L.002", "course"},
         {"JPN", "GW9", "L", "", "/DBfiles/JPN/GW9/", "1", "", "JPNGW9_L.001", "never served"}},
        {{"/DBfiles/JPN/GW9/JPNGW9_L.001", "404"}});
    EXPECT_EQ(rig.takeBoxes(),
              (std::vector<std::wstring>{L"Fail to download. Please run this program again.", L"Downloaded 1 files."}));
    // The folder of the entry that succeeded stays; the failed one's is gone.
    std::set<std::string> expected = before;
    expected.insert({"/Linkscou/DB/KOR/", "/Linkscou/DB/KOR/KORGW1_L.002"});
    EXPECT_EQ(rig.imageListing(), expected);
}

} // namespace

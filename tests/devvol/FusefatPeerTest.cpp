// The kernel's view of our volumes: files written through a fusefat mount are read by
// the module, and what the module writes is read back through fusefat.
#include "DevvolTestSupport.h"
#include "tests/support/FusefatMount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace devvol_test;

namespace {

// directory_iterator lists entries in no fixed order and leaves out "." and "..", so the sorted
// names can be compared with a whole expected vector.
std::vector<std::string> namesIn(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FusefatPeer, FilesWrittenThroughTheKernelAndByTheModuleReadTheSameBothWays)
{
    ScratchDir dir;
    std::string image = dir.file("f.img");
    makeFatImage(image, "-F 16 -s 2", 16384);
    // With clusters of 1 KiB neither size is a whole number of clusters: 20000 bytes end 544 bytes
    // into the 20th cluster and 70001 bytes end 369 bytes into the 69th, so the exact length has
    // to come from the directory entry.
    std::string kernelData = patternBytes(20000, 1), moduleData = patternBytes(70001, 2);
    {
        zdtest::FusefatMount mount;
        ASSERT_TRUE(mount.mount(image, dir.file("mnt"), true)) << "this test needs FUSE and fusefat: " << mount.why();
        std::filesystem::create_directory(dir.file("mnt/Peer Directory"));
        writeFile(dir.file("mnt/Peer Directory/Kernel Written File.txt"), kernelData);
        writeFile(dir.file("mnt/short.txt"), "short");
        // Unmounting is asserted before anything else opens the image, because fsck and the module
        // read the image file itself and would see a half-written volume.
        ASSERT_TRUE(mount.unmount()) << "fusefat did not finish writing the image";
    }
    bool clean = false;
    std::string report = fsckReport(image, &clean);
    EXPECT_TRUE(clean) << report;
    {
        MountedImage mounted(image);
        // The path differs in case from the names the kernel wrote, so the look-up has to match
        // long names without regard to case.
        EXPECT_TRUE(readFatFile(u"peer directory/KERNEL WRITTEN FILE.TXT") == kernelData);
        EXPECT_EQ(readFatFile(u"short.txt"), "short");
        ASSERT_EQ(fatMakeDir(u"Module Directory"), FatOk);
        writeFatFile(u"Module Directory/Module Written File.bin", moduleData);
        // The rename moves the file to another directory; the root listing below would still show
        // short.txt if its old entry stayed.
        ASSERT_EQ(fatRename(u"short.txt", u"Module Directory/Renamed Short.txt"), FatOk);
        ASSERT_EQ(fatDelete(u"Peer Directory/Kernel Written File.txt"), FatOk);
    }
    report = fsckReport(image, &clean);
    EXPECT_TRUE(clean) << report;

    zdtest::FusefatMount mount;
    ASSERT_TRUE(mount.mount(image, dir.file("mnt"), false)) << mount.why();
    std::vector<std::string> expected = {"Module Directory", "Peer Directory"};
    EXPECT_EQ(namesIn(dir.file("mnt")), expected);
    expected = {"Module Written File.bin", "Renamed Short.txt"};
    EXPECT_EQ(namesIn(dir.file("mnt/Module Directory")), expected);
    EXPECT_TRUE(namesIn(dir.file("mnt/Peer Directory")).empty());
    EXPECT_TRUE(readFile(dir.file("mnt/Module Directory/Module Written File.bin")) == moduleData);
    EXPECT_EQ(readFile(dir.file("mnt/Module Directory/Renamed Short.txt")), "short");
}

} // namespace

// The kernel's view of our volumes: files written through a fusefat mount are read by
// the module, and what the module writes is read back through fusefat.
#include "DevvolTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace devvol_test;

namespace {

// Waits (up to 20 s) until the condition holds.
template <typename Condition>
bool waitFor(Condition condition)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// fusefat in the foreground on an image; unmounting a writable mount waits until
// fusefat has exited (it takes a moment), so that everything it wrote is in the image.
class FuseMount {
public:
    FuseMount(const std::string &image, const std::string &folder, bool writable)
        : m_folder(folder), m_writable(writable)
    {
        std::filesystem::create_directories(folder);
        std::string output;
        std::string options = writable ? "rw+" : "ro";
        runCommand("fusefat -f -o " + options + " " + image + " " + folder + " >" + folder + ".log 2>&1 & echo $!",
                   &output);
        m_pid = std::atoi(output.c_str());
        m_mounted = m_pid > 0 && waitFor([&] { return runCommand("mountpoint -q " + folder) == 0; });
    }
    ~FuseMount() { unmount(); }

    bool mounted() const { return m_mounted; }
    std::string log() const { return readFile(m_folder + ".log"); }
    std::string path(const std::string &name) const { return m_folder + "/" + name; }

    bool unmount()
    {
        if (!m_mounted)
            return true;
        m_mounted = false;
        std::string output;
        bool done = runCommand("fusermount -u " + m_folder, &output) == 0;
        return done && (!m_writable || waitFor([&] { return kill(m_pid, 0) != 0; }));
    }

private:
    std::string m_folder;
    bool m_writable;
    pid_t m_pid = 0;
    bool m_mounted = false;
};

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
    std::string kernelData = patternBytes(20000, 1), moduleData = patternBytes(70001, 2);
    {
        FuseMount mount(image, dir.file("mnt"), true);
        ASSERT_TRUE(mount.mounted()) << "this test needs FUSE and fusefat: " << mount.log();
        std::filesystem::create_directory(mount.path("Peer Directory"));
        writeFile(mount.path("Peer Directory/Kernel Written File.txt"), kernelData);
        writeFile(mount.path("short.txt"), "short");
        ASSERT_TRUE(mount.unmount()) << mount.log();
    }
    bool clean = false;
    std::string report = fsckReport(image, &clean);
    EXPECT_TRUE(clean) << report;
    {
        MountedImage mounted(image);
        EXPECT_TRUE(readFatFile(u"peer directory/KERNEL WRITTEN FILE.TXT") == kernelData);
        EXPECT_EQ(readFatFile(u"short.txt"), "short");
        ASSERT_EQ(fatMakeDir(u"Module Directory"), FatOk);
        writeFatFile(u"Module Directory/Module Written File.bin", moduleData);
        ASSERT_EQ(fatRename(u"short.txt", u"Module Directory/Renamed Short.txt"), FatOk);
        ASSERT_EQ(fatDelete(u"Peer Directory/Kernel Written File.txt"), FatOk);
    }
    report = fsckReport(image, &clean);
    EXPECT_TRUE(clean) << report;

    FuseMount mount(image, dir.file("mnt"), false);
    ASSERT_TRUE(mount.mounted()) << mount.log();
    std::vector<std::string> expected = {"Module Directory", "Peer Directory"};
    EXPECT_EQ(namesIn(mount.path("")), expected);
    expected = {"Module Written File.bin", "Renamed Short.txt"};
    EXPECT_EQ(namesIn(mount.path("Module Directory")), expected);
    EXPECT_TRUE(namesIn(mount.path("Peer Directory")).empty());
    EXPECT_TRUE(readFile(mount.path("Module Directory/Module Written File.bin")) == moduleData);
    EXPECT_EQ(readFile(mount.path("Module Directory/Renamed Short.txt")), "short");
}

} // namespace

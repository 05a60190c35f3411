// Whole-file replacement and fresh output files given Windows-form paths:
// the drive map places them under the mapped folder, the checks on what the
// path names see the real file, and an unmapped letter writes nothing.
#include "OsTestSupport.h"
#include "RecordingLog.h"

#include "os/fs/FileReplace.h"
#include "os/io/IoParams.h"
#include "os/io/OutputFile.h"
#include "tests/support/DriveSetting.h"

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

class DrivePathWrites : public ::testing::Test {
protected:
    DrivePathWrites() : drives("E=" + dir.path().string()) { fs::create_directory(dir.path() / "sub"); }
    std::string mapped(const char *relative) const { return (dir.path() / relative).string(); }
    int entriesInSub() const
    {
        return static_cast<int>(std::distance(fs::directory_iterator(dir.path() / "sub"), {}));
    }
    ostest::ScratchDir dir;
    zdtest::DriveSetting drives;
    RecordingLog log;
};

TEST_F(DrivePathWrites, ReplacementLandsUnderTheMappedFolder)
{
    ostest::writeFile(mapped("sub/state.dat"), "old");
    ASSERT_TRUE(replaceFileContents("E:\\sub\\state.dat", "HDR", 3, "body", 4, log));
    EXPECT_EQ(ostest::readFile(mapped("sub/state.dat")), "HDRbody");
    struct stat st {};
    ASSERT_EQ(::stat(mapped("sub/state.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(entriesInSub(), 1);
    EXPECT_TRUE(zdtest::driveNamedEntriesInCwd('E').empty());
}

TEST_F(DrivePathWrites, ReplacementFailuresKeepTheOldFile)
{
    struct Case {
        const char *path;
        const char *error;
    } cases[] = {{"Q:\\sub\\state.dat", "The path has no form on this system."},
                 {"E:\\missing\\state.dat", "Failed to create a temporary file beside the target."},
                 {"E:\\sub", "Failed to rename the new file into place."}};
    ostest::writeFile(mapped("sub/state.dat"), "old");
    for (const auto &c : cases) {
        log.clearLog();
        EXPECT_FALSE(replaceFileContents(c.path, "new", 3, nullptr, 0, log)) << c.path;
        EXPECT_TRUE(log.hasError(c.error)) << c.path;
        EXPECT_EQ(ostest::readFile(mapped("sub/state.dat")), "old") << c.path;
        EXPECT_EQ(entriesInSub(), 1) << c.path;
        EXPECT_TRUE(fs::is_directory(mapped("sub")));
    }
    EXPECT_TRUE(zdtest::driveNamedEntriesInCwd('Q').empty());
}

TEST_F(DrivePathWrites, FreshOutputFileReplacesTheMappedFile)
{
    ostest::writeFile(mapped("sub/out.txt"), "a much longer old content");
    std::unique_ptr<OutputFile> f(OutputFile::createNewFile("E:\\sub\\out.txt", log));
    ASSERT_NE(f, nullptr);
    _zdIoParams io(nullptr);
    ASSERT_TRUE(f->writeRaw(reinterpret_cast<const unsigned char *>("new"), 3, io, log));
    f->closeFile();
    EXPECT_EQ(ostest::readFile(mapped("sub/out.txt")), "new");
}

TEST_F(DrivePathWrites, FreshOutputFileRefusesAMappedDirectoryAndLinksStayLinks)
{
    fs::create_directory(mapped("sub/folder"));
    EXPECT_EQ(OutputFile::createNewFile("E:\\sub\\folder", log), nullptr);
    EXPECT_TRUE(log.hasError("The path names something that is not a file; it is not replaced."));
    EXPECT_TRUE(fs::is_directory(mapped("sub/folder")));

    ostest::writeFile(mapped("target.txt"), "link target");
    fs::create_symlink(mapped("target.txt"), mapped("sub/link"));
    std::unique_ptr<OutputFile> f(OutputFile::createNewFile("E:\\sub\\link", log));
    ASSERT_NE(f, nullptr);
    f->closeFile();
    EXPECT_FALSE(fs::is_symlink(mapped("sub/link")));
    EXPECT_EQ(ostest::readFile(mapped("target.txt")), "link target");
}

TEST_F(DrivePathWrites, FreshOutputFileOnAnUnmappedLetterFails)
{
    EXPECT_EQ(OutputFile::createNewFile("Q:\\sub\\out.txt", log), nullptr);
    EXPECT_FALSE(log.errors.empty());
    EXPECT_TRUE(zdtest::driveNamedEntriesInCwd('Q').empty());
}

} // namespace

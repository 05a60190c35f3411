// Opening stdio files by Windows-form paths: a mapped letter opens under its
// folder (with the CR and code-page fallbacks applied there), an unmapped
// letter or a UNC path finds nothing and creates nothing.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "core/platform/Psdk.h"
#include "tests/support/DriveSetting.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Reads in binary so that line ends stay as written; a file that cannot be opened gives an empty
// string.
std::string readAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class PsdkDrivePath : public ::testing::Test {
protected:
    // dir is declared before drives, so its folder exists when the mapping is built from its path
    // and outlives the mapping at the end.
    PsdkDrivePath() : drives("E=" + dir.path().string()) { fs::create_directory(dir.path() / "sub"); }
    zdtest::TempDir dir;
    zdtest::DriveSetting drives;
};

TEST_F(PsdkDrivePath, MappedLetterOpensUnderItsFolder)
{
    FILE *w = PsdkWin32::openFileWithFallbacks("E:\\sub\\log.txt", "wb");
    ASSERT_NE(w, nullptr);
    std::fputs("line", w);
    std::fclose(w);
    EXPECT_EQ(readAll(dir.path() / "sub" / "log.txt"), "line");
    // The letter's case, forward slashes and a trailing CR LF must not matter.
    for (const char *path : {"E:\\sub\\log.txt", "e:/sub/log.txt", "E:\\sub\\log.txt\r\n"}) {
        FILE *r = PsdkWin32::openFileWithFallbacks(path, "rb");
        EXPECT_NE(r, nullptr) << path;
        if (r)
            std::fclose(r);
    }
    // A path taken literally would create an entry named after the drive in the working directory.
    EXPECT_TRUE(zdtest::driveNamedEntriesInCwd('E').empty());
}

TEST_F(PsdkDrivePath, LegacyCodePageNameIsFoundUnderTheMappedFolder)
{
    // On disk the name holds the single byte E9, while the path below spells the same letter in
    // UTF-8 as C3 A9.
    std::ofstream(dir.path() / "sub" / "caf\xE9.txt") << "x";
    PsdkWin32::setAnsiCodePage(1252);
    FILE *f = PsdkWin32::openFileWithFallbacks("E:\\sub\\caf\xC3\xA9.txt", "rb");
    // Put back before the checks, so that a failure does not leave the code page set for other
    // tests.
    PsdkWin32::setAnsiCodePage(0);
    EXPECT_NE(f, nullptr);
    if (f)
        std::fclose(f);
}

TEST_F(PsdkDrivePath, PathsWithoutAFormHereOpenNothing)
{
    for (const char *path : {"Q:\\sub\\log.txt", "\\\\server\\share\\log.txt", "\\\\?\\UNC\\server\\share\\x"}) {
        // Cleared so that ENOENT can come only from this call. The mode is "wb", which would
        // create a file if the path were let through.
        errno = 0;
        EXPECT_EQ(PsdkWin32::openFileWithFallbacks(path, "wb"), nullptr) << path;
        EXPECT_EQ(errno, ENOENT) << path;
    }
    EXPECT_TRUE(zdtest::driveNamedEntriesInCwd('Q').empty());
    EXPECT_FALSE(fs::exists("server"));
}

} // namespace

// The gzip file forms given Windows-form paths: files are read, written and
// replaced under the folder the drive map gives the letter, the temporary
// file of an in-place decode stays beside the file, and an unmapped letter
// fails without writing anything.
#include <gtest/gtest.h>

#include "compress/Gzip.h"
#include "tests/compress/CompressTestSupport.h"
#include "tests/support/DriveSetting.h"

using namespace ctest;

namespace {

namespace fs = std::filesystem;

// The data goes through standard input, and -n keeps name and time out of the header. rc starts at
// -1, so a run that never sets it fails the check.
Bytes gzipPeer(const Bytes &data)
{
    int rc = -1;
    Bytes z = runPeer("gzip -c -n", data, &rc);
    EXPECT_EQ(rc, 0) << "the gzip program is needed (package gzip)";
    return z;
}

class GzipDrivePath : public ::testing::Test {
protected:
    // Member order matters here: dir is declared before drives, so the folder exists when its path
    // goes into the drive setting, and the setting is destroyed before the folder.
    GzipDrivePath() : drives("E=" + dir.path().string()) { fs::create_directory(dir.path() / "sub"); }
    std::string mapped(const char *relative) const { return (dir.path() / relative).string(); }
    // Lists whatever is in the folder, so a temporary file left behind shows up as an extra name.
    std::vector<std::string> namesInSub() const
    {
        std::vector<std::string> out;
        for (const auto &e : fs::directory_iterator(dir.path() / "sub"))
            out.push_back(e.path().filename().string());
        // A directory iterator gives names in no set order, so they are sorted before being
        // compared with a fixed list.
        std::sort(out.begin(), out.end());
        return out;
    }
    TempDir dir;
    zdtest::DriveSetting drives;
    RecordingLog log;
};

TEST_F(GzipDrivePath, InPlaceDecodeReplacesTheMappedFile)
{
    const Bytes prefix = randomBytes(16, 3), data = textSample(40000);
    ASSERT_TRUE(writeFile(mapped("sub/dl.bin"), concat({prefix, gzipPeer(data)})));
    // Offset 16 is the length of the prefix, so decoding starts at the member and the 16 bytes
    // before it must survive.
    ASSERT_TRUE(Gzip::inPlaceUnGzipFile("E:\\sub\\dl.bin", 16, log, nullptr)) << log.all();
    EXPECT_TRUE(readFile(mapped("sub/dl.bin")) == concat({prefix, data}));
    EXPECT_EQ(namesInSub(), std::vector<std::string>{"dl.bin"});
    // A path used without the drive map is a plain relative name on Linux, backslashes included,
    // and would leave an entry in the working directory.
    EXPECT_TRUE(zdtest::driveNamedEntriesInCwd('E').empty());
}

TEST_F(GzipDrivePath, FileToFileFormsRoundTripBetweenMappedPaths)
{
    const Bytes data = binarySample(30000);
    ASSERT_TRUE(writeFile(mapped("sub/plain.bin"), data));
    ASSERT_TRUE(Gzip::gzipFile("E:\\sub\\plain.bin", "E:\\sub\\plain.bin.gz", nullptr, log)) << log.all();
    int rc = -1;
    EXPECT_TRUE(runPeer("gzip -dc", readFile(mapped("sub/plain.bin.gz")), &rc) == data);
    EXPECT_EQ(rc, 0);
    // Forward slashes after the letter must reach the same folder as the backslashes above.
    ASSERT_TRUE(Gzip::unGzipFile("E:/sub/plain.bin.gz", "E:/sub/again.bin", log, nullptr)) << log.all();
    EXPECT_TRUE(readFile(mapped("sub/again.bin")) == data);
    EXPECT_EQ(namesInSub(), (std::vector<std::string>{"again.bin", "plain.bin", "plain.bin.gz"}));
    EXPECT_TRUE(zdtest::driveNamedEntriesInCwd('E').empty());
}

TEST_F(GzipDrivePath, UnmappedLetterFailsWithNothingWritten)
{
    const Bytes gz = gzipPeer(textSample(100));
    ASSERT_TRUE(writeFile(mapped("sub/dl.bin"), gz));
    EXPECT_FALSE(Gzip::inPlaceUnGzipFile("Q:\\sub\\dl.bin", 0, log, nullptr));
    // The source is mapped and holds a good member, so only the unmapped target can make this
    // fail.
    EXPECT_FALSE(Gzip::unGzipFile("E:\\sub\\dl.bin", "Q:\\sub\\out.bin", log, nullptr));
    EXPECT_TRUE(readFile(mapped("sub/dl.bin")) == gz);
    EXPECT_EQ(namesInSub(), std::vector<std::string>{"dl.bin"});
    EXPECT_TRUE(zdtest::driveNamedEntriesInCwd('Q').empty());
}

TEST_F(GzipDrivePath, MagicIsLookedForAtTheOffsetOfTheMappedFile)
{
    const Bytes gz = gzipPeer(textSample(100));
    ASSERT_TRUE(writeFile(mapped("sub/at0.gz"), gz));
    ASSERT_TRUE(writeFile(mapped("sub/at3.bin"), concat({Bytes{'a', 'b', 'c'}, gz})));
    ASSERT_TRUE(writeFile(mapped("sub/text.txt"), textSample(50)));
    // One byte is only the first half of the two-byte magic 1F 8B, so the check must answer false
    // at the end of the file.
    ASSERT_TRUE(writeFile(mapped("sub/one.bin"), Bytes{0x1F}));
    struct Case {
        const char *path;
        int64_t offset;
        bool gzip;
    } cases[] = {{"E:\\sub\\at0.gz", 0, true},     {"E:\\sub\\at3.bin", 3, true},
                 {"E:\\sub\\at3.bin", 0, false},   {"E:\\sub\\text.txt", 0, false},
                 {"E:\\sub\\one.bin", 0, false},   {"E:\\sub\\at0.gz", 1000000, false},
                 {"E:\\sub\\missing", 0, false},   {"Q:\\sub\\at0.gz", 0, false},
                 {"e:/sub/at0.gz", 0, true}};
    // The offset of 1000000 lies past the end of the file, and the last case shows that a
    // lower-case letter finds the same drive.
    for (const auto &c : cases)
        EXPECT_EQ(Gzip::fileHasGzipMagicAt(c.path, c.offset), c.gzip) << c.path << " @" << c.offset;
}

} // namespace

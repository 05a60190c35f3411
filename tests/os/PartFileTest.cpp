// A part file beside its target: made private and exclusive under a fresh
// name, moved over the target in one rename, and removed when it is not.
#include "OsTestSupport.h"

#include "os/fs/PartFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

int entriesIn(const fs::path &dir) { return static_cast<int>(std::distance(fs::directory_iterator(dir), {})); }

void writeFd(int fd, const std::string &bytes)
{
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
}

TEST(PartFile, IsMadeBesideTheTargetPrivateAndUnderAFreshName)
{
    ostest::ScratchDir dir;
    const std::string target = dir.file("data.bin");
    ostest::writeFile(target, "old");
    PartFile a, b;
    ASSERT_TRUE(a.create(target, ".part-"));
    ASSERT_TRUE(b.create(target, ".part-"));
    EXPECT_NE(a.path(), b.path());
    EXPECT_EQ(a.path().substr(0, target.size()), target);
    EXPECT_EQ(a.addedName().substr(0, 6), ".part-");
    EXPECT_EQ(a.addedName().size(), 12u);
    struct stat st {};
    ASSERT_EQ(::stat(a.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(ostest::readFile(target), "old");
}

TEST(PartFile, MoveReplacesTheTargetOnce)
{
    ostest::ScratchDir dir;
    const std::string target = dir.file("data.bin");
    ostest::writeFile(target, "old");
    PartFile part;
    ASSERT_TRUE(part.create(target, "."));
    writeFd(part.fd(), "new contents");
    ASSERT_TRUE(part.closeFd());
    ASSERT_TRUE(part.moveIntoPlace(PartFile::WhenRefused::Fail));
    EXPECT_EQ(ostest::readFile(target), "new contents");
    EXPECT_FALSE(fs::exists(part.path()));
    EXPECT_FALSE(part.moveIntoPlace(PartFile::WhenRefused::Fail));
    part.discard();
    EXPECT_EQ(ostest::readFile(target), "new contents");
    EXPECT_EQ(entriesIn(dir.path()), 1);
}

TEST(PartFile, AnUnmovedPartIsRemovedAndAReleasedDescriptorStaysOpen)
{
    ostest::ScratchDir dir;
    int fd = -1;
    std::string partPath;
    {
        PartFile part;
        ASSERT_TRUE(part.create(dir.file("data.bin"), ".part-"));
        partPath = part.path();
        fd = part.releaseFd();
        EXPECT_EQ(part.fd(), -1);
        EXPECT_TRUE(part.closeFd());
    }
    EXPECT_FALSE(fs::exists(partPath));
    EXPECT_GE(::fcntl(fd, F_GETFD), 0);
    ::close(fd);
    EXPECT_EQ(entriesIn(dir.path()), 0);
}

TEST(PartFile, NoPartInAMissingFolder)
{
    ostest::ScratchDir dir;
    PartFile part;
    EXPECT_FALSE(part.create(dir.file("missing/data.bin"), ".part-"));
    EXPECT_TRUE(part.path().empty());
    EXPECT_TRUE(part.addedName().empty());
    EXPECT_EQ(part.fd(), -1);
    EXPECT_FALSE(part.moveIntoPlace(PartFile::WhenRefused::DeleteTargetAndRetry));
}

class RefusedMove : public ::testing::TestWithParam<PartFile::WhenRefused> {};

// A directory in the target's place is neither replaced nor deleted.
TEST_P(RefusedMove, LeavesADirectoryTargetAndRemovesThePart)
{
    ostest::ScratchDir dir;
    const std::string target = dir.file("data.bin");
    fs::create_directory(target);
    ostest::writeFile(target + "/inside", "kept");
    std::string partPath;
    {
        PartFile part;
        ASSERT_TRUE(part.create(target, ".part-"));
        partPath = part.path();
        ASSERT_TRUE(part.closeFd());
        EXPECT_FALSE(part.moveIntoPlace(GetParam()));
        EXPECT_TRUE(fs::exists(partPath));
    }
    EXPECT_FALSE(fs::exists(partPath));
    EXPECT_EQ(ostest::readFile(target + "/inside"), "kept");
}

INSTANTIATE_TEST_SUITE_P(Modes, RefusedMove,
                         ::testing::Values(PartFile::WhenRefused::Fail, PartFile::WhenRefused::DeleteTargetAndRetry),
                         [](const auto &info) {
                             return info.param == PartFile::WhenRefused::Fail ? "Fail" : "DeleteTargetAndRetry";
                         });

} // namespace

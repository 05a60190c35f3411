// Configuring without Qt 6 fails with a clear message, unless the program is
// switched off on purpose; the Release build that tools/run.sh makes is as
// warning-free as the test builds.
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using zdtest::runCommand;
using zdtest::shellQuote;
using zdtest::Stderr;

TEST(Build, ConfigureFailsWithoutQtUnlessTheProgramIsSwitchedOff)
{
    zdtest::TempDir dir;
    const std::string configure = std::string(ZD_CMAKE) + " -S " + shellQuote(ZD_SOURCE_DIR) + " -B " +
                                  shellQuote(dir.file("build")) + " -G Ninja -DZD_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON";
    auto withApp = runCommand(configure + " -DZD_APP=ON", {}, Stderr::Merge);
    EXPECT_NE(withApp.status, 0) << withApp.out;
    EXPECT_NE(withApp.out.find("needs Qt 6 Widgets"), std::string::npos) << withApp.out;
    EXPECT_NE(withApp.out.find("-DZD_APP=OFF"), std::string::npos) << withApp.out;
    auto withoutApp = runCommand(configure + " -DZD_APP=OFF", {}, Stderr::Merge);
    EXPECT_EQ(withoutApp.status, 0) << withoutApp.out;
}

// -O3 inlining finds what the -O1 test build does not (a FAT decoder that could
// read past a short buffer, a value the optimizer cannot prove set): the
// program's own sources, the device volume and the stand-ins beneath them,
// compiled as tools/run.sh compiles them and with warnings made errors. They
// take most of a minute of CPU, so every kBuildParts-th object is a test of
// its own, in a tree of its own, and ctest runs the parts side by side.
constexpr int kBuildParts = 6;

class ReleaseBuild : public ::testing::TestWithParam<int> {};

TEST_P(ReleaseBuild, ProgramDeviceVolumeAndStandInsHaveNoWarnings)
{
    zdtest::TempDir dir;
    const std::string build = shellQuote(dir.file("build"));
    auto configure = runCommand(std::string(ZD_CMAKE) + " -S " + shellQuote(ZD_SOURCE_DIR) + " -B " + build +
                                    " -G Ninja -DCMAKE_BUILD_TYPE=Release -DZD_TESTS=OFF -DZD_WERROR=ON",
                                {}, Stderr::Merge);
    ASSERT_EQ(configure.status, 0) << configure.out;
    const std::string objects = "ninja -t targets all | grep -E '^((app|devvol)/CMakeFiles|platform/CMakeFiles/"
                                "zd_(platform|codepages)\\.dir)/[^ ]*\\.o:' | cut -d: -f1 | awk 'NR % " +
                                std::to_string(kBuildParts) + " == " + std::to_string(GetParam()) + "'";
    auto made = runCommand("cd " + build + " && objects=$(" + objects + ") && [ -n \"$objects\" ] && ninja -j 4 $objects",
                           {}, Stderr::Merge);
    EXPECT_EQ(made.status, 0) << made.out;
    EXPECT_EQ(made.out.find("warning:"), std::string::npos) << made.out;
}

INSTANTIATE_TEST_SUITE_P(Parts, ReleaseBuild, ::testing::Range(0, kBuildParts));

} // namespace

// The program's start without a usable display, the configure without Qt, and
// the device fixture's own failures, each said in plain words.
#include "DeviceImage.h"

#include "tests/support/Command.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using zdtest::runCommand;
using zdtest::shellQuote;
using zdtest::Stderr;

struct StartCase {
    const char *name;
    const char *environment;  // for env -i, beside PATH and HOME
    const char *says;
};

void PrintTo(const StartCase &c, std::ostream *os) { *os << c.name; }

class ProgramStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(ProgramStart, WithoutADisplaySaysWhatIsMissingInOneLine)
{
    const StartCase &c = GetParam();
    zdtest::TempDir home;
    auto r = runCommand("env -i PATH=/usr/bin:/bin HOME=" + shellQuote(home.path().string()) + " " + c.environment +
                            " timeout 20 " + shellQuote(ZD_PROGRAM),
                        {}, Stderr::Merge);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_NE(r.out.find("xvfb-run"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Displays, ProgramStart,
    ::testing::Values(StartCase{"NoDisplayAtAll", "", "LinkscoutManager: no display: set DISPLAY, or run under xvfb-run."},
                      StartCase{"X11WithoutDisplay", "QT_QPA_PLATFORM=xcb", "no display: set DISPLAY"},
                      StartCase{"WaylandWithoutDisplay", "QT_QPA_PLATFORM=wayland", "no display: set WAYLAND_DISPLAY"},
                      StartCase{"UnreachableXServer", "DISPLAY=:97", "cannot open the display :97"}),
    [](const auto &info) { return std::string(info.param.name); });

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

TEST(DeviceFixture, AFailingStepStopsTheTestWithItsCommandAndOutput)
{
    apptest::DeviceImage device("fixture-fails", "Linkscout", 100, 2048);
    try {
        device.addFile("/NoSuchFolder/Deeper/x.txt", "x");
        ADD_FAILURE() << "mcopy into a missing folder was taken for success";
    } catch (const zdtest::CommandFailed &e) {
        EXPECT_NE(std::string(e.what()).find("mcopy"), std::string::npos) << e.what();
    }
    EXPECT_THROW(device.removeFile("/Linkscout/App/NoSuchFile.txt"), zdtest::CommandFailed);
    EXPECT_THROW(apptest::DeviceImage("fixture-too-small", "Linkscout", 100, 1), zdtest::CommandFailed);
}

} // namespace

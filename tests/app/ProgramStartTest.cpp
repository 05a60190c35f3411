// The program's start without a usable display: one line that says what is
// missing, and an error code instead of the toolkit's abort.
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using zdtest::runCommand;
using zdtest::shellQuote;
using zdtest::Stderr;

struct StartCase {
    const char *name;
    const char *environment;  // for env -i, beside PATH and HOME; @ stands for a fresh folder
    const char *says;         // @ as above
};

std::string withFolder(std::string text, const std::string &folder)
{
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + folder.size()))
        text.replace(at, 1, folder);
    return text;
}

void PrintTo(const StartCase &c, std::ostream *os) { *os << c.name; }

class ProgramStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(ProgramStart, WithoutADisplaySaysWhatIsMissingInOneLine)
{
    const StartCase &c = GetParam();
    zdtest::TempDir home;
    // A stand-in for a Wayland platform plugin: the program looks for one
    // before it looks for the compositor's socket.
    std::filesystem::create_directories(home.path() / "plugins");
    zdtest::runCommand("touch " + shellQuote((home.path() / "plugins/libqwayland.so").string()));
    const std::string folder = home.path().string();
    auto r = runCommand("env -i PATH=/usr/bin:/bin HOME=" + shellQuote(folder) + " " +
                            withFolder(c.environment, folder) + " timeout 20 " + shellQuote(ZD_PROGRAM),
                        {}, Stderr::Merge);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(withFolder(c.says, folder)), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_NE(r.out.find("xvfb-run"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Displays, ProgramStart,
    ::testing::Values(
        StartCase{"NoDisplayAtAll", "",
                  "LinkscoutManager: no display: DISPLAY is not set: set DISPLAY, or run under xvfb-run."},
        StartCase{"X11WithoutDisplay", "QT_QPA_PLATFORM=xcb", "no display: DISPLAY is not set"},
        StartCase{"UnknownPlatform", "DISPLAY=:97 QT_QPA_PLATFORM=nosuch",
                  "no display: QT_QPA_PLATFORM names \"nosuch\", which is no platform of this toolkit (it has "},
        StartCase{"WaylandWithoutDisplay", "QT_QPA_PLATFORM_PLUGIN_PATH=@/plugins QT_QPA_PLATFORM=wayland",
                  "no display: WAYLAND_DISPLAY is not set"},
        StartCase{"WaylandDisplayNamesNoSocket",
                  "QT_QPA_PLATFORM_PLUGIN_PATH=@/plugins QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR=@ WAYLAND_DISPLAY=wl-97",
                  "no display: WAYLAND_DISPLAY names \"wl-97\", but @/wl-97 is no socket"},
        StartCase{"OnlyAWaylandDisplayThatNamesNoSocket",
                  "QT_QPA_PLATFORM_PLUGIN_PATH=@/plugins WAYLAND_DISPLAY=@/gone",
                  "no display: WAYLAND_DISPLAY names \"@/gone\", but @/gone is no socket"},
        // Without the toolkit's Wayland platform (no stand-in plugin) it is still the
        // setting that is at fault, not QT_QPA_PLATFORM, which is not set.
        StartCase{"OnlyAWaylandDisplayThatNamesNoSocketAndNoWaylandPlatform", "WAYLAND_DISPLAY=@/gone",
                  "no display: WAYLAND_DISPLAY names \"@/gone\", but @/gone is no socket: set WAYLAND_DISPLAY"},
        StartCase{"UnreachableXServer", "DISPLAY=:97", "cannot open the display :97"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

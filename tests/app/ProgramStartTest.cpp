// The program's start without a usable display: one line that says what is
// missing, and an error code instead of the toolkit's abort.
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

} // namespace

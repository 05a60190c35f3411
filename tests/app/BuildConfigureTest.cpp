// Configuring without Qt 6 fails with a clear message, unless the program is
// switched off on purpose.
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

} // namespace

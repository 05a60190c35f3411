// The device fixture's own failures stop a test at once, naming the command.
#include "DeviceImage.h"

#include "tests/support/Command.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceFixture, AFailingStepStopsTheTestWithItsCommandAndOutput)
{
    apptest::DeviceImage device("fixture-fails", "Linkscout", 100, 2048);
    try {
        // Nothing creates the parent folders, so the copy fails, and the exception text has to
        // name the tool that failed.
        device.addFile("/NoSuchFolder/Deeper/x.txt", "x");
        ADD_FAILURE() << "mcopy into a missing folder was taken for success";
    } catch (const zdtest::CommandFailed &e) {
        EXPECT_NE(std::string(e.what()).find("mcopy"), std::string::npos) << e.what();
    }
    EXPECT_THROW(device.removeFile("/Linkscout/App/NoSuchFile.txt"), zdtest::CommandFailed);
    // Here the constructor itself throws, so a test never gets hold of a half-made device.
    EXPECT_THROW(apptest::DeviceImage("fixture-too-small", "Linkscout", 100, 1), zdtest::CommandFailed);
}

} // namespace

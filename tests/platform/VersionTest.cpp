#include "platform/win32/Version.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

class VersionFamily : public ::testing::Test {
protected:
    void TearDown() override { unsetenv("ZANDREL_WINDOWS_FAMILY"); }
};

TEST_F(VersionFamily, TheNtFamilyUnlessTheSettingAsksForTheLegacyOne)
{
    unsetenv("ZANDREL_WINDOWS_FAMILY");
    EXPECT_LE(win32::GetVersion(), 0x80000000u);
    EXPECT_EQ(win32::GetVersion() & 0xFF, 5u);
    win32::OSVERSIONINFOEXA ex{};
    ex.dwOSVersionInfoSize = sizeof ex;
    ASSERT_TRUE(win32::GetVersionExA(reinterpret_cast<win32::OSVERSIONINFOA *>(&ex)));
    EXPECT_EQ(ex.dwPlatformId, win32::VER_PLATFORM_WIN32_NT);

    struct Case { const char *family; uint32_t major, minor; char servicePack; };
    const Case cases[] = {{"9x", 4, 10, 'A'}, {"98", 4, 10, 'A'}, {"95b", 4, 0, 'B'}, {"95", 4, 0, 0}};
    for (const Case &c : cases) {
        setenv("ZANDREL_WINDOWS_FAMILY", c.family, 1);
        EXPECT_GT(win32::GetVersion(), 0x80000000u) << c.family;
        EXPECT_EQ(win32::GetVersion() & 0xFFFF, c.major | (c.minor << 8)) << c.family;
        win32::OSVERSIONINFOA basic{};
        basic.dwOSVersionInfoSize = sizeof basic;
        ASSERT_TRUE(win32::GetVersionExA(&basic));
        EXPECT_EQ(basic.dwPlatformId, win32::VER_PLATFORM_WIN32_WINDOWS);
        EXPECT_EQ(basic.dwMajorVersion, c.major);
        EXPECT_EQ(basic.dwMinorVersion, c.minor);
        EXPECT_EQ(basic.szCSDVersion[1], c.servicePack) << c.family;
    }
    setenv("ZANDREL_WINDOWS_FAMILY", "nt", 1);
    EXPECT_LE(win32::GetVersion(), 0x80000000u);
}

TEST_F(VersionFamily, OnlyTheTwoStructureSizesAreFilled)
{
    win32::OSVERSIONINFOEXA info{};
    for (uint32_t size : {0u, 100u, 149u, 200u}) {
        info.dwOSVersionInfoSize = size;
        EXPECT_FALSE(win32::GetVersionExA(reinterpret_cast<win32::OSVERSIONINFOA *>(&info))) << size;
    }
    EXPECT_FALSE(win32::GetVersionExA(nullptr));
    info.dwOSVersionInfoSize = 148;
    EXPECT_TRUE(win32::GetVersionExA(reinterpret_cast<win32::OSVERSIONINFOA *>(&info)));
}

} // namespace

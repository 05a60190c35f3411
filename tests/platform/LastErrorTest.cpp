#include "platform/win32/LastError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

TEST(LastError, MapsErrnoToWin32Codes)
{
    struct Case { int err; uint32_t code; };
    const Case cases[] = {
        {0, 0}, {ENOENT, 2}, {ENOTDIR, 3}, {EACCES, 5}, {EWOULDBLOCK, 32},
        {ENODEV, 21}, {EEXIST, 183}, {ENOSPC, 112}, {ENAMETOOLONG, 206}, {EINVAL, 87},
    };
    for (const Case &c : cases)
        EXPECT_EQ(win32::errnoToWin32(c.err), c.code) << "errno " << c.err;
}

TEST(LastError, IsPerThread)
{
    errno = ENOENT;
    EXPECT_EQ(win32::setLastErrorFromErrno(), 2u);
    std::thread([] { EXPECT_EQ(win32::GetLastError(), 0u); }).join();
    EXPECT_EQ(win32::GetLastError(), 2u);
    EXPECT_STREQ(win32::win32ErrorText(2), "The system cannot find the file specified.");
}

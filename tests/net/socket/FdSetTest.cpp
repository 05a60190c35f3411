// Socket sets: bookkeeping limits and waits over several sockets.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/socket/FdSets.h"
#include "tests/os/RecordingLog.h"

namespace {

TEST(FdSets, DuplicatesAndCapacity)
{
    ZandrelFdSet set;
    EXPECT_FALSE(set.addSocket(-1, 1));
    EXPECT_TRUE(set.addSocket(5, 1));
    EXPECT_TRUE(set.addSocket(5, 2));
    EXPECT_EQ(set.getCount(), 1u);
    EXPECT_EQ(set.idAt(0), 1);
    for (int h = 6; h < 6 + 520; ++h)
        EXPECT_TRUE(set.addSocket(h, h));
    EXPECT_EQ(set.getCount(), 512u);
    EXPECT_EQ(set.socketAt(512), -1);
    zdFdSet one;
    LogNull log;
    EXPECT_FALSE(one.add(-1, log));
    EXPECT_EQ(one.list().count, 0u);
}

TEST(FdSets, SelectNamesTheReadySocketAndItsId)
{
    int a[2], b[2], c[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, a), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, b), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, c), 0);
    ZandrelFdSet set;
    set.addSocket(a[0], 10);
    set.addSocket(b[0], 20);
    set.addSocket(c[0], 30);
    ASSERT_EQ(write(b[1], "x", 1), 1);
    RecordingLog log;
    int32_t ready = -1;
    ASSERT_TRUE(set.fdSetSelect(100, 1000, true, log, ready, nullptr));
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(set.socketAt(0), b[0]);
    EXPECT_EQ(set.idAt(0), 20);
    EXPECT_EQ(set.socketAt(1), -1);
    // Nothing ready: true with 0 after the time-out, and the set emptied.
    set.clear();
    set.addSocket(a[0], 10);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(set.fdSetSelect(100, 300, true, log, ready, nullptr));
    EXPECT_EQ(ready, 0);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));
    EXPECT_EQ(set.getCount(), 0u);
    EXPECT_FALSE(set.selectOnce(10, true, log, ready));
    EXPECT_TRUE(log.hasError("No sockets exists for fdSetSelect."));
    for (int *p : {a, b, c}) {
        close(p[0]);
        close(p[1]);
    }
}

// Descriptor numbers above 1023 would overflow an fd_set; poll has no such limit.
TEST(FdSets, HighDescriptorNumbersWork)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    if (lim.rlim_cur < 2048 && lim.rlim_max >= 2048) {
        lim.rlim_cur = 2048;
        setrlimit(RLIMIT_NOFILE, &lim);
    }
    const int high = fcntl(pair[0], F_DUPFD_CLOEXEC, 1500);
    ASSERT_GE(high, 1500) << "cannot open descriptor 1500 (RLIMIT_NOFILE)";
    ZandrelFdSet set;
    set.addSocket(high, 7);
    ASSERT_EQ(write(pair[1], "y", 1), 1);
    LogNull log;
    int32_t ready = -1;
    ASSERT_TRUE(set.fdSetSelect(0, 200, true, log, ready, nullptr));
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(set.idAt(0), 7);
    close(high);
    close(pair[0]);
    close(pair[1]);
}

} // namespace

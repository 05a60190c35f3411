/*
 * Checks the platform layer that offers Windows-style calls on this system: clocks, sleeps, names,
 * code pages, messages, random bytes and file opening. Results are compared with what the system
 * itself reports, such as gethostname or /proc/self/exe, instead of fixed values that would hold
 * on one machine. Timing checks set lower bounds only, because a busy machine can make a sleep
 * longer but not shorter. Code page settings are process-wide and are put back after use.
 */
#include "core/platform/Psdk.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "core/log/LogBase.h"
#include "core/progress/ProgressEvent.h"
#include "core/progress/ProgressMonitor.h"
#include "core/strings/StringBuffer.h"
#include "platform/win32/LastError.h"
#include "tests/support/RealtimeClock.h"

namespace {

TEST(Psdk, ValidityHooksReturnAndCount)
{
    uint32_t before = Psdk::corruptObjectHookCount();
    Psdk::corruptObjectHook(1);
    Psdk::corruptObjectHook2(2);
    // A value within the range passes without a report.
    EXPECT_EQ(Psdk::checkRange(5, 1, 10), 5);
    EXPECT_EQ(Psdk::corruptObjectHookCount(), before + 2);
    // checkRange does not clamp: 11 comes back as 11 and 0 as 0, and each just adds one to the
    // hook count.
    EXPECT_EQ(Psdk::checkRange(11, 1, 10), 11);
    EXPECT_EQ(Psdk::checkRange(0, 1, 10), 0);
    EXPECT_EQ(Psdk::corruptObjectHookCount(), before + 4);
}

TEST(Psdk, ClocksAgreeWithTheSystem)
{
    // Each reading lies between the system's readings before and after it, however long the machine stalls.
    const int64_t before = zdtest::realtimeSeconds();
    const int64_t now = Psdk::currentUnixTime();
    PsdkTimeVal tv{};
    EXPECT_EQ(PsdkWin32::getTimeOfDay(&tv), 0);
    // A null result pointer is accepted and still returns success.
    EXPECT_EQ(PsdkWin32::getTimeOfDay(nullptr), 0);
    const uint64_t ms = PsdkWin32::currentTimeMs();
    const int64_t after = zdtest::realtimeSeconds();
    // The millisecond clock is cut to whole seconds so that all three compare with the system's
    // seconds.
    for (int64_t reading : {now, int64_t(tv.sec), int64_t(ms / 1000)}) {
        EXPECT_GE(reading, before);
        EXPECT_LE(reading, after);
    }
    EXPECT_LT(tv.usec, 1000000u);

    uint32_t t0 = PsdkWin32::tickCount();
    PsdkWin32::sleepMs(30);
    uint32_t elapsed = PsdkWin32::tickCount() - t0; // unsigned difference copes with the wrap
    EXPECT_GE(elapsed, 30u);
    t0 = PsdkWin32::tickCount();
    // 2500 microseconds hold two whole milliseconds, hence the bound of 2 below.
    PsdkWin32::sleepMicros(2500); // whole milliseconds of it
    EXPECT_GE(PsdkWin32::tickCount() - t0, 2u);
}

// Every reading of now against the system clock before and after it, on through
// a second boundary: a coarse clock still shows the old second just after one.
TEST(Psdk, ReadingsOfNowNeverLagTheSystemClock)
{
    const int64_t start = zdtest::realtimeSeconds();
    int afterBoundary = 0;
    // Runs until 100000 rounds have begun after the starting second. The upper limit on i ends the
    // loop if the clock never moves on.
    for (long i = 0; i < 50000000 && afterBoundary < 100000; ++i) {
        const int64_t before = zdtest::realtimeSeconds();
        const PsdkRealtime now = Psdk::currentRealtime();
        const int64_t seconds = Psdk::currentUnixTime();
        PsdkTimeVal tv{};
        PsdkWin32::getTimeOfDay(&tv);
        const int64_t after = zdtest::realtimeSeconds();
        ASSERT_GE(now.sec, before);
        // The readings were taken in this order, so each may equal the one before it but not fall
        // behind. ASSERT stops at the first failure instead of repeating it thousands of times.
        ASSERT_LE(now.sec, seconds);
        ASSERT_LE(seconds, int64_t(tv.sec));
        ASSERT_LE(int64_t(tv.sec), after);
        ASSERT_LT(now.nsec, 1000000000u);
        if (before > start)
            ++afterBoundary;
    }
    // Fails if the round limit was reached first, which would mean too few readings after the
    // boundary.
    EXPECT_EQ(afterBoundary, 100000);
}

// Counts the abort checks of a sleep (each one polls the sink, the heartbeat
// being 1 ms) and asks to stop from the given one on.
struct CountingSink : ProgressEvent {
    explicit CountingSink(int stopAt) : stopAt(stopAt) {}
    // Counts first and then compares, so stopAt 1 aborts at the very first poll and 1000 is out of
    // reach for a sleep with three.
    void pollAbort(bool *abort) override { *abort = ++polls >= stopAt; }
    int stopAt;
    int polls = 0;
};

TEST(Psdk, AbortableSleep)
{
    LogNull log;
    CountingSink never(1000);
    ProgressMonitor running(&never, 1, ProgressMonitor::kDefaultScale, 0);
    uint32_t t0 = PsdkWin32::tickCount();
    PsdkWin32::sleepAbortable(120, &running, log);
    EXPECT_GE(PsdkWin32::tickCount() - t0, 120u);
    EXPECT_EQ(never.polls, 3); // 50, 50 and 20 ms, a check after each

    CountingSink first(1);
    ProgressMonitor stopped(&first, 1, ProgressMonitor::kDefaultScale, 0);
    t0 = PsdkWin32::tickCount();
    PsdkWin32::sleepAbortable(120, &stopped, log);
    EXPECT_GE(PsdkWin32::tickCount() - t0, 50u);
    EXPECT_EQ(first.polls, 1); // one slice, then the abort check stops it

    // An abort asked for on the monitor itself is seen after the first slice too.
    ProgressMonitor monitor;
    monitor.requestAbort();
    t0 = PsdkWin32::tickCount();
    PsdkWin32::sleepAbortable(120, &monitor, log);
    EXPECT_GE(PsdkWin32::tickCount() - t0, 50u);

    // Nothing to sleep: no check either.
    PsdkWin32::sleepAbortable(-5, &running, log);
    PsdkWin32::sleepAbortable(0, &running, log);
    PsdkWin32::sleepAbortable(0, nullptr, log);
    // Still the 3 polls of the first sleep. A negative or zero time returns before any check, and
    // zero also works without a monitor.
    EXPECT_EQ(never.polls, 3);
}

TEST(Psdk, UserAndComputerNames)
{
    StringBuffer user("user=");
    PsdkWin32::appendUserName(user);
    PsdkWin32::appendUserName(user);
    std::string u = user.getString();
    // What follows the five characters of "user=" is the name twice, so half of it is one name:
    // "user=bobbob" gives (11 - 5) / 2 = 3 and "bob". If the two calls differed, the comparison
    // below would fail.
    std::string name = u.substr(5, (u.size() - 5) / 2);
    EXPECT_EQ(u, "user=" + name + name); // appends, and the same each time

    char host[256] = {};
    // One byte less than the array, so the zero fill ends the name even if it is cut.
    gethostname(host, sizeof host - 1);
    StringBuffer computer;
    // Long enough to force the buffer onto the heap, so that its release can be seen.
    computer.appendCharN('x', 500);
    PsdkWin32::appendComputerName(computer);
    EXPECT_STREQ(computer.getString(), host[0] ? host : "Win32");
    // A name of up to 81 characters fits inside the object and must leave no heap block; a longer
    // one needs one.
    EXPECT_EQ(computer.getHeapSize() == 0, computer.getSize() <= 81); // emptied first, heap released
    // Despite its name this call replaces the content, so a second call does not double the name.
    PsdkWin32::appendComputerName(computer);
    EXPECT_STREQ(computer.getString(), host[0] ? host : "Win32");

    // First use from many threads at once sees whole names.
    std::vector<std::thread> threads;
    // Sized before the threads start. Each thread writes its own element, so no lock is needed.
    std::vector<std::string> seen(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&seen, i] {
            StringBuffer sb;
            PsdkWin32::appendComputerName(sb);
            seen[size_t(i)] = sb.getString();
        });
    for (auto &t : threads)
        t.join();
    for (const std::string &s : seen)
        EXPECT_EQ(s, computer.getString());
}

TEST(Psdk, CodePagesFromSettings)
{
    // Settings from the environment the tests run in would hide the defaults, so both are removed
    // first.
    unsetenv("ZANDREL_ANSI_CODEPAGE");
    unsetenv("ZANDREL_OEM_CODEPAGE");
    EXPECT_EQ(PsdkWin32::ansiCodePage(), 65001u);
    EXPECT_EQ(PsdkWin32::oemCodePage(), 437u);
    // The variables are read on each call, not once: the new values count at once, after the
    // defaults were already returned.
    setenv("ZANDREL_ANSI_CODEPAGE", "1252", 1);
    setenv("ZANDREL_OEM_CODEPAGE", "850", 1);
    EXPECT_EQ(PsdkWin32::ansiCodePage(), 1252u);
    EXPECT_EQ(PsdkWin32::oemCodePage(), 850u);
    // A code page set in the program wins over the variable, which still says 1252; setting 0
    // gives the choice back to the variable.
    PsdkWin32::setAnsiCodePage(949);
    EXPECT_EQ(PsdkWin32::ansiCodePage(), 949u);
    PsdkWin32::setAnsiCodePage(0);
    // Text that is not a number counts as no setting, so the UTF-8 default returns.
    setenv("ZANDREL_ANSI_CODEPAGE", "junk", 1);
    EXPECT_EQ(PsdkWin32::ansiCodePage(), 65001u);
    unsetenv("ZANDREL_ANSI_CODEPAGE");
    unsetenv("ZANDREL_OEM_CODEPAGE");
}

TEST(Psdk, SystemMessagesAndModuleName)
{
    char buf[256];
    uint32_t n = PsdkWin32::formatMessage(0x1000 | 0x200, nullptr, 2, 0, buf, sizeof buf, nullptr);
    EXPECT_STREQ(buf, "The system cannot find the file specified.\r\n");
    // The returned length leaves out the terminating zero.
    EXPECT_EQ(n, std::strlen(buf));
    // An unknown message number gives 0.
    EXPECT_EQ(PsdkWin32::formatMessage(0x1000, nullptr, 987654, 0, buf, sizeof buf, nullptr), 0u);
    // A buffer too small for the whole message gives 0 and not a shortened text.
    EXPECT_EQ(PsdkWin32::formatMessage(0x1000, nullptr, 2, 0, buf, 10, nullptr), 0u);
    // Without the 0x1000 flag the system's messages are not searched, even for a number that has
    // one.
    EXPECT_EQ(PsdkWin32::formatMessage(0x400, nullptr, 2, 0, buf, sizeof buf, nullptr), 0u);

    char path[4096];
    uint32_t len = PsdkWin32::getModuleFileName(nullptr, path, sizeof path);
    ASSERT_GT(len, 0u);
    EXPECT_EQ(std::strlen(path), len);
    char expected[4096] = {};
    // readlink writes no terminating zero, so the array is zero-filled and one byte is held back.
    ASSERT_GT(readlink("/proc/self/exe", expected, sizeof expected - 1), 0);
    EXPECT_STREQ(path, expected);
    EXPECT_EQ(access(path, X_OK), 0);
    char small[5];
    // Unlike formatMessage, this call cuts to fit: five bytes hold four characters of the path,
    // and 4 is returned.
    EXPECT_EQ(PsdkWin32::getModuleFileName(nullptr, small, sizeof small), 4u);
    EXPECT_EQ(std::strncmp(small, path, 4), 0);
}

TEST(Psdk, BaseCryptProviderGivesRandomBytes)
{
    PsdkWin32::CryptProv prov = PsdkWin32::acquireBaseCryptProvider();
    ASSERT_NE(prov, 0u);
    unsigned char a[32] = {}, b[32] = {};
    EXPECT_TRUE(PsdkWin32::cryptGenRandom(prov, sizeof a, a));
    EXPECT_TRUE(PsdkWin32::cryptGenRandom(prov, sizeof b, b));
    // Two equal draws of 32 random bytes are too unlikely to disturb the test; equal arrays mean
    // they were not filled.
    EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
    EXPECT_TRUE(PsdkWin32::cryptReleaseContext(prov));
    // A handle that acquire did not give out is refused.
    EXPECT_FALSE(PsdkWin32::cryptGenRandom(12345, 4, a));

    // Starts non-zero so that the 0 below shows that a failed call clears the handle.
    PsdkWin32::CryptProv keyed = 7;
    EXPECT_FALSE(PsdkWin32::acquireCryptContext(&keyed, "my-container", nullptr, 1, 0));
    EXPECT_EQ(keyed, 0u);
    // This is the Win32 code NTE_BAD_KEYSET: named key containers are reported as not existing.
    EXPECT_EQ(win32::GetLastError(), 0x80090016u);
}

TEST(Psdk, OpenFileWithFallbacks)
{
    std::string dir = std::string(ZD_BINARY_DIR) + "/psdk_open_test";
    // The result is not looked at, so a folder left by an earlier run does no harm.
    mkdir(dir.c_str(), 0700);
    std::string path = dir + "/present.txt";
    FILE *w = std::fopen(path.c_str(), "w");
    ASSERT_NE(w, nullptr);
    std::fclose(w);

    // A null path or mode gives null instead of reaching fopen.
    EXPECT_EQ(PsdkWin32::openFileWithFallbacks(nullptr, "r"), nullptr);
    EXPECT_EQ(PsdkWin32::openFileWithFallbacks(path.c_str(), nullptr), nullptr);
    FILE *f = PsdkWin32::openFileWithFallbacks(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // A path that a CR cut short is found without it.
    f = PsdkWin32::openFileWithFallbacks((path + "\r\n").c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // The fallbacks must not turn a missing file into a match.
    EXPECT_EQ(PsdkWin32::openFileWithFallbacks((dir + "/missing.txt").c_str(), "r"), nullptr);

    // A name stored in the ANSI code page is found by its UTF-8 spelling.
    std::string legacy = dir + "/caf\xE9.txt";
    w = std::fopen(legacy.c_str(), "w");
    ASSERT_NE(w, nullptr);
    std::fclose(w);
    PsdkWin32::setAnsiCodePage(1252);
    f = PsdkWin32::openFileWithFallbacks((dir + "/caf\xC3\xA9.txt").c_str(), "r");
    // Put back before the checks, so a failed one cannot leave 1252 set for later tests.
    PsdkWin32::setAnsiCodePage(0);
    EXPECT_NE(f, nullptr);
    if (f)
        std::fclose(f);
    // Both files go first, since rmdir removes only an empty folder.
    std::remove(legacy.c_str());
    std::remove(path.c_str());
    rmdir(dir.c_str());
}

} // namespace

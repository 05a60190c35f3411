#include "OsTestSupport.h"
#include "RecordingLog.h"

#include "core/containers/ExtPtrArray.h"
#include "core/strings/StringBuffer.h"
#include "os/MemoryData.h"
#include "core/tasks/Semaphore.h"
#include "os/fs/DirCreate.h"

#include <gtest/gtest.h>

#include "tests/support/DriveSetting.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

TEST(Semaphore, InitialStateAndTheNineSignalCap)
{
    RecordingLog log;
    bool timedOut = false;
    std::unique_ptr<_zdSemaphore> one(_zdSemaphore::createNewSemaphore(1, log));
    ASSERT_TRUE(one);
    EXPECT_TRUE(one->wait(0, timedOut, log));
    for (int state : {0, 2}) {
        std::unique_ptr<_zdSemaphore> s(_zdSemaphore::createNewSemaphore(state, log));
        EXPECT_FALSE(s->wait(0, timedOut, log));
        EXPECT_TRUE(timedOut);
    }
    std::unique_ptr<_zdSemaphore> s(_zdSemaphore::createNewSemaphore(0, log));
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(s->release(log));
    EXPECT_EQ(s->signalCount(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(s->wait(0, timedOut, log)) << i;
    EXPECT_FALSE(s->wait(0, timedOut, log));
    EXPECT_TRUE(timedOut);

    _zdSemaphore none;
    EXPECT_FALSE(none.wait(0, timedOut, log));
    EXPECT_FALSE(none.release(log));
    EXPECT_TRUE(log.hasError("No semaphore."));
    EXPECT_TRUE(_zdHeap::validateProcessHeaps());
}

TEST(Semaphore, WakesAWaiterOnAnotherThread)
{
    RecordingLog log;
    std::unique_ptr<_zdSemaphore> s(_zdSemaphore::createNewSemaphore(0, log));
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        bool timedOut = false;
        LogNull nl;
        woke = s->wait(600000, timedOut, nl);
    });
    // A release before the wait is kept as a signal, so the order does not matter.
    s->release(log);
    waiter.join();
    EXPECT_TRUE(woke);
}

TEST(DirCreate, CreatesMissingParentsAndListsThem)
{
    ostest::ScratchDir dir;
    RecordingLog log;
    fs::create_directory(dir.path() / "x");
    ExtPtrArray created;
    created.setOwnsItems(true);
    const std::string target = dir.file("x") + "\\y\\z";
    ASSERT_TRUE(ensureDir(target.c_str(), &created, log));
    EXPECT_TRUE(fs::is_directory(dir.path() / "x/y/z"));
    ASSERT_EQ(created.getSize(), 2);
    std::string expected = dir.file("x/y/z") + "D";
    for (char &c : expected)
        if (c == '/')
            c = '\\';
    EXPECT_EQ(std::string(created.sbAt(1)->getString()), expected);

    zandrel::StringBuffer part;
    EXPECT_TRUE(ensureFile("name.txt", part, nullptr, log));
    EXPECT_FALSE(ensureFile(nullptr, part, nullptr, log));
    EXPECT_TRUE(log.hasError("No filePath"));
    EXPECT_TRUE(ensureParentDirs((dir.file("p/q") + "/f.txt").c_str(), part, log));
    EXPECT_TRUE(fs::is_directory(dir.path() / "p/q"));
    zdtest::DriveSetting noDrives("");
    EXPECT_FALSE(ensureDir("Q:\\nowhere\\deep", log));
    EXPECT_TRUE(log.hasError("Cannot ensure directory existence (2)"));
}

TEST(MemoryData, MemoryAndFileWindows)
{
    ostest::ScratchDir dir;
    RecordingLog log;
    unsigned char *block = static_cast<unsigned char *>(std::malloc(10));
    std::memcpy(block, "0123456789", 10);
    MemoryData mem;
    mem.setMemory(block, 10);
    EXPECT_NE(mem.getBytesAt(9, 1, log), nullptr);
    EXPECT_EQ(mem.getBytesAt(9, 2, log), nullptr);
    EXPECT_TRUE(log.hasError("Not enough bytes remaining to fulfill memory-data request."));
    EXPECT_EQ(mem.getBytesAt(10, 1, log), nullptr);
    EXPECT_TRUE(log.hasError("Address is beyond data length"));
    uint64_t addr = 0;
    const unsigned char three[] = {1, 2, 3};
    MemoryData small;
    small.setOwnsMemory(false);
    small.setMemory(const_cast<unsigned char *>(three), 3);
    EXPECT_EQ(small.findUint32(addr, 0), nullptr);

    ostest::writeFile(dir.file("five"), "abcde");
    MemoryData file;
    ASSERT_TRUE(file.setDataFromFile(dir.file("five").c_str(), log));
    EXPECT_EQ(file.getSize64(), 5);
    EXPECT_EQ(file.getBytesAt(0, 10, log), nullptr);
    EXPECT_TRUE(log.hasError("File access error: did not read full requested amount of data."));
    const unsigned char *first = file.getBytesAt(1, 3, log);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(first), 3), "bcd");
    fs::remove(dir.file("five"));  // the window serves the same address without the file
    EXPECT_EQ(file.getBytesAt(1, 2, log), first);
    uint32_t received = 9;
    file.release();
    ostest::writeFile(dir.file("six"), "abcdef");
    ASSERT_TRUE(file.setDataFromFile(dir.file("six").c_str(), log));
    EXPECT_NE(file.getBytesUpTo(6, 4, received, log), nullptr);
    EXPECT_EQ(received, 0u);

    std::string straddle(30000, '\0');
    std::memcpy(&straddle[19998], "\x11\x22\x33\x44", 4);
    ostest::writeFile(dir.file("straddle"), straddle);
    MemoryData big;
    ASSERT_TRUE(big.setDataFromFile(dir.file("straddle").c_str(), log));
    uint64_t at = 0;
    ASSERT_NE(big.findUint32(at, 0x44332211u), nullptr);
    EXPECT_EQ(at, 19998u);

    // A value in the last four bytes of a file is found too.
    ostest::writeFile(dir.file("tail"), std::string("abcd") + "\x55\x66\x77\x08");
    MemoryData tail;
    ASSERT_TRUE(tail.setDataFromFile(dir.file("tail").c_str(), log));
    at = 0;
    ASSERT_NE(tail.findUint32(at, 0x08776655u), nullptr);
    EXPECT_EQ(at, 4u);
}

} // namespace

/*
 * Checks the reentrant lock and its scope guard: nesting in one thread, exclusion between threads,
 * and refusal of a lock whose tag is wrong.
 */
#include "core/objects/ZandrelCritSec.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/platform/Psdk.h"

namespace {

// Exposes the tag so a test can play a corrupted lock.
class CorruptibleCritSec : public ZandrelCritSec {
public:
    // Clears the tag that enter, leave and the destructor check.
    void corrupt() { m_csTag = 0; }
};

TEST(ZandrelCritSec, ReentrantForTheHolderAndFreeAfterwards)
{
    ZandrelCritSec cs;
    EXPECT_TRUE(cs.enter());
    EXPECT_TRUE(cs.enter());
    // Two enters need two leaves, so the other thread has to go on waiting after this one.
    cs.leave();
    std::atomic<bool> gotIt{false};
    std::thread other([&] {
        CritSecExitor lock(&cs);
        gotIt = true;
    });
    PsdkWin32::sleepMs(20);
    EXPECT_FALSE(gotIt.load()) << "still held once";
    cs.leave();
    other.join();
    EXPECT_TRUE(gotIt.load());
}

TEST(ZandrelCritSec, ExitorSerialisesThreads)
{
    ZandrelCritSec cs;
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            // Both guard forms, by reference and by pointer, nest on one lock. Two threads of
            // 20000 rounds reach 40000 only if no increment is lost.
            CritSecExitor lock(cs);
            CritSecExitor nested(&cs);
            ++counter;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);
    CritSecExitor none(nullptr);
    CritSecExitor empty;
}

TEST(ZandrelCritSec, WrongTagIsRefused)
{
    CorruptibleCritSec *cs = new CorruptibleCritSec();
    cs->corrupt();
    uint32_t hooks = Psdk::corruptObjectHookCount();
    EXPECT_FALSE(cs->enter());
    {
        CritSecExitor lock(cs); // enters nothing, so leaves nothing
    }
    cs->leave();
    delete cs; // reports and leaves the section alone
    // One report each from enter, the guard's enter, leave and the destructor; the guard's own
    // exit adds none.
    EXPECT_EQ(Psdk::corruptObjectHookCount(), hooks + 4);
    ZandrelCritSec *made = ZandrelCritSec::createNew();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isValidCritSec());
    delete made;
}

} // namespace

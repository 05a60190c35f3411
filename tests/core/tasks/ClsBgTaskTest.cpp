#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "tests/core/CountedObject.h"
#include "core/tasks/ClsBgTask.h"
#include "core/progress/ProgressMonitor.h"
#include "core/platform/Psdk.h"
#include "core/objects/RefCountedObject.h"

TEST(ClsBgTask, IdleStateAndStoredArguments)
{
    _clsBgTask bg;
    EXPECT_FALSE(bg.get_BackgroundBusy());
    EXPECT_TRUE(bg.get_BackgroundFinished());
    EXPECT_FALSE(bg.get_BackgroundSuccess());
    EXPECT_EQ(bg.get_BackgroundPercent(), 0);
    EXPECT_FALSE(bg.get_BackgroundMode());

    auto *obj = new Counted();
    XString s("text");
    DataBuffer bytes;
    bytes.append("ab", 2);
    bg.pushStringArg(s);
    bg.pushBytesArg(bytes);
    bg.pushObjectArg(obj); // takes over the reference
    bg.pushIntArg(42);
    bg.pushBoolArg(true);
    bg.pushBoolArg(false);
    EXPECT_NE(dynamic_cast<XString *>(bg.argAt(0)), nullptr);
    EXPECT_EQ(bg.argValueAt(3), 42);
    EXPECT_EQ(bg.argValueAt(4), -1);
    EXPECT_TRUE(bg.argFlagAt(4));
    EXPECT_FALSE(bg.argFlagAt(5));
    EXPECT_FALSE(bg.argFlagAt(9));
    EXPECT_EQ(bg.argAt(9), nullptr);
    RefCountedObject *ref = bg.argRefAt(2);
    EXPECT_EQ(ref, obj);
    EXPECT_EQ(obj->refCount(), 2);
    ref->release();
    EXPECT_EQ(bg.argRefAt(3), nullptr);
    bg.clearArgs(); // releases the stored reference and deletes obj
    EXPECT_EQ(bg.argAt(0), nullptr);
}

// The HTTP client's protocol: one call at a time on its own thread, polled
// from the application's thread, stopped through the historian's default answer.
TEST(ClsBgTask, ABackgroundCallRunsPollsAndAborts)
{
    _clsBgTask bg;
    bg.put_BackgroundMode(true);
    bg.put_RecordBackgroundEvents(true);
    bg.beginCall(3);
    bg.pushIntArg(1000);
    EXPECT_TRUE(bg.get_BackgroundBusy());
    EXPECT_FALSE(bg.get_BackgroundFinished());

    std::atomic<bool> reachedHalf{false};
    std::thread worker([&] {
        ProgressMonitor pm(&bg.events(), 1, 100, bg.argValueAt(0));
        bool aborted = false;
        for (int i = 0; i < 1000 && !aborted; ++i) {
            aborted = pm.consumeProgress(1, bg.log());
            if (i == 500)
                reachedHalf = true;
            if (i >= 500)
                PsdkWin32::sleepMs(1);
        }
        bg.resultString().setFromUtf8("partial");
        bg.setResultInt(7);
        bg.endCall(!aborted);
    });

    // A second call is refused while the first runs.
    while (!reachedHalf.load())
        PsdkWin32::sleepMs(1);
    bg.log().enterContext("SecondCall", true);
    EXPECT_FALSE(bg.checkNotRunning(bg.log()));
    EXPECT_GE(bg.get_BackgroundPercent(), 50);
    bg.abortBackgroundCall();
    worker.join();

    EXPECT_FALSE(bg.get_BackgroundBusy());
    EXPECT_TRUE(bg.get_BackgroundFinished());
    EXPECT_FALSE(bg.get_BackgroundSuccess());
    EXPECT_EQ(bg.get_BackgroundResultInt(), 7);
    EXPECT_TRUE(bg.checkNotRunning(bg.log()));
    XString out;
    bg.getBackgroundResultString(out);
    EXPECT_STREQ(out.getUtf8(), "partial");
    XString logText;
    bg.getBackgroundLogText(logText);
    EXPECT_NE(std::string(logText.getUtf8()).find("Cannot do this while background HTTP task on this object instance is running."),
              std::string::npos);

    ASSERT_GT(bg.backgroundEventCount(), 0);
    XString name, value;
    EXPECT_TRUE(bg.backgroundEventName(0, name));
    EXPECT_TRUE(bg.backgroundEventValue(0, value));
    EXPECT_STREQ(name.getUtf8(), "PercentDone");
    EXPECT_STREQ(value.getUtf8(), "1");
    EXPECT_TRUE(bg.backgroundEventName(100000, name));
    EXPECT_TRUE(name.isEmpty());
    bg.clearBackgroundEvents();
    EXPECT_EQ(bg.backgroundEventCount(), 0);
}

/*
 * Exercises the task wrappers ZdTask, ZdTaskW and ZdTaskU around a ClsTask: states, results,
 * returned strings and the binding settings shared by the whole process. Small task functions
 * stand in for real work; loadedWrapper puts one into a fresh wrapper, which a test then starts
 * with RunSynchronously, or on the pool fixture with Run and Wait. The binding-code tests change
 * what later wrappers see, so they restore the settings before they end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "tests/core/TaskTestSupport.h"
#include "api/ZdByteData.h"
#include "api/ZdString.h"
#include "api/ZdTask.h"
#include "core/objects/ClsBase.h"
#include "core/tasks/ClsTask.h"
#include "core/buffers/DataBuffer.h"
#include "core/platform/Psdk.h"
#include "core/tasks/ZdThreadPool.h"
#include "text/UnicodeTransform.h"

namespace {

class Target : public ClsBase {
};

// Returns its argument with "!" added, so one result shows both that the argument reached the
// function and that the text came back.
bool resultsTask(ClsBase *target, ClsTask *task)
{
    XString s;
    task->getStringArg(0, s);
    s.appendUtf8("!");
    target->put_LastCallSucceeded(true);
    task->setResultString(true, s);
    return true;
}

bool bytesTask(ClsBase *, ClsTask *task)
{
    DataBuffer db;
    db.append("\x01\x02\x03", 3);
    task->setResultBytes(true, db);
    return true;
}

// A ClsTask loaded with a function and one string argument, adopted by a new wrapper.
template <typename W> W *loadedWrapper(ClsTask::TaskFunction fn, const char *arg = "x")
{
    Target *target = new Target();
    ClsTask *task = ClsTask::createNew();
    task->pushStringArg(arg, true);
    task->setTaskFunction(target, fn);
    // The local reference is given up once the task has the target; from here on the task has to
    // keep it alive until the function has run.
    target->release();
    W *w = W::createNew();
    w->attachTask(task);
    // The caller deletes the wrapper and nothing else, since the task now belongs to it.
    return w;
}

using ZdTaskPool = PoolTest;

} // namespace

TEST(ZdTask, APlainTaskIsEmptyAndCannotRun)
{
    ZdTask task;
    EXPECT_EQ(task.get_StatusCode(), 1);
    EXPECT_TRUE(task.get_NotStarted());
    EXPECT_FALSE(task.get_Active());
    EXPECT_FALSE(task.get_Finished());
    EXPECT_STREQ(task.status(), "empty");
    EXPECT_STREQ(task.resultType(), "void");
    EXPECT_FALSE(task.Run());
    EXPECT_FALSE(task.get_LastCallSucceeded());
    // The refused Run leaves its reason in the log, where a caller finds out why false came back.
    EXPECT_NE(std::string(task.lastLogText()).find("A task can only be run when it is in the loaded state."),
              std::string::npos);
    EXPECT_FALSE(task.Wait(10));
    EXPECT_EQ(task.getResultString(), nullptr);
    EXPECT_EQ(task.GetResultInt(), 0);
    EXPECT_STREQ(task.version(), "2.1.0.17");
    EXPECT_GT(task.get_TaskId(), 0);
    EXPECT_TRUE(task.ClearProgressInfo());
    EXPECT_TRUE(task.RemoveProgressInfo(5));
    EXPECT_TRUE(task.SleepMs(1));
}

TEST(ZdTask, RunSynchronouslyAndReadTheResults)
{
    ZdTask *task = loadedWrapper<ZdTask>(resultsTask, "caf\xC3\xA9");
    EXPECT_STREQ(task->status(), "loaded");
    ASSERT_TRUE(task->RunSynchronously());
    EXPECT_TRUE(task->get_LastCallSucceeded());
    EXPECT_TRUE(task->get_Finished());
    EXPECT_TRUE(task->get_CallSucceeded());
    EXPECT_STREQ(task->status(), "completed");
    EXPECT_STREQ(task->resultType(), "string");
    // Narrow strings follow this mode, so it is set before the result is read; otherwise the two
    // bytes of the accented letter could come back in the ANSI page.
    task->put_Utf8(true);
    EXPECT_STREQ(task->getResultString(), "caf\xC3\xA9!");
    ZdString out;
    EXPECT_TRUE(task->GetResultString(out));
    EXPECT_STREQ(out.getUtf8(), "caf\xC3\xA9!");
    EXPECT_FALSE(task->RunSynchronously()); // a task runs once
    EXPECT_FALSE(task->Cancel());

    task->put_UserText("\xC3\xBC");
    EXPECT_STREQ(task->userText(), "\xC3\xBC");
    delete task;

    ZdTask *bytes = loadedWrapper<ZdTask>(bytesTask);
    ASSERT_TRUE(bytes->RunSynchronously());
    ZdByteData copy, moved;
    // Copying leaves the bytes in the task, so GetResultBytes still finds all three. That call
    // moves them out, and a second one succeeds with zero bytes.
    EXPECT_TRUE(bytes->CopyResultBytes(copy));
    EXPECT_EQ(copy.getSize(), 3u);
    EXPECT_TRUE(bytes->GetResultBytes(moved));
    EXPECT_EQ(moved.getSize(), 3u);
    EXPECT_TRUE(bytes->GetResultBytes(moved));
    EXPECT_EQ(moved.getSize(), 0u);
    delete bytes;
}

TEST(ZdTask, ResultStringsLiveThroughNineLaterCalls)
{
    ZdTask task;
    // The pointer refers to one of ten slots in the wrapper. status() takes the first and nine
    // resultType() calls take the rest, so the text is still intact when it is checked.
    const char *first = task.status();
    std::vector<const char *> later;
    for (int i = 0; i < 9; ++i)
        later.push_back(task.resultType());
    EXPECT_STREQ(first, "empty");
    task.put_UserText("reused");
    EXPECT_STREQ(task.userText(), "reused"); // the tenth later call reuses the first slot
    task.clearResultStrings();
    EXPECT_STREQ(task.status(), "empty");
}

TEST(ZdTask, BindingCodeFifteenMeansUtf8Mode)
{
    ZdTask ansi;
    EXPECT_FALSE(ansi.get_Utf8());
    // The code set on one object becomes the starting mode of wrappers built afterwards, which is
    // why the check is made on a new one.
    ansi.setBindingCode(15);
    ZdTask utf8;
    EXPECT_TRUE(utf8.get_Utf8());
    utf8.setBindingCode(0);
    ZdTask again;
    EXPECT_FALSE(again.get_Utf8());
}

TEST(ZdTask, BindingCodeThirteenEndsFourByteUtf8ExceptThroughUtf16)
{
    ZdTaskU u;
    u.setBindingCode(13);
    EXPECT_TRUE(fourByteUtf8Allowed.load());
    ZdTaskW w;
    w.setBindingCode(13);
    EXPECT_FALSE(fourByteUtf8Allowed.load());
    // Set back to true so that the narrow wrapper's own effect can be seen, and again below
    // because the flag outlives the test.
    fourByteUtf8Allowed.store(true);
    ZdTask narrow;
    narrow.setBindingCode(13);
    EXPECT_FALSE(fourByteUtf8Allowed.load());
    fourByteUtf8Allowed.store(true);
    narrow.setBindingCode(0);
}

TEST(ZdTask, WideAndUtf16Variants)
{
    // These four UTF-8 bytes are U+1F600, which is one wchar_t here but a surrogate pair in the
    // UTF-16 variant below.
    ZdTaskW *w = loadedWrapper<ZdTaskW>(resultsTask, "\xF0\x9F\x98\x80");
    EXPECT_EQ(std::wstring(w->status()), L"loaded");
    ASSERT_TRUE(w->RunSynchronously());
    EXPECT_EQ(std::wstring(w->getResultString()), L"\U0001F600!");
    w->put_UserText(L"\u00FC");
    EXPECT_EQ(std::wstring(w->userText()), L"\u00FC");
    delete w;

    ZdTaskU *u = loadedWrapper<ZdTaskU>(resultsTask, "\xF0\x9F\x98\x80");
    ASSERT_TRUE(u->RunSynchronously());
    EXPECT_EQ(std::u16string(u->getResultString()), u"\U0001F600!");
    EXPECT_EQ(std::u16string(u->status()), u"completed");
    u->put_UserText(u"\u00FC");
    EXPECT_EQ(std::u16string(u->userText()), u"\u00FC");
    delete u;
}

TEST_F(ZdTaskPool, RunTwiceAndWait)
{
    ZdTask *task = loadedWrapper<ZdTask>(resultsTask);
    ASSERT_TRUE(task->Run());
    // Zero has to mean no time limit here: the task was only just queued, yet the next line
    // expects it completed.
    EXPECT_TRUE(task->Wait(0));
    EXPECT_STREQ(task->status(), "completed");
    EXPECT_FALSE(task->Run());
    EXPECT_NE(std::string(task->lastLogText()).find("A task can only be run when it is in the loaded state."),
              std::string::npos);
    delete task;
}

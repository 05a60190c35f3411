#include <gtest/gtest.h>

#include <string>

#include "tests/core/TaskTestSupport.h"
#include "core/objects/ClsBaseHolder.h"
#include "core/buffers/DataBuffer.h"

namespace {

std::string statusOf(ClsTask *task)
{
    XString s;
    task->Status(s);
    return s.getUtf8();
}

using ClsTaskPool = PoolTest;

} // namespace

TEST(ClsTask, StatusFollowsTheTarget)
{
    ClsTask *task = ClsTask::createNew();
    EXPECT_EQ(task->get_StatusCode(), 1);
    EXPECT_EQ(statusOf(task), "empty");
    EXPECT_TRUE(task->get_NotYetRun());
    EXPECT_FALSE(task->Wait(100)); // never run: not waited for
    EXPECT_FALSE(task->RunSynchronously());
    EXPECT_NE(logTextOf(*task).find("A task can only be run when it is in the loaded state."), std::string::npos);

    Owned o;
    task->setTaskFunction(o.target, echoTask);
    EXPECT_EQ(task->get_StatusCode(), 2);
    EXPECT_EQ(o.target->refCount(), 2);
    task->setTaskFunction(nullptr, echoTask);
    EXPECT_EQ(task->get_StatusCode(), 1);
    EXPECT_EQ(o.target->refCount(), 1);
    EXPECT_GE(task->get_TaskNumber(), 0);
    ClsTask *other = ClsTask::createNew();
    EXPECT_NE(other->get_TaskNumber(), task->get_TaskNumber());
    other->release();
    task->release();
}

TEST(ClsTask, ArgumentsByIndexAndType)
{
    ClsTask *task = ClsTask::createNew();
    DataBuffer bytes;
    bytes.append("abc", 3);
    Owned o;
    ASSERT_TRUE(task->pushStringArg("caf\xC3\xA9", true));
    ASSERT_TRUE(task->pushInt32Arg(7));
    ASSERT_TRUE(task->pushInt64Arg(-10000000000));
    ASSERT_TRUE(task->pushBoolArg(true));
    ASSERT_TRUE(task->pushBytesArg(bytes));
    ASSERT_TRUE(task->pushClsArg(o.target));
    ASSERT_TRUE(task->pushWideStringArg(L"\U0001F600"));
    ASSERT_TRUE(task->pushWideStringArg(u"\U0001F600"));
    EXPECT_EQ(bytes.getSize(), 0u); // taken over
    EXPECT_EQ(o.target->refCount(), 2);

    XString s;
    EXPECT_TRUE(task->getStringArg(0, s));
    EXPECT_STREQ(s.getUtf8(), "caf\xC3\xA9");
    EXPECT_EQ(task->getInt32Arg(1), 7u);
    EXPECT_EQ(task->getInt64Arg(2), -10000000000);
    EXPECT_TRUE(task->getBoolArg(3));
    DataBuffer out;
    EXPECT_TRUE(task->getBytesArg(4, out));
    EXPECT_EQ(out.getSize(), 3u);
    EXPECT_EQ(task->getClsArg(5), o.target);
    for (int32_t index : {6, 7}) {
        EXPECT_TRUE(task->getStringArg(index, s));
        EXPECT_STREQ(s.getUtf8(), "\xF0\x9F\x98\x80") << index;
    }

    // A different type or a missing index gives the neutral value.
    EXPECT_EQ(task->getInt32Arg(0), 0u);
    EXPECT_FALSE(task->getStringArg(1, s));
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(task->getClsArg(9), nullptr);
    const int32_t types[] = {5, 3, 2, 4, 6, 7, 5, 5, 0};
    for (int32_t i = 0; i < 9; ++i)
        EXPECT_EQ(task->getArgType(i), types[i]) << i;
    task->release();
    EXPECT_EQ(o.target->refCount(), 1);
}

TEST(ClsTask, ResultsOfEveryType)
{
    ClsTask *task = ClsTask::createNew();
    XString type;
    task->ResultType(type);
    EXPECT_STREQ(type.getUtf8(), "void");

    task->setResultBool(true);
    EXPECT_TRUE(task->GetResultBool());
    EXPECT_EQ(task->GetResultInt(), 0);
    task->setResultInt(-3);
    EXPECT_EQ(task->GetResultInt(), -3);
    EXPECT_FALSE(task->GetResultBool());
    task->ResultType(type);
    EXPECT_STREQ(type.getUtf8(), "int");

    XString text("r");
    task->setResultString(false, text);
    XString out("stale");
    EXPECT_FALSE(task->GetResultString(out));
    EXPECT_TRUE(out.isEmpty());
    task->setResultString(true, text);
    EXPECT_TRUE(task->GetResultString(out));
    EXPECT_STREQ(out.getUtf8(), "r");

    DataBuffer bytes;
    bytes.append("xyz", 3);
    task->setResultBytes(false, bytes);
    DataBuffer got;
    EXPECT_TRUE(task->CopyResultBytes(got));
    EXPECT_EQ(got.getSize(), 3u);
    EXPECT_TRUE(task->GetResultBytes(got));
    EXPECT_EQ(got.getSize(), 3u);
    EXPECT_TRUE(task->GetResultBytes(got)); // moved out the first time
    EXPECT_EQ(got.getSize(), 0u);

    // A freshly made object: the task takes over its creator's only reference.
    auto *fresh = new TaskTarget();
    task->setResultObject(fresh);
    EXPECT_EQ(fresh->refCount(), 1);
    EXPECT_EQ(task->GetResultObject(TaskTarget::kClassId), fresh);
    EXPECT_EQ(task->GetResultObject(TaskTarget::kClassId + 1), nullptr);
    task->ResultType(type);
    EXPECT_STREQ(type.getUtf8(), "object");
    task->release();
}

TEST(ClsTask, RunSynchronouslyCapturesTheOutcome)
{
    Owned o;
    ClsTask *task = newTask(o.target, echoTask);
    task->pushStringArg("hi", true);
    task->pushInt32Arg(5);
    ASSERT_TRUE(task->RunSynchronously());
    EXPECT_EQ(task->get_StatusCode(), 7);
    EXPECT_TRUE(task->get_HasEnded());
    EXPECT_TRUE(task->get_MethodSuccess());
    XString out;
    EXPECT_TRUE(task->GetResultString(out));
    EXPECT_STREQ(out.getUtf8(), "hi:5");
    XString errText;
    task->ResultErrorText(errText);
    EXPECT_NE(std::string(errText.getUtf8()).find("echo ran"), std::string::npos);
    EXPECT_TRUE(task->Wait(0)); // ended: returns at once
    EXPECT_FALSE(task->RunSynchronously());
    EXPECT_FALSE(task->Run());
    EXPECT_FALSE(task->Cancel());
    EXPECT_EQ(o.target->calls.load(), 1);
    task->release();
}

TEST(ClsTask, UserTextAndProgressInformation)
{
    Owned o;
    ClsTask *task = newTask(o.target, [](ClsBase *target, ClsTask *t) {
        ProgressMonitor pm(t->progressEvent(), 0, 100, 4);
        pm.progressInfo("a", "1");
        pm.progressInfo("b", "2");
        pm.consumeProgress(3, target->log());
        return true;
    });
    XString user("note");
    task->put_UserText(user);
    task->put_RecordProgressInfo(true);
    EXPECT_TRUE(task->get_RecordProgressInfo());
    ASSERT_TRUE(task->RunSynchronously());
    XString got;
    task->get_UserText(got);
    EXPECT_STREQ(got.getUtf8(), "note");
    EXPECT_EQ(task->get_LastPercentDone(), 75);
    ASSERT_EQ(task->get_ProgressInfoCount(), 2);
    XString name, value;
    EXPECT_TRUE(task->GetProgressInfoName(1, name));
    EXPECT_TRUE(task->GetProgressInfoValue(1, value));
    EXPECT_STREQ(name.getUtf8(), "b");
    EXPECT_STREQ(value.getUtf8(), "2");
    EXPECT_TRUE(task->RemoveProgressInfoItem(0));
    EXPECT_EQ(task->get_ProgressInfoCount(), 1);
    task->ClearProgressInfoItems();
    EXPECT_EQ(task->get_ProgressInfoCount(), 0);
    task->release();
}

TEST_F(ClsTaskPool, RunWaitAndStatusTransitions)
{
    Owned o;
    ClsTask *task = newTask(o.target, gateTask);
    ASSERT_TRUE(task->Run());
    EXPECT_FALSE(task->Run()); // queued now: a task runs once
    EXPECT_TRUE(waitUntil([&] { return task->get_StatusCode() == 4; }));
    EXPECT_TRUE(task->get_InProgress());
    EXPECT_FALSE(task->Wait(20)); // still running: gives up at the limit
    o.target->gateOpen = true;
    EXPECT_TRUE(task->Wait(0));
    EXPECT_EQ(task->get_StatusCode(), 7);
    EXPECT_TRUE(task->GetResultBool());
    EXPECT_EQ(task->get_LastPercentDone(), 100);
    task->release();
}

TEST_F(ClsTaskPool, CancelARunningTaskEndsItAborted)
{
    Owned o;
    ClsTask *task = newTask(o.target, gateTask);
    ASSERT_TRUE(task->Run());
    ASSERT_TRUE(waitUntil([&] { return o.target->running.load() == 1; }));
    EXPECT_TRUE(task->Cancel());
    EXPECT_TRUE(task->Wait(-1));
    EXPECT_EQ(task->get_StatusCode(), 6);
    EXPECT_FALSE(task->GetResultBool());
    EXPECT_FALSE(task->get_MethodSuccess());
    EXPECT_FALSE(task->Cancel()); // ended
    task->release();
}

TEST_F(ClsTaskPool, CancelAQueuedTaskMeansItNeverRuns)
{
    Owned o;
    ClsTask *blocker = newTask(o.target, gateTask);
    ASSERT_TRUE(blocker->Run());
    ASSERT_TRUE(waitUntil([&] { return o.target->running.load() == 1; }));

    // Fill the pool so that one more task has to wait in the queue.
    std::vector<ClsTask *> fillers;
    for (int i = 1; i < _zdThreadPool::kPoolSizeLimit; ++i) {
        fillers.push_back(newTask(o.target, gateTask));
        ASSERT_TRUE(fillers.back()->Run());
        ASSERT_TRUE(waitUntil([&] { return o.target->running.load() == i + 1; }));
    }
    Owned other;
    ClsTask *queued = newTask(other.target, trivialTask);
    ASSERT_TRUE(queued->Run());
    EXPECT_EQ(queued->get_StatusCode(), 3);
    EXPECT_TRUE(queued->Cancel());
    EXPECT_EQ(queued->get_StatusCode(), 5);
    EXPECT_TRUE(queued->Wait(0));
    EXPECT_FALSE(queued->Run());
    EXPECT_NE(logTextOf(*queued).find("This task has already been canceled."), std::string::npos);

    o.target->gateOpen = true;
    for (ClsTask *t : fillers) {
        EXPECT_TRUE(t->Wait(0));
        t->release();
    }
    EXPECT_TRUE(blocker->Wait(0));
    EXPECT_EQ(other.target->calls.load(), 0);
    blocker->release();
    queued->release();
}

// An implementation object and task functions for the task and thread-pool
// tests: a task that returns its arguments, and one that holds its worker
// until a gate opens or the call is told to stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/objects/ClsBase.h"
#include "core/tasks/ClsTask.h"
#include "core/progress/ProgressMonitor.h"
#include "core/platform/Psdk.h"
#include "core/strings/XString.h"
#include "core/tasks/ZdThreadPool.h"

class TaskTarget : public ClsBase {
public:
    static constexpr int32_t kClassId = 77;
    TaskTarget() { m_classId = kClassId; }

    std::atomic<int> calls{0};
    std::atomic<bool> gateOpen{false};
    std::atomic<int> running{0};
};

// A task that has a result matching its arguments: (string s, uint32 n) -> "s:n".
inline bool echoTask(ClsBase *target, ClsTask *task)
{
    auto *t = static_cast<TaskTarget *>(target);
    ++t->calls;
    XString s;
    task->getStringArg(0, s);
    XString out;
    out.appendUtf8(s.getUtf8());
    out.appendUtf8(":");
    out.appendUtf8(std::to_string(task->getInt32Arg(1)).c_str());
    t->log().logInfo("echo ran");
    t->put_LastCallSucceeded(true);
    task->setResultString(true, out);
    return true;
}

inline bool trivialTask(ClsBase *target, ClsTask *task)
{
    ++static_cast<TaskTarget *>(target)->calls;
    task->setResultBool(true);
    return true;
}

// Waits for the gate like a socket wait, checking for an abort every few ms;
// the result says whether the gate opened (false: the call was stopped).
inline bool gateTask(ClsBase *target, ClsTask *task)
{
    auto *t = static_cast<TaskTarget *>(target);
    ++t->calls;
    ++t->running;
    ProgressMonitor pm(task->progressEvent(), 0, 100, 100);
    bool opened = false;
    while (!(opened = t->gateOpen.load()) && !pm.abortCheck(t->log()))
        PsdkWin32::sleepMs(2);
    pm.consumeProgress(opened ? 100 : 10, t->log());
    --t->running;
    t->put_LastCallSucceeded(opened);
    task->setResultBool(opened);
    return true;
}

// Waits for the gate alone, deaf to every abort signal.
inline bool stubbornTask(ClsBase *target, ClsTask *task)
{
    auto *t = static_cast<TaskTarget *>(target);
    ++t->running;
    while (!t->gateOpen.load())
        PsdkWin32::sleepMs(1);
    --t->running;
    task->setResultBool(true);
    return true;
}

// A target whose creator's reference ends with the scope.
struct Owned {
    TaskTarget *target = new TaskTarget();
    ~Owned() { target->release(); }
};

inline std::string logTextOf(ClsBase &obj)
{
    XString s;
    obj.get_LastLogText(s);
    return s.getUtf8();
}

inline ClsTask *newTask(TaskTarget *target, ClsTask::TaskFunction fn)
{
    ClsTask *task = ClsTask::createNew();
    task->setTaskFunction(target, fn);
    return task;
}

// Polls until pred() or 60 s pass; true when pred() held.
template <typename Pred> bool waitUntil(Pred pred)
{
    const uint32_t start = PsdkWin32::tickCount();
    while (!pred()) {
        if (PsdkWin32::tickCount() - start > 60000)
            return false;
        PsdkWin32::sleepMs(1);
    }
    return true;
}

// Every test that may have started the pool ends it and checks that no pool
// thread outlives the clean-up.
class PoolTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        _zdThreadPool::finalize();
        EXPECT_EQ(_zdThreadPool::liveThreadCount(), 0);
        EXPECT_TRUE(_zdThreadPool::isPristine());
        _zdThreadPool::setTimeLimits(_zdThreadPool::TimeLimits());
    }
};

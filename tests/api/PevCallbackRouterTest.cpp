/*
 * Checks how progress events travel through a router to an application's callback object or to a
 * record of plain functions, both reached through a weak pointer. The receivers write each
 * delivered event down as text, while the answers vector collects the abort flags that come back,
 * so a test can compare both directions. Some tests fire events straight at a router; the pool
 * tests put one into a task, so that the events come from a worker thread. The receiver may be
 * destroyed before or during the work, and the sender must then go on without being told to abort.
 * Reference counts are checked as well, since they decide who still holds a weak pointer or a
 * task.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "tests/core/EventFiring.h"
#include "tests/core/TaskTestSupport.h"
#include "api/PevCallbackRouter.h"
#include "api/ZdBaseProgress.h"
#include "api/ZdClassWithCallbacks.h"
#include "api/ZdTask.h"
#include "core/objects/ClsBase.h"
#include "core/tasks/ClsTask.h"
#include "core/progress/ProgressMonitor.h"
#include "core/platform/Psdk.h"
#include "core/tasks/ZdThreadPool.h"
#include "core/objects/ZdWeakPtr.h"

namespace {

using Events = std::vector<std::string>;

// The application's callback object, overriding the short forms only.
class AppProgress : public ZdHttpProgress {
public:
    bool percentDone(int percent) override
    {
        events.push_back("percent " + std::to_string(percent));
        // A negative abortAt means never abort. Otherwise the limit itself already aborts: with
        // abortAt 40, a report of 40 answers true.
        return abortAt >= 0 && percent >= abortAt;
    }
    bool pollAbort() override
    {
        events.push_back("poll");
        return false;
    }
    void reportInfo(const char *name, const char *value) override { events.push_back(std::string(name) + "=" + value); }
    void reportText(const char *text) override { events.push_back(std::string("text ") + text); }
    void reportData(const unsigned char *, unsigned int n) override { events.push_back("data " + std::to_string(n)); }
    void taskFinished(ZdTask &task) override
    {
        events.push_back(std::string("finished ") + task.status());
        // These calls are made on the task from inside its own finish callback. Waiting, running
        // and cancelling are expected to be refused there, while the result can already be read.
        waitInside = task.Wait(10);
        runInside = task.Run();
        cancelInside = task.Cancel();
        resultInside = task.GetResultBool();
    }
    void redirect(const char *from, const char *to, bool *abort) override
    {
        events.push_back(std::string("redirect ") + from + ">" + to);
        *abort = true;
    }
    void beginSend() override { events.push_back("beginSend"); }
    void reportRecvBytes(int64_t c, uint32_t r) override { events.push_back("recv " + std::to_string(c) + "/" + std::to_string(r)); }

    Events events;
    int abortAt = -1;
    // Each flag starts as the opposite of what the test expects, so a callback that never ran
    // fails the checks instead of passing them by default.
    bool waitInside = true, runInside = true, cancelInside = true, resultInside = false;
};

void fireHttp(ProgressEvent &sink, std::vector<bool> &answers)
{
    // Only the redirect gives an answer, so this adds one entry to answers. The flag starts false
    // and stays so when the sink does not pass the event on.
    sink.beginSend();
    sink.reportRecvBytes(10, 20);
    bool a = false;
    sink.redirect("u1", "u2", &a);
    answers.push_back(a);
}

class Target : public ClsBase {
public:
    // Both flags are atomic because the test thread and the worker use them at the same time: the
    // worker sets started, the test sets letGo.
    std::atomic<bool> letGo{false};
    std::atomic<bool> started{false};
};

// Reports 50 percent, then waits to be let go (or stopped), then reports 100.
bool reportingTask(ClsBase *target, ClsTask *task)
{
    // The cast is valid only because loadedTask gives this function a Target.
    auto *t = static_cast<Target *>(target);
    // The last argument is the total amount of work: with a total of 2, each consumeProgress(1) is
    // half, which gives 50 and then 100.
    ProgressMonitor pm(task->progressEvent(), 0, 100, 2);
    pm.consumeProgress(1, t->log());
    // Set after the first report, so whoever sees the flag knows that 50 percent has already gone
    // out.
    t->started = true;
    // Asking for an abort on every turn lets a stopped task leave the loop even if letGo is never
    // set.
    while (!t->letGo.load() && !pm.abortCheck(t->log()))
        PsdkWin32::sleepMs(1);
    pm.consumeProgress(1, t->log());
    task->setResultBool(true);
    return true;
}

ClsTask *loadedTask(Target *target, _zdWeakPtr *weak, int32_t kind)
{
    // The task comes back loaded but not started; the tests hand it to a ZdTask wrapper and start
    // it from there.
    ClsTask *task = ClsTask::createNew();
    task->setCallbackRouter(PevCallbackRouter::createNew(weak, kind));
    task->setTaskFunction(target, reportingTask);
    return task;
}

using RouterPool = PoolTest;

} // namespace

TEST(ZdBaseProgress, DefaultsForwardToTheShortForms)
{
    class OnlyPercent : public ZdBaseProgress {
    public:
        bool percentDone(int p) override { return p > 50; }
    } obj;
    bool abort = false;
    // The override says yes above 50, and that answer must appear both as the return value and in
    // the flag. The two calls after this pass null for the flag, which the default forms have to
    // accept.
    EXPECT_TRUE(obj.percentDoneOut(60, &abort));
    EXPECT_TRUE(abort);
    EXPECT_FALSE(obj.percentDoneOut(10, nullptr));
    EXPECT_FALSE(obj.pollAbortOut(nullptr));
    ASSERT_NE(obj.getWeakPtr(), nullptr);
    EXPECT_EQ(obj.getWeakPtr()->lockTarget(), &obj);
    // Pairs with the lockTarget above, before obj is destroyed at the end of the test.
    obj.getWeakPtr()->unlockTarget();
}

TEST(PevCallbackRouter, NarrowKindsReceiveTheBasicEvents)
{
    AppProgress app;
    // Equal to the percentage that fireBasicEvents reports, so the first answer is true.
    app.abortAt = 40;
    std::vector<bool> answers;
    PevCallbackRouter base(app.getWeakPtr(), PevCallbackRouter::kBaseProgress);
    fireBasicEvents(base, answers);
    fireHttp(base, answers); // kind 1 gets no HTTP milestones or byte counts
    EXPECT_EQ(app.events, (Events{"percent 40", "poll", "k=v", "text t", "data 3"}));
    // The first two answers are for the percentage and the poll. The third is the redirect's:
    // AppProgress would have set it to true, so false shows that this kind did not pass the event
    // on.
    EXPECT_EQ(answers, (std::vector<bool>{true, false, false}));

    app.events.clear();
    answers.clear();
    PevCallbackRouter http(app.getWeakPtr(), PevCallbackRouter::kHttpProgress);
    fireHttp(http, answers);
    EXPECT_EQ(app.events, (Events{"beginSend", "recv 10/20", "redirect u1>u2"}));
    EXPECT_EQ(answers, (std::vector<bool>{true}));

    // A router built without a weak pointer has nobody to ask, and both questions come back as "do
    // not abort".
    PevCallbackRouter none;
    answers.clear();
    fireBasicEvents(none, answers);
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
}

TEST(PevCallbackRouter, ADestroyedCallbackObjectGetsNothing)
{
    auto *app = new AppProgress();
    // With a limit of 0 any percentage would answer true, and the redirect override sets its flag
    // to true as well. Three false answers therefore show that neither was delivered.
    app->abortAt = 0;
    PevCallbackRouter router(app->getWeakPtr(), PevCallbackRouter::kHttpProgress);
    delete app;
    std::vector<bool> answers;
    fireBasicEvents(router, answers);
    fireHttp(router, answers);
    EXPECT_EQ(answers, (std::vector<bool>{false, false, false}));
}

namespace {

// At namespace scope because the lambdas below become plain function pointers and so cannot
// capture anything.
std::vector<std::string> g_fnEvents;

} // namespace

TEST(PevCallbackRouter, PlainFunctionRecords)
{
    g_fnEvents.clear();
    // The braces set every entry to null; only the two assigned below can be called.
    ZdProgressFunctions fns{};
    fns.percentDone = [](int p) {
        g_fnEvents.push_back("percent " + std::to_string(p));
        return 1;
    };
    fns.progressInfo = [](const void *n, const void *v) {
        g_fnEvents.push_back(std::string(static_cast<const char *>(n)) + "=" + static_cast<const char *>(v));
    };
    _zdWeakPtr *weak = _zdWeakPtr::createNew(&fns);
    PevCallbackRouter router(weak, PevCallbackRouter::kFunctions);
    std::vector<bool> answers;
    fireBasicEvents(router, answers); // the null entries are skipped
    EXPECT_EQ(g_fnEvents, (Events{"percent 40", "k=v"}));
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));

    // The parameters are untyped, so the kind of router decides what they point to: char text for
    // kFunctions, wchar_t text for kFunctionsWide. Casting to the wrong one would misread the
    // memory.
    fns.progressInfo = [](const void *n, const void *v) {
        g_fnEvents.push_back(std::to_string(std::wstring(static_cast<const wchar_t *>(n)).size()) + ":" +
                             std::to_string(std::wstring(static_cast<const wchar_t *>(v)).size()));
    };
    PevCallbackRouter wide(weak, PevCallbackRouter::kFunctionsWide);
    wide.reportInfo("\xC3\xA9t\xC3\xA9", "\xF0\x9F\x98\x80");
    // The name is five bytes of UTF-8 but three characters. The value is four bytes and one
    // character, which is a single unit only where wchar_t has 32 bits.
    EXPECT_EQ(g_fnEvents.back(), "3:1");
    weak->release();
}

TEST(ZdClassWithCallbacks, HoldsOneWeakReference)
{
    AppProgress app;
    _zdWeakPtr *weak = app.getWeakPtr();
    {
        ZdClassWithCallbacks wrapper;
        EXPECT_EQ(wrapper.getEventCallbackRef(), nullptr);
        // The wrapper takes over a reference that the caller already holds and adds none itself:
        // the count goes from 1 to 2 here and is still 2 after the call.
        weak->addRef();
        wrapper.setEventCallbackRef(weak, 3);
        EXPECT_EQ(weak->refCount(), 2);
        wrapper.setEventCallbackRef(weak, 5); // the same pointer: nothing changes
        // Still 3 and not 5: passing the pointer already held changes neither the kind nor the
        // count, so no addRef precedes that call.
        EXPECT_EQ(wrapper.callbackKind(), 3);
        wrapper.setEventCallbackRef(nullptr, 0);
        EXPECT_EQ(weak->refCount(), 1);
        weak->addRef();
        // Left in place on purpose: the wrapper's destructor has to give this reference back,
        // which brings the count to 1 again below.
        wrapper.setEventCallbackRef(weak, 3);
    }
    EXPECT_EQ(weak->refCount(), 1);
}

TEST_F(RouterPool, TaskEventsReachTheCallbackObjectOnTheWorker)
{
    AppProgress app;
    Target *target = new Target();
    ClsTask *task = loadedTask(target, app.getWeakPtr(), PevCallbackRouter::kBaseProgress);
    ZdTask wrapper;
    wrapper.attachTask(task);
    // Set before Run, so the task does not pause between its two reports.
    target->letGo = true;
    ASSERT_TRUE(wrapper.Run());
    ASSERT_TRUE(wrapper.Wait(0));
    // The callback comes after the status turned final, so wait for it.
    EXPECT_TRUE(waitUntil([&] { return task->refCount() == 1; }));
    EXPECT_EQ(app.events, (Events{"percent 50", "percent 100", "finished completed"}));
    EXPECT_FALSE(app.waitInside);
    EXPECT_FALSE(app.runInside);
    EXPECT_FALSE(app.cancelInside);
    EXPECT_TRUE(app.resultInside);
    EXPECT_FALSE(task->inCallback());
    EXPECT_STREQ(wrapper.status(), "completed"); // the task lives on in the application's wrapper
    // Gives back the reference that came with new; the test may not use target after this.
    target->release();
}

TEST_F(RouterPool, DestroyingTheCallbackObjectWhileTheTaskRuns)
{
    auto *app = new AppProgress();
    Target *target = new Target();
    ClsTask *task = loadedTask(target, app->getWeakPtr(), PevCallbackRouter::kBaseProgress);
    ZdTask wrapper;
    wrapper.attachTask(task);
    ASSERT_TRUE(wrapper.Run());
    // The worker has now sent 50 percent and sits in its waiting loop, so the object is deleted
    // between two reports.
    ASSERT_TRUE(waitUntil([&] { return target->started.load(); }));
    delete app; // the running call keeps going, reporting to no one
    // Only after the delete, so that the report of 100 percent is certain to find the object gone.
    target->letGo = true;
    ASSERT_TRUE(wrapper.Wait(0));
    // A vanished object must not count as an abort; otherwise the waiting loop would have ended as
    // a stopped task.
    EXPECT_STREQ(wrapper.status(), "completed");
    EXPECT_TRUE(wrapper.GetResultBool());
    target->release();
}

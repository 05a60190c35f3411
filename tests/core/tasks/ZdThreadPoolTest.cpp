#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/core/TaskTestSupport.h"
#include "core/log/ZdLogger.h"
#include "core/tasks/ZdThreadPoolLogFile.h"

namespace {

using ThreadPool = PoolTest;

} // namespace

TEST_F(ThreadPool, TheFirstRunCreatesThePool)
{
    EXPECT_TRUE(_zdThreadPool::isPristine());
    Owned o;
    ClsTask *task = newTask(o.target, trivialTask);
    ASSERT_TRUE(task->Run());
    EXPECT_TRUE(task->Wait(0));
    EXPECT_EQ(task->get_StatusCode(), 7);
    EXPECT_TRUE(_zdThreadPool::poolExists());
    EXPECT_EQ(_zdThreadPool::currentWorkerCount(), 1);
    task->release();
}

TEST_F(ThreadPool, AThousandTasksThenIdleWorkersRetireDownToTen)
{
    _zdThreadPool::TimeLimits limits;
    limits.waitSliceMs = 20;
    limits.idleRetireMs = 50;
    _zdThreadPool::setTimeLimits(limits);
    Owned o;

    // Fifteen tasks held at once need fifteen workers.
    std::vector<ClsTask *> held;
    for (int i = 0; i < 15; ++i) {
        held.push_back(newTask(o.target, gateTask));
        ASSERT_TRUE(held.back()->Run());
        ASSERT_TRUE(waitUntil([&] { return o.target->running.load() == i + 1; }));
    }
    EXPECT_EQ(_zdThreadPool::currentWorkerCount(), 15);
    o.target->gateOpen = true;

    // A thousand more in bursts, every one run exactly once, in spite of the
    // green light counting no more than a few pending signals.
    std::vector<ClsTask *> many;
    for (int i = 0; i < 1000; ++i) {
        many.push_back(newTask(o.target, trivialTask));
        ASSERT_TRUE(many.back()->Run());
    }
    for (ClsTask *t : held)
        EXPECT_TRUE(t->Wait(0));
    for (ClsTask *t : many) {
        EXPECT_TRUE(t->Wait(0));
        EXPECT_EQ(t->get_StatusCode(), 7);
    }
    EXPECT_EQ(o.target->calls.load(), 1015);
    EXPECT_LE(_zdThreadPool::currentWorkerCount(), _zdThreadPool::kPoolSizeLimit);

    // Each handled signal retires at most one worker idle past the limit, and never below ten.
    PsdkWin32::sleepMs(80);
    for (int i = 0; i < 200 && _zdThreadPool::currentWorkerCount() > 10; ++i) {
        ClsTask *t = newTask(o.target, trivialTask);
        const int32_t before = _zdThreadPool::currentWorkerCount();
        ASSERT_TRUE(t->Run());
        EXPECT_TRUE(t->Wait(0));
        EXPECT_GE(_zdThreadPool::currentWorkerCount(), before - 2);
        t->release();
        PsdkWin32::sleepMs(60);
    }
    EXPECT_EQ(_zdThreadPool::currentWorkerCount(), 10);
    for (ClsTask *t : held)
        t->release();
    for (ClsTask *t : many)
        t->release();
}

TEST_F(ThreadPool, FinalizeStopsRunningCallsAndCancelsWaitingTasks)
{
    Owned o;
    std::vector<ClsTask *> tasks;
    for (int i = 0; i < _zdThreadPool::kPoolSizeLimit; ++i) {
        tasks.push_back(newTask(o.target, gateTask));
        ASSERT_TRUE(tasks.back()->Run());
        ASSERT_TRUE(waitUntil([&] { return o.target->running.load() == i + 1; }));
    }
    std::vector<ClsTask *> waiting;
    for (int i = 0; i < 5; ++i) {
        waiting.push_back(newTask(o.target, gateTask));
        ASSERT_TRUE(waiting.back()->Run());
    }
    _zdThreadPool::finalize();
    EXPECT_EQ(_zdThreadPool::liveThreadCount(), 0);
    EXPECT_TRUE(_zdThreadPool::isPristine());

    // Running asynchronous calls saw the finalizing at their next abort check:
    // they end "completed" with the method's failure; the queue was canceled.
    for (ClsTask *t : tasks) {
        EXPECT_TRUE(t->Wait(0));
        EXPECT_EQ(t->get_StatusCode(), 7);
        EXPECT_FALSE(t->GetResultBool());
        t->release();
    }
    for (ClsTask *t : waiting) {
        EXPECT_TRUE(t->Wait(0));
        EXPECT_EQ(t->get_StatusCode(), 5);
        t->release();
    }
    EXPECT_EQ(o.target->calls.load(), _zdThreadPool::kPoolSizeLimit);

    // A new pool comes up after a complete shutdown.
    ClsTask *again = newTask(o.target, trivialTask);
    ASSERT_TRUE(again->Run());
    EXPECT_TRUE(again->Wait(0));
    EXPECT_EQ(again->get_StatusCode(), 7);
    again->release();
}

TEST_F(ThreadPool, ASynchronousCallIgnoresTheFinalizing)
{
    // Only calls whose sink is a task's collector abort; a caller's own sink does not.
    Owned o;
    ProgressEvent callerSink;
    ProgressMonitor pm(&callerSink, 0, 100, 0);
    ClsTask *task = newTask(o.target, gateTask);
    ASSERT_TRUE(task->Run());
    ASSERT_TRUE(waitUntil([&] { return o.target->running.load() == 1; }));
    std::thread finalizer([] { _zdThreadPool::finalize(); });
    ASSERT_TRUE(waitUntil([] { return _zdThreadPool::isFinalizing() || !_zdThreadPool::poolExists(); }));
    _zdLogger log;
    EXPECT_FALSE(pm.abortCheck(log));
    finalizer.join();
    EXPECT_EQ(task->get_StatusCode(), 7);
    task->release();
}

// The pool's finalizing comes first, then the log's abort request, then the sink's own flag.
TEST_F(ThreadPool, TheThreeAbortSignalsInTheirOrder)
{
    Owned o;
    ClsTask *task = newTask(o.target, stubbornTask);
    ASSERT_TRUE(task->Run());
    ASSERT_TRUE(waitUntil([&] { return o.target->running.load() == 1; }));
    std::thread finalizer([] { _zdThreadPool::finalize(); }); // held up by the stubborn task

    _zdLogger log;
    AsyncProgressEvent collector;
    ProgressMonitor pm(&collector, 0, 100, 0);
    ASSERT_TRUE(waitUntil([] { return _zdThreadPool::isFinalizing(); }));
    log.requestAbort(true);
    EXPECT_TRUE(pm.abortCheck(log));
    EXPECT_TRUE(log.abortRequested()); // not looked at yet
    o.target->gateOpen = true;
    finalizer.join();

    EXPECT_TRUE(pm.abortCheck(log)); // now the log's request, taken over
    EXPECT_FALSE(log.abortRequested());
    pm.clearAbort();
    EXPECT_FALSE(pm.abortCheck(log));
    collector.setAbortFlag(true);
    EXPECT_TRUE(pm.abortCheck(log));
    EXPECT_EQ(task->get_StatusCode(), 7);
    task->release();
}

// Callers racing to create the pool share one (a second pool's manager would
// never be shut down, and finalize would wait for it for ever).
TEST_F(ThreadPool, ConcurrentFirstRunsShareOnePool)
{
    Owned o;
    constexpr int kThreads = 12;
    for (int round = 0; round < 5; ++round) {
        std::vector<ClsTask *> tasks;
        for (int i = 0; i < kThreads; ++i)
            tasks.push_back(newTask(o.target, trivialTask));
        std::atomic<bool> go{false};
        std::atomic<int> queued{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                while (!go.load())
                    std::this_thread::yield();
                queued += tasks[i]->Run() ? 1 : 0;
            });
        go = true;
        for (auto &t : threads)
            t.join();
        EXPECT_EQ(queued.load(), kThreads);
        for (ClsTask *t : tasks) {
            EXPECT_TRUE(t->Wait(0));
            EXPECT_EQ(t->get_StatusCode(), 7);
            t->release();
        }
        _zdThreadPool::finalize();
        EXPECT_EQ(_zdThreadPool::liveThreadCount(), 0);
        EXPECT_TRUE(_zdThreadPool::isPristine());
    }
}

TEST_F(ThreadPool, AFailedCreationLeavesThePoolPristine)
{
    Owned o;
    _zdThreadPool::setFailThreadStarts(true);
    ClsTask *task = newTask(o.target, trivialTask);
    EXPECT_FALSE(task->Run());
    EXPECT_NE(logTextOf(*task).find("Failed to get thread pool."), std::string::npos);
    EXPECT_TRUE(_zdThreadPool::isPristine());
    _zdThreadPool::setFailThreadStarts(false);
    ASSERT_TRUE(task->Run()); // still loaded, and now a pool can be made
    EXPECT_TRUE(task->Wait(0));
    EXPECT_EQ(task->get_StatusCode(), 7);
    task->release();
}

TEST_F(ThreadPool, LogFileLines)
{
    const std::string path = std::string(ZD_BINARY_DIR) + "/threadpool_" + std::to_string(getpid()) + ".log";
    std::remove(path.c_str());
    _zdThreadPoolLogFile::setLogFilePath(path.c_str());
    Owned o;
    ClsTask *task = newTask(o.target, trivialTask);
    ASSERT_TRUE(task->Run());
    EXPECT_TRUE(task->Wait(0));
    task->release();
    _zdThreadPool::finalize(); // also turns the file off
    _zdThreadPoolLogFile log;
    log.logInfo("after finalize");

    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string text = ss.str();
    EXPECT_NE(text.find("ThreadPool: ---- Starting threadPool thread ----\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ThreadPool: threadPoolSize: 100\n"), std::string::npos);
    EXPECT_NE(text.find("Thread 1: Calling task function...\n"), std::string::npos);
    EXPECT_NE(text.find("ThreadPool: Info: Thread pool shutdown complete.\n"), std::string::npos);
    EXPECT_EQ(text.find("after finalize"), std::string::npos);
    std::remove(path.c_str());
}

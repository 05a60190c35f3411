// The process-wide pool that runs queued tasks: one manager thread takes
// waiting tasks first in, first out, and hands each to an idle worker,
// creating workers on demand up to 100 and retiring one at a time after a
// minute idle while more than ten exist. Created by the first task that runs;
// finalize stops it and returns only when none of its threads runs any more.
//
// The pool object is its own recursive lock over the worker list and the
// queue. Threads that do not own the pool (workers, queueing callers) reach it
// only under a process-wide lock that its shutdown takes to unpublish it, so
// none of them can touch a pool that is being deleted.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "core/containers/ExtPtrArrayRc.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/tasks/ZdThreadPoolLogFile.h"

class ClsTask;
class LogBase;
class _zdSemaphore;
class _zdThread;

class _zdThreadPool : public ZandrelCritSec {
public:
    static constexpr uint32_t kPoolTag = 0xDEFE2276;
    static constexpr int32_t kPoolSizeLimit = 100;
    static constexpr int32_t kKeepWorkers = 10;

    // The time limits of the pool's loops; tests shorten them.
    struct TimeLimits {
        uint32_t waitSliceMs = 1000;
        uint32_t idleRetireMs = 60000;
    };

    // The pool, created on first use; null on failure (the reason is logged).
    static _zdThreadPool *getThreadPool(LogBase &log);
    // Queues the task on the current pool; false when there is none or queueing failed.
    static bool queueTaskOnPool(ClsTask *task, LogBase &log);
    // Appends the task (status "queued", one reference for the queue) and wakes the manager.
    bool queueTask(ClsTask *task, LogBase &log);
    // The library's process-wide clean-up: running asynchronous calls abort,
    // waiting tasks are canceled; returns once every pool thread has ended.
    static void finalize();
    bool giveGreenLight();
    // No pool and none of the creating, running, finalizing, shutting-down or manager flags.
    static bool isPristine();
    static bool isFinalizing();
    static bool poolExists();

    // Workers tell the manager they are free; nothing when the pool is gone.
    static void greenLightCurrentPool();
    // Counts of the current pool (0 without one).
    static int32_t currentWorkerCount();
    static int32_t liveThreadCount();

    // Test hooks: the loops' time limits, and a failure of every thread start.
    static void setTimeLimits(const TimeLimits &limits);
    static TimeLimits timeLimits();
    static void setFailThreadStarts(bool fail);

    // Starts a detached thread counted until fn returns; false when it cannot start.
    static bool startPoolThread(std::function<void()> fn);

    ~_zdThreadPool() override;

private:
    _zdThreadPool() = default;
    static _zdThreadPool *createPool(LogBase &log);
    static _zdThreadPool *waitForCreator(LogBase &log);
    static void shutdownThreadPool(LogBase &log);
    bool startupThreadPool(LogBase &log);
    void managerMain();
    void managerLoop();
    bool handleNewWork();
    _zdThread *findIdleWorker();
    _zdThread *createWorker();
    void stopIdleWorker();
    void shutdown(LogBase &log);
    void waitForExistingTasks(uint32_t limitMs, LogBase &log);
    // Moves the queue's tasks (with their references) to out.
    void takeWaitingTasks(ExtPtrArrayRc &out, LogBase &log);
    static void cancelTask(RefCountedObject *task);
    static void cancelTasks(ExtPtrArrayRc &tasks);
    _zdThread *workerAt(int32_t i);

    uint32_t m_poolTag = kPoolTag;
    _zdSemaphore *m_greenLight = nullptr;
    std::atomic<bool> m_shutdownRequested{false};
    bool m_shutdownComplete = false;
    int32_t m_nextThreadIndex = 1;
    ExtPtrArrayRc m_workers;
    ExtPtrArrayRc m_waitingTasks;
    _zdThreadPoolLogFile m_log;
};

#include "core/tasks/ZdThreadPool.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "core/tasks/ClsTask.h"
#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "core/tasks/ZdThread.h"
#include "core/tasks/Semaphore.h"

namespace {

// The process-wide state of the one pool. It is never destroyed, so that a
// thread still ending while the process exits finds it intact.
struct PoolState {
    std::atomic<_zdThreadPool *> pool{nullptr};
    std::atomic<bool> threadRunning{false};
    std::atomic<bool> creating{false};
    std::atomic<bool> finalizing{false};
    std::atomic<bool> shuttingDown{false};
    std::atomic<bool> managerActive{false};
    // Held by every thread that uses a pool it does not own, and by shutdown
    // while it unpublishes the pool.
    std::mutex access;

    std::mutex threadsMutex;
    std::condition_variable threadsEnded;
    int32_t liveThreads = 0;

    std::atomic<uint32_t> waitSliceMs{1000};
    std::atomic<uint32_t> idleRetireMs{60000};
    std::atomic<bool> failThreadStarts{false};
};

PoolState &state()
{
    static PoolState *s = new PoolState();
    return *s;
}

constexpr int kCreatorWaits = 201;
constexpr uint32_t kCreatorWaitMs = 5;
constexpr int kWorkerStartWaits = 1000;
constexpr uint32_t kShutdownTaskWaitMs = 30000;
constexpr int kManagerWaits = 1100;
constexpr uint32_t kManagerWaitMs = 30;

void threadEnded()
{
    PoolState &s = state();
    std::lock_guard<std::mutex> lock(s.threadsMutex);
    if (--s.liveThreads == 0)
        s.threadsEnded.notify_all();
}

void waitForPoolThreads()
{
    PoolState &s = state();
    std::unique_lock<std::mutex> lock(s.threadsMutex);
    s.threadsEnded.wait(lock, [&] { return s.liveThreads == 0; });
}

} // namespace

// --- Process-wide state ---

bool _zdThreadPool::isPristine()
{
    PoolState &s = state();
    return !s.pool.load() && !s.threadRunning.load() && !s.creating.load() && !s.finalizing.load() &&
           !s.shuttingDown.load() && !s.managerActive.load();
}

bool _zdThreadPool::isFinalizing() { return state().finalizing.load(std::memory_order_acquire); }

bool _zdThreadPool::poolExists() { return state().pool.load() != nullptr; }

int32_t _zdThreadPool::liveThreadCount()
{
    PoolState &s = state();
    std::lock_guard<std::mutex> lock(s.threadsMutex);
    return s.liveThreads;
}

int32_t _zdThreadPool::currentWorkerCount()
{
    PoolState &s = state();
    std::lock_guard<std::mutex> access(s.access);
    _zdThreadPool *pool = s.pool.load();
    if (!pool)
        return 0;
    CritSecExitor lock(pool);
    return pool->m_workers.getSize();
}

void _zdThreadPool::setTimeLimits(const TimeLimits &limits)
{
    state().waitSliceMs.store(limits.waitSliceMs);
    state().idleRetireMs.store(limits.idleRetireMs);
}

_zdThreadPool::TimeLimits _zdThreadPool::timeLimits()
{
    TimeLimits limits;
    limits.waitSliceMs = state().waitSliceMs.load();
    limits.idleRetireMs = state().idleRetireMs.load();
    return limits;
}

void _zdThreadPool::setFailThreadStarts(bool fail) { state().failThreadStarts.store(fail); }

bool _zdThreadPool::startPoolThread(std::function<void()> fn)
{
    PoolState &s = state();
    if (s.failThreadStarts.load())
        return false;
    {
        std::lock_guard<std::mutex> lock(s.threadsMutex);
        ++s.liveThreads;
    }
    try {
        std::thread([fn = std::move(fn)] {
            fn();
            threadEnded();
        }).detach();
        return true;
    } catch (const std::system_error &) {
        threadEnded();
        return false;
    }
}

// --- Creation ---

_zdThreadPool::~_zdThreadPool()
{
    if (m_poolTag != kPoolTag)
        return;
    state().shuttingDown.store(true);
    delete m_greenLight;
    m_greenLight = nullptr;
    m_workers.removeAllRefs();
    m_waitingTasks.removeAllRefs();
    m_poolTag = 0;
}

_zdThreadPool *_zdThreadPool::waitForCreator(LogBase &log)
{
    PoolState &s = state();
    for (int i = 0; i < kCreatorWaits; ++i) {
        if (!s.creating.load())
            return s.pool.load();
        PsdkWin32::sleepMs(kCreatorWaitMs);
    }
    log.logError("Gave up waiting for another thread to finish initializing the threadPool thread.");
    return nullptr;
}

// The creating flag is taken by one atomic step, and only its holder looks at
// the rest of the state and stores a pool, so two callers can never both make one.
_zdThreadPool *_zdThreadPool::getThreadPool(LogBase &log)
{
    PoolState &s = state();
    if (_zdThreadPool *pool = s.pool.load())
        return pool;
    bool expected = false;
    if (!s.creating.compare_exchange_strong(expected, true))
        return waitForCreator(log);
    // Another creator may have finished between the first look and the flag.
    if (_zdThreadPool *pool = s.pool.load()) {
        s.creating.store(false);
        return pool;
    }
    if (s.threadRunning.load() || s.finalizing.load() || s.shuttingDown.load() || s.managerActive.load()) {
        s.creating.store(false);
        log.logError("The thread pool must be in the pristine state to be created.");
        return nullptr;
    }
    return createPool(log);
}

// Every failure path leaves the process pristine, so that a later task can
// try again (the pool's destructor raises the shutting-down flag).
_zdThreadPool *_zdThreadPool::createPool(LogBase &log)
{
    PoolState &s = state();
    _zdThreadPool *pool = new (std::nothrow) _zdThreadPool();
    if (pool)
        pool->m_greenLight = _zdSemaphore::createNewSemaphore(0, log);
    if (!pool || !pool->m_greenLight) {
        delete pool;
        s.shuttingDown.store(false);
        s.creating.store(false);
        return nullptr;
    }
    s.pool.store(pool);
    if (!pool->startupThreadPool(log)) {
        {
            std::lock_guard<std::mutex> access(s.access);
            s.pool.store(nullptr);
        }
        delete pool;
        s.shuttingDown.store(false);
        s.threadRunning.store(false);
        s.creating.store(false);
        log.logError("Failed to start threadPool thread.");
        return nullptr;
    }
    s.threadRunning.store(true);
    s.creating.store(false);
    return pool;
}

bool _zdThreadPool::startupThreadPool(LogBase &log)
{
    LogContextExitor ctx(log, "startupThreadPool");
    // Raised before the thread exists, so that finalize never takes a pool
    // from under a manager that has not started running yet.
    state().managerActive.store(true);
    if (startPoolThread([this] { managerMain(); }))
        return true;
    state().managerActive.store(false);
    log.logLastWindowsError();
    return false;
}

// --- Queueing ---

bool _zdThreadPool::queueTaskOnPool(ClsTask *task, LogBase &log)
{
    PoolState &s = state();
    std::lock_guard<std::mutex> access(s.access);
    _zdThreadPool *pool = s.pool.load();
    return pool && pool->queueTask(task, log);
}

bool _zdThreadPool::queueTask(ClsTask *task, LogBase &log)
{
    if (m_poolTag != kPoolTag || !task || !task->isValidObject())
        return false;
    if (!m_greenLight) {
        log.logError("No semaphore for queueing task on thread pool.");
        return false;
    }
    CritSecExitor lock(this);
    task->addRef();
    if (!m_waitingTasks.appendRef(task)) {
        task->release();
        return false;
    }
    task->markQueued();
    if (m_greenLight->release(log))
        return true;
    log.logError("Failed to give the green light to the thread pool thread.");
    return false;
}

bool _zdThreadPool::giveGreenLight()
{
    if (m_poolTag != kPoolTag || !m_greenLight)
        return false;
    return m_greenLight->release(m_log);
}

void _zdThreadPool::greenLightCurrentPool()
{
    PoolState &s = state();
    std::lock_guard<std::mutex> access(s.access);
    if (_zdThreadPool *pool = s.pool.load())
        pool->giveGreenLight();
}

// --- The manager thread ---

void _zdThreadPool::managerMain()
{
    managerLoop();
    state().managerActive.store(false);
}

void _zdThreadPool::managerLoop()
{
    m_log.logLine(0, "---- Starting threadPool thread ----");
    m_log.logNameInt(0, "threadPoolSize", kPoolSizeLimit);
    bool timedOutOnce = false;
    while (m_greenLight && !m_shutdownRequested.load()) {
        if (!timedOutOnce)
            m_log.logLine(0, "waiting for green light...");
        bool timedOut = false;
        const bool signalled = m_greenLight->wait(state().waitSliceMs.load(), timedOut, m_log);
        if (m_shutdownRequested.load() && (signalled || timedOut)) {
            m_log.logLine(0, "noticed shutdown signal...");
            break;
        }
        if (signalled) {
            if (!handleNewWork()) {
                m_log.logLine(0, "error returned from handling new work...");
                break;
            }
            stopIdleWorker();
        } else if (timedOut) {
            timedOutOnce = true;
        } else {
            m_log.logLine(0, "failed to wait for green light...");
            break;
        }
    }
    if (!m_greenLight)
        m_log.logLine(0, "Error: No semaphore.");
    m_log.logLine(0, "---- Exiting threadPool thread ----");
    _zdThreadPoolLogFile exitLog;
    shutdownThreadPool(exitLog); // deletes this pool
    // The creating flag is left alone: only a creator holds it, and clearing
    // it here could hand a second caller the right to create beside that one.
    state().threadRunning.store(false);
}

_zdThread *_zdThreadPool::workerAt(int32_t i) { return static_cast<_zdThread *>(m_workers.refAt(i)); }

_zdThread *_zdThreadPool::findIdleWorker()
{
    for (int32_t i = 0; i < m_workers.getSize(); ++i) {
        _zdThread *w = workerAt(i);
        if (w && !w->hasTask() && w->state() == _zdThread::kWaiting) {
            m_log.logLine(0, "found idle thread.");
            return w;
        }
    }
    return nullptr;
}

_zdThread *_zdThreadPool::createWorker()
{
    m_log.logLine(0, "Creating worker thread...");
    const int32_t index = m_nextThreadIndex++;
    _zdThread *worker = _zdThread::createNew(index, m_log);
    if (!worker) {
        m_log.logLine(0, "Failed to create worker thread object.");
        return nullptr;
    }
    if (!worker->startThread()) {
        m_log.logLine(0, "Failed to start worker thread.");
        worker->release();
        m_log.logLine(0, "Worker thread did not start.");
        return nullptr;
    }
    m_log.logLine(0, "Waiting for worker thread to start...");
    for (int i = 0; i < kWorkerStartWaits && !worker->started(); ++i)
        PsdkWin32::sleepMs(1);
    m_log.logLine(0, "Worker thread started.");
    return worker;
}

bool _zdThreadPool::handleNewWork()
{
    _zdThread *worker;
    ClsTask *task;
    {
        CritSecExitor lock(this);
        // A pool being taken down starts nothing more: a worker freed by the
        // finalizing must not take a waiting task, whose cancel is coming.
        if (m_shutdownRequested.load() || state().finalizing.load())
            return true;
        // Looked at first: a signal from a worker that has just finished finds
        // it not yet back in its wait, and must not make a new worker for nothing.
        if (m_waitingTasks.getSize() == 0) {
            m_log.logLine(0, "No waiting tasks, nothing to do.");
            return true;
        }
        worker = findIdleWorker();
        if (!worker) {
            if (m_workers.getSize() >= kPoolSizeLimit) {
                m_log.logLine(0, "max number of thread already running.");
                m_log.logNameInt(0, "threadPoolSize", kPoolSizeLimit);
                return true;
            }
            worker = createWorker();
            if (!worker) {
                m_log.logLine(0, "failed to create worker thread.");
                return false;
            }
            if (!m_workers.appendRef(worker)) {
                worker->requestExit();
                worker->release();
                return false;
            }
        }
        task = static_cast<ClsTask *>(m_waitingTasks.removeRefAt(0));
    }
    if (!task || !task->isValidTask()) {
        m_log.logLine(0, "Internal error: invalid task object.");
        return false;
    }
    if (task->isCanceled()) {
        m_log.logLine(0, "Task is already canceled, discarding it.");
        task->release();
        // The signal that brought us here is used up; the next waiting task
        // must not wait for one that may never come.
        CritSecExitor lock(this);
        if (m_waitingTasks.getSize() > 0)
            giveGreenLight();
        return true;
    }
    m_log.logLine(0, "Starting a new task...");
    const bool started = worker->startTask(task);
    if (!started)
        m_log.logLine(0, "Failed to start task.");
    return started;
}

void _zdThreadPool::stopIdleWorker()
{
    CritSecExitor lock(this);
    const int32_t count = m_workers.getSize();
    for (int32_t i = count - 1; i >= 0; --i) {
        _zdThread *w = workerAt(i);
        if (!w || w->hasTask())
            continue;
        const uint32_t idle = w->idleSince();
        if (idle != 0 && PsdkWin32::tickCount() - idle > state().idleRetireMs.load() && count > kKeepWorkers) {
            m_log.logLine(0, "Stopping a thread that has been idle for too long...");
            w->requestExit();
            m_log.logNameInt(0, "numThreadsLeft", count - 1);
            if (RefCountedObject *removed = m_workers.removeRefAt(i))
                removed->release();
        }
        return;
    }
}

// --- Shutdown ---

void _zdThreadPool::shutdownThreadPool(LogBase &log)
{
    PoolState &s = state();
    bool expected = false;
    if (!s.shuttingDown.compare_exchange_strong(expected, true))
        return;
    _zdThreadPool *pool;
    {
        std::lock_guard<std::mutex> access(s.access);
        pool = s.pool.exchange(nullptr);
    }
    if (pool) {
        pool->shutdown(log);
        delete pool;
    }
    s.shuttingDown.store(false);
}

void _zdThreadPool::shutdown(LogBase &log)
{
    // The waiting tasks leave the queue under the pool's lock but are marked
    // canceled after it: a task's lock is taken before the pool's (Run queues
    // under its own lock), never the other way round.
    ExtPtrArrayRc waiting;
    {
        CritSecExitor lock(this);
        log.logInfo("Shutting down thread pool...");
        log.logDataLong("numExistingThreads", m_workers.getSize());
        for (int32_t i = 0; i < m_workers.getSize(); ++i)
            if (_zdThread *w = workerAt(i))
                w->requestExit();
        waitForExistingTasks(kShutdownTaskWaitMs, log);
        m_workers.removeAllRefs();
        takeWaitingTasks(waiting, log);
    }
    cancelTasks(waiting);
    PsdkWin32::sleepMs(10);
    log.logInfo("Thread pool shutdown complete.");
    m_shutdownComplete = true;
}

void _zdThreadPool::waitForExistingTasks(uint32_t limitMs, LogBase &log)
{
    log.logInfo("Waiting for existing tasks to finish...");
    log.logDataLong("numExistingThreads", m_workers.getSize());
    const uint32_t start = PsdkWin32::tickCount();
    for (int32_t i = m_workers.getSize() - 1; i >= 0; --i) {
        _zdThread *w = workerAt(i);
        if (!w)
            continue;
        log.logDataLong("threadIndex", w->threadIndex());
        log.logDataLong("threadState", w->state());
        while (w->hasTask()) {
            PsdkWin32::sleepMs(50);
            if (PsdkWin32::tickCount() - start > limitMs)
                return;
        }
    }
}

void _zdThreadPool::takeWaitingTasks(ExtPtrArrayRc &out, LogBase &log)
{
    if (m_waitingTasks.getSize() == 0)
        return;
    log.logInfo("Canceling waiting tasks...");
    log.logDataLong("numWaitingTasks", m_waitingTasks.getSize());
    while (m_waitingTasks.getSize() > 0)
        if (RefCountedObject *task = m_waitingTasks.removeRefAt(0); task && !out.appendRef(task))
            cancelTask(task);
}

void _zdThreadPool::cancelTask(RefCountedObject *task)
{
    static_cast<ClsTask *>(task)->cancelByPool();
    task->release();
}

void _zdThreadPool::cancelTasks(ExtPtrArrayRc &tasks)
{
    while (tasks.getSize() > 0)
        if (RefCountedObject *task = tasks.removeRefAt(0))
            cancelTask(task);
}

// --- Finalization ---

void _zdThreadPool::finalize()
{
    PoolState &s = state();
    if (isPristine() && liveThreadCount() == 0)
        return;
    s.finalizing.store(true);
    {
        std::lock_guard<std::mutex> access(s.access);
        if (_zdThreadPool *pool = s.pool.load()) {
            pool->m_shutdownRequested.store(true);
            pool->giveGreenLight();
        }
    }
    for (int i = 0; i < kManagerWaits && s.managerActive.load(); ++i)
        PsdkWin32::sleepMs(kManagerWaitMs);
    // A manager still running shuts its pool down itself; only a pool whose
    // manager has ended is taken down here.
    if (!s.managerActive.load()) {
        _zdThreadPoolLogFile log;
        shutdownThreadPool(log);
    }
    waitForPoolThreads();
    _zdThreadPoolLogFile::clearLogFilePath();
    s.finalizing.store(false);
}

// One worker of the thread pool: a detached thread that waits on its own
// semaphore for a task handed over by the pool's manager, runs it, and tells
// the manager it is free again. The worker's thread holds a reference to this
// object while its loop runs, so the pool may drop it at any time.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/objects/RefCountedObject.h"
#include "core/tasks/ZdThreadPoolLogFile.h"

class ClsTask;
class _zdSemaphore;

class _zdThread : public RefCountedObject {
public:
    static constexpr uint32_t kThreadTag = 0x9105D3BB;

    enum State : int32_t {
        kNew = 0,
        kNotRunning = 1,
        kDestroyed = 2,
        kRunningTask = 3,
        kWaiting = 4,
        kAwake = 5,
    };

    // A worker with its semaphore (count 1, the creator's); null on failure.
    static _zdThread *createNew(int32_t index, LogBase &log);
    ~_zdThread() override;

    // Starts the detached thread; false when it cannot be started.
    bool startThread();
    // Gives the worker a task (taking over the queue's reference) and wakes it.
    bool startTask(ClsTask *task);
    // Tells the loop to end and wakes it.
    void requestExit();

    bool isValidThread() const { return m_threadTag == kThreadTag; }
    bool hasTask();
    int32_t state() const { return m_state.load(std::memory_order_acquire); }
    bool started() const { return m_started.load(std::memory_order_acquire); }
    bool exited() const { return m_exited.load(std::memory_order_acquire); }
    // The tick of the last finished task, or of the creation.
    uint32_t idleSince() const { return m_idleSince.load(std::memory_order_acquire); }
    int32_t threadIndex() const { return m_index; }

private:
    explicit _zdThread(int32_t index) : m_index(index) {}
    static void threadMain(_zdThread *self);
    void runLoop();
    // Waits for the green light; false when the wait failed.
    bool waitForGreenLight();
    ClsTask *takeTask();
    void cancelCurrentTask();
    void runTask(ClsTask *task);
    void setState(State s) { m_state.store(s, std::memory_order_release); }
    // Idle since now (never 0).
    void markIdle();

    uint32_t m_threadTag = kThreadTag;
    _zdThreadPoolLogFile m_log;
    ClsTask *m_currentTask = nullptr; // guarded by the object's lock
    _zdSemaphore *m_greenLight = nullptr;
    int32_t m_index;
    std::atomic<bool> m_exitRequested{false};
    std::atomic<bool> m_exited{false};
    std::atomic<bool> m_started{false};
    std::atomic<uint32_t> m_idleSince{0};
    std::atomic<int32_t> m_state{kNew};
};

#include "core/tasks/ZdThread.h"

#include <new>

#include "core/tasks/ClsTask.h"
#include "core/platform/Psdk.h"
#include "core/tasks/ZdThreadPool.h"
#include "core/tasks/Semaphore.h"

_zdThread *_zdThread::createNew(int32_t index, LogBase &log)
{
    _zdThread *thread = new (std::nothrow) _zdThread(index);
    if (!thread)
        return nullptr;
    thread->addRef();
    // Idle from its creation: a worker that never gets a task must still
    // retire, or it would hold its place (and block the retiring scan) forever.
    thread->markIdle();
    thread->m_log.logLine(index, "New thread.");
    thread->m_greenLight = _zdSemaphore::createNewSemaphore(0, log);
    if (!thread->m_greenLight) {
        thread->m_log.logLine(index, "Failed to create semaphore.");
        thread->release();
        return nullptr;
    }
    return thread;
}

void _zdThread::markIdle()
{
    const uint32_t now = PsdkWin32::tickCount();
    m_idleSince.store(now ? now : 1, std::memory_order_release);
}

_zdThread::~_zdThread()
{
    if (m_threadTag != kThreadTag)
        return;
    setState(kDestroyed);
    delete m_greenLight;
    m_greenLight = nullptr;
    if (m_currentTask)
        m_currentTask->release();
    m_currentTask = nullptr;
    m_threadTag = 0;
}

bool _zdThread::startThread()
{
    // The reference the running loop holds is taken here, before the thread
    // exists, so that the pool dropping the worker cannot free it first.
    addRef();
    if (_zdThreadPool::startPoolThread([this] { threadMain(this); }))
        return true;
    release();
    return false;
}

void _zdThread::threadMain(_zdThread *self)
{
    self->runLoop();
    self->release();
}

bool _zdThread::hasTask()
{
    CritSecExitor lock(this);
    return m_currentTask != nullptr;
}

bool _zdThread::startTask(ClsTask *task)
{
    if (!isValidThread() || !task || !m_greenLight || !task->isValidTask())
        return false;
    {
        CritSecExitor lock(this);
        if (m_currentTask) {
            task->release();
            m_log.logLine(m_index, "Task already exists!");
            return false;
        }
        m_currentTask = task;
    }
    if (m_greenLight->release(m_log))
        return true;
    m_log.logLine(m_index, "Failed to give green light.");
    return false;
}

void _zdThread::requestExit()
{
    m_exitRequested.store(true, std::memory_order_release);
    if (m_greenLight)
        m_greenLight->release(m_log);
}

ClsTask *_zdThread::takeTask()
{
    CritSecExitor lock(this);
    return m_currentTask;
}

void _zdThread::cancelCurrentTask()
{
    ClsTask *task;
    {
        CritSecExitor lock(this);
        task = m_currentTask;
        m_currentTask = nullptr;
    }
    if (!task || !task->isValidTask())
        return;
    task->cancelByPool();
    m_log.logLine(m_index, "Canceled task because thread has been told to exit.");
    task->release();
}

bool _zdThread::waitForGreenLight()
{
    for (;;) {
        if (!_zdThreadPool::poolExists()) {
            m_log.logLine(m_index, "The threadPool thread is gone...");
            m_exitRequested.store(true, std::memory_order_release);
            return true;
        }
        m_log.logLine(m_index, "Waiting for green light...");
        setState(kWaiting);
        bool timedOut = false;
        const bool signalled = m_greenLight->wait(_zdThreadPool::timeLimits().waitSliceMs, timedOut, m_log);
        setState(kAwake);
        if (m_exitRequested.load(std::memory_order_acquire))
            return true;
        if (signalled) {
            if (hasTask())
                return true;
            m_log.logLine(m_index, "Received green light, but there is nothing to do...");
        } else if (!timedOut) {
            m_exitRequested.store(true, std::memory_order_release);
            return false;
        }
    }
}

void _zdThread::runTask(ClsTask *task)
{
    const int32_t status = task->statusCode();
    if (status != _clsTaskBase::kQueued || task->isCanceled()) {
        m_log.logNameValue(m_index, "cannotRunTaskInState", _clsTaskBase::statusText(status));
        if (task->isCanceled() && status != _clsTaskBase::kCanceled)
            task->setStatus(_clsTaskBase::kCanceled);
        return;
    }
    m_log.logLine(m_index, "Calling task function...");
    setState(kRunningTask);
    task->executeTask(m_log);
    m_log.logNameValue(m_index, "taskStatus", _clsTaskBase::statusText(task->statusCode()));
}

void _zdThread::runLoop()
{
    m_log.logLine(m_index, "Thread loop starting...");
    m_started.store(true, std::memory_order_release);
    if (!m_greenLight) {
        setState(kNotRunning);
        return;
    }
    while (!m_exitRequested.load(std::memory_order_acquire)) {
        waitForGreenLight();
        if (m_exitRequested.load(std::memory_order_acquire)) {
            m_log.logLine(m_index, "Noticed exit-thread signal.");
            cancelCurrentTask();
            break;
        }
        ClsTask *task = takeTask();
        if (!task)
            continue;
        if (task->isValidTask())
            runTask(task);
        {
            CritSecExitor lock(this);
            m_currentTask = nullptr;
        }
        if (task->isValidTask())
            task->release();
        markIdle();
        if (m_exitRequested.load(std::memory_order_acquire)) {
            m_log.logLine(m_index, "Noticed exit-thread signal.");
            break;
        }
        setState(kAwake);
        _zdThreadPool::greenLightCurrentPool();
    }
    setState(kNotRunning);
    m_log.logLine(m_index, "Exiting thread procedure.");
    m_exited.store(true, std::memory_order_release);
}

#include "core/tasks/Semaphore.h"

#include "core/log/LogBase.h"
#include "platform/win32/LastError.h"

#include <cerrno>
#include <ctime>
#include <new>

_zdSemaphore::~_zdSemaphore()
{
    if (m_tag != kTag)
        return;
    if (m_hasSem)
        ::sem_destroy(&m_sem);
    m_hasSem = false;
    m_tag = 0;
}

_zdSemaphore *_zdSemaphore::createNewSemaphore(int32_t initialState, LogBase &log)
{
    _zdSemaphore *s = new (std::nothrow) _zdSemaphore();
    if (s && !s->createSemaphore(initialState, log)) {
        delete s;
        return nullptr;
    }
    return s;
}

bool _zdSemaphore::createSemaphore(int32_t initialState, LogBase &log)
{
    if (m_tag != kTag)
        return false;
    const unsigned initial = initialState == 1 ? 1 : 0;
    if (::sem_init(&m_sem, 0, initial) != 0) {
        win32::setLastErrorFromErrno();
        log.logLastWindowsError();
        log.logError("Failed to create semaphore.");
        return false;
    }
    m_hasSem = true;
    m_signalCount.store(int32_t(initial));
    return true;
}

bool _zdSemaphore::wait(uint32_t timeoutMs, bool &timedOut, LogBase &log)
{
    if (m_tag != kTag)
        return false;
    timedOut = false;
    if (!m_hasSem) {
        log.logError("No semaphore.");
        return false;
    }
    int rc;
    if (timeoutMs == kInfinite) {
        do {
            rc = ::sem_wait(&m_sem);
        } while (rc != 0 && errno == EINTR);
    } else {
        struct timespec deadline;
        ::clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += timeoutMs / 1000;
        deadline.tv_nsec += long(timeoutMs % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        do {
            rc = ::sem_clockwait(&m_sem, CLOCK_MONOTONIC, &deadline);
        } while (rc != 0 && errno == EINTR);
    }
    if (rc == 0) {
        m_signalCount.fetch_sub(1);
        return true;
    }
    if (errno == ETIMEDOUT) {
        timedOut = true;
        return false;
    }
    log.logDataLong("dwWaitResult", -1);
    win32::setLastErrorFromErrno();
    log.logLastWindowsError();
    log.logError("Wait on semaphore failed.");
    return false;
}

bool _zdSemaphore::release(LogBase &log)
{
    if (m_tag != kTag)
        return false;
    if (m_signalCount.load() > 8)
        return true;
    if (!m_hasSem) {
        log.logError("No semaphore.");
        return false;
    }
    // Counted first, so that the cap holds whatever threads release at once.
    if (m_signalCount.fetch_add(1) > 8) {
        m_signalCount.fetch_sub(1);
        return true;
    }
    if (::sem_post(&m_sem) != 0) {
        m_signalCount.fetch_sub(1);
        win32::setLastErrorFromErrno();
        log.logLastWindowsError();
        log.logError("Release semaphore failed.");
        return false;
    }
    return true;
}

bool _zdHeap::validateProcessHeaps() { return validateHeap(nullptr); }

bool _zdHeap::validateHeap(void *) { return true; }

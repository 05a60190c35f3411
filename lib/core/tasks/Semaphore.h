#pragma once
// A counting semaphore on which workers and stream readers wait. It lets at most
// nine signals pile up: a release while more than eight are waiting to be taken
// is reported as success and not passed on.
#include <atomic>
#include <cstdint>
#include <semaphore.h>

class LogBase;

class _zdSemaphore {
public:
    static constexpr uint32_t kTag = 0x57CBF2E1;
    static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

    _zdSemaphore() = default;
    virtual ~_zdSemaphore();
    _zdSemaphore(const _zdSemaphore &) = delete;
    _zdSemaphore &operator=(const _zdSemaphore &) = delete;

    // Initial state 1 gives one signal, any other value none. Null on failure.
    static _zdSemaphore *createNewSemaphore(int32_t initialState, LogBase &log);
    bool createSemaphore(int32_t initialState, LogBase &log);
    // True when a signal was taken; a time-out sets timedOut and logs nothing.
    bool wait(uint32_t timeoutMs, bool &timedOut, LogBase &log);
    bool release(LogBase &log);
    int32_t signalCount() const { return m_signalCount.load(); }

private:
    uint32_t m_tag = kTag;
    sem_t m_sem{};
    bool m_hasSem = false;
    std::atomic<int32_t> m_signalCount{0};
};

// Heap integrity check. glibc keeps no list of heaps to walk, so every heap
// this process can name is valid by definition here; the sanitizer builds catch
// real corruption where it happens.
class _zdHeap {
public:
    virtual ~_zdHeap() = default;
    static bool validateProcessHeaps();
    static bool validateHeap(void *heap);
};

// The state every task carries: its tag, a process-unique id, the
// application's user text, and the status (code and text, always changed
// together under the task's lock).
#pragma once

#include <atomic>
#include <cstdint>

#include "core/objects/ClsBase.h"
#include "core/strings/XString.h"

class _clsTaskBase : public ClsBase {
public:
    static constexpr uint32_t kTaskTag = 0xB92A11CE;

    enum Status : int32_t {
        kEmpty = 1,
        kLoaded = 2,
        kQueued = 3,
        kRunning = 4,
        kCanceled = 5,
        kAborted = 6,
        kCompleted = 7,
    };

    _clsTaskBase();
    ~_clsTaskBase() override;

    // Runs the task's call on this thread; the base has none to run.
    virtual bool executeTask(LogBase &log);

    bool isValidTask() const { return m_taskTag == kTaskTag; }
    int32_t statusCode() const { return m_statusCode.load(std::memory_order_acquire); }
    // Under the task's lock.
    void setStatus(int32_t code);
    void copyStatusText(XString &out);
    bool isCanceled() const { return m_canceled.load(std::memory_order_acquire); }
    void setCanceled() { m_canceled.store(true, std::memory_order_release); }
    int32_t taskId() const { return m_taskId; }

    // "empty" ... "completed"; "" for an unknown code.
    static const char *statusText(int32_t code);
    // "TASK_STATUS_EMPTY" ... ; an unknown code is logged as its number.
    static void logStatus(LogBase &log, const char *tag, int32_t code);

protected:
    XString m_userText;

private:
    uint32_t m_taskTag = kTaskTag;
    int32_t m_taskId;
    XString m_statusText;
    std::atomic<int32_t> m_statusCode{kEmpty};
    std::atomic<bool> m_canceled{false};
};

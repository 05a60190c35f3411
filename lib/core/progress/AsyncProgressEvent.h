// The event sink of an operation that runs as a task: it keeps the last
// percent, optionally the named progress information, and the task's cancel
// flag, and forwards the basic events to a sink it owns (the wrapper's
// callback router). The operation fires events on a pool worker while the
// application reads the kept items on its own thread, so the items are
// guarded by the object's own lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/containers/ExtPtrArray.h"
#include "core/progress/ProgressEvent.h"
#include "core/objects/ZandrelCritSec.h"

class XString;

class AsyncProgressEvent : public ProgressEvent, public ZandrelCritSec {
public:
    AsyncProgressEvent();
    ~AsyncProgressEvent() override;

    // Takes ownership; the target held before is deleted. Set before the task runs.
    bool setForwardTarget(ProgressEvent *target);

    // The own abort flag wins: the target can turn the answer to abort, never back.
    void PercentDone(int32_t percent, bool *abort) override;
    void pollAbort(bool *abort) override;
    void reportInfo(const char *name, const char *value) override;
    void taskFinished(ClsTask *task) override;
    void reportText(const char *text) override;
    void reportData(const unsigned char *bytes, uint32_t n) override;

    bool keepInformation() const { return m_keepInfo.load(std::memory_order_acquire); }
    void setKeepInformation(bool keep) { m_keepInfo.store(keep, std::memory_order_release); }
    int32_t lastPercent() const { return m_lastPercent.load(std::memory_order_acquire); }

    int32_t itemCount();
    // Out is cleared; false when there is no such item.
    bool itemName(int32_t index, XString &out);
    bool itemValue(int32_t index, XString &out);
    // True also for an index out of range.
    bool removeItem(int32_t index);
    void clearItems();

private:
    bool copyItemText(int32_t index, bool name, XString &out);

    ExtPtrArray m_items;
    ProgressEvent *m_target = nullptr;
    std::atomic<bool> m_keepInfo{false};
    std::atomic<int32_t> m_lastPercent{0};
};

// The event sink the HTTP client passes to its operations: it forwards events
// to the caller's own sink, answers the abort questions itself when there is
// none, and on request records percent, byte-count and information events
// for later polling (also while a background call runs).
#pragma once

#include <atomic>
#include <cstdint>

#include "core/log/EventHistory.h"
#include "core/progress/ProgressEvent.h"

class EventHistorian : public ProgressEvent {
public:
    EventHistorian() = default;
    ~EventHistorian() override;

    void PercentDone(int32_t percent, bool *abort) override;
    void pollAbort(bool *abort) override;
    void reportInfo(const char *name, const char *value) override;
    void taskFinished(ClsTask *task) override;
    void reportText(const char *text) override;
    void reportData(const unsigned char *bytes, uint32_t n) override;
    void reportSendBytes(int64_t count, uint32_t bytesPerSec) override;
    void reportRecvBytes(int64_t count, uint32_t bytesPerSec) override;
#define ZD_PE_DECLARE_OVERRIDE(name, params, args, abortOut, clears) void name params override;
    ZD_PROGRESS_EVENTS_10_17(ZD_PE_DECLARE_OVERRIDE)
    ZD_PROGRESS_HTTP_EVENTS(ZD_PE_DECLARE_OVERRIDE)
    ZD_PROGRESS_EVENTS_24_25(ZD_PE_DECLARE_OVERRIDE)
#undef ZD_PE_DECLARE_OVERRIDE

    int32_t count() { return m_history.count(); }
    void getName(int32_t index, StringBuffer &out) { m_history.getName(index, out); }
    void getValue(int32_t index, StringBuffer &out) { m_history.getValue(index, out); }
    void clearEvents() { m_history.clear(); }

    // Set by the thread that starts a call and read by the one that runs it.
    bool recordFlag() const { return m_record.load(); }
    void setRecordFlag(bool record) { m_record.store(record); }
    bool defaultAbort() const { return m_defaultAbort.load(); }
    void setDefaultAbort(bool abort) { m_defaultAbort.store(abort); }
    ProgressEvent *forwardTarget() const { return m_target.load(); }
    void setForwardTarget(ProgressEvent *target) { m_target.store(target); }
    int32_t lastPercent() const { return m_lastPercent.load(); }
    void setLastPercent(int32_t percent) { m_lastPercent.store(percent); }

private:
    void recordCount(const char *countName, const char *rateName, int64_t count, uint32_t bytesPerSec);

    EventHistory m_history;
    std::atomic<bool> m_record{false};
    std::atomic<bool> m_defaultAbort{false};
    std::atomic<ProgressEvent *> m_target{nullptr};
    std::atomic<int32_t> m_lastPercent{0};
};

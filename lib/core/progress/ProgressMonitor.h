// Per-call progress, heartbeat and abort tracking. The public method that starts
// a long operation builds one (through ProgressMonitorHolder) over the
// caller's event sink and hands it down; the layers add consumed amounts and
// poll for an abort while they wait. Three signals stop a call, seen by
// abortCheck in this order: the thread pool's finalizing (for calls that run
// as tasks), the abort request on the call's log, and the sink's answer or
// its own abort flag. Used by the one thread that runs the call; no lock.
#pragma once

#include <cstdint>

#include "core/progress/AsyncProgressEvent.h"
#include "core/objects/ZandrelObject.h"

class LogBase;

class ProgressMonitor : public ZandrelObject {
public:
    static constexpr uint32_t kDefaultScale = 100;
    static constexpr uint32_t kMaxScale = 100000;

    // A null sink makes the monitor's own collector the sink; a negative total counts as 0.
    ProgressMonitor(ProgressEvent *sink, uint32_t heartbeatMs, uint32_t percentScale, int64_t total);
    ProgressMonitor();
    ~ProgressMonitor() override;
    ProgressMonitor(const ProgressMonitor &) = delete;
    ProgressMonitor &operator=(const ProgressMonitor &) = delete;

    // Starts over as the constructor does, keeping the asynchronous-call flag.
    void reinit(ProgressEvent *sink, uint32_t heartbeatMs, uint32_t percentScale, int64_t total);

    // Null for a wrong tag.
    ProgressEvent *getEventSink() const;
    ProgressEvent *getEventSinkUnchecked() const { return m_sink; }
    AsyncProgressEvent *ownEvent() { return &m_ownEvent; }
    bool isAsyncCall() const { return m_asyncCall; }

    void requestAbort() { m_ownEvent.setAbortFlag(true); }
    void clearAbort();
    // True once the call has been told to stop (taking over the log's abort request).
    bool isAborted(LogBase &log);
    // True when the operation must stop; polls the sink at heartbeat time.
    bool abortCheck(LogBase &log);
    void heartbeat();

    // Adds to the consumed amount and fires a percent event when the integer
    // percent grows (else a heartbeat poll when one is due); returns the aborted state.
    bool consumeProgress(int64_t amount, LogBase &log);
    // The same without the heartbeat poll; nothing while suspended or for a negative amount.
    void consumeProgressNoAbort(int64_t amount, LogBase &log);
    void consumeRemaining(LogBase &log);
    void setAmountConsumed(int64_t amount, bool &abort, LogBase &log);
    // A new phase: consumed 0, not aborted, then the resume point applied.
    void progressReset(int64_t total, LogBase &log);
    void addToTotal(uint32_t amount) { m_totalAmount64 += amount; }
    int64_t amountConsumed() const { return m_consumed64; }
    int64_t amountRemaining() const { return m_totalAmount64 - m_consumed64; }
    int64_t totalAmount() const { return m_totalAmount64; }
    uint32_t percentDone() const;
    // scale * consumed / total with both scaled down by tens while the total is
    // above 1,000,000; the scale itself for a total of 0 or less.
    uint32_t percentOf(int64_t consumed, int64_t total) const;
    uint32_t percentScale() const { return m_percentScale; }
    uint32_t heartbeatMs() const { return m_heartbeatMs; }

    // Protocol exchanges are not counted while suspended.
    bool isSuspended() const { return m_suspended; }
    void setSuspended(bool suspended) { m_suspended = suspended; }
    void setResumePoint(int64_t amount) { m_resumePoint64 = amount; }

    void progressInfo(const char *name, const char *value);
    void progressInfoInt(const char *name, int32_t value);
    void progressInfoInt64(const char *name, int64_t value);
    void reportText(const char *text);
    void reportData(const unsigned char *bytes, uint32_t n);

    static uint32_t clampScale(uint32_t scale);

private:
    bool firePercentDone(uint32_t percent, LogBase &log, const char *detailTag);

    AsyncProgressEvent m_ownEvent;
    uint32_t m_lastPercent = 0;
    ProgressEvent *m_sink = nullptr;
    bool m_asyncCall = false;
    bool m_aborted = false;
    uint32_t m_lastEventTick = 0;
    int64_t m_totalAmount64 = 0;
    int64_t m_consumed64 = 0;
    int64_t m_resumePoint64 = 0;
    uint32_t m_heartbeatMs = 0;
    uint32_t m_percentScale = kDefaultScale;
    uint32_t m_lastHeartbeatTick = 0;
    bool m_suspended = false;
    bool m_noAbortPoll = false;
};

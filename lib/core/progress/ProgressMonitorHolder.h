// Owns the ProgressMonitor of one API call, made only when the caller gave an
// event sink. Its checks are null-safe: without a monitor the log's abort
// request still stops the call.
#pragma once

#include <cstdint>

class AsyncProgressEvent;
class LogBase;
class ProgressEvent;
class ProgressMonitor;

class ProgressMonitorHolder {
public:
    ProgressMonitorHolder() = default;
    ProgressMonitorHolder(ProgressEvent *sink, uint32_t heartbeatMs, uint32_t percentScale, int64_t total);
    ~ProgressMonitorHolder();
    ProgressMonitorHolder(const ProgressMonitorHolder &) = delete;
    ProgressMonitorHolder &operator=(const ProgressMonitorHolder &) = delete;

    // The monitor, or null (a monitor with a wrong tag is forgotten).
    ProgressMonitor *getPm();

    void consumeRemaining(LogBase &log);
    void progressReset(int64_t total, LogBase &log);
    bool isAborted(LogBase &log);
    bool abortCheck(LogBase &log);
    void reinit(ProgressEvent *sink, uint32_t heartbeatMs, uint32_t percentScale, int64_t total);
    // Replaces the monitor with one whose own collector receives the events (heartbeat 100 ms).
    void recreateWithOwnEvent(uint32_t percentScale, int64_t total);
    AsyncProgressEvent *ownEvent();
    void requestAbort();
    void clearAbort();

private:
    ProgressMonitor *m_pm = nullptr;
};

#pragma once
// The per-call parameters of a read or write: the call's progress monitor and
// the outcome flags that the socket form adds.
class LogBase;
class ProgressMonitor;

class _zdIoParams {
public:
    _zdIoParams() = default;
    explicit _zdIoParams(ProgressMonitor *pm) : m_progressMonitor(pm) {}
    virtual ~_zdIoParams() { m_progressMonitor = nullptr; }
    _zdIoParams(const _zdIoParams &) = delete;
    _zdIoParams &operator=(const _zdIoParams &) = delete;

    virtual bool isFailed() { return false; }
    // With a monitor, its abort state; without one, a pending abort request in the
    // log (taken over and cleared).
    virtual bool abortCheck(LogBase &log);
    virtual bool isTimedOut() { return false; }
    virtual void setConnectionClosed() {}
    virtual void setTimedOut() {}

    ProgressMonitor *m_progressMonitor = nullptr;
    // Set by a read up to a match that gave up at its caller's byte limit.
    bool m_readLimitReached = false;
};

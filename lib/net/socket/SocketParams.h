// What one API call hands down to every socket operation it performs, and the
// result flags those operations report back. One owner: the calling method.
#pragma once

#include <cstdint>

#include "core/strings/StringBuffer.h"
#include "os/io/IoParams.h"

class LogBase;
class ProgressMonitor;
class SocketDataReceiver;
class TlsSessionInfo;

class SocketParams : public _zdIoParams {
public:
    explicit SocketParams(ProgressMonitor *monitor);
    ~SocketParams() override;

    bool isFailed() override { return hasAnyError(); }
    // Takes over a pending abort request of the log; the flag stays set until cleared.
    bool abortCheck(LogBase &log) override;
    bool isTimedOut() override { return m_timedOut; }
    void setConnectionClosed() override { m_connectionClosed = true; }
    void setTimedOut() override { m_timedOut = true; }

    // Every socket operation starts with this, so the flags describe one operation.
    void clearResultFlags();
    bool hasAnyError() const;
    bool hasNonTimeoutError() const;
    bool isTimeoutOnly() const;
    bool isBackgroundTask() const;
    // The monitor's abort check; does not set the aborted flag.
    bool monitorAbortCheck(LogBase &log);
    void logSocketResults(const char *tag, LogBase &log) const;

    SocketDataReceiver *m_dataReceiver = nullptr;
    bool m_timedOut = false;
    bool m_aborted = false;
    bool m_fatalError = false;
    bool m_connectionClosed = false;
    bool m_sshChannelClosed = false;
    bool m_sshChannelEof = false;
    bool m_resumeSession = false;
    TlsSessionInfo *m_tlsSession = nullptr;
    int32_t m_socketErrorKind = 0;
    int32_t m_connectFailReason = 0;
    bool m_connectFailed = false;
    StringBuffer m_proxyResponseHeader;
};

// The SocketParams behind an _zdIoParams a generic reader or writer passed on;
// a plain _zdIoParams gets a stand-in carrying its progress monitor.
class SocketParamsOf {
public:
    explicit SocketParamsOf(_zdIoParams &params)
        : m_local(params.m_progressMonitor), m_sp(dynamic_cast<SocketParams *>(&params))
    {
        if (!m_sp)
            m_sp = &m_local;
    }
    SocketParams &get() { return *m_sp; }

private:
    SocketParams m_local;
    SocketParams *m_sp;
};

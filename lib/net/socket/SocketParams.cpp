/*
 * Holds the result flags of a socket operation and answers questions about them. An operation
 * clears the flags, sets those that apply as it runs, and its caller then asks for any error, a
 * hard error or a mere timeout before logging the outcome.
 */
#include "net/socket/SocketParams.h"

#include "core/log/LogBase.h"
#include "core/progress/ProgressMonitor.h"
#include "net/socket/SocketDataReceiver.h"

// The base receiver ignores the bytes and lets reading go on: done stays false and true is
// returned.
bool SocketDataReceiver::handleReceivedData(const unsigned char *, uint32_t, bool &done, void *, LogBase &)
{
    done = false;
    return true;
}

SocketParams::SocketParams(ProgressMonitor *monitor) : _zdIoParams(monitor) {}

// The receiver and session pointers are only dropped; neither object is deleted here.
SocketParams::~SocketParams()
{
    clearResultFlags();
    m_resumeSession = false;
    m_dataReceiver = nullptr;
    m_tlsSession = nullptr;
}

bool SocketParams::abortCheck(LogBase &log)
{
    if (log.takeAbortRequest())
        m_aborted = true;
    return m_aborted;
}

// Session, receiver and proxy header are left alone, so they carry over from one operation to the
// next.
void SocketParams::clearResultFlags()
{
    m_timedOut = m_aborted = m_fatalError = m_connectionClosed = m_readLimitReached = false;
    m_sshChannelClosed = m_sshChannelEof = false;
    m_socketErrorKind = 0;
    m_connectFailReason = 0;
    m_connectFailed = false;
}

bool SocketParams::hasAnyError() const { return m_timedOut || hasNonTimeoutError(); }

bool SocketParams::hasNonTimeoutError() const
{
    return m_aborted || m_fatalError || m_connectionClosed || m_connectFailed;
}

// A timeout together with a closed connection gives false here, while hasAnyError gives true.
bool SocketParams::isTimeoutOnly() const { return m_timedOut && !hasNonTimeoutError(); }

bool SocketParams::isBackgroundTask() const { return m_progressMonitor && m_progressMonitor->isAsyncCall(); }

bool SocketParams::monitorAbortCheck(LogBase &log)
{
    return m_progressMonitor && m_progressMonitor->abortCheck(log);
}

void SocketParams::logSocketResults(const char *tag, LogBase &log) const
{
    const struct {
        bool set;
        const char *text;
    } rows[] = {
        {m_timedOut, "Socket operation timeout."},
        {m_aborted, "Socket operation aborted by application."},
        {m_connectionClosed, "Socket connection closed."},
        {m_fatalError, "Socket fatal error."},
        {m_sshChannelEof, "SSH channel EOF."},
        {m_sshChannelClosed, "SSH channel closed."},
    };
    for (const auto &row : rows)
        if (row.set)
            log.logData(tag, row.text);
}

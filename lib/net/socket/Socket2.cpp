#include "net/socket/Socket2.h"

#include <new>

#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "core/progress/ProgressMonitor.h"
#include "net/socket/SocketParams.h"
#include "net/ssh/SshTransport.h"
#include "net/tls/SChannelZandrel.h"

Socket2 *Socket2::createNewSocket2(int32_t) { return new (std::nothrow) Socket2(); }

Socket2::~Socket2()
{
    if (checkTag()) {
        LogNull log;
        close(true, false, 60, log, nullptr);
        // The channel and the reference go; a shared tunnel stays up.
        if (m_sshTransport) {
            m_sshTransport->channels().releaseChannel(m_sshChannelNum);
            m_sshTransport->release();
            m_sshTransport = nullptr;
        }
    }
    delete m_tls;
    m_tls = nullptr;
    m_objectTag = 0;
}

bool Socket2::checkTag() const
{
    if (m_objectTag == kRcTag)
        return true;
    Psdk::corruptObjectHook(0);
    return false;
}

// ----- routing -----

Socket2::Route Socket2::routeT()
{
    if (getSshTransport())
        return Route::SshTransport;
    return m_connectionType == Tls ? Route::Tls : Route::Plain;
}

Socket2::Route Socket2::routeC() const
{
    if (m_sshTransport)
        return Route::SshChannel;
    return m_connectionType == Tls ? Route::Tls : Route::Plain;
}

Socket2::Route Socket2::routeL() const
{
    if (m_connectionType == Tls)
        return Route::Tls;
    return m_sshTransport ? Route::SshTransport : Route::Plain;
}

SshTransport *Socket2::getSshTransport() { return checkTag() ? m_sshTransport : nullptr; }

int32_t Socket2::getSshChannelNum() const { return m_sshTransport ? m_sshChannelNum : 0; }

bool Socket2::transportUnavailable(Route route, LogBase &log)
{
    log.logError(route == Route::Tls ? "The connection has no TLS channel." : "The connection has no SSH tunnel.");
    return false;
}

// ----- read-ahead -----

void Socket2::takeReadAhead(DataBuffer &out)
{
    CritSecExitor lock(m_readAheadLock);
    out.append(m_readAhead.getViewData(), m_readAhead.getViewSize());
    m_readAhead.clear();
}

void Socket2::copyReadAhead(DataBuffer &out)
{
    CritSecExitor lock(m_readAheadLock);
    out.append(m_readAhead.getViewData(), m_readAhead.getViewSize());
}

void Socket2::pushReadAhead(const unsigned char *bytes, uint32_t n)
{
    CritSecExitor lock(m_readAheadLock);
    m_readAhead.append(bytes, n);
}

void Socket2::clearReadAhead()
{
    CritSecExitor lock(m_readAheadLock);
    m_readAhead.clear();
}

// ----- state and waits -----

bool Socket2::isConnected(bool checkChannel, LogBase &log)
{
    const Route r = routeT();
    if (r == Route::SshTransport)
        return sshIsConnected(checkChannel, log);
    if (r == Route::Tls)
        return m_tls && m_tls->isConnected(log);
    return m_plain.isConnected(log);
}

bool Socket2::hasUnreadBytes()
{
    {
        CritSecExitor lock(m_readAheadLock);
        if (m_readAhead.getViewSize())
            return true;
    }
    CritSecExitor lock(m_receiveLock);
    if (!m_pendingBytes.isEmpty())
        return true;
    // TLS records count too; an SSH channel shares its socket with others.
    return m_connectionType != SshChannel && m_plain.hasUnreadBytes();
}

bool Socket2::endOfStream()
{
    LogNull log;
    return !isConnected(true, log);
}

bool Socket2::waitForData(SocketParams &sp, LogBase &log)
{
    const Route r = routeC();
    if (r == Route::SshChannel)
        return sshWaitForData(0, sp, log);
    if (r == Route::Tls)
        return tlsWaitForData(ZandrelSocket::kPollTimeout, sp, log);
    return m_plain.pollReadable(sp, log);
}

bool Socket2::waitReadable(uint32_t maxWaitMs, SocketParams &sp, LogBase &log)
{
    const Route r = routeC();
    if (r == Route::SshChannel)
        return sshWaitForData(maxWaitMs, sp, log);
    if (r == Route::Tls)
        return tlsWaitForData(maxWaitMs, sp, log);
    return m_plain.waitReadableSocket(maxWaitMs, sp, log);
}


void Socket2::close(bool forceClose, bool sendCloseNotify, uint32_t maxWaitMs, LogBase &log, ProgressMonitor *pm)
{
    const Route r = routeT();
    if (r == Route::SshTransport) {
        sshClose(pm, log);
        return;
    }
    if (r == Route::Tls) {
        if (m_tls)
            m_tls->shutdownChannel(forceClose, sendCloseNotify, maxWaitMs, log, pm);
        m_connectionType = Plain;
        return;
    }
    m_plain.terminateConnection(maxWaitMs, pm, log);
}

void Socket2::closeWithoutLog(bool forceClose, bool sendCloseNotify, uint32_t maxWaitMs, ProgressMonitor *pm)
{
    LogNull log;
    close(forceClose, sendCloseNotify, maxWaitMs > 100 ? 100 : maxWaitMs, log, pm);
}

void Socket2::forceCloseConnection(LogBase &log)
{
    const Route r = routeC();
    if (r == Route::SshChannel) {
        sshForceClose(log);
        return;
    }
    if (r == Route::Tls) {
        if (m_tls)
            m_tls->terminateAndReset(log);
        m_connectionType = Plain;
        return;
    }
    m_plain.terminateConnection(100, nullptr, log);
}

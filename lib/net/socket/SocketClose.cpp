// Connection checks and the ways a connection ends. A descriptor number is
// reused by the next socket the moment it is closed, so no close happens while
// another thread may still be inside poll, recv or send on it: shutdown wakes
// that thread, and the close waits until its flag is clear.
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "net/socket/SocketBusy.h"
#include "net/socket/SocketErrors.h"
#include "net/socket/SocketSys.h"
#include "net/socket/ZandrelSocket.h"

namespace {
void logShutdownError(const char *text, LogBase &log)
{
    SocketSys::captureErrno();
    log.logError(text);
    logLastSocketError(log);
}
} // namespace

bool ZandrelSocket::releaseHandle()
{
    const int fd = getSocketHandle();
    if (fd < 0)
        return true;
    if (SocketBusy::othersBusy(*this, m_sending, m_receiving)) {
        ::shutdown(fd, SHUT_RDWR);
        while (SocketBusy::othersBusy(*this, m_sending, m_receiving))
            PsdkWin32::sleepMs(1);
    }
    forgetSocket();
    if (::close(fd) == 0)
        return true;
    SocketSys::captureErrno();
    return false;
}

void ZandrelSocket::closeSocket()
{
    if (isInvalid())
        return;
    FlagGuard closing(m_closing);
    if (!closing.won())
        return;
    releaseHandle();
    m_finSent = true;
}

bool ZandrelSocket::isConnected(LogBase &log)
{
    if (isInvalid())
        m_connected = false;
    if (!m_connected || m_closing.load())
        return false;
    if (m_receiving.load() || m_sending.load())
        return true;
    unsigned char b;
    const ssize_t r = ::recv(getSocketHandle(), &b, 1, MSG_PEEK | MSG_DONTWAIT);
    if (r == 0) {
        passiveClose(log);
        return false;
    }
    if (r > 0 || SocketSys::captureErrno() == SocketSys::kWouldBlock)
        return true;
    LogContextExitor ctx(log, "isConnected_recv_peek");
    logLastSocketError(log);
    return false;
}

bool ZandrelSocket::hasUnreadBytes()
{
    if (isInvalid() || !m_connected || m_closing.load() || m_receiving.load())
        return false;
    unsigned char b;
    return ::recv(getSocketHandle(), &b, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

bool ZandrelSocket::terminateConnection(uint32_t maxDrainMs, ProgressMonitor *pm, LogBase &log)
{
    LogContextExitor ctx(log, "terminateConnection");
    if (isInvalid())
        return true;
    FlagGuard closing(m_closing);
    if (!closing.won())
        return true;
    PsdkWin32::sleepMs(1);
    bool clean = true;
    if (!m_listening && !m_finSent) {
        m_finSent = true;
        if (::shutdown(getSocketHandle(), SHUT_WR) != 0) {
            logShutdownError("error on socket shutdown.", log);
            releaseHandle();
            return false;
        }
        clean = drainUntilPeerCloses(maxDrainMs, pm, log);
    }
    const bool wasListening = m_listening;
    if (!releaseHandle()) {
        log.logError("error on closesocket.");
        logLastSocketError(log);
        clean = false;
    }
    if (log.m_verboseLogging)
        log.logInfo(wasListening ? "Closed listen socket."
                                 : (clean ? "Cleanly terminated TCP connection." : "Terminated TCP connection."));
    return clean;
}

bool ZandrelSocket::drainUntilPeerCloses(uint32_t maxMs, ProgressMonitor *, LogBase &log)
{
    const int fd = getSocketHandle();
    if (fd < 0)
        return false;
    if (maxMs == 0 || maxMs > 30000)
        maxMs = 30000;
    uint32_t start = SocketSys::tickCount();
    unsigned char sink[32];
    for (;;) {
        const ssize_t r = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
        if (r == 0) {
            if (log.m_verboseLogging)
                log.logInfo("TCP connection cleanly closed by peer.");
            return true;
        }
        if (r < 0 && SocketSys::captureErrno() != SocketSys::kWouldBlock)
            return false;
        uint32_t now = SocketSys::tickCount();
        if (now < start)
            start = now;
        if (now - start >= maxMs)
            return false;
        // Wait for the next bytes or the FIN instead of spinning on recv.
        if (r < 0)
            SocketSys::pollOne(fd, false, static_cast<int>(maxMs - (now - start)));
    }
}

bool ZandrelSocket::passiveClose(LogBase &log)
{
    if (isInvalid())
        return true;
    FlagGuard closing(m_closing);
    if (!closing.won())
        return true;
    LogContextExitor ctx(log, "passiveClose");
    PsdkWin32::sleepMs(1);
    if (::shutdown(getSocketHandle(), SHUT_RDWR) != 0 && errno != ENOTCONN) {
        if (log.m_verboseLogging)
            logShutdownError("error on socket shutdown.", log);
        releaseHandle();
        return false;
    }
    const bool ok = releaseHandle();
    if (!ok) {
        log.logError("error on closesocket.");
        logLastSocketError(log);
    }
    if (log.m_verboseLogging)
        log.logInfo(ok ? "Passive socket closing complete." : "Passive socket closing finished.");
    return ok;
}

bool ZandrelSocket::sendFinOnly(LogBase &log)
{
    LogContextExitor ctx(log, "sendFinOnly");
    if (isInvalid())
        return true;
    if (m_finSent) {
        log.logError("Already sent FIN.");
        return true;
    }
    PsdkWin32::sleepMs(1);
    const int r = ::shutdown(getSocketHandle(), SHUT_WR);
    m_finSent = true;
    if (r == 0)
        return true;
    FlagGuard closing(m_closing);
    if (!closing.won())
        return false;
    logShutdownError("error on socket shutdown(SD_SEND).", log);
    releaseHandle();
    return false;
}

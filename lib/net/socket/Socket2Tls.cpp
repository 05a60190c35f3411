// The TLS branches of a Socket2: the TLS channel takes the connection over
// from the plain socket and carries every byte until it is given back.
#include <new>

#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "net/socket/Socket2.h"
#include "net/socket/SocketParams.h"
#include "net/tls/SChannelZandrel.h"

bool Socket2::convertToTls(StringBuffer &host, _clsTls &settings, uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    sp.clearResultFlags();
    if (m_sshTransport)
        return tlsOverSshTunnel(host, settings, timeoutMs, sp, log);
    if (!ensureTlsChannel(log) || !m_tls->convertToTls(host, settings, m_plain, timeoutMs, sp, log))
        return false;
    if (m_tcpNoDelay)
        m_tls->endpoint().setTcpNoDelay(true, log);
    m_connectionType = Tls;
    return true;
}

bool Socket2::ConvertFromTls(uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(log, "ConvertFromTls");
    if (m_connectionType != Tls || !m_tls) {
        log.logError("Not a TLS connection.");
        return false;
    }
    if (m_tls->protocol().sendCloseNotify(m_tls->endpoint(), timeoutMs, sp, log)) {
        // The peer's close_notify, if it comes, is read and dropped.
        DataBuffer scratch;
        receiveBytes2(scratch, 4096, timeoutMs, sp, log);
    }
    if (m_tls->endpoint().hasTunnelSocket())
        return takeTunnelBack(log);
    m_plain.terminateConnection(10, nullptr, log);
    ZandrelSocket *under = m_tls->endpoint().lockOwnedSocket();
    if (under) {
        m_plain.takeOverConnection(*under);
        m_tls->endpoint().releaseSocket();
    }
    m_tls->terminateAndReset(log);
    m_connectionType = Plain;
    if (m_plain.isInvalid()) {
        log.logError("Socket is invalid after converting from TLS.");
        return false;
    }
    return true;
}

bool Socket2::waitForRenegotiation(uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    if (m_connectionType != Tls || m_sshTransport || !m_tls || !m_tls->isRenegotiating())
        return true;
    uint32_t remaining = timeoutMs == ZandrelSocket::kPollTimeout ? 0 : (timeoutMs == 0 ? 21600000 : timeoutMs);
    while (m_tls->isRenegotiating()) {
        const uint32_t slice = remaining < 10 ? remaining : 10;
        PsdkWin32::sleepMs(slice);
        if (slice == remaining) {
            log.logError("Timeout waiting for another thread to finish renegotiation.");
            return false;
        }
        const bool stop = sp.monitorAbortCheck(log);
        remaining -= slice;
        if (stop) {
            log.logError("Application aborted while waiting for another thread to finish renegotiation.");
            return false;
        }
    }
    return true;
}

bool Socket2::tlsSend(const unsigned char *bytes, uint32_t count, bool noWait, uint32_t timeoutMs, uint32_t &sent,
                      SocketParams &sp, LogBase &log)
{
    sent = 0;
    if (!m_tls)
        return transportUnavailable(Route::Tls, log);
    return waitForRenegotiation(timeoutMs, sp, log) && m_tls->sendBytes(bytes, count, noWait, timeoutMs, sent, log, sp);
}

bool Socket2::tlsReceive(DataBuffer &buf, uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    if (!m_tls)
        return transportUnavailable(Route::Tls, log);
    bool renegotiated = false, end = false;
    return m_tls->scReceiveBytes(buf, timeoutMs, false, renegotiated, sp, log, end);
}

bool Socket2::tlsWaitForData(uint32_t maxWaitMs, SocketParams &sp, LogBase &log)
{
    if (!m_tls)
        return transportUnavailable(Route::Tls, log);
    // Data already opened waits in the engine; otherwise a record must come.
    if (!m_tls->protocol().m_appData.isEmpty())
        return true;
    return m_tls->waitForDataMs(maxWaitMs, sp, log);
}

void Socket2::tlsReceiveToOutput(_zdOutput &out, uint64_t maxBytes, bool &outputFailed, uint32_t &bytesPerSec,
                                 uint64_t &total, uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    bytesPerSec = 0;
    if (!m_tls) {
        transportUnavailable(Route::Tls, log);
        return;
    }
    const uint32_t start = PsdkWin32::tickCount();
    uint64_t received = 0;
    DataBuffer work;
    for (;;) {
        bool renegotiated = false, end = false;
        const bool ok = m_tls->scReceiveBytes(work, timeoutMs, true, renegotiated, sp, log, end);
        if (!work.isEmpty()) {
            total += work.getSize();
            received += work.getSize();
            if (!out.writeBytes(work.getData(), work.getSize(), sp, log)) {
                log.logError("Failed to write to SSL/TLS output.");
                outputFailed = true;
                return;
            }
            const uint32_t elapsed = PsdkWin32::tickCount() - start;
            if (elapsed > 0)
                bytesPerSec = uint32_t(received * 1000 / elapsed);
            work.clearData();
            if (maxBytes && received >= maxBytes)
                return;
        }
        if (!ok || end)
            return;
        if (sp.monitorAbortCheck(log)) {
            sp.m_aborted = true;
            log.logError("SSL/TLS read aborted by application callback.");
            return;
        }
    }
}

ZandrelSocket *Socket2::carrier(Route r)
{
    if (r == Route::Plain)
        return &m_plain;
    if (r == Route::Tls && m_tls)
        return m_tls->endpoint().getSocketNoLock();
    return nullptr;
}

Certificate *Socket2::getRemoteServerCerts(SystemCerts *certList, LogBase &log)
{
    if (SChannelZandrel *ch = getTlsChannel())
        return ch->getRemoteServerCerts(certList, log);
    if (log.m_verboseLogging)
        log.logError("Connection is not SSL/TLS.");
    return nullptr;
}

// Opening a Socket2: directly, through a SOCKS proxy or an HTTP CONNECT
// tunnel, and accepting on a listening one.
#include "core/log/LogBase.h"
#include "core/progress/ProgressMonitor.h"
#include "net/socket/HttpProxyClient.h"
#include "net/socket/Socket2.h"
#include "net/socket/SocketErrors.h"
#include "net/socket/SocketParams.h"
#include "net/socket/SocksClient.h"
#include "net/ssh/SshReadParams.h"
#include "net/tls/TlsSettings.h"

namespace {

// A CONNECT tunnel is made for TLS and for proxy schemes that need one. A
// system proxy counts as configured when the settings ask for it.
bool wantsProxyTunnel(_clsTls &settings, bool useTls, const StringBuffer &host, LogBase &log)
{
    if (!useTls && !settings.proxyAuthNeedsTunnel())
        return false;
    if (settings.hasHttpProxy())
        return true;
    if (!settings.get_UseIeProxy())
        return false;
    StringBuffer proxyHost;
    int32_t proxyPort = 0;
    settings.getHttpProxyHostAndPort(useTls, host.getString(), proxyHost, proxyPort, log);
    return !proxyHost.isEmpty() && proxyPort != 0;
}

} // namespace

bool Socket2::socket2Connect(StringBuffer &host, int32_t port, bool useTls, _clsTls &settings,
                             uint32_t idleTimeoutMs, SocketParams &sp, LogBase &log)
{
    if (!checkTag())
        return false;
    LogContextExitor ctx(log, "socket2Connect");
    m_idleTimeoutMs = idleTimeoutMs;
    clearReadAhead();
    if (settings.getRecvThrottle())
        setRecvThrottle(settings.getRecvThrottle());
    if (settings.getSendThrottle())
        setSendThrottle(settings.getSendThrottle());
    if (settings.get_SocksVersion() == 4)
        return socks4Connect(host, port, useTls, settings, sp, log);
    if (settings.get_SocksVersion() == 5)
        return socks5Connect(host, port, useTls, settings, sp, log);
    if (wantsProxyTunnel(settings, useTls, host, log)) {
        if (log.m_verboseLogging)
            log.logInfo("Using HTTP proxy CONNECT...");
        return HttpProxyClient::httpProxyConnect(useTls, m_plain, host, port, m_idleTimeoutMs, settings, sp, log) &&
               afterTunnel(host, useTls, settings, sp, log,
                           "Failed to establish SSL/TLS channel after HTTP proxy connection.", true);
    }
    return connect2(host, port, useTls, settings, sp, log);
}

bool Socket2::afterTunnel(StringBuffer &host, bool useTls, _clsTls &settings, SocketParams &sp, LogBase &log,
                          const char *tlsFailText, bool closeOnTlsFailure)
{
    if (m_tcpNoDelay)
        m_plain.setTcpNoDelay(true, log);
    if (!useTls || convertToTls(host, settings, m_idleTimeoutMs, sp, log))
        return true;
    log.logError(tlsFailText);
    if (closeOnTlsFailure)
        m_plain.terminateConnection(m_idleTimeoutMs, sp.m_progressMonitor, log);
    return false;
}

bool Socket2::socks4Connect(StringBuffer &host, int32_t port, bool useTls, _clsTls &settings, SocketParams &sp,
                            LogBase &log)
{
    LogContextExitor ctx(log, "socks4Connect");
    // After SOCKS4 a failed TLS start leaves the connection open.
    return SocksClient::Socks4Connect(m_plain, host, port, m_idleTimeoutMs, settings, sp, log) &&
           afterTunnel(host, useTls, settings, sp, log, "Failed to establish SSL/TLS channel after SOCKS4 connection.",
                       false);
}

bool Socket2::socks5Connect(StringBuffer &host, int32_t port, bool useTls, _clsTls &settings, SocketParams &sp,
                            LogBase &log)
{
    LogContextExitor ctx(log, "socks5Connect");
    return SocksClient::Socks5Connect(m_plain, host, port, m_idleTimeoutMs, settings, sp, log) &&
           afterTunnel(host, useTls, settings, sp, log, "Failed to establish SSL/TLS channel after SOCKS5 connection.",
                       true);
}

bool Socket2::connect2(StringBuffer &hostIn, int32_t port, bool useTls, _clsTls &settings, SocketParams &sp,
                       LogBase &log)
{
    if (!checkTag())
        return false;
    LogContextExitor ctx(log, "connect2");
    sp.clearResultFlags();
    StringBuffer host(hostIn);
    host.trimWhitespace();
    if (log.m_verboseLogging) {
        log.logDataSb("hostname", host);
        log.logDataLong("port", port);
        log.logDataLong("ssl", useTls ? 1 : 0);
    }
    if (isTlsInSshTunnel()) {
        // The new channel opens in the same tunnel.
        SshReadParams rp;
        LogNull quiet;
        sshCloseChannel(rp, sp, quiet);
    }
    if (m_sshTransport)
        return sshConnect2(host, port, useTls, settings, sp, log);
    m_connectionType = Plain;
    if (!m_plain.connectSocket(host, port, settings, sp, log)) {
        logConnectFailReason(sp.m_connectFailReason, log);
        return false;
    }
    if (m_tcpNoDelay)
        m_plain.setTcpNoDelay(true, log);
    if (useTls && !convertToTls(host, settings, m_idleTimeoutMs, sp, log)) {
        logConnectFailReason(sp.m_connectFailReason, log);
        m_plain.terminateConnection(300, sp.m_progressMonitor, log);
        return false;
    }
    return true;
}

Socket2 *Socket2::acceptNextConnectionHB(bool useTls, _clsTls &settings, bool acceptFlag, uint32_t maxWaitMs,
                                         SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(log, "acceptNextConnectionHB");
    sp.clearResultFlags();
    if (maxWaitMs >= 1 && maxWaitMs <= 99) {
        log.logDataUint32("maxAcceptWaitMs", maxWaitMs);
        log.logInfo("Warning: The max time to wait for the connection to be accepted seems very small.");
        log.logInfo("The timeout related properties having names ending in \"Ms\", such as IdleTimeoutMs, have "
                    "values in milliseconds, NOT seconds.");
    }
    if (maxWaitMs != 0) {
        LogContextExitor wait(log, "waitForIncoming");
        if (!waitReadable(maxWaitMs, sp, log))
            return nullptr;
    }
    if (useTls)
        return acceptTlsConnection(settings, maxWaitMs, sp, log);
    Socket2 *accepted = createNewSocket2(0);
    if (!accepted)
        return nullptr;
    accepted->addRef();
    if (!m_plain.acceptNextConnection(accepted->m_plain, acceptFlag, maxWaitMs, sp, log)) {
        accepted->release();
        return nullptr;
    }
    if (m_tcpNoDelay)
        accepted->setTcpNoDelay(true, log);
    return accepted;
}

// A Socket2 over a channel of an SSH connection: starting, authenticating,
// sharing and dropping the tunnel, and the SSH branches of the routed
// reads, writes, waits and closes; TLS inside a channel.
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "net/socket/Socket2.h"
#include "net/socket/SocketErrors.h"
#include "net/socket/SocketParams.h"
#include "net/socket/TcpSettings.h"
#include "net/ssh/SshTransport.h"
#include "net/tls/SChannelZandrel.h"

namespace {

uint32_t sshWait(uint32_t timeoutMs)
{
    return timeoutMs == 0xABCD0123 ? 0 : timeoutMs == 0 ? 21600000 : timeoutMs;
}

} // namespace

bool Socket2::sshTunnel(StringBuffer &hostIn, int32_t port, _clsTcp &settings, LogBase &log, SocketParams &sp)
{
    LogContextExitor ctx(log, "sshTunnel");
    StringBuffer host(hostIn);
    host.trimWhitespace();
    releaseSshTunnel(sp, log);
    m_connectionType = Plain;
    SshTransport *t = SshTransport::createNewSshTransport();
    if (!t) {
        log.logError("Failed to allocate memory for SSH transport");
        return false;
    }
    t->setKeepAliveIntervalMs(20000);
    log.logDataLong("tunnelIdleTimeoutMs", static_cast<int32_t>(m_idleTimeoutMs));
    log.logDataLong("tunnelConnectTimeoutMs", settings.get_ConnectTimeoutMs());
    t->setIdleTimeoutMs(m_idleTimeoutMs);
    t->setHostname(host.getString());
    t->setPort(static_cast<uint32_t>(port));
    t->setStringProp("knownhostsfile", settings.sshKnownHostsFile().getString());
    t->setStringProp("expectedhostkey", settings.sshExpectedHostKey().getString());
    if (!settings.sshHostKeyPolicy().isEmpty() && !t->setStringProp("hostkeypolicy", settings.sshHostKeyPolicy().getString())) {
        log.logError("Unknown host key policy.");
        t->release();
        return false;
    }
    if (!t->sshConnectAndSetup(settings, sp, log)) {
        t->release();
        return false;
    }
    m_sshTransport = t;
    m_sshChannelNum = -1;
    if (m_tcpNoDelay)
        t->endpoint().setTcpNoDelay(true, log);
    const bool ok = t->sendIgnore(DataBuffer(), sp, log);
    m_connectionType = SshChannel;
    return ok;
}

bool Socket2::sshAuthenticatePw(XString &user, XString &password, LogBase &log, SocketParams &sp)
{
    LogContextExitor ctx(log, "sshAuthenticatePw");
    if (!m_sshTransport) {
        log.logError("No SSH connection established!");
        return false;
    }
    m_sshChannelNum = -1;
    int reason = 0;
    bool changeAsked = false;
    return m_sshTransport->sshAuthenticatePw(user, password, reason, sp, log, changeAsked) ||
           sshAuthFailed("SSH password authentication failed.",
                         "Socket connection lost.  Must reconnect with SSH server.", sp, log);
}

bool Socket2::sshAuthenticatePk(XString &user, const char *keyArg, _zdPublicKey &key, LogBase &log, SocketParams &sp)
{
    LogContextExitor ctx(log, "sshAuthenticatePk");
    if (!m_sshTransport) {
        log.logError("No SSH connection established!");
        return false;
    }
    m_sshChannelNum = -1;
    int reason = 0;
    return m_sshTransport->sshAuthenticatePk(user, keyArg, key, reason, sp, log) ||
           sshAuthFailed("SSH publickey authentication failed.", "Socket connection lost.", sp, log);
}

// A lost connection drops the tunnel; a refused login keeps it for another try.
bool Socket2::sshAuthFailed(const char *error, const char *lostText, SocketParams &sp, LogBase &log)
{
    log.logError(error);
    if (sp.m_connectionClosed || sp.m_fatalError) {
        log.logError(lostText);
        m_sshTransport->release();
        m_sshTransport = nullptr;
    }
    return false;
}

bool Socket2::sshOpenChannel(StringBuffer &hostIn, int32_t port, uint32_t maxPacketSize, SshReadParams &rp,
                             SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(log, "sshOpenChannel");
    StringBuffer host(hostIn);
    host.trimWhitespace();
    if (!m_sshTransport) {
        log.logError("No SSH connection established!");
        return false;
    }
    if (m_sshChannelNum != -1) {
        log.logInfo("Closing SSH Channel. (SSH tunnel remains open.)");
        SshReadParams closeRp;
        m_sshTransport->setReadTimeouts(closeRp);
        bool disconnected = false;
        m_sshTransport->closeChannel(m_sshChannelNum, disconnected, closeRp, sp, log);
        m_sshTransport->channels().releaseChannel(m_sshChannelNum);
        m_sshChannelNum = -1;
    }
    uint32_t failReason = 0;
    const int32_t n = m_sshTransport->openDirectTcpChannel(host.getString(), static_cast<uint32_t>(port),
                                                           maxPacketSize, failReason, rp, sp, log);
    if (n != -1) {
        m_sshChannelNum = n;
        m_connectionType = SshChannel;
        return true;
    }
    if (rp.disconnected) {
        m_sshTransport->release();
        m_sshTransport = nullptr;
        m_connectionType = Plain;
    }
    return false;
}

bool Socket2::sshConnect2(StringBuffer &host, int32_t port, bool useTls, _clsTls &settings, SocketParams &sp,
                          LogBase &log)
{
    SshReadParams rp;
    m_sshTransport->setReadTimeouts(rp);
    if (!sshOpenChannel(host, port, 32768, rp, sp, log))
        return false;
    return !useTls || tlsOverSshTunnel(host, settings, m_idleTimeoutMs, sp, log);
}

bool Socket2::tlsOverSshTunnel(StringBuffer &host, _clsTls &settings, uint32_t timeoutMs, SocketParams &sp,
                               LogBase &log)
{
    if (log.m_verboseLogging)
        log.logInfo("Setting up SSL/TLS to run through an SSH tunnel...");
    Socket2 *tunnel = createNewSocket2(0);
    if (!tunnel || !ensureTlsChannel(log)) {
        delete tunnel;
        return false;
    }
    tunnel->addRef();
    tunnel->setSshTunnel(m_sshTransport, m_sshChannelNum);
    m_sshTransport = nullptr;
    m_sshChannelNum = -1;
    tunnel->m_idleTimeoutMs = timeoutMs;
    tunnel->m_tcpNoDelay = m_tcpNoDelay;
    const bool ok = m_tls->connectOverSshTunnel(host, settings, *tunnel, timeoutMs, sp, log);
    tunnel->release();
    if (ok) {
        if (m_tcpNoDelay)
            m_tls->endpoint().setTcpNoDelay(true, log);
        m_connectionType = Tls;
        return true;
    }
    logConnectFailReason(sp.m_connectFailReason, log);
    // Nothing more goes through the refused channel; the tunnel stays for another one.
    m_tls->terminateAndReset(log);
    takeTunnelBack(log);
    return false;
}

bool Socket2::isTlsInSshTunnel() { return m_connectionType == Tls && m_tls && m_tls->hasTunnel(); }

bool Socket2::takeTunnelBack(LogBase &log)
{
    Socket2 *tunnel = m_tls ? m_tls->endpoint().takeTunnelSocket() : nullptr;
    if (!tunnel) {
        log.logError("No underlyng SSH tunnel found.");
        return false;
    }
    SocketParams sp(nullptr);
    LogNull quiet;
    releaseSshTunnel(sp, quiet);
    m_sshTransport = tunnel->takeSshTransport();
    m_sshChannelNum = m_sshTransport ? tunnel->m_sshChannelNum : -1;
    tunnel->m_sshChannelNum = -1;
    tunnel->release();
    m_tls->protocol().resetState(true, true, log);
    m_connectionType = m_sshTransport ? SshChannel : Plain;
    return m_sshTransport != nullptr;
}

bool Socket2::sshCloseChannel(SshReadParams &rp, SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(log, "sshCloseChannel");
    if (isTlsInSshTunnel()) {
        // The TLS channel's tunnel closes its channel and comes back, without a channel.
        m_tls->terminateAndReset(log);
        if (!takeTunnelBack(log))
            log.logInfo("No SSH tunnel connection exists.");
        return true;
    }
    if (!m_sshTransport) {
        log.logError("No SSH connection exists.");
        return false;
    }
    if (m_sshChannelNum == -1)
        return true;
    bool disconnected = false;
    const bool ok = m_sshTransport->closeChannel(m_sshChannelNum, disconnected, rp, sp, log);
    m_sshTransport->channels().releaseChannel(m_sshChannelNum);
    m_sshChannelNum = -1;
    if (disconnected) {
        log.logError("SSH server disconnected.");
        m_sshTransport->release();
        m_sshTransport = nullptr;
        m_connectionType = Plain;
    }
    return ok;
}

bool Socket2::sshCloseTunnel(SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(log, "sshCloseTunnel");
    // The tunnel under a TLS channel goes too.
    if (isTlsInSshTunnel()) {
        m_tls->terminateAndReset(log);
        takeTunnelBack(log);
    }
    releaseSshTunnel(sp, log);
    m_connectionType = Plain;
    return true;
}

// The last holder says goodbye; a shared tunnel stays up for the others.
void Socket2::releaseSshTunnel(SocketParams &sp, LogBase &log)
{
    if (m_sshTransport) {
        if (m_sshTransport->refCount() == 1) {
            m_sshTransport->sendDisconnect(sp, log);
            m_sshTransport->forceSocketClose(log);
        } else if (m_sshChannelNum != -1) {
            m_sshTransport->channels().releaseChannel(m_sshChannelNum);
        }
        m_sshTransport->release();
        m_sshTransport = nullptr;
    }
    m_sshChannelNum = -1;
}

Socket2 *Socket2::cloneForNewSshChannel(LogBase &log)
{
    LogContextExitor ctx(log, "cloneForNewSshChannel");
    if (!m_sshTransport) {
        log.logError("Not an SSH tunnel..");
        return nullptr;
    }
    if (m_connectionType != SshChannel) {
        log.logError("Not an SSH tunnel.");
        return nullptr;
    }
    Socket2 *s = createNewSocket2(0);
    if (!s)
        return nullptr;
    s->addRef();
    s->m_idleTimeoutMs = m_idleTimeoutMs;
    s->m_tcpNoDelay = m_tcpNoDelay;
    s->m_connectionType = m_connectionType;
    m_sshTransport->addRef();
    s->m_sshTransport = m_sshTransport;
    s->m_sshChannelNum = -1;
    return s;
}

void Socket2::setSshTunnel(SshTransport *transport, int32_t channelNum)
{
    if (!checkTag())
        return;
    if (m_sshTransport && m_sshTransport != transport)
        m_sshTransport->release();
    m_sshTransport = transport;
    m_sshChannelNum = channelNum;
    m_connectionType = transport ? SshChannel : Plain;
}

void Socket2::clearSshTunnel()
{
    if (!checkTag())
        return;
    if (m_sshTransport)
        m_sshTransport->release();
    m_sshTransport = nullptr;
    m_sshChannelNum = -1;
    m_connectionType = Plain;
}

SshTransport *Socket2::takeSshTransport()
{
    SshTransport *t = m_sshTransport;
    m_sshTransport = nullptr;
    return t;
}

void Socket2::setSshChannelNum(int32_t n)
{
    if (m_sshTransport)
        m_sshChannelNum = n;
}

bool Socket2::sshSend(const unsigned char *bytes, uint32_t count, uint32_t chunkSize, bool noWait,
                      uint32_t timeoutMs, uint32_t &sent, SocketParams &sp, LogBase &log)
{
    CritSecExitor lock(m_receiveLock);
    m_sshTransport->setIdleTimeoutMs(noWait ? 0xABCD0123 : timeoutMs);
    SshReadParams rp;
    m_sshTransport->setReadTimeouts(rp);
    rp.waitChannelNum = m_sshChannelNum;
    rp.packetWaitMs = noWait ? 0 : sshWait(timeoutMs);
    if (!m_sshTransport->channelSendData2(m_sshChannelNum, bytes, count, chunkSize, rp, sp, log))
        return false;
    sent = count;
    return true;
}

bool Socket2::sshReceive(DataBuffer &buf, uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    if (m_sshChannelNum == -1) {
        log.logError("No SSH channel for reading.");
        return false;
    }
    SshReadParams rp;
    m_sshTransport->setReadTimeouts(rp);
    rp.packetWaitMs = sshWait(timeoutMs);
    rp.waitChannelNum = m_sshChannelNum;
    rp.dataOut = &buf;
    const bool ok = m_sshTransport->readChannelData(m_sshChannelNum, rp, sp, log);
    sp.m_sshChannelEof = rp.receivedEof;
    sp.m_sshChannelClosed = rp.receivedClose;
    if (rp.receivedEof)
        log.logInfo("Received EOF on SSH channel.");
    if (rp.receivedClose)
        log.logInfo("Received Close on SSH channel.");
    if (rp.disconnected)
        log.logInfo("Disconnected from SSH server.");
    if (rp.channelGone) {
        log.logInfo("SSH channel no longer exists.");
        return false;
    }
    return ok;
}

bool Socket2::sshIsConnected(bool checkChannel, LogBase &log)
{
    SshTransport *t = getSshTransport();
    if (!t->endpoint().isConnected(log)) {
        if (log.m_verboseLogging)
            log.logInfo("SSH tunnel is not connected.");
        return false;
    }
    return !checkChannel || getSshChannelNum() != 0;
}

bool Socket2::sshWaitForData(uint32_t maxWaitMs, SocketParams &sp, LogBase &log)
{
    return m_sshChannelNum != -1 && m_sshTransport->channelDataWaiting(m_sshChannelNum, maxWaitMs, sp, log);
}

void Socket2::sshClose(ProgressMonitor *pm, LogBase &log)
{
    SocketParams sp(pm);
    SshReadParams rp;
    m_sshTransport->setReadTimeouts(rp);
    sshCloseChannel(rp, sp, log);
}

void Socket2::sshForceClose(LogBase &log)
{
    m_sshTransport->forceSocketClose(log);
    m_sshTransport->release();
    m_sshTransport = nullptr;
    m_sshChannelNum = -1;
}

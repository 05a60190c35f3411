// The options, counters, addresses and listening of whatever transport
// carries a Socket2; each picks its transport by a routing order.
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "net/socket/HostnameResolve.h"
#include "net/socket/Socket2.h"
#include "net/socket/SocketParams.h"

namespace {
// The operations of this file act on the plain socket; the other roads join with their transports.
constexpr bool isPlain(Socket2::Route r) { return r == Socket2::Route::Plain; }
} // namespace

void Socket2::logSocketOptions(LogBase &log)
{
    if (ZandrelSocket *s = checkTag() ? carrier(routeT()) : nullptr)
        s->socketOptions(log);
}

void Socket2::setRecvBufSize(uint32_t size, LogBase &log)
{
    if (ZandrelSocket *s = size && checkTag() ? carrier(routeT()) : nullptr)
        s->setRecvBufSize(size, log);
}

void Socket2::setSendBufSize(uint32_t size, LogBase &log)
{
    if (ZandrelSocket *s = size && checkTag() ? carrier(routeT()) : nullptr)
        s->setSendBufSize(size, log);
}

void Socket2::storeRecvBufSize(uint32_t size, LogBase &log)
{
    if (isPlain(routeT()))
        m_plain.storeRecvBufSize(size, log);
}

void Socket2::storeSendBufSize(uint32_t size, LogBase &log)
{
    if (isPlain(routeT()))
        m_plain.storeSendBufSize(size, log);
}

void Socket2::setReuseAddr(bool on)
{
    if (isPlain(routeT()))
        m_plain.setReuseAddr(on);
}

bool Socket2::setTcpNoDelay(bool on, LogBase &log)
{
    if (!checkTag())
        return false;
    const Route r = routeT();
    ZandrelSocket *s = carrier(r);
    if (!s)
        return transportUnavailable(r, log);
    s->setTcpNoDelay(on, log);
    m_tcpNoDelay = on;
    return true;
}

bool Socket2::setKeepAlive(bool on, LogBase &log)
{
    const Route r = routeT();
    ZandrelSocket *s = carrier(r);
    return s ? s->setKeepAlive(on) : transportUnavailable(r, log);
}

void Socket2::setRecvThrottle(int32_t bytesPerSec) { m_plain.setRecvThrottle(bytesPerSec); }
void Socket2::setSendThrottle(int32_t bytesPerSec) { m_plain.setSendThrottle(bytesPerSec); }
void Socket2::setPerfEvents(bool on) { m_plain.m_rateEvents = on; }
void Socket2::beginPerfChunk(bool receiving, LogBase &log) { m_plain.beginPerfChunk(receiving, log); }

void Socket2::endPerfChunk(bool receiving, ProgressMonitor *pm, LogBase &log)
{
    m_plain.endPerfChunk(receiving, pm, log);
}

void Socket2::resetPerfMon(bool receiving, LogBase &log) { m_plain.resetPerfMon(receiving, log); }

void Socket2::forcePerfUpdate(bool receiving, ProgressMonitor *pm, LogBase &log)
{
    m_plain.forcePerfUpdate(receiving, pm, log);
}

bool Socket2::getLocalAddress(StringBuffer &ip, int32_t &port, LogBase &log)
{
    ZandrelSocket *s = carrier(routeT());
    return s && s->getLocalAddress(ip, port, log);
}

bool Socket2::getPeerAddress(StringBuffer &ip, int32_t &port)
{
    ZandrelSocket *s = carrier(routeT());
    return s && s->getPeerAddress(ip, port);
}

bool Socket2::getLocalIp(XString &text, LogBase &log)
{
    StringBuffer ip;
    int32_t port = 0;
    const bool ok = getLocalAddress(ip, port, log);
    text.setFromUtf8(ip.getString());
    return ok;
}

int32_t Socket2::getLocalPort(LogBase &log)
{
    StringBuffer ip;
    int32_t port = 0;
    getLocalAddress(ip, port, log);
    return port;
}

bool Socket2::getPeerIp(XString &text)
{
    StringBuffer ip;
    int32_t port = 0;
    const bool ok = getPeerAddress(ip, port);
    text.setFromUtf8(ip.getString());
    return ok;
}

int32_t Socket2::getPeerPort()
{
    StringBuffer ip;
    int32_t port = 0;
    getPeerAddress(ip, port);
    return port;
}

bool Socket2::getRemoteAddressText(StringBuffer &text)
{
    text.clear();
    ZandrelSocket *s = carrier(routeT());
    if (!s)
        return false;
    text.setSb(s->remoteAddressText());
    return true;
}

bool Socket2::isSocketInvalid()
{
    ZandrelSocket *s = carrier(routeL());
    return s ? s->isInvalid() : false;
}

int Socket2::getSocketHandle()
{
    ZandrelSocket *s = carrier(routeL());
    return s ? s->getSocketHandle() : -1;
}

bool Socket2::addToFdSet(ZandrelFdSet &set, int32_t id)
{
    ZandrelSocket *s = carrier(routeL());
    return s && s->addToFdSet(set, id);
}

bool Socket2::isSetInFdSet(ZandrelFdSet &set)
{
    ZandrelSocket *s = carrier(routeL());
    return s && s->isSetInFdSet(set);
}

bool Socket2::socketExists(LogBase &log)
{
    const Route r = routeL();
    ZandrelSocket *s = carrier(r);
    return s ? s->socketExists(log) : transportUnavailable(r, log);
}

ZandrelSocket *Socket2::getUnderlyingSocket() { return carrier(routeL()); }

bool Socket2::listenAnyPort(_clsTcp &settings, LogBase &log)
{
    if (m_connectionType != Plain) {
        log.logError("Listen socket incorrectly marked as TLS or SSH.");
        return false;
    }
    return m_plain.listenAnyPort(settings, log);
}

bool Socket2::listenOnPortExclusive(_clsTcp &settings, int32_t port, LogBase &log)
{
    return m_connectionType == Plain && m_plain.listenOnPortExclusive(settings, port, log);
}

bool Socket2::listenInPortRange(_clsTcp &settings, int32_t first, int32_t last, int32_t backlog, LogBase &log)
{
    return m_connectionType == Plain && m_plain.listenInPortRange(settings, first, last, backlog, log);
}

bool Socket2::bindAndListen(_clsTcp &settings, int32_t &port, int32_t backlog, SocketParams &sp, LogBase &log)
{
    if (m_sshTransport) {
        log.logError("Cannot bind and listen on an SSH connection.");
        return false;
    }
    if (m_connectionType == Tls) {
        log.logError("Cannot bind and listen on a TLS connection.");
        return false;
    }
    return m_plain.listenOnPort(settings, port, backlog, sp, log);
}

bool Socket2::dnsLookup(const StringBuffer &host, uint32_t timeoutMs, SocketParams &sp, LogBase &log, XString &ipText)
{
    sp.clearResultFlags();
    return ::dnsLookup(host, timeoutMs, sp, log, ipText);
}

void Socket2::logConnectionType(LogBase &log)
{
    const bool tunnel = getSshTransport() != nullptr;
    const char *text = m_connectionType == Tls ? (tunnel ? "TLS inside SSH Tunnel" : "SSL/TLS")
                                               : (tunnel ? "TCP inside SSH Tunnel" : "Unencrypted TCP/IP");
    log.logData("ConnectionType", text);
}

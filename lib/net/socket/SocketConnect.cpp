// Connecting a socket to a host name or a numeric address within the connect
// time-out, with the failure reason left in the call's SocketParams.
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include "core/log/LogBase.h"
#include "core/progress/ProgressMonitor.h"
#include "net/socket/DnsCache.h"
#include "net/socket/HostnameResolve.h"
#include "net/socket/HostnameResolveIpv6.h"
#include "net/socket/IpAddressText.h"
#include "net/socket/PortNumber.h"
#include "net/socket/SocketErrors.h"
#include "net/socket/SocketParams.h"
#include "net/socket/SocketSys.h"
#include "net/socket/TcpSettings.h"
#include "net/socket/WinsockStartup.h"
#include "net/socket/ZandrelSocket.h"

namespace {

void hostPortText(const StringBuffer &host, int32_t port, StringBuffer &out)
{
    out.setSb(host);
    out.appendChar(':');
    out.appendInt(port);
}

void fireInfo(SocketParams &sp, const char *name, const char *value)
{
    if (sp.m_progressMonitor)
        sp.m_progressMonitor->progressInfo(name, value);
}

void failConnect(SocketParams &sp, int32_t reason)
{
    sp.m_connectFailed = true;
    sp.m_connectFailReason = reason;
}

void logTarget(const char *hostTag, const StringBuffer &host, int32_t port, _clsTcp &settings, LogBase &log)
{
    if (!log.m_verboseLogging)
        return;
    log.logDataSb(hostTag, host);
    log.logDataLong("port", port);
    log.logDataLong("connectTimeoutMs", settings.get_ConnectTimeoutMs());
}

void logWaitState(int fd, uint32_t timeoutMs, bool poll, bool forConnect, LogBase &log)
{
    log.logDataLong("socketNum", fd);
    log.logDataUint32("timeoutMs", timeoutMs);
    log.logDataLong("bPoll", poll ? 1 : 0);
    log.logDataLong("bForConnect", forConnect ? 1 : 0);
}

} // namespace

bool ZandrelSocket::normalizeHostForConnect(StringBuffer &host, StringBuffer &connectTo, SocketParams &sp,
                                            LogBase &log)
{
    host.trimWhitespace();
    host.replaceFirst("ftp://", "");
    host.replaceFirst("http://", "");
    host.replaceFirst("https://", "");
    host.removeChar('/');
    host.trimWhitespace();
    if (host.containsSubstring(":") && !host.containsSubstring(".") && host.charAt(0) == '[') {
        host.removeChar('[');
        host.removeChar(']');
    }
    // The remote address is written by the road that connects, once it has the address.
    connectTo.setString(host.equalsIgnoreCase("localhost") ? "127.0.0.1" : host.getString());
    if (!host.isEmpty())
        return true;
    sp.m_connectFailReason = 1;
    log.logError("Cannot connect, hostname is zero length");
    return false;
}

bool ZandrelSocket::connectSocket(StringBuffer &host, int32_t port, _clsTcp &settings, SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(log, "connectSocket");
    logTarget("domainOrIpAddress", host, port, settings, log);
    sp.m_connectFailReason = 0;
    // Every road (direct, proxy, SOCKS, SSH) connects here; htons would narrow a larger port.
    if (!checkPortInRange(port, "port", log))
        return false;
    StringBuffer target;
    hostPortText(host, port, target);
    fireInfo(sp, "SocketConnect", target.getString());
    const bool local = host.equalsIgnoreCase("localhost") || host.equals("127.0.0.1");
    bool ok;
    if (WinsockStartup::addressInfoAvailable() && !local) {
        ok = connect_ipv6_or_ipv4(host, port, settings, sp, log);
    } else {
        if (settings.get_PreferIpv6() && !local)
            log.logInfo("ipv6 functionality is not available for this particular runtime environment.");
        ok = connect_ipv4(host, port, settings, sp, log);
    }
    if (ok) {
        m_finSent = false;
        fireInfo(sp, "SocketConnected", target.getString());
    }
    return ok;
}

bool ZandrelSocket::connect_ipv4(StringBuffer &hostIn, int32_t port, _clsTcp &settings, SocketParams &sp,
                                 LogBase &log)
{
    LogContextExitor ctx(log, "connect_ipv4");
    logTarget("hostname", hostIn, port, settings, log);
    sp.clearResultFlags();
    m_remoteAddress.clear();
    StringBuffer host;
    if (!normalizeHostForConnect(hostIn, host, sp, log) || !ensureWinsockStarted())
        return false;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = inet_addr(host.getString());
    if (sa.sin_addr.s_addr == INADDR_NONE) {
        const uint32_t t0 = SocketSys::tickCount();
        StringBuffer ip;
        unsigned char bytes[4] = {};
        bool aborted = false, timedOut = false;
        const bool found = domainLookup_ipv4(host, static_cast<uint32_t>(settings.get_ConnectTimeoutMs()), log,
                                             sp.m_progressMonitor, ip, bytes, aborted, timedOut);
        if (log.m_verboseLogging)
            log.logElapsedMs("GetHostByNameHB_ipv4", t0);
        sp.m_aborted = aborted;
        sp.m_timedOut = timedOut;
        m_remoteAddress.setSb(ip);
        if (!found || ip.isEmpty()) {
            sp.m_connectFailed = true;
            log.logError("Cannot get host by name..");
            log.logDataSb("hostname", host);
            sp.m_connectFailReason = aborted ? 4 : (timedOut ? 3 : 2);
            return false;
        }
        if (log.m_verboseLogging)
            log.logDataSb("connectToIpAddress", ip);
        std::memcpy(&sa.sin_addr.s_addr, bytes, 4);
        if (sa.sin_addr.s_addr == 0) {
            failConnect(sp, 2);
            return false;
        }
    } else {
        m_remoteAddress.setSb(host);
    }
    if (createSocket_ipv4(settings, log, true) && !isInvalid())
        return connect(settings, reinterpret_cast<sockaddr *>(&sa), sizeof sa, sp, log);
    sp.m_connectFailReason = 5;
    log.logError("Cannot connect, invalid socket");
    return false;
}

const addrinfo *ZandrelSocket::findIpAddrInfo(const addrinfo *list, int32_t family, LogBase &log)
{
    LogContextExitor ctx(log, "findIpAddrInfo", log.m_verboseLogging);
    if (!list) {
        log.logError("addrInfo is null");
        return nullptr;
    }
    const int fam = SocketSys::systemFamily(family);
    const auto stream = [](const addrinfo *a) { return a->ai_socktype == 0 || a->ai_socktype == SOCK_STREAM; };
    const auto tcp = [](const addrinfo *a) { return a->ai_protocol == IPPROTO_TCP; };
    const auto pass = [&](auto &&match) -> const addrinfo * {
        for (const addrinfo *a = list; a; a = a->ai_next)
            if (a->ai_family == fam && match(a))
                return a;
        return nullptr;
    };
    if (const addrinfo *a = pass([&](const addrinfo *x) { return x->ai_socktype == SOCK_STREAM && tcp(x); }))
        return a;
    if (const addrinfo *a = pass([&](const addrinfo *x) { return stream(x) && tcp(x); }))
        return a;
    if (const addrinfo *a = pass([&](const addrinfo *x) { return x->ai_socktype == SOCK_STREAM; }))
        return a;
    return pass(stream);
}

bool ZandrelSocket::connect_ipv6_or_ipv4(StringBuffer &hostIn, int32_t port, _clsTcp &settings, SocketParams &sp,
                                         LogBase &log)
{
    LogContextExitor ctx(log, "connect_ipv6_or_ipv4");
    sp.clearResultFlags();
    m_remoteAddress.clear();
    StringBuffer cleaned(hostIn), host;
    if (!normalizeHostForConnect(cleaned, host, sp, log)) {
        log.logError("Failed to normalize hostname.");
        return false;
    }
    StringBuffer cached;
    if (numericOrCachedAddress(host, cached))
        host.setSb(cached);
    if (!ensureWinsockStarted()) {
        log.logError("checkStartupWSA failed.");
        return false;
    }
    const bool verbose = log.m_verboseLogging;
    ZdAddrHints hints;
    hints.flags = SocketSys::kAiNumericServ;
    hints.socketType = SOCK_STREAM;
    unsigned char bytes[16];
    if (isNumericAddress(SocketSys::kFamilyIpv4, host.getString(), bytes)) {
        if (verbose)
            log.logInfo("This is an IPV4 numeric address.");
        hints.family = SocketSys::kFamilyIpv4;
        hints.flags |= SocketSys::kAiNumericHost;
    } else if (isNumericAddress(SocketSys::kFamilyIpv6, host.getString(), bytes)) {
        if (verbose)
            log.logInfo("This is an IPV6 numeric address.");
        hints.family = SocketSys::kFamilyIpv6;
        hints.flags |= SocketSys::kAiNumericHost;
    }
    addrinfo *list = nullptr;
    if (hints.flags & SocketSys::kAiNumericHost) {
        if (verbose)
            log.logInfo("Domain to IP address resolution not needed.");
        if (!getAddressInfo(host.getString(), port, &hints, log, &list)) {
            log.logError("getAddressInfo failed.");
            failConnect(sp, 2);
            return false;
        }
    } else {
        if (verbose)
            log.logInfo("Multi-threaded domain to IP address resolution");
        HostnameResolveIpv6 *r = HostnameResolveIpv6::createNew();
        if (!r) {
            sp.m_connectFailReason = 5;
            return false;
        }
        r->addRef();
        bool aborted = false, timedOut = false;
        const bool ok = r->resolveHostname6(host, port, static_cast<uint32_t>(settings.get_ConnectTimeoutMs()), log,
                                            sp.m_progressMonitor, hints, aborted, timedOut);
        // An abandoned worker may still write its list: only a finished lookup is taken.
        if (ok)
            list = r->takeResult();
        r->release();
        if (!ok) {
            failConnect(sp, aborted ? 4 : (timedOut ? 3 : 2));
            log.logError("Domain to IP address resolution failed.");
            return false;
        }
    }
    if (!list) {
        log.logError("No address info result list.");
        failConnect(sp, 2);
        return false;
    }
    const addrinfo *chosen = nullptr;
    if (settings.get_PreferIpv6()) {
        if (verbose)
            log.logInfo("The application prefers IPv6 over IPv4. Looking for IPv6 addresses first...");
        chosen = findIpAddrInfo(list, SocketSys::kFamilyIpv6, log);
    }
    if (!chosen)
        chosen = findIpAddrInfo(list, SocketSys::kFamilyIpv4, log);
    if (!chosen && !settings.get_PreferIpv6()) {
        if (verbose)
            log.logInfo("No IPv4 address found, checking for IPv6...");
        chosen = findIpAddrInfo(list, SocketSys::kFamilyIpv6, log);
    }
    if (!chosen) {
        log.logError("No IPv4 or IPv6 addresses found.");
        failConnect(sp, 2);
        freeAddrInfoList(list, log);
        return false;
    }
    const bool v6 = chosen->ai_family == AF_INET6;
    if (verbose)
        log.logInfo(v6 ? "connecting to IPV6 address..." : "connecting to IPV4 address...");
    const unsigned char *addr = v6 ? reinterpret_cast<const sockaddr_in6 *>(chosen->ai_addr)->sin6_addr.s6_addr
                                   : reinterpret_cast<const unsigned char *>(
                                         &reinterpret_cast<const sockaddr_in *>(chosen->ai_addr)->sin_addr);
    formatIpAddress(v6 ? SocketSys::kFamilyIpv6 : SocketSys::kFamilyIpv4, addr, m_remoteAddress);
    if (verbose)
        log.logDataSb("ipAddress", m_remoteAddress);
    DnsCache::insert(host, m_remoteAddress.getString());
    if (createSocket(settings, chosen, log, true) && !isInvalid()) {
        const bool ok = connect(settings, chosen->ai_addr, chosen->ai_addrlen, sp, log);
        freeAddrInfoList(list, log);
        return ok;
    }
    sp.m_connectFailReason = 5;
    log.logError("Failed to create socket for connecting.");
    freeAddrInfoList(list, log);
    return false;
}

bool ZandrelSocket::connect(_clsTcp &settings, const sockaddr *addr, uint32_t len, SocketParams &sp, LogBase &log)
{
    if (m_tag != kTag)
        return false;
    LogContextExitor ctx(log, "connect", log.m_verboseLogging);
    if (isInvalid()) {
        sp.m_connectFailReason = 5;
        log.logError("Cannot connect, invalid socket");
        return false;
    }
    uint32_t timeout = static_cast<uint32_t>(settings.get_ConnectTimeoutMs());
    if (timeout == 0)
        timeout = kLongTimeout;
    setNonBlocking();
    int rc;
    do {
        rc = ::connect(getSocketHandle(), addr, len);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int32_t code = SocketSys::captureErrno();
        if (code != SocketSys::kWouldBlock) {
            sp.m_connectFailReason = 7;
            logSocketError(code, &sp, log);
            closeSocket();
            return false;
        }
        if (log.m_verboseLogging)
            log.logInfo("Waiting for the connect to complete...");
        if (!waitWriteableMsHB(timeout, false, true, sp, log)) {
            sp.m_connectFailReason = sp.m_aborted ? 4 : (sp.m_timedOut ? 6 : 7);
            sp.logSocketResults("failedWaitToConnect", log);
            closeSocket();
            return false;
        }
        int err = 0;
        socklen_t errLen = sizeof err;
        if (::getsockopt(getSocketHandle(), SOL_SOCKET, SO_ERROR, &err, &errLen) != 0) {
            // Without the connect's outcome the socket cannot be trusted.
            log.logError("Failed to get SO_ERROR on socket.");
            sp.m_fatalError = true;
            sp.m_connectFailReason = 7;
            closeSocket();
            return false;
        }
        if (err != 0) {
            log.logError("getsockopt indicates an error.");
            logSocketError(SocketSys::fromErrno(err), nullptr, log);
            sp.m_connectFailReason = 7;
            closeSocket();
            return false;
        }
    }
    return finishConnect(sp, log);
}

bool ZandrelSocket::finishConnect(SocketParams &, LogBase &log)
{
    m_connected = true;
    m_finSent = false;
    if (log.m_verboseLogging) {
        StringBuffer ip;
        int32_t port = 0;
        getLocalAddress(ip, port, log);
        log.logDataSb("myIP", ip);
        log.logDataLong("myPort", port);
    }
    m_recvMon.resetPerformanceMon(log);
    m_sendMon.resetPerformanceMon(log);
    if (log.m_verboseLogging)
        log.logInfo("socket connect successful.");
    return true;
}

bool ZandrelSocket::waitWriteableMsHB(uint32_t timeoutMs, bool poll, bool forConnect, SocketParams &sp, LogBase &log)
{
    sp.clearResultFlags();
    uint32_t t = poll ? 1 : (timeoutMs == 0 ? kLongTimeout : timeoutMs);
    ProgressMonitor *pm = sp.m_progressMonitor;
    const int fd = getSocketHandle();
    if (fd < 0) {
        log.logError("invalid socket, not ready for writing.");
        sp.m_fatalError = true;
        return false;
    }
    uint32_t hb = pm ? pm->heartbeatMs() : 50;
    if (hb == 0 && sp.isBackgroundTask())
        hb = 66;
    if (hb < 50)
        hb = 50;
    uint32_t elapsed = 0;
    while (elapsed < t) {
        uint32_t slice = hb < t - elapsed ? hb : t - elapsed;
        if (slice == 0)
            slice = 1;
        short revents = 0;
        const int r = SocketSys::pollOne(fd, true, poll ? 0 : static_cast<int>(slice), &revents);
        if (r < 0) {
            // A failed wait is no proof of writability.
            logLastSocketError(log);
            logWaitState(fd, timeoutMs, poll, forConnect, log);
            log.logError("Socket select for writeable returned an error;");
            sp.m_fatalError = true;
            return false;
        }
        if (r > 0) {
            // A finished connect, good or failed, is read from SO_ERROR by the caller.
            if (forConnect || (revents & POLLOUT))
                return true;
            logWaitState(fd, timeoutMs, poll, forConnect, log);
            log.logDataLong("nStatus", r);
            log.logError("Socket select for writeability returned unexpected result;");
            sp.m_fatalError = true;
            return false;
        }
        if (poll) {
            sp.m_timedOut = true;
            return false;
        }
        elapsed += slice;
        if (elapsed >= t)
            break;
        if (sp.monitorAbortCheck(log)) {
            sp.m_aborted = true;
            log.logError("socket write aborted by application..");
            return false;
        }
    }
    if (forConnect) {
        log.logError("timeout waiting for connect to complete;");
    } else {
        logWaitState(fd, timeoutMs, poll, forConnect, log);
        log.logError("socket is not ready for writing;");
    }
    sp.m_timedOut = true;
    return false;
}

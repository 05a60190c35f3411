#include "net/socket/HostnameResolveIpv6.h"

#include <cerrno>
#include <cstdio>
#include <netdb.h>
#include <new>
#include <sys/socket.h>

#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "core/progress/ProgressMonitor.h"
#include "net/socket/HostnameResolve.h"
#include "net/socket/LookupWorker.h"
#include "net/socket/SocketErrors.h"
#include "net/socket/SocketSys.h"
#include "net/socket/WinsockStartup.h"

bool getAddressInfo(const char *host, int32_t port, const ZdAddrHints *hints, LogBase &log, addrinfo **result)
{
    LogContextExitor ctx(log, "getAddressInfo");
    if (!ensureWinsockStarted())
        return false;
    if (!hints) {
        log.logError("No hints for getaddrinfo.");
        return false;
    }
    if (!result) {
        log.logError("No results object for getaddrinfo.");
        return false;
    }
    char service[16];
    std::snprintf(service, sizeof service, "%d", static_cast<int>(port));
    addrinfo h{};
    h.ai_flags = ((hints->flags & SocketSys::kAiNumericServ) ? AI_NUMERICSERV : 0) |
                 ((hints->flags & SocketSys::kAiNumericHost) ? AI_NUMERICHOST : 0);
    h.ai_family = hints->family == 0 ? AF_UNSPEC : SocketSys::systemFamily(hints->family);
    h.ai_socktype = hints->socketType;
    h.ai_protocol = hints->protocol;
    const int rc = ::getaddrinfo(host, service, &h, result);
    if (rc == 0)
        return true;
    *result = nullptr;
    const int32_t code = SocketSys::fromEai(rc, errno);
    SocketSys::setLastError(code);
    log.logError("Failed to get host address info. (3)");
    logLastSocketError(log);
    log.logData("hostOrIpAddr", host);
    log.logData("port", service);
    if (code == 11003)
        log.logInfo("A non-recoverable name server failure: the resolver answered with an error (see resolv.conf(5)).");
    return false;
}

void freeAddrInfoList(addrinfo *list, LogBase &)
{
    if (list)
        ::freeaddrinfo(list);
}

void logAddrInfoList(const addrinfo *list, LogBase &log)
{
    LogContextExitor ctx(log, "AddrInfoList");
    for (const addrinfo *a = list; a; a = a->ai_next) {
        LogContextExitor entry(log, "AddrInfo");
        log.logDataLong("ai_flags", a->ai_flags);
        log.logDataLong("ai_family", SocketSys::libraryFamily(a->ai_family));
        log.logDataLong("ai_socktype", a->ai_socktype);
        log.logDataLong("ai_protocol", a->ai_protocol);
        log.logDataLong("ai_addrlen", static_cast<int32_t>(a->ai_addrlen));
        log.logData("ai_canonname", a->ai_canonname ? a->ai_canonname : "(NULL)");
    }
}

HostnameResolveIpv6 *HostnameResolveIpv6::createNew() { return new (std::nothrow) HostnameResolveIpv6(); }

HostnameResolveIpv6::~HostnameResolveIpv6()
{
    LogNull log;
    freeAddrInfoList(m_result, log);
}

addrinfo *HostnameResolveIpv6::takeResult()
{
    addrinfo *r = m_result;
    m_result = nullptr;
    return r;
}

void HostnameResolveIpv6::threadLookup()
{
    LogNull log;
    m_success = getAddressInfo(m_hostname.getString(), m_port, &m_hints, log, &m_result);
    m_busy.store(false, std::memory_order_release);
    release();
}

bool HostnameResolveIpv6::resolveHostname6(const StringBuffer &host, int32_t port, uint32_t timeoutMs, LogBase &log,
                                           ProgressMonitor *pm, const ZdAddrHints &hints, bool &aborted,
                                           bool &timedOut)
{
    LogContextExitor ctx(log, "resolveHostname6");
    aborted = timedOut = false;
    m_port = port;
    if (!cleanHostForLookup(host, m_hostname, log))
        return false;
    if (pm)
        pm->progressInfo("HostnameResolve", m_hostname.getString());
    if (!pm || pm->heartbeatMs() == 0)
        return getAddressInfo(m_hostname.getString(), port, &hints, log, &m_result);
    m_hints = hints;
    freeAddrInfoList(m_result, log);
    m_result = nullptr;
    m_success = false;
    const uint32_t start = SocketSys::tickCount();
    if (!startLookupWorker(*this, m_busy, [this] { threadLookup(); })) {
        log.logError("Failed to start background thread for resolving domain name.");
        return false;
    }
    if (log.m_verboseLogging)
        log.logInfo("Resolving domain name (IPV4/IPV6)...");
    uint32_t pass = 0, beat = 0;
    const uint32_t hb = pm->heartbeatMs();
    while (m_busy.load(std::memory_order_acquire)) {
        PsdkWin32::sleepMs(++pass <= 200 ? 2 : 10);
        // The heartbeat value counts passes here, not milliseconds.
        if (++beat < hb)
            continue;
        beat = 0;
        if (pm->abortCheck(log)) {
            aborted = true;
            log.logError("DNS lookup aborted by application callback");
            return false;
        }
        const uint32_t now = SocketSys::tickCount();
        if (timeoutMs && now > start && now - start > timeoutMs) {
            log.logError("Timeout in resolving domain name.");
            timedOut = true;
            return false;
        }
    }
    return m_success;
}

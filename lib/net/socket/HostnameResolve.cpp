/*
 * Turns host names into IPv4 addresses, either synchronously or on a worker thread with a time
 * limit. dnsLookup filters out special cases and passes the name down to resolveInBackground,
 * which tries numeric text and the DNS cache first, then starts a worker and polls until it is
 * done, the time is up or the application aborts. Caller and worker share one reference-counted
 * HostnameResolve, so either may finish first. zd_gethostbyname calls the same resolver function
 * directly on the caller's thread, without cache or limit.
 */
#include "net/socket/HostnameResolve.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <new>
#include <sys/socket.h>

#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "core/progress/ProgressMonitor.h"
#include "core/strings/XString.h"
#include "net/socket/DnsCache.h"
#include "net/socket/IpAddressText.h"
#include "net/socket/LookupWorker.h"
#include "net/socket/SocketErrors.h"
#include "net/socket/SocketParams.h"
#include "net/socket/SocketSys.h"
#include "net/socket/WinsockStartup.h"

namespace {

// getaddrinfo restricted to IPv4: reentrant, unlike the process-wide gethostbyname buffer.
bool lookupIpv4(const char *name, ZdHostEntry &entry)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type getaddrinfo would list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo *list = nullptr;
    const int rc = ::getaddrinfo(name, nullptr, &hints, &list);
    if (rc != 0) {
        // errno goes along because for EAI_SYSTEM the actual cause is found there.
        SocketSys::setLastError(SocketSys::fromEai(rc, errno));
        return false;
    }
    for (const addrinfo *a = list; a; a = a->ai_next) {
        if (a->ai_family != AF_INET || !a->ai_addr)
            continue;
        // getaddrinfo puts the canonical name in the first node of the list, so the first one
        // found is kept.
        if (entry.officialName.isEmpty() && a->ai_canonname)
            entry.officialName.setString(a->ai_canonname);
        entry.addresses.push_back(reinterpret_cast<const sockaddr_in *>(a->ai_addr)->sin_addr.s_addr);
    }
    ::freeaddrinfo(list);
    if (entry.addresses.empty()) {
        // An answer without a usable address counts as a failure, and the error is set so that a
        // caller who logs the last socket error finds one for this lookup.
        SocketSys::setLastError(11004);
        return false;
    }
    return true;
}

void fireInfo(ProgressMonitor *pm, const char *name, const char *value)
{
    if (pm)
        pm->progressInfo(name, value);
}

} // namespace

bool cleanHostForLookup(const StringBuffer &host, StringBuffer &out, LogBase &log)
{
    out.setSb(host);
    out.replaceFirst("http://", "");
    out.replaceFirst("https://", "");
    const int32_t slash = out.indexOf("/");
    if (slash >= 0)
        out.shortenTo(static_cast<uint32_t>(slash));
    const int32_t colon = out.indexOf(":");
    if (colon >= 0)
        out.shortenTo(static_cast<uint32_t>(colon));
    out.trimWhitespace();
    if (!out.isEmpty())
        return true;
    log.logError("Invalid hostname for resolving hostname to IP address.");
    log.logDataSb("hostname", host);
    return false;
}

HostnameResolve *HostnameResolve::createNew() { return new (std::nothrow) HostnameResolve(); }

// Runs on the worker. An empty m_address tells the caller that the lookup failed.
void HostnameResolve::threadLookup()
{
    ZdHostEntry entry;
    if (lookupIpv4(m_hostname.getString(), entry)) {
        m_addr = entry.addresses.front();
        m_address.clear();
        formatIpv4Address(reinterpret_cast<const unsigned char *>(&m_addr), m_address);
    } else {
        m_address.clear();
    }
    // Both results are written before this store; its release order, paired with the acquire load
    // in the polling loop, makes them visible to the caller.
    m_busy.store(false, std::memory_order_release);
    // Must stay last: if the caller has already given up, this deletes the object.
    release();
}

bool HostnameResolve::resolveInBackground(const StringBuffer &host, uint32_t timeoutMs, LogBase &log,
                                          ProgressMonitor *pm, StringBuffer &ipText, unsigned char *ipv4Bytes,
                                          bool &aborted, bool &timedOut)
{
    aborted = timedOut = false;
    ipText.clear();
    // ipv4Bytes must point to at least four writable bytes; they stay zero unless an address is
    // found.
    std::memset(ipv4Bytes, 0, 4);
    if (!cleanHostForLookup(host, m_hostname, log))
        return false;
    fireInfo(pm, "HostnameResolve", m_hostname.getString());
    log.logDataSb("dnsCacheLookup", m_hostname);
    StringBuffer cached;
    // If the text can't be read as four bytes, the code goes on to a real lookup, so ipText and
    // ipv4Bytes are filled together.
    if (numericOrCachedAddress(m_hostname, cached) && !cached.isEmpty() &&
        scanDottedQuad(cached.getString(), ipv4Bytes)) {
        ipText.setSb(cached);
        fireInfo(pm, "ResolvedToIp", cached.getString());
        log.logDataSb("dnsCacheHit", cached);
        return true;
    }
    const uint32_t start = SocketSys::tickCount();
    // The loop below depends on m_busy being set when this returns; otherwise it would end at once
    // and read results not yet written.
    if (!startLookupWorker(*this, m_busy, [this] { threadLookup(); })) {
        log.logError("Failed to start background thread for resolving IPV4 domain name.");
        return false;
    }
    log.logInfo("Resolving domain name (IPV4)");
    uint32_t pass = 0, heartbeat = 0;
    while (m_busy.load(std::memory_order_acquire)) {
        // The first 200 passes sleep 2 ms each, about 400 ms in total, so quick answers are picked
        // up promptly; slower ones are polled every 10 ms.
        const uint32_t ms = ++pass <= 200 ? 2 : 10;
        PsdkWin32::sleepMs(ms);
        heartbeat += ms;
        // heartbeat adds up the requested sleeps, not measured time, so abort checks may come
        // somewhat later than the interval says.
        if (pm && heartbeat >= pm->heartbeatMs()) {
            heartbeat = 0;
            if (pm->abortCheck(log)) {
                aborted = true;
                log.logError("DNS lookup aborted by application callback");
                // The worker may still be running here, so its result members must not be read.
                // Its late answer is not cached either, as the insert happens further down on the
                // caller's side.
                return false;
            }
        }
        // A timeout of 0 means no limit. The now > start test keeps a wrapped tick count from
        // looking like a huge elapsed time.
        if (timeoutMs) {
            const uint32_t now = SocketSys::tickCount();
            if (now > start && now - start > timeoutMs) {
                timedOut = true;
                return false;
            }
        }
    }
    ipText.setSb(m_address);
    std::memcpy(ipv4Bytes, &m_addr, 4);
    if (!ipText.isEmpty()) {
        // Only successful lookups are cached; a failed name is asked for again next time.
        DnsCache::insert(m_hostname, ipText.getString());
        fireInfo(pm, "ResolvedToIp", ipText.getString());
    }
    log.logDataSb("resolvedToIp", ipText);
    return !ipText.isEmpty();
}

bool domainLookupIpv4_win32(const StringBuffer &host, uint32_t timeoutMs, LogBase &log, ProgressMonitor *pm,
                            StringBuffer &ipText, unsigned char *ipv4Bytes, bool &aborted, bool &timedOut)
{
    LogContextExitor ctx(log, "domainLookupIpv4_win32");
    aborted = timedOut = false;
    ipText.clear();
    if (!ensureWinsockStarted())
        return false;
    HostnameResolve *r = HostnameResolve::createNew();
    if (!r)
        return false;
    // This reference covers the whole call. Without it the worker's release could delete the
    // object while the caller still polls it.
    r->addRef();
    bool ok;
    {
        LogContextExitor try1(log, "resolveHostname1");
        ok = r->resolveInBackground(host, timeoutMs, log, pm, ipText, ipv4Bytes, aborted, timedOut);
    }
    // A release rather than a delete, because after a timeout or an abort the worker may still be
    // using the object.
    r->release();
    if (timedOut)
        log.logError("DNS timed out.");
    // No second guess at another name: a miss is reported as not found.
    return ok && !ipText.isEmpty();
}

bool domainLookup_ipv4(const StringBuffer &host, uint32_t timeoutMs, LogBase &log, ProgressMonitor *pm,
                       StringBuffer &ipText, unsigned char *ipv4Bytes, bool &aborted, bool &timedOut)
{
    LogContextExitor ctx(log, "domainLookup_ipv4");
    return domainLookupIpv4_win32(host, timeoutMs, log, pm, ipText, ipv4Bytes, aborted, timedOut);
}

bool dnsLookup(const StringBuffer &host, uint32_t timeoutMs, SocketParams &sp, LogBase &log, XString &ipText)
{
    LogContextExitor ctx(log, "dnsLookup");
    if (log.m_verboseLogging)
        log.logDataSb("domain", host);
    // Flags left from an earlier operation would otherwise be taken for the outcome of this
    // lookup; the call below sets them again, which lets the caller tell an abort or a timeout
    // from a name not found.
    sp.clearResultFlags();
    StringBuffer trimmed(host);
    trimmed.trimWhitespace();
    if (trimmed.isEmpty()) {
        log.logError("DNS lookup failed; domain name is empty");
        return false;
    }
    // Answered without the resolver, so it works even when no name service is reachable.
    if (trimmed.equalsIgnoreCase("localhost")) {
        ipText.setFromUtf8("127.0.0.1");
        return true;
    }
    if (!ensureWinsockStarted())
        return false;
    // Takes names only: a numeric address returns false, so callers have to handle that form
    // beforehand, for instance with numericOrCachedAddress.
    if (isDottedIpv4(trimmed.getString())) {
        if (log.m_verboseLogging)
            log.logError("IP address passed to DNS lookup");
        return false;
    }
    StringBuffer ip;
    unsigned char bytes[4];
    if (domainLookup_ipv4(trimmed, timeoutMs, log, sp.m_progressMonitor, ip, bytes, sp.m_aborted, sp.m_timedOut) &&
        !ip.isEmpty()) {
        ipText.setFromUtf8(ip.getString());
        return true;
    }
    log.logError("DNS lookup failed.");
    log.logDataSb("domain", trimmed);
    return false;
}

bool zd_gethostbyname(const char *name, ZdHostEntry &entry, LogBase &log)
{
    LogContextExitor ctx(log, "zd_gethostbyname");
    // lookupIpv4 appends addresses and sets the name only if it is empty, so a reused entry would
    // otherwise mix two answers.
    entry.officialName.clear();
    entry.addresses.clear();
    if (!ensureWinsockStarted() || !name)
        return false;
    if (lookupIpv4(name, entry))
        return true;
    logLastSocketError(log);
    log.logData("gethostbyname_arg", name);
    return false;
}

// On failure name keeps its former value. The log is a LogNull, so the return value is what tells
// the caller about it.
bool canonicalHostName(const char *host, StringBuffer &name)
{
    LogNull log;
    ZdHostEntry entry;
    if (!zd_gethostbyname(host, entry, log))
        return false;
    name.setSb(entry.officialName);
    return true;
}

// inet_addr also accepts shorter forms such as "10.1", so true does not promise four parts. Null
// gives false.
bool isDottedIpv4(const char *text) { return text && inet_addr(text) != INADDR_NONE; }

// True means that ipText holds either the numeric host itself or a cached address. It doesn't
// start a lookup, so false only says that the name still has to be resolved.
bool numericOrCachedAddress(const StringBuffer &host, StringBuffer &ipText)
{
    ipText.clear();
    if (isDottedIpv4(host.getString())) {
        ipText.setSb(host);
        return true;
    }
    return DnsCache::lookup(host, ipText);
}

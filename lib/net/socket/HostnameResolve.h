// Host names to IPv4 addresses within a time budget: the blocking lookup runs
// on a detached worker per try while the caller polls, checks for an abort
// and gives up at the limit. Only the host the caller named is looked up.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/objects/RefCountedObject.h"
#include "core/strings/StringBuffer.h"

class LogBase;
class ProgressMonitor;
class SocketParams;
class XString;

// One lookup shared by the waiting caller and its worker; the last release deletes it.
class HostnameResolve : public RefCountedObject {
public:
    static HostnameResolve *createNew();

    bool resolveInBackground(const StringBuffer &host, uint32_t timeoutMs, LogBase &log, ProgressMonitor *pm,
                             StringBuffer &ipText, unsigned char *ipv4Bytes, bool &aborted, bool &timedOut);
    void threadLookup();

private:
    HostnameResolve() = default;

    StringBuffer m_hostname;
    StringBuffer m_address;
    std::atomic<bool> m_busy{false};
    uint32_t m_addr = 0;
};

// The answer of a synchronous IPv4 lookup, copied out of the resolver.
struct ZdHostEntry {
    StringBuffer officialName;
    std::vector<uint32_t> addresses; // network order
};

bool domainLookup_ipv4(const StringBuffer &host, uint32_t timeoutMs, LogBase &log, ProgressMonitor *pm,
                       StringBuffer &ipText, unsigned char *ipv4Bytes, bool &aborted, bool &timedOut);
bool domainLookupIpv4_win32(const StringBuffer &host, uint32_t timeoutMs, LogBase &log, ProgressMonitor *pm,
                            StringBuffer &ipText, unsigned char *ipv4Bytes, bool &aborted, bool &timedOut);
bool dnsLookup(const StringBuffer &host, uint32_t timeoutMs, SocketParams &sp, LogBase &log, XString &ipText);
// Synchronous, no time limit; false when the name is not found.
bool zd_gethostbyname(const char *name, ZdHostEntry &entry, LogBase &log);
bool canonicalHostName(const char *host, StringBuffer &name);
bool isDottedIpv4(const char *text);
bool numericOrCachedAddress(const StringBuffer &host, StringBuffer &ipText);
// The host part of a text that may carry a scheme, a port and a path; false
// (logged) when nothing is left.
bool cleanHostForLookup(const StringBuffer &host, StringBuffer &out, LogBase &log);

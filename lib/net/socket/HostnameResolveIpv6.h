// Address lookup through getaddrinfo: synchronous on the calling thread when
// the call has no heartbeat, else on a detached worker under the connect
// time-out. Hints carry the library's numbers, translated at the call.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/objects/RefCountedObject.h"
#include "core/strings/StringBuffer.h"

struct addrinfo;
class LogBase;
class ProgressMonitor;

struct ZdAddrHints {
    int32_t flags = 0;
    int32_t family = 0; // 0 any, 2 IPv4, 23 IPv6
    int32_t socketType = 0;
    int32_t protocol = 0;
};

bool getAddressInfo(const char *host, int32_t port, const ZdAddrHints *hints, LogBase &log, addrinfo **result);
void freeAddrInfoList(addrinfo *list, LogBase &log);
void logAddrInfoList(const addrinfo *list, LogBase &log);

class HostnameResolveIpv6 : public RefCountedObject {
public:
    static HostnameResolveIpv6 *createNew();
    ~HostnameResolveIpv6() override;

    bool resolveHostname6(const StringBuffer &host, int32_t port, uint32_t timeoutMs, LogBase &log,
                          ProgressMonitor *pm, const ZdAddrHints &hints, bool &aborted, bool &timedOut);
    void threadLookup();
    // The caller takes the list over.
    addrinfo *takeResult();

private:
    HostnameResolveIpv6() = default;

    std::atomic<bool> m_busy{false};
    StringBuffer m_hostname;
    int32_t m_port = 0;
    bool m_success = false;
    ZdAddrHints m_hints;
    addrinfo *m_result = nullptr;
};

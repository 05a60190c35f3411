/*
 * Translates between the system's socket numbers and the Winsock-style ones used above it, and
 * wraps poll and the tick clock. A failing call goes through captureErrno, which stores the
 * translated code for the calling thread, so threads do not overwrite each other's error. The tick
 * source is shared by the whole process.
 */
#include "net/socket/SocketSys.h"

#include <atomic>
#include <cerrno>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include "core/platform/Psdk.h"

namespace SocketSys {

namespace {
thread_local int32_t t_lastError = 0;
std::atomic<uint32_t (*)()> g_tickSource{nullptr};
} // namespace

int32_t fromErrno(int err)
{
    switch (err) {
    case 0: return 0;
    // The guard below is needed because two case labels of equal value do not compile.
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EINPROGRESS:
    case EALREADY: return 10035;
    case ECONNRESET:
    case EPIPE: return kConnectionReset;
    case ECONNABORTED: return 10053;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETUNREACH:
    case EHOSTUNREACH: return 10051;
    case ENETDOWN: return 10050;
    case EMFILE:
    case ENFILE: return 10024;
    case ENOBUFS:
    case ENOMEM: return 10055;
    case EINVAL: return 10022;
    case EACCES:
    case EPERM: return 10013;
    case ENOTCONN: return 10057;
    case EAFNOSUPPORT: return 10047;
    case EPROTONOSUPPORT: return 10043;
    case EPROTOTYPE: return 10041;
    case ESOCKTNOSUPPORT: return 10044;
    case EBADF:
    case ENOTSOCK: return 10038;
    // Unlisted codes are shifted by 10000: on Linux EINTR, 4, becomes 10004.
    default: return 10000 + err;
    }
}

// err counts only for EAI_SYSTEM, where the resolver leaves the real cause in errno.
int32_t fromEai(int eai, int err)
{
    switch (eai) {
    case 0: return 0;
    case EAI_NONAME: return 11001;
    case EAI_AGAIN: return 11002;
    case EAI_FAIL: return 11003;
#ifdef EAI_NODATA
    case EAI_NODATA: return 11004;
#endif
    case EAI_MEMORY: return 10055;
    case EAI_FAMILY: return 10047;
    case EAI_SOCKTYPE: return 10044;
    case EAI_SYSTEM: return fromErrno(err);
    default: return 10022;
    }
}

int32_t lastError() { return t_lastError; }
void setLastError(int32_t code) { t_lastError = code; }

// Call it directly after the failure, since a later library call may change errno.
int32_t captureErrno()
{
    t_lastError = fromErrno(errno);
    return t_lastError;
}

int systemFamily(int32_t libFamily) { return libFamily == kFamilyIpv6 ? AF_INET6 : AF_INET; }

int32_t libraryFamily(int sysFamily)
{
    if (sysFamily == AF_INET6)
        return kFamilyIpv6;
    return sysFamily == AF_INET ? kFamilyIpv4 : sysFamily;
}

int pollOne(int fd, bool forWrite, int ms, short *revents)
{
    pollfd p{fd, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
    int r;
    do {
        // A negative ms becomes 0, because poll would take it as a wait without end. A signal
        // restarts the poll instead of counting as an error.
        r = ::poll(&p, 1, ms < 0 ? 0 : ms);
    } while (r < 0 && errno == EINTR);
    if (r < 0)
        captureErrno();
    if (revents)
        *revents = r > 0 ? p.revents : 0;
    return r;
}

uint32_t tickCount()
{
    // The acquire load pairs with the release store in setTickSource.
    uint32_t (*source)() = g_tickSource.load(std::memory_order_acquire);
    return source ? source() : PsdkWin32::tickCount();
}

void setTickSource(uint32_t (*source)()) { g_tickSource.store(source, std::memory_order_release); }

} // namespace SocketSys

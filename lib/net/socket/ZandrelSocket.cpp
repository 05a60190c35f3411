#include "net/socket/ZandrelSocket.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "net/socket/IpAddressText.h"
#include "net/socket/SocketErrors.h"
#include "net/socket/SocketSys.h"
#include "net/socket/TcpSettings.h"
#include "net/socket/WinsockStartup.h"

namespace {
std::atomic<uint32_t> g_serialCounter{1};
constexpr uint32_t kMaxBufSize = 8388608;
} // namespace

ZandrelSocket::ZandrelSocket()
    : m_sendBufSize(_clsTcp::kDefaultSendBufSize), m_recvBufSize(_clsTcp::kDefaultRecvBufSize),
      m_serial(g_serialCounter.fetch_add(1))
{
    m_recvMon.setMode(PerformanceMon::Receive);
    m_sendMon.setMode(PerformanceMon::Send);
    ensureWinsockStarted();
}

ZandrelSocket::ZandrelSocket(int handle, int32_t family)
    : m_sendBufSize(_clsTcp::kDefaultSendBufSize), m_recvBufSize(_clsTcp::kDefaultRecvBufSize),
      m_serial(g_serialCounter.fetch_add(1))
{
    m_recvMon.setMode(PerformanceMon::Receive);
    m_sendMon.setMode(PerformanceMon::Send);
    m_socket.store(handle);
    m_family = family;
    m_connected = handle >= 0;
}

ZandrelSocket::~ZandrelSocket()
{
    if (!isInvalid()) {
        LogNull log;
        terminateConnection(10, nullptr, log);
    }
    m_tag = 0;
}

bool ZandrelSocket::takeOverConnection(ZandrelSocket &other)
{
    LogNull log;
    if (!isInvalid())
        terminateConnection(10, nullptr, log);
    m_rateEvents = other.m_rateEvents;
    m_family = other.m_family;
    m_socket.store(other.m_socket.exchange(-1));
    m_connected = other.m_connected;
    m_remoteAddress.setSb(other.m_remoteAddress);
    m_acceptedAsServer = other.m_acceptedAsServer;
    m_recvBufSize = other.m_recvBufSize;
    m_sendBufSize = other.m_sendBufSize;
    other.m_connected = false;
    other.m_finSent = false;
    applyBufSizes(log);
    return true;
}

bool ZandrelSocket::socketExists(LogBase &log)
{
    if (!isInvalid())
        return true;
    log.logError("No socket exists..");
    return false;
}

void ZandrelSocket::forgetSocket()
{
    m_socket.store(-1, std::memory_order_release);
    m_connected = false;
    m_listening = false;
}

// ----- creation -----

bool ZandrelSocket::finishCreation(int fd, int32_t libFamily, _clsTcp &settings, LogBase &log, bool bind)
{
    m_socket.store(fd, std::memory_order_release);
    m_family = libFamily;
    if (!settings.sendBufIsDefault())
        applySendBufSize(log);
    if (!settings.recvBufIsDefault())
        applyRecvBufSize(log);
    if (!bind || settings.clientIpAddress().isEmpty())
        return true;
    log.logDataSb("bindIpAddr", settings.clientIpAddress());
    bool inUse = false;
    const char *addr = settings.clientIpAddress().getString();
    if (libFamily == SocketSys::kFamilyIpv6 ? bindIpv6(0, addr, inUse, log) : bindIpv4(0, addr, inUse, log))
        return true;
    log.logError("Failed to bind to local IP address");
    closeSocket();
    return false;
}

bool ZandrelSocket::createFor(int family, int32_t libFamily, _clsTcp &settings, LogBase &log, bool bind)
{
    const bool v6 = family == AF_INET6;
    LogContextExitor ctx(log, v6 ? "createSocket_ipv6" : "createSocket_ipv4", log.m_verboseLogging);
    if (v6)
        log.logInfo("Creating IPv6 socket...");
    if (!ensureWinsockStarted())
        return false;
    closeSocket();
    int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 && SocketSys::captureErrno() == 10022) {
        log.logInfo("Retry with IPPROTO_TCP explicitly specified...");
        fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
        if (fd < 0)
            SocketSys::captureErrno();
    }
    if (fd < 0) {
        logLastSocketError(log);
        log.logError(v6 ? "Failed to create TCP socket (AF_INET6 / SOCK_STREAM)"
                        : "Failed to create TCP socket (AF_INET / SOCK_STREAM)");
        return false;
    }
    return finishCreation(fd, libFamily, settings, log, bind);
}

bool ZandrelSocket::createSocket_ipv4(_clsTcp &settings, LogBase &log, bool bind)
{
    return createFor(AF_INET, SocketSys::kFamilyIpv4, settings, log, bind);
}

bool ZandrelSocket::createSocket_ipv6(_clsTcp &settings, LogBase &log, bool bind)
{
    return createFor(AF_INET6, SocketSys::kFamilyIpv6, settings, log, bind);
}

bool ZandrelSocket::createSocket(_clsTcp &settings, const addrinfo *entry, LogBase &log, bool bind)
{
    LogContextExitor ctx(log, "createSocket", log.m_verboseLogging);
    if (!entry) {
        log.logError("NULL pointer passed to createSocket_ipv6");
        return false;
    }
    if (!ensureWinsockStarted())
        return false;
    closeSocket();
    int fd = ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
    if (fd < 0) {
        const int f = (entry->ai_family == AF_INET || entry->ai_family == AF_INET6) ? entry->ai_family : AF_INET;
        fd = ::socket(f, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    }
    const int32_t family = SocketSys::libraryFamily(entry->ai_family);
    if (fd < 0) {
        m_family = family;
        const int32_t code = SocketSys::captureErrno();
        log.logDataLong("ai_family", family);
        log.logDataLong("ai_socktype", entry->ai_socktype);
        log.logDataLong("ai_protocol", entry->ai_protocol);
        logLastSocketError(log);
        if (code == 10022)
            log.logInfo("An invalid-argument error at socket creation usually means the address family is not "
                        "supported on this host (see socket(2)).");
        return false;
    }
    return finishCreation(fd, family, settings, log, bind);
}

// ----- buffer sizes and options -----

bool ZandrelSocket::applyBufSize(bool send, LogBase &log)
{
    const int fd = getSocketHandle();
    uint32_t &size = send ? m_sendBufSize : m_recvBufSize;
    if (fd < 0 || size <= 4095 || size > kMaxBufSize)
        return false;
    size &= ~4095u;
    if (log.m_verboseLogging) {
        log.logInfo(send ? "Setting SO_SNDBUF size" : "Setting SO_RCVBUF size");
        log.logDataUint32(send ? "sendBufSize" : "recvBufSize", size);
    }
    const int v = static_cast<int>(size);
    ::setsockopt(fd, SOL_SOCKET, send ? SO_SNDBUF : SO_RCVBUF, &v, sizeof v);
    return true;
}

void ZandrelSocket::applySendBufSize(LogBase &log) { applyBufSize(true, log); }
void ZandrelSocket::applyRecvBufSize(LogBase &log) { applyBufSize(false, log); }

void ZandrelSocket::applyBufSizes(LogBase &log)
{
    applyRecvBufSize(log);
    applySendBufSize(log);
}

void ZandrelSocket::changeBufSize(bool send, uint32_t bytes, LogBase &log)
{
    uint32_t &size = send ? m_sendBufSize : m_recvBufSize;
    if (bytes == size || bytes < 4096)
        return;
    size = bytes > kMaxBufSize ? kMaxBufSize : (bytes & ~4095u);
    applyBufSize(send, log);
}

void ZandrelSocket::setSendBufSize(uint32_t bytes, LogBase &log)
{
    if (m_tag != kTag) {
        log.logError("Internal error: Socket object already deleted.");
        return;
    }
    changeBufSize(true, bytes, log);
}

void ZandrelSocket::setRecvBufSize(uint32_t bytes, LogBase &log) { changeBufSize(false, bytes, log); }

void ZandrelSocket::storeBufSize(bool send, uint32_t bytes, LogBase &log)
{
    uint32_t &size = send ? m_sendBufSize : m_recvBufSize;
    if (bytes == size)
        return;
    size = bytes;
    if (bytes)
        applyBufSize(send, log);
}

void ZandrelSocket::storeSendBufSize(uint32_t bytes, LogBase &log) { storeBufSize(true, bytes, log); }
void ZandrelSocket::storeRecvBufSize(uint32_t bytes, LogBase &log) { storeBufSize(false, bytes, log); }

void ZandrelSocket::setTcpNoDelay(bool on, LogBase &log)
{
    const int fd = getSocketHandle();
    if (fd < 0)
        return;
    if (log.m_verboseLogging)
        log.logInfo(on ? "Turning on TCP_NODELAY." : "Turning off TCP_NODELAY.");
    const int v = on ? 1 : 0;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &v, sizeof v);
}

// Turning TCP_NODELAY on sends the queued bytes; then it goes back off.
void ZandrelSocket::pushHeldBytes()
{
    const int fd = getSocketHandle();
    if (fd < 0)
        return;
    int was = 0;
    socklen_t len = sizeof was;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &was, &len) != 0 || was)
        return;
    const int on = 1, off = 0;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &off, sizeof off);
}

bool ZandrelSocket::setKeepAlive(bool on)
{
    const int fd = getSocketHandle();
    if (fd < 0)
        return false;
    const int v = on ? 1 : 0;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &v, sizeof v);
    return true;
}

void ZandrelSocket::setReuseAddr(bool on)
{
    const int fd = getSocketHandle();
    if (fd < 0)
        return;
    const int v = on ? 1 : 0;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &v, sizeof v);
}

// Linux binds exclusively unless SO_REUSEADDR/SO_REUSEPORT ask otherwise.
bool ZandrelSocket::setExclusiveAddrUse(bool) { return !isInvalid(); }

void ZandrelSocket::setNonBlocking()
{
    const int fd = getSocketHandle();
    if (fd < 0)
        return;
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags >= 0 && !(flags & O_NONBLOCK))
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

void ZandrelSocket::socketOptions(LogBase &log)
{
    LogContextExitor ctx(log, "socketOptions");
    const int fd = getSocketHandle();
    if (fd < 0)
        return;
    const struct {
        int level, name;
        const char *tag;
    } options[] = {{SOL_SOCKET, SO_SNDBUF, "SO_SNDBUF"},
                   {SOL_SOCKET, SO_RCVBUF, "SO_RCVBUF"},
                   {IPPROTO_TCP, TCP_NODELAY, "TCP_NODELAY"},
                   {SOL_SOCKET, SO_KEEPALIVE, "SO_KEEPALIVE"}};
    for (const auto &o : options) {
        int v = 0;
        socklen_t len = sizeof v;
        if (::getsockopt(fd, o.level, o.name, &v, &len) == 0)
            log.logDataLong(o.tag, v);
    }
}

// ----- local bind -----

bool ZandrelSocket::bindSysCall(const sockaddr *addr, uint32_t len, bool &addrInUse, LogBase &log)
{
    addrInUse = false;
    if (!addr || len == 0) {
        log.logError("Invalid name passed to bindSysCall.");
        return false;
    }
    if (log.m_verboseLogging)
        log.logDataHexBytes("bindSockAddr", reinterpret_cast<const unsigned char *>(addr), len);
    if (::bind(getSocketHandle(), addr, len) != 0) {
        addrInUse = SocketSys::captureErrno() == 10048;
        logLastSocketError(log);
        log.logError("Socket bind failed.");
        return false;
    }
    if (log.m_verboseLogging)
        log.logInfo("Socket bind successful.");
    return true;
}

bool ZandrelSocket::bindIpv4(uint16_t port, const char *addr, bool &addrInUse, LogBase &log)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = (addr && *addr) ? inet_addr(addr) : htonl(INADDR_ANY);
    if (!bindSysCall(reinterpret_cast<sockaddr *>(&sa), sizeof sa, addrInUse, log))
        return false;
    m_boundIpv6 = false;
    return true;
}

bool ZandrelSocket::bindIpv6(uint16_t port, const char *addr, bool &addrInUse, LogBase &log)
{
    addrInUse = false;
    sockaddr_in6 sa{};
    sa.sin6_family = AF_INET6;
    sa.sin6_port = htons(port);
    if (addr && *addr && !parseIpv6Text(addr, sa.sin6_addr.s6_addr)) {
        log.logError("Invalid IPv6 address");
        log.logData("ipv6Addr", addr);
        return false;
    }
    if (!bindSysCall(reinterpret_cast<sockaddr *>(&sa), sizeof sa, addrInUse, log))
        return false;
    m_boundIpv6 = true;
    return true;
}

bool ZandrelSocket::bindForFamily(bool ipv6, uint16_t port, const char *addr, LogBase &log)
{
    bool inUse = false;
    return ipv6 ? bindIpv6(port, addr, inUse, log) : bindIpv4(port, addr, inUse, log);
}

// The local and peer addresses of a socket as text and port.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "core/log/LogBase.h"
#include "net/socket/IpAddressText.h"
#include "net/socket/SocketErrors.h"
#include "net/socket/SocketSys.h"
#include "net/socket/ZandrelSocket.h"

namespace {

void appendIpv4(const in_addr &a, StringBuffer &ip)
{
    char text[INET_ADDRSTRLEN];
    if (inet_ntop(AF_INET, &a, text, sizeof text))
        ip.append(text);
}

} // namespace

bool ZandrelSocket::getLocalAddress(StringBuffer &ip, int32_t &port, LogBase &log)
{
    return m_family == SocketSys::kFamilyIpv4 ? zd_getsockname_ipv4(ip, port, log) : zd_getsockname_ipv6(ip, port, log);
}

bool ZandrelSocket::zd_getsockname_ipv4(StringBuffer &ip, int32_t &port, LogBase &log)
{
    LogContextExitor ctx(log, "zd_getsockname_ipv4");
    ip.clear();
    port = 0;
    if (isInvalid()) {
        log.logError("Cannot get socket name: INVALID_SOCKET.");
        return false;
    }
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(getSocketHandle(), reinterpret_cast<sockaddr *>(&sa), &len) != 0) {
        SocketSys::captureErrno();
        log.logError("Failed to getsockname");
        logLastSocketError(log);
        return false;
    }
    appendIpv4(sa.sin_addr, ip);
    port = ntohs(sa.sin_port);
    return true;
}

bool ZandrelSocket::zd_getsockname_ipv6(StringBuffer &ip, int32_t &port, LogBase &log)
{
    LogContextExitor ctx(log, "zd_getsockname_ipv6");
    ip.clear();
    port = 0;
    if (isInvalid()) {
        log.logError("Cannot get socket name: INVALID_SOCKET.");
        return false;
    }
    sockaddr_in6 sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(getSocketHandle(), reinterpret_cast<sockaddr *>(&sa), &len) != 0) {
        SocketSys::captureErrno();
        log.logError("Failed to getsockname ipv6");
        logLastSocketError(log);
        return false;
    }
    formatIpAddress(SocketSys::kFamilyIpv6, sa.sin6_addr.s6_addr, ip);
    port = ntohs(sa.sin6_port);
    return true;
}

bool ZandrelSocket::getPeerAddress(StringBuffer &ip, int32_t &port)
{
    ip.clear();
    port = 0;
    if (isInvalid())
        return false;
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (::getpeername(getSocketHandle(), reinterpret_cast<sockaddr *>(&ss), &len) != 0)
        return false;
    if (m_family == SocketSys::kFamilyIpv6) {
        const auto &sa = reinterpret_cast<const sockaddr_in6 &>(ss);
        formatIpAddress(SocketSys::kFamilyIpv6, sa.sin6_addr.s6_addr, ip);
        port = ntohs(sa.sin6_port);
    } else {
        const auto &sa = reinterpret_cast<const sockaddr_in &>(ss);
        appendIpv4(sa.sin_addr, ip);
        port = ntohs(sa.sin_port);
    }
    return true;
}

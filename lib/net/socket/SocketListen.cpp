// The server side of a socket: listening sockets, accepting within a time
// limit, and the local host's name and address.
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <cstring>
#include <mutex>
#include <new>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "crypto/rng/ZandrelRand.h"
#include "net/socket/HostnameResolve.h"
#include "net/socket/IpAddressText.h"
#include "net/socket/PortNumber.h"
#include "net/socket/SocketErrors.h"
#include "net/socket/SocketListen.h"
#include "net/socket/SocketParams.h"
#include "net/socket/SocketSys.h"
#include "net/socket/TcpSettings.h"
#include "net/socket/WinsockStartup.h"
#include "net/socket/ZandrelSocket.h"

namespace {

StringBuffer trimmedClientAddress(_clsTcp &settings)
{
    StringBuffer a(settings.clientIpAddress());
    a.trimWhitespace();
    return a;
}

const char *orNull(const StringBuffer &sb) { return sb.isEmpty() ? nullptr : sb.getString(); }

// 0 asks the system for a free port; any other number must be a port, since
// the bind would narrow a larger one into another.
bool listenPortInRange(int32_t port, const char *tag, LogBase &log)
{
    return port == 0 || checkPortInRange(port, tag, log);
}

} // namespace

bool ZandrelSocket::createForListening(_clsTcp &settings, LogBase &log)
{
    LogContextExitor ctx(log, "createForListening");
    const bool ok = settings.get_PreferIpv6() ? createSocket_ipv6(settings, log, false)
                                              : createSocket_ipv4(settings, log, false);
    if (!ok)
        log.logError("Failed to create socket.");
    return ok;
}

bool ZandrelSocket::listenOnPort(_clsTcp &settings, int32_t &port, int32_t backlog, SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(log, "listenOnPort");
    if (!listenPortInRange(port, "port", log) || !createForListening(settings, log))
        return false;
    const StringBuffer addr = trimmedClientAddress(settings);
    uint32_t limit = static_cast<uint32_t>(settings.get_ConnectTimeoutMs());
    if (limit == 0 || limit > 2000)
        limit = 2000;
    const bool v6 = settings.get_PreferIpv6();
    const uint32_t start = SocketSys::tickCount();
    LogNull quiet;
    bool bound = false, first = true;
    for (;;) {
        bool inUse = false;
        LogBase &l = first ? log : quiet;
        const uint16_t p = static_cast<uint16_t>(port);
        bound = v6 ? bindIpv6(p, orNull(addr), inUse, l) : bindIpv4(p, orNull(addr), inUse, l);
        first = false;
        if (bound || !inUse || sp.monitorAbortCheck(log) || SocketSys::tickCount() - start >= limit)
            break;
        PsdkWin32::sleepMs(100);
    }
    if (!bound)
        return false;
    if (port == 0) {
        StringBuffer ip;
        if (!(v6 ? zd_getsockname_ipv6(ip, port, log) : zd_getsockname_ipv4(ip, port, log))) {
            log.logError("Failed to get allocated port for listening.");
            return false;
        }
    }
    if (::listen(getSocketHandle(), backlog) != 0) {
        SocketSys::captureErrno();
        log.logError("listen failed.");
        logLastSocketError(log);
        return false;
    }
    m_listening = true;
    return true;
}

bool ZandrelSocket::bindListener(_clsTcp &settings, uint16_t port, LogBase &log)
{
    const StringBuffer addr = trimmedClientAddress(settings);
    return bindForFamily(settings.get_PreferIpv6(), port, orNull(addr), log);
}

bool ZandrelSocket::listenSingle(_clsTcp &settings, uint16_t port, bool exclusive, LogBase &log)
{
    closeSocket();
    if (!createForListening(settings, log) || (exclusive && !setExclusiveAddrUse(true)))
        return false;
    if (!bindListener(settings, port, log)) {
        if (!exclusive)
            log.logError("Failed to bind socket.");
        closeSocket();
        return false;
    }
    if (::listen(getSocketHandle(), 1) != 0) {
        log.logError("Failed to listen on socket.");
        closeSocket();
        return false;
    }
    m_listening = true;
    return true;
}

bool ZandrelSocket::listenAnyPort(_clsTcp &settings, LogBase &log) { return listenSingle(settings, 0, false, log); }

bool ZandrelSocket::listenOnPortExclusive(_clsTcp &settings, int32_t port, LogBase &log)
{
    return listenPortInRange(port, "port", log) && listenSingle(settings, static_cast<uint16_t>(port), true, log);
}

bool ZandrelSocket::listenInPortRange(_clsTcp &settings, int32_t first, int32_t last, int32_t backlog, LogBase &log)
{
    closeSocket();
    if (!listenPortInRange(first, "startingPort", log) || !listenPortInRange(last, "endingPort", log))
        return false;
    if (!createForListening(settings, log) || !setExclusiveAddrUse(true))
        return false;
    if (last < first)
        last = first;
    const int32_t start =
        static_cast<int32_t>(ZandrelRand::randomIntInRange(static_cast<uint32_t>(first), static_cast<uint32_t>(last)));
    LogNull quiet;
    int32_t p = start;
    do {
        if (bindListener(settings, static_cast<uint16_t>(p), quiet)) {
            log.logDataLong("port", p);
            if (::listen(getSocketHandle(), backlog) != 0) {
                log.logError("Failed to listen on socket.");
                closeSocket();
                return false;
            }
            m_listening = true;
            return true;
        }
        p = p >= last ? first : p + 1;
    } while (p != start);
    log.logError("Failed to find usable port in range");
    log.logDataLong("startingPort", first);
    log.logDataLong("endingPort", last);
    return false;
}

bool ZandrelSocket::acceptNextConnection(ZandrelSocket &receiver, bool serverSide, uint32_t maxWaitMs,
                                         SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(log, "acceptNextConnection");
    sp.clearResultFlags();
    if (isInvalid()) {
        log.logError("No socket for accepting a connection.");
        return false;
    }
    if (maxWaitMs != 0 || sp.isBackgroundTask()) {
        if (!waitReadableSocket(maxWaitMs, sp, log)) {
            sp.logSocketResults("waitingToAcceptConnection", log);
            return false;
        }
    }
    sockaddr_storage ss{};
    socklen_t len = m_boundIpv6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    int fd;
    do {
        fd = ::accept4(getSocketHandle(), reinterpret_cast<sockaddr *>(&ss), &len, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        SocketSys::captureErrno();
        logLastSocketError(log);
        log.logError("accept socket call returned INVALID_SOCKET");
        return false;
    }
    receiver.adoptAcceptedSocket(fd, serverSide, m_boundIpv6, log);
    return true;
}

void ZandrelSocket::adoptAcceptedSocket(int handle, bool serverSide, bool ipv6, LogBase &log)
{
    if (!isInvalid())
        closeSocket();
    m_socket.store(handle);
    applyBufSizes(log);
    setNonBlocking();
    m_family = ipv6 ? SocketSys::kFamilyIpv6 : SocketSys::kFamilyIpv4;
    m_connected = handle >= 0;
    m_acceptedAsServer = handle >= 0 && serverSide;
    m_finSent = false;
}

// ----- the local host -----

namespace {
std::once_flag g_hostnameOnce;
StringBuffer *g_cachedHostname = nullptr;
} // namespace

bool getLocalHostname(StringBuffer &out, LogBase &log)
{
    LogContextExitor ctx(log, "getLocalHostname", log.m_verboseLogging);
    if (!ensureWinsockStarted())
        return false;
    char name[500] = {};
    if (::gethostname(name, sizeof name - 1) == 0 && name[0]) {
        out.setString(name);
        return true;
    }
    out.setString("localhost");
    return false;
}

bool getLocalHostnameCached(StringBuffer &out, LogBase &log)
{
    bool ok = true;
    std::call_once(g_hostnameOnce, [&] {
        StringBuffer name;
        ok = getLocalHostname(name, log);
        if (ok && name.getSize() < 200)
            g_cachedHostname = new (std::nothrow) StringBuffer(name);
        out.setSb(name);
    });
    if (g_cachedHostname) {
        out.setSb(*g_cachedHostname);
        return true;
    }
    return ok ? true : getLocalHostname(out, log);
}

bool localIpv4ForHost(const char *host, StringBuffer &out)
{
    StringBuffer name(host ? host : "");
    name.trimWhitespace();
    if (name.isEmpty() || name.equalsIgnoreCase("localhost"))
        name.setString("127.0.0.1");
    LogNull log;
    ZdHostEntry entry;
    if (!zd_gethostbyname(name.getString(), entry, log))
        return false;
    uint32_t addr = entry.addresses[0];
    out.clear();
    formatIpv4Address(reinterpret_cast<const unsigned char *>(&addr), out);
    if (out.equals("169.254.80.80") && entry.addresses.size() > 1) {
        addr = entry.addresses[1];
        out.clear();
        formatIpv4Address(reinterpret_cast<const unsigned char *>(&addr), out);
    }
    return true;
}

bool getLocalIpAddress(StringBuffer &out, LogBase &log)
{
    StringBuffer name;
    return getLocalHostnameCached(name, log) && localIpv4ForHost(name.getString(), out);
}

bool sendWakeOnLan(const char *macHex, const char *broadcastIp, LogBase &log)
{
    LogContextExitor ctx(log, "sendWakeOnLan");
    if (!ensureWinsockStarted())
        return false;
    DataBuffer mac;
    if (!macHex || !StringBuffer::decodeHexText(macHex, static_cast<uint32_t>(std::strlen(macHex)), mac) ||
        mac.getSize() != 6) {
        log.logError("MAC address must be 6 bytes in length");
        log.logData("macAddrHex", macHex ? macHex : "");
        return false;
    }
    unsigned char packet[102];
    std::memset(packet, 0xFF, 6);
    for (int i = 0; i < 16; ++i)
        std::memcpy(packet + 6 + 6 * i, mac.getData(), 6);
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SocketSys::captureErrno();
        logLastSocketError(log);
        return false;
    }
    bool ok = false;
    const int on = 1;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        log.logError("Failed to set SO_BROADCAST socket option.");
        log.logLastWindowsError();
    } else if (::bind(fd, reinterpret_cast<sockaddr *>(&any), sizeof any) != 0) {
        SocketSys::captureErrno();
        logLastSocketError(log);
        log.logError("Failed to bind socket for Wake on Lan");
    } else {
        log.logData("broadcastIpAddress", broadcastIp ? broadcastIp : "");
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(9);
        to.sin_addr.s_addr = inet_addr(broadcastIp ? broadcastIp : "");
        if (::sendto(fd, packet, sizeof packet, MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&to), sizeof to) < 0) {
            SocketSys::captureErrno();
            logLastSocketError(log);
            log.logError("Failed to send Wake on Lan");
        } else {
            log.logInfo("Sent Wake on Lan.");
            ok = true;
        }
    }
    ::close(fd);
    return ok;
}

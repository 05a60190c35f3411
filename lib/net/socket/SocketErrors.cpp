#include "net/socket/SocketErrors.h"

#include <cstdio>

#include "core/log/LogBase.h"
#include "net/socket/SocketParams.h"
#include "net/socket/SocketSys.h"
#include "net/socket/WinsockStartup.h"

namespace {

struct ErrorText {
    int32_t code;
    const char *text;
    const char *info;
};

// The info lines point to the system's own explanation of the condition.
const ErrorText kErrorTexts[] = {
    {10093, "WSANOTINITIALISED A successful WSAStartup must occur before using this function.", nullptr},
    {10035, "WSAEWOULDBLOCK The socket would block.",
     "A non-blocking socket operation could not be completed immediately (see the socket(7) and send(2) manual pages)."},
    {10053, "WSAECONNABORTED An established connection was aborted by the software in your host machine.",
     "The connection was aborted locally, often after a time-out or a protocol error (see tcp(7))."},
    {10050, "WSAENETDOWN The network subsystem or the associated service provider has failed.", nullptr},
    {10047, "WSAEAFNOSUPPORT The specified address family is not supported.", nullptr},
    {10057, "WSAENOTCONN A request to send or receive data was disallowed because the socket is not connected.", nullptr},
    {10036,
     "WSAEINPROGRESS A blocking Windows Sockets 1.1 call is in progress, or the service provider is still processing a "
     "callback function.",
     nullptr},
    {10024, "WSAEMFILE No more socket descriptors are available.", nullptr},
    {10055, "WSAENOBUFS No buffer space is available. The socket cannot be created.", nullptr},
    {10043, "WSAEPROTONOSUPPORT The specified protocol is not supported.", nullptr},
    {10041, "WSAEPROTOTYPE The specified protocol is the wrong type for this socket.", nullptr},
    {10044, "WSAESOCKTNOSUPPORT The specified socket type is not supported in this address family.", nullptr},
    {10051, "WSAENETUNREACH A socket operation was attempted to an unreachable network.", nullptr},
    {10060,
     "WSAETIMEDOUT A connection attempt failed because the connected party did not properly respond after a period of "
     "time, or established connection failed because connected host has failed to respond.",
     nullptr},
    {10061, "WSAECONNREFUSED No connection could be made because the target machine actively refused it.", nullptr},
    {10054, "WSAECONNRESET An existing connection was forcibly closed by the remote host.",
     "The peer reset the connection (RST), for example because it closed with unread data (see tcp(7))."},
    {10048, "WSAEADDRINUSE Only one usage of each socket address (protocol/network address/port) is normally permitted.",
     nullptr},
    {10013, "WSAEACCES An attempt was made to access a socket in a way forbidden by its access permissions.", nullptr},
    {10022, "WSAEINVAL An invalid argument was supplied.", nullptr},
    {10049, "WSAEADDRNOTAVAIL Cannot assign requested address.", nullptr},
    {10106, "WSAEPROVIDERFAILEDINIT The requested service provider could not be loaded or initialized.", nullptr},
    {11001, "WSAHOST_NOT_FOUND No such host is known.", nullptr},
    {11004, "WSANO_DATA The requested name is valid, but no data of the requested type was found.",
     "WSANO_DATA typically indicates a problem with DNS -- possibly a missing CNAME record for the host."},
};

int32_t errorKind(int32_t code)
{
    switch (code) {
    case 10054: return 1;
    case 10053: return 2;
    case 10035: return 3;
    default: return 4;
    }
}

} // namespace

void logSocketError(int32_t code, SocketParams *sp, LogBase &log)
{
    if (sp)
        sp->m_socketErrorKind = errorKind(code);
    if (code == 0) {
        if (log.m_verboseLogging)
            log.logInfo("No socket error. (errno=0)");
        return;
    }
    for (const ErrorText &e : kErrorTexts) {
        if (e.code != code)
            continue;
        log.logData("SocketError", e.text);
        if (e.info)
            log.logInfo(e.info);
        if (code == 10106)
            startWinsock(log);
        return;
    }
    char text[32];
    std::snprintf(text, sizeof text, "Error 0x%x", static_cast<unsigned>(code));
    log.logData("SocketError", text);
    log.logError("Check to make sure the connection is not blocked by a firewall or anti-virus port filtering.");
}

int32_t logLastSocketError(LogBase &log)
{
    const int32_t code = SocketSys::lastError();
    logSocketError(code, nullptr, log);
    return code;
}

void logConnectFailReason(int32_t reason, LogBase &log)
{
    switch (reason) {
    case 1: log.logError("Empty hostname"); return;
    case 2: log.logError("DNS lookup failed"); return;
    case 3: log.logError("DNS timeout"); return;
    case 4: log.logError("App aborted in event callback"); return;
    case 5: log.logError("Internal error"); return;
    case 6:
        log.logError("Timeout");
        log.logError("A few possible causes for a connection timeout are:");
        log.logError("- The remote host is not reachable (perhaps a firewall is blocking the connection on the remote end).");
        log.logError("- Your ISP is blocking the outbound connection (this is common for SMTP port 25).");
        log.logError("- If your timeout is too short, then maybe the server is just too slow to accept the connection.");
        return;
    case 7:
        log.logError("Connection rejected");
        log.logError("A few possible causes for a connection being rejected are:");
        log.logError("- A firewall (software or hardware), such as Windows Firewall, is blocking the connection .");
        log.logError("- Nothing is listening at the remote host:port");
        return;
    case 104: log.logError("No server certificate"); return;
    case 106: log.logError("Server certificate validation failed"); return;
    case 108: log.logError("App-defined server certificate requirements failure"); return;
    default: {
        char text[16];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(reason));
        log.logError(text);
        return;
    }
    }
}

// SOCKS4 (target resolved here) and SOCKS5 (RFC 1928, with RFC 1929 user name
// and password) through the SOCKS settings of the connection settings.
#pragma once

#include <cstdint>

#include "core/strings/StringBuffer.h"

// Offers the proxy connection as static methods that keep no state: socket, settings and result
// flags all belong to the caller. Either connect method returns true once the proxy has accepted
// the request, and the socket then talks to the target.
class LogBase;
class SocketParams;
class XString;
class ZandrelSocket;
class _clsTcp;

class SocksClient {
public:
    virtual ~SocksClient() = default;

    static bool Socks4Connect(ZandrelSocket &sock, StringBuffer &targetHost, int32_t targetPort, uint32_t timeoutMs,
                              _clsTcp &settings, SocketParams &sp, LogBase &log);
    static bool Socks5Connect(ZandrelSocket &sock, StringBuffer &targetHost, int32_t targetPort, uint32_t timeoutMs,
                              _clsTcp &settings, SocketParams &sp, LogBase &log);
    static bool resolveTargetIpv4(ZandrelSocket &sock, StringBuffer &targetHost, uint32_t timeoutMs, SocketParams &sp,
                                  LogBase &log, XString &ipText);

private:
    // Expects a socket already connected to the proxy and a trimmed target of 1 to 255 bytes; ipv4
    // is read only when ipv4Target is true.
    static bool socks5Handshake(ZandrelSocket &sock, const StringBuffer &target, bool ipv4Target,
                                const unsigned char *ipv4, int32_t targetPort, _clsTcp &settings, uint32_t timeoutMs,
                                SocketParams &sp, LogBase &log);
};

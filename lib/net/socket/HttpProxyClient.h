// HTTP/1.1 CONNECT tunnels through an HTTP proxy, with Basic and NTLM proxy
// authentication and one retry after a 407.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"

class LogBase;
class SocketParams;
class XString;
class ZandrelSocket;
class _clsTcp;

class HttpProxyClient {
public:
    virtual ~HttpProxyClient() = default;

    static bool httpProxyConnect(bool forTls, ZandrelSocket &sock, StringBuffer &targetHost, int32_t targetPort,
                                 uint32_t timeoutMs, _clsTcp &settings, SocketParams &sp, LogBase &log);
    static bool proxyConnectNtlm(StringBuffer &proxyHost, int32_t proxyPort, StringBuffer &targetHost,
                                 int32_t targetPort, XString &userName, XString &password, XString &domain,
                                 ZandrelSocket &sock, uint32_t timeoutMs, _clsTcp &settings, SocketParams &sp,
                                 LogBase &log, bool &freshConnection);
    static bool readChunkedProxyResponse(ZandrelSocket &sock, uint32_t timeoutMs, SocketParams &sp, LogBase &log,
                                         DataBuffer &body);
    // The three-digit status of an "HTTP/1.x NNN reason" line, or -1.
    static int32_t parseStatusCode(const StringBuffer &statusLine);
    // The request text with every Proxy-Authorization value replaced, for the log.
    static void redactProxyAuthorization(StringBuffer &request);

private:
    // The header and the body behind it; failText is logged when no header arrives.
    static bool readResponse(ZandrelSocket &sock, uint32_t timeoutMs, SocketParams &sp, LogBase &log,
                             StringBuffer &header, const char *failText);
    // Logs the request with its credentials hidden, then sends it.
    static bool sendRequest(ZandrelSocket &sock, StringBuffer &request, const char *logTag, uint32_t timeoutMs,
                            SocketParams &sp, LogBase &log);
    static void buildConnectRequest(const StringBuffer &targetHost, int32_t targetPort, const char *authLine,
                                    StringBuffer &request);
};

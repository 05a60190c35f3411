// One keep-alive connection of the HTTP engine to one host and port: opened
// directly, to a plain HTTP proxy or through its CONNECT tunnel, reused while
// its socket stays connected, closed when a response asks for it.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/objects/ZandrelObject.h"
#include "core/strings/StringBuffer.h"
#include "net/socket/HttpProxyClientSettings.h"
#include "net/socket/LoggedSocket2.h"
#include "net/socket/SocketDataReceiver.h"

class HttpControl;
class HttpResult;
class LogBase;
class ProgressMonitor;
class SocketParams;
class TlsSessionInfo;
class _clsTls;

class HttpConnection : public ZandrelObject, public _clsHttpProxyClient, public SocketDataReceiver {
public:
    HttpConnection() = default;
    ~HttpConnection() override;
    HttpConnection(const HttpConnection &) = delete;
    HttpConnection &operator=(const HttpConnection &) = delete;

    bool openHttpConnection(HttpControl &control, _clsTls &client, const char *host, int32_t port, bool tls,
                            bool hostIsIpv6, SocketParams &sp, LogBase &log);
    void quickCloseHttpConnection(ProgressMonitor *pm, LogBase &log);
    void cleanCloseHttpConnection(uint32_t readTimeoutMs, ProgressMonitor *pm, LogBase &log);
    void checkCloseConnection(HttpControl &control, HttpResult &result, ProgressMonitor *pm, LogBase &log);
    bool handleReceivedData(const unsigned char *bytes, uint32_t n, bool &done, void *reserved,
                            LogBase &log) override;

    const StringBuffer &getHost() const { return host; }
    int32_t getPort() const { return port; }
    bool isClosed() const { return host.isEmpty(); }
    void setSessionLogFilename(const XString &path) { socket.setTrafficLog(path); }
    void setSendThrottle(int32_t bytesPerSec) { socket.setSendThrottle(bytesPerSec); }
    void setRecvThrottle(int32_t bytesPerSec) { socket.setRecvThrottle(bytesPerSec); }

    // The session of the last TLS connect, offered at the next one, and the host
    // it came from (kept after a close). The caller takes the session over; a
    // session set replaces (and deletes) the one held.
    TlsSessionInfo *takeTlsSession();
    void setTlsSession(TlsSessionInfo *session, const StringBuffer &fromHost);
    bool hasTlsSession() const { return m_tlsSession != nullptr; }
    const StringBuffer &tlsSessionHost() const { return m_tlsSessionHost; }

    // The host as stored: lower case, no scheme, slashes, port or blanks.
    static void normalizeHost(const char *given, bool hostIsIpv6, StringBuffer &out);

    StringBuffer host;
    int32_t port = 80;
    uint8_t tls = 0;
    uint8_t proxyTunnel = 1;
    StringBuffer authorization;
    LoggedSocket2 socket;
    DataBuffer receivedBytes;
    uint8_t lostReadingHeader = 0;
    uint8_t lostSendingHeader = 0;
    uint8_t newlyConnected = 0;
    // What the pool matches the connection by (set by the pool).
    StringBuffer poolKey;

private:
    bool connectSocket(HttpControl &control, _clsTls &client, const StringBuffer &proxyHost, int32_t proxyPort,
                       SocketParams &sp, LogBase &log);
    void socketOptions(_clsTls &client, LogBase &log);
    // The TLS connect offering the held session; the new connection's session is kept after it.
    bool connectOfferingSession(SocketParams &sp, _clsTls &client, uint32_t timeoutMs, LogBase &log);

    TlsSessionInfo *m_tlsSession = nullptr;
    StringBuffer m_tlsSessionHost;
};

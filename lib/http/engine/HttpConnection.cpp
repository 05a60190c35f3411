#include "http/engine/HttpConnection.h"

#include <cstring>
#include <new>

#include "core/log/LogBase.h"
#include "core/progress/ProgressMonitor.h"
#include "http/engine/HttpControl.h"
#include "http/engine/HttpResult.h"
#include "net/socket/SocketParams.h"
#include "net/tls/TlsSessionInfo.h"
#include "net/tls/TlsSettings.h"

namespace {

constexpr uint32_t kHeaderSearchLimit = 40000;

bool headerEndWithin(const DataBuffer &bytes, uint32_t limit)
{
    const uint32_t n = bytes.getSize() < limit ? bytes.getSize() : limit;
    const unsigned char *p = bytes.getData();
    for (uint32_t i = 0; i + 1 < n; ++i) {
        if (p[i] != '\n')
            continue;
        if (p[i + 1] == '\n')
            return true;
        if (i + 2 < n && p[i + 1] == '\r' && p[i + 2] == '\n')
            return true;
    }
    return false;
}

} // namespace

HttpConnection::~HttpConnection()
{
    host.clear();
    delete m_tlsSession;
}

TlsSessionInfo *HttpConnection::takeTlsSession()
{
    TlsSessionInfo *s = m_tlsSession;
    m_tlsSession = nullptr;
    return s;
}

void HttpConnection::setTlsSession(TlsSessionInfo *session, const StringBuffer &fromHost)
{
    if (session != m_tlsSession)
        delete m_tlsSession;
    m_tlsSession = session;
    m_tlsSessionHost.setString(fromHost.getString());
}

void HttpConnection::normalizeHost(const char *given, bool hostIsIpv6, StringBuffer &out)
{
    out.setString(given ? given : "");
    out.toLowerCase();
    out.replaceAll("https://", "");
    out.replaceAll("http://", "");
    out.replaceAll("/", "");
    if (!hostIsIpv6)
        out.chopAtFirstChar(':');
    out.trimWhitespace();
}

void HttpConnection::quickCloseHttpConnection(ProgressMonitor *pm, LogBase &log)
{
    socket.close(true, true, 10, log, pm);
    host.clear();
}

void HttpConnection::cleanCloseHttpConnection(uint32_t readTimeoutMs, ProgressMonitor *pm, LogBase &log)
{
    socket.close(false, true, readTimeoutMs, log, pm);
    host.clear();
}

void HttpConnection::checkCloseConnection(HttpControl &control, HttpResult &result, ProgressMonitor *pm,
                                          LogBase &log)
{
    StringBuffer value;
    result.response.getHeaderField("connection", value);
    value.trimWhitespace();
    if (value.isEmpty() && !hostname().isEmpty()) {
        result.response.getHeaderField("proxy-connection", value);
        value.trimWhitespace();
    }
    if (!value.equalsIgnoreCase("close"))
        return;
    log.logInfo("Response includes connection:close header (or proxy-connection:close header)");
    if (pm)
        pm->progressInfo("HttpInfo", "Connection:close header is present (or proxy-connection:close header)");
    cleanCloseHttpConnection(static_cast<uint32_t>(control.ReadTimeoutMs), pm, log);
}

bool HttpConnection::handleReceivedData(const unsigned char *bytes, uint32_t n, bool &done, void *, LogBase &log)
{
    if (bytes && n)
        receivedBytes.append(bytes, n);
    if (headerEndWithin(receivedBytes, kHeaderSearchLimit)) {
        done = true;
        log.logInfo("Found end of response header...");
    }
    return true;
}

bool HttpConnection::openHttpConnection(HttpControl &control, _clsTls &client, const char *givenHost, int32_t givenPort,
                                        bool useTls, bool hostIsIpv6, SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(log, "openHttpConnection");
    newlyConnected = 0;
    sp.clearResultFlags();
    if (socket.isConnectedAndWritable(sp, log)) {
        // Bytes that came after the last answer (more than it declared, or a
        // body where none may be) would be read as the answer to this request.
        if (!socket.hasUnreadBytes()) {
            log.logInfo("Using existing connection.");
            return true;
        }
        log.logInfo("Closing a kept connection that holds unread bytes.");
    }
    quickCloseHttpConnection(sp.m_progressMonitor, log);
    control.ProxyTunnel = 0;
    normalizeHost(givenHost, hostIsIpv6, host);
    port = givenPort;
    tls = useTls ? 1 : 0;
    proxyTunnel = 0;
    copyHttpProxySettings(client);
    if (tls && port == 80)
        log.logError("SSL on port 80 is probably incorrect!  Normally HTTP on port 80 is non-SSL and port 443 is for SSL.");
    if (!tls && port == 443)
        log.logError("No SSL on port 443 is probably incorrect!  Normally HTTP on port 80 is non-SSL and port 443 is for SSL.");

    StringBuffer proxyHost;
    int32_t proxyPort = 80;
    getHttpProxyHostAndPort(tls != 0, host.getString(), proxyHost, proxyPort, log);
    if (!proxyHost.isEmpty()) {
        log.logInfo("Opening connection through an HTTP proxy.");
        log.logDataSb("proxyDomain", proxyHost);
        log.logDataLong("proxyPort", proxyPort);
    } else {
        log.logInfo("Opening connection directly to HTTP server.");
    }
    log.logDataSb("httpHostname", host);
    log.logDataLong("httpPort", port);
    log.logDataLong("tls", tls);
    if (!client.clientIpAddress().isEmpty())
        log.logDataSb("bindIp", client.clientIpAddress());
    if (log.m_verboseLogging) {
        log.logDataLong("bUsingHttpProxy", proxyHost.isEmpty() ? 0 : 1);
        log.logDataXString("httpProxyAuthMethod", authMethod());
    }
    if (!proxyHost.isEmpty() && (tls || proxyAuthNeedsTunnel())) {
        if (log.m_verboseLogging)
            log.logInfo("Using a CONNECT tunnel...");
        control.ProxyTunnel = 1;
        proxyTunnel = 1;
    }
    const bool ok = connectSocket(control, client, proxyHost, proxyPort, sp, log);
    if (!ok) {
        sp.logSocketResults("connect", log);
        quickCloseHttpConnection(sp.m_progressMonitor, log);
        return false;
    }
    socketOptions(client, log);
    newlyConnected = 1;
    log.logInfo(tls ? "HTTPS secure channel established." : "HTTP connection succeeded.");
    return true;
}

bool HttpConnection::connectSocket(HttpControl &control, _clsTls &client, const StringBuffer &proxyHost,
                                   int32_t proxyPort, SocketParams &sp, LogBase &log)
{
    const uint32_t timeoutMs = static_cast<uint32_t>(control.ReadTimeoutMs);
    if (proxyHost.isEmpty() || proxyTunnel)
        return tls ? connectOfferingSession(sp, client, timeoutMs, log)
                   : socket.connect(host, port, false, client, timeoutMs, sp, log);
    log.logInfo("Connecting to the HTTP proxy without using a CONNECT tunnel.");
    // The socket layer would tunnel to the target through the proxy settings;
    // here the proxy itself is the peer.
    _clsTls direct;
    direct.put_ConnectTimeoutMs(client.get_ConnectTimeoutMs());
    StringBuffer peer(proxyHost);
    return socket.connect(peer, proxyPort, false, direct, timeoutMs, sp, log);
}

bool HttpConnection::connectOfferingSession(SocketParams &sp, _clsTls &client, uint32_t timeoutMs, LogBase &log)
{
    sp.m_resumeSession = m_tlsSession != nullptr;
    sp.m_tlsSession = m_tlsSession;
    const bool ok = socket.connect(host, port, true, client, timeoutMs, sp, log);
    sp.m_resumeSession = false;
    sp.m_tlsSession = nullptr;
    if (!ok)
        return false;
    // Only a connection that passed its checks leaves a session to resume.
    if (!m_tlsSession)
        m_tlsSession = new (std::nothrow) TlsSessionInfo();
    if (m_tlsSession && socket.saveTlsSession(*m_tlsSession))
        m_tlsSessionHost.setString(host.getString());
    return true;
}

void HttpConnection::socketOptions(_clsTls &client, LogBase &log)
{
    if (client.get_SoRcvBuf() != 0)
        socket.setRecvBufSize(static_cast<uint32_t>(client.get_SoRcvBuf()), log);
    if (client.get_SoSndBuf() != 0)
        socket.setSendBufSize(static_cast<uint32_t>(client.get_SoSndBuf()), log);
    socket.setKeepAlive(true, log);
    socket.setTcpNoDelay(true, log);
    socket.setPerfEvents(true);
    if (log.m_verboseLogging)
        socket.logSocketOptions(log);
}

#include "http/engine/HttpConnPool.h"

#include <new>

#include "core/log/LogBase.h"
#include "http/engine/HttpConnection.h"
#include "http/engine/HttpControl.h"
#include "http/engine/RecentTlsSession.h"
#include "net/socket/SocketSys.h"
#include "net/tls/TlsSettings.h"

namespace {

// "proxy host:port" for requests that share an untunnelled proxy connection,
// else "host:port:tls" of the target.
void poolKeyFor(const char *host, int32_t port, bool isTls, _clsTls &client, StringBuffer &key, LogBase &log)
{
    key.clear();
    StringBuffer target;
    HttpConnection::normalizeHost(host, false, target);
    StringBuffer proxyHost;
    int32_t proxyPort = 80;
    client.getHttpProxyHostAndPort(isTls, target.getString(), proxyHost, proxyPort, log);
    if (!proxyHost.isEmpty() && !isTls && !client.proxyAuthNeedsTunnel()) {
        proxyHost.toLowerCase();
        key.append("proxy ");
        key.append(proxyHost.getString());
        key.append(":");
        key.appendInt(proxyPort);
        return;
    }
    key.append(target.getString());
    key.append(":");
    key.appendInt(port);
    key.append(isTls ? ":1" : ":0");
}

} // namespace

HttpConnPool::HttpConnPool()
{
    connections.setOwnsItems(true);
    recentTlsSessions.setOwnsItems(true);
}

HttpConnPool::~HttpConnPool()
{
    CritSecExitor lock(this);
    connections.removeAllObjects();
    recentTlsSessions.removeAllObjects();
}

void HttpConnPool::saveTlsSession(HttpConnection &conn)
{
    CritSecExitor lock(this);
    TlsSessionInfo *session = conn.takeTlsSession();
    if (!session)
        return;
    auto *saved = new (std::nothrow) RecentTlsSession();
    if (!saved) {
        delete session;
        return;
    }
    saved->host.setString(conn.tlsSessionHost().getString());
    saved->tlsSession = session;
    if (!recentTlsSessions.appendObject(saved)) {
        delete saved;
        return;
    }
    if (recentTlsSessions.getSize() > kMaxRecentTlsSessions)
        ZandrelObject::deleteObject(recentTlsSessions.removeAt(0));
}

TlsSessionInfo *HttpConnPool::takeRecentTlsSession(const StringBuffer &host)
{
    CritSecExitor lock(this);
    for (int32_t i = 0; i < recentTlsSessions.getSize(); ++i) {
        auto *saved = static_cast<RecentTlsSession *>(recentTlsSessions.elementAt(i));
        if (!saved || !saved->host.equalsIgnoreCase(host.getString()))
            continue;
        TlsSessionInfo *session = saved->tlsSession;
        saved->tlsSession = nullptr;
        ZandrelObject::deleteObject(recentTlsSessions.removeAt(i));
        return session;
    }
    return nullptr;
}

HttpConnection *HttpConnPool::connectionAt(int32_t index) const
{
    return static_cast<HttpConnection *>(connections.elementAt(index));
}

// A connection leaves the pool; its TLS session stays for the host's next one.
void HttpConnPool::dropConnection(int32_t index)
{
    if (HttpConnection *c = connectionAt(index))
        saveTlsSession(*c);
    ZandrelObject::deleteObject(connections.removeAt(index));
}

void HttpConnPool::setSendThrottleAll(int32_t bytesPerSecond)
{
    CritSecExitor lock(this);
    for (int32_t i = 0; i < connections.getSize(); ++i)
        if (HttpConnection *c = connectionAt(i))
            c->setSendThrottle(bytesPerSecond);
}

void HttpConnPool::setRecvThrottleAll(int32_t bytesPerSecond)
{
    CritSecExitor lock(this);
    for (int32_t i = 0; i < connections.getSize(); ++i)
        if (HttpConnection *c = connectionAt(i))
            c->setRecvThrottle(bytesPerSecond);
}

HttpConnection *HttpConnPool::findAddHttpConn(const char *host, int32_t port, bool isTls, bool forceNew,
                                              HttpControl &, _clsTls &client, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "findAddHttpConn");
    StringBuffer key;
    poolKeyFor(host, port, isTls, client, key, log);
    for (int32_t i = 0; i < connections.getSize();) {
        HttpConnection *c = connectionAt(i);
        if (!c) {
            connections.removeAt(i);
            continue;
        }
        if (!c->poolKey.equals(key.getString())) {
            ++i;
            continue;
        }
        if (forceNew) {
            dropConnection(i);
            break;
        }
        if (maxConnections != 0 && i != connections.getSize() - 1)
            connections.appendObject(connections.removeAt(i));
        return c;
    }
    if (maxConnections != 0 && connections.getSize() == maxConnections)
        dropConnection(0);
    auto *conn = new (std::nothrow) HttpConnection();
    if (!conn)
        return nullptr;
    conn->poolKey.setString(key.getString());
    if (!connections.appendObject(conn)) {
        delete conn;
        return nullptr;
    }
    if (isTls) {
        StringBuffer target;
        HttpConnection::normalizeHost(host, false, target);
        conn->setTlsSession(takeRecentTlsSession(target), target);
    }
    return conn;
}

void HttpConnPool::removeAllHttpConnections(ProgressMonitor *pm, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "removeAllHttpConnections");
    const uint32_t start = SocketSys::tickCount();
    log.logDataLong("numExistingConnections", connections.getSize());
    for (int32_t i = 0; i < connections.getSize(); ++i) {
        HttpConnection *c = connectionAt(i);
        if (!c)
            continue;
        LogContextExitor one(log, "connection");
        log.logDataBracketed("hostname", c->getHost().getString());
        log.logDataLong("port", c->getPort());
        saveTlsSession(*c);
        c->quickCloseHttpConnection(pm, log);
    }
    connections.removeAllObjects();
    log.logElapsedMs("timeToCloseAllConnections", start);
}

void HttpConnPool::removeNonConnected(LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "removeNonConnected");
    for (int32_t i = 0; i < connections.getSize();) {
        HttpConnection *c = connectionAt(i);
        if (!c || c->isClosed())
            dropConnection(i);
        else
            ++i;
    }
}

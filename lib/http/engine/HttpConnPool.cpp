#include "http/engine/HttpConnPool.h"

#include "core/log/LogBase.h"
#include "http/engine/HttpConnection.h"
#include "http/engine/HttpControl.h"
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

HttpConnPool::HttpConnPool() { connections.setOwnsItems(true); }

HttpConnPool::~HttpConnPool()
{
    CritSecExitor lock(this);
    connections.removeAllObjects();
}

HttpConnection *HttpConnPool::connectionAt(int32_t index) const
{
    return static_cast<HttpConnection *>(connections.elementAt(index));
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
            ZandrelObject::deleteObject(connections.removeAt(i));
            break;
        }
        if (maxConnections != 0 && i != connections.getSize() - 1)
            connections.appendObject(connections.removeAt(i));
        return c;
    }
    if (maxConnections != 0 && connections.getSize() == maxConnections)
        ZandrelObject::deleteObject(connections.removeAt(0));
    auto *conn = new (std::nothrow) HttpConnection();
    if (!conn)
        return nullptr;
    conn->poolKey.setString(key.getString());
    if (!connections.appendObject(conn)) {
        delete conn;
        return nullptr;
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
            ZandrelObject::deleteObject(connections.removeAt(i));
        else
            ++i;
    }
}

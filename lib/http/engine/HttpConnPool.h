// The open keep-alive connections of one HTTP client, least recently used
// first. Plain-HTTP requests through an untunnelled proxy share the proxy's
// connections; every other connection belongs to one target host, port and
// TLS flag, so a tunnel never carries requests for another target.
#pragma once

#include <cstdint>

#include "core/containers/ExtPtrArray.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/objects/ZandrelObject.h"
#include "core/strings/XString.h"

class HttpConnection;
class HttpControl;
class LogBase;
class ProgressMonitor;
class TlsSessionInfo;
class _clsTls;

class HttpConnPool : public ZandrelCritSec, public ZandrelObject {
public:
    HttpConnPool();
    ~HttpConnPool() override;
    HttpConnPool(const HttpConnPool &) = delete;
    HttpConnPool &operator=(const HttpConnPool &) = delete;

    int32_t getMaxConnections() const { return maxConnections; }
    void setMaxConnections(int32_t n) { maxConnections = n; }
    void setSendThrottleAll(int32_t bytesPerSecond);
    void setRecvThrottleAll(int32_t bytesPerSecond);

    HttpConnection *findAddHttpConn(const char *host, int32_t port, bool isTls, bool forceNew, HttpControl &control,
                                    _clsTls &client, LogBase &log);
    void removeAllHttpConnections(ProgressMonitor *pm, LogBase &log);
    void removeNonConnected(LogBase &log);
    int32_t numConnections() const { return connections.getSize(); }
    // Moves the connection's TLS session into the list of recent sessions (the 16 newest kept).
    void saveTlsSession(HttpConnection &conn);
    // The oldest saved session for the host (any letter case), handed over; null when none.
    TlsSessionInfo *takeRecentTlsSession(const StringBuffer &host);
    int32_t numRecentTlsSessions() const { return recentTlsSessions.getSize(); }

    static constexpr int32_t kMaxRecentTlsSessions = 16;

    int32_t maxConnections = 10;
    ExtPtrArray connections;
    // RecentTlsSession records, oldest first.
    ExtPtrArray recentTlsSessions;
    XString sessionLogFilename;

private:
    HttpConnection *connectionAt(int32_t index) const;
    void dropConnection(int32_t index);
};

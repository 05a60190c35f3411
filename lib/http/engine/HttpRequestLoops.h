// The request loops of one client call: redirects through the pool, answers
// to 401 and 407, and one retry after a kept-alive connection turned out dead.
// Credentials follow a redirect only within one origin and never from TLS to
// plain HTTP.
#pragma once

#include <cstdint>

class DataBuffer;
class HttpConnPool;
class HttpConnection;
class HttpControl;
class HttpResult;
class LogBase;
class ProgressMonitor;
class SocketParams;
class UrlObject;
class _clsTls;
class _zdHttpRequest;

class HttpRequestLoops {
public:
    virtual ~HttpRequestLoops() = default;

    static bool retryAfterLostConnectionDiscovered2(HttpConnection *conn, HttpConnPool &pool, HttpControl &control,
                                                    _clsTls &client, const char *host, int32_t port, bool tls,
                                                    bool hostIsIpv6, _zdHttpRequest &request, HttpResult &result,
                                                    DataBuffer &body, SocketParams &sp, LogBase &log);
    static bool retryAfterLostConnectionDiscovered1(HttpConnection *conn, HttpConnPool &pool, UrlObject &url,
                                                    HttpControl &control, _clsTls &client, const char *localPath,
                                                    bool append, bool resume, HttpResult &result,
                                                    int64_t &bytesAdded, SocketParams &sp, LogBase &log);
    static bool retryAfterLostConnectionDiscovered3(HttpConnection *conn, HttpConnPool &pool, UrlObject &url,
                                                    const char *verb, HttpControl &control, _clsTls &client,
                                                    DataBuffer &body, HttpResult &result, SocketParams &sp,
                                                    LogBase &log);

    // followed: the call went to another connection after a redirect.
    static bool a_synchronousRequest(HttpConnection *conn, HttpConnPool &pool, HttpControl &control,
                                     _clsTls &client, const char *host, int32_t port, bool tls, bool hostIsIpv6,
                                     _zdHttpRequest &request, HttpResult &result, DataBuffer &body,
                                     SocketParams &sp, LogBase &log, bool &followed);
    static bool a_httpDownload(HttpConnection *conn, HttpConnPool &pool, UrlObject &url, HttpControl &control,
                               _clsTls &client, const char *localPath, bool append, bool resume, HttpResult &result,
                               int64_t &bytesAdded, SocketParams &sp, LogBase &log, bool &followed);
    static bool a_quickReq(HttpConnection *conn, HttpConnPool &pool, UrlObject &url, const char *verb,
                           HttpControl &control, _clsTls &client, DataBuffer &body, HttpResult &result,
                           SocketParams &sp, LogBase &log, bool &followed);

    static bool fireRedirect(ProgressMonitor *pm, const char *requestUrl, const char *location, const char *newUrl);
};

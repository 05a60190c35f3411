// Single lines of an HTTP/1.1 request header written from the client
// settings: the start line, Host, Authorization (Basic, Bearer, OAuth 1.0a),
// Proxy-Authorization, Cookie, and the whole header of a quick request.
// Every operation appends CR LF terminated lines to the caller's buffer.
#pragma once

#include <cstdint>

#include "core/strings/StringBuffer.h"

class HttpControl;
class HttpResult;
class LogBase;
class ProgressMonitor;
class ZandrelSysTime;
class _clsHttpProxyClient;
class _zdHttpRequest;

class HttpRequestBuilder {
public:
    virtual ~HttpRequestBuilder() = default;

    static void addHostHeader(const char *host, int32_t port, StringBuffer &out);
    static void addBasicAuth(HttpControl &control, bool isTls, StringBuffer &out, LogBase &log,
                             ProgressMonitor *progress);
    static void addProxyBasicAuth(_clsHttpProxyClient *proxy, bool isTls, const char *targetHost, StringBuffer &out,
                                  LogBase &log, ProgressMonitor *progress);
    static void addCookies(HttpControl &control, const char *host, bool isTls, const char *path, StringBuffer &out,
                           LogBase &log, ProgressMonitor *progress);
    static void getProxyUrlPrefix(const char *host, int32_t port, bool isTls, HttpControl &control,
                                  _clsHttpProxyClient *client, StringBuffer &out, LogBase &log);
    static bool genStartLine(const char *verb, const char *httpVersion, const char *host, int32_t port, bool isTls,
                             const char *path, const char *query, HttpControl &control,
                             _clsHttpProxyClient *client, StringBuffer &out, StringBuffer &requestTarget,
                             LogBase &log);
    static void buildUrl(const char *host, int32_t port, bool isTls, const char *path, StringBuffer &out);
    static void buildUrlNoDefaultPort(const char *host, bool isTls, int32_t port, const char *path,
                                      StringBuffer &out);
    // Appends the OAuth 1.0a Authorization value (RFC 5849) after the caller's "Authorization: ".
    static bool addOAuth1Header(HttpControl &control, const char *url, const char *verb,
                                const _zdHttpRequest *request, StringBuffer &out, LogBase &log);
    static bool buildQuickRequest(const char *url, const char *host, bool isIpv6, bool isTls, int32_t port,
                                  const char *verb, const char *path, const char *query, HttpControl &control,
                                  _clsHttpProxyClient *client, const char *authorization, HttpResult &result,
                                  bool conditional, const char *etag, ZandrelSysTime &lastModified,
                                  StringBuffer &out, LogBase &log, ProgressMonitor *progress);
};

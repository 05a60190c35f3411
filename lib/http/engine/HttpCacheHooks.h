// Where an exchange meets the client's cookie jar and disk cache. A cache
// entry holds the body offset (32-bit little-endian), the header fields and
// the body.
#pragma once

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"

class HttpConnection;
class HttpControl;
class HttpResult;
class LogBase;
class MimeHeader;
class ProgressMonitor;
class ZandrelSysTime;

class HttpCacheHooks {
public:
    virtual ~HttpCacheHooks() = default;

    // True when the response's cookies were handed to the jar.
    static bool checkSaveCookies(HttpConnection &conn, HttpResult &result, HttpControl &control, LogBase &log,
                                 ProgressMonitor *pm);
    // True on a hit, expired or not, for a request with these fields; the
    // header text carries a status line. A damaged entry is dropped.
    static bool checkHttpCache(const char *url, HttpControl &control, const MimeHeader &request,
                               StringBuffer &header, DataBuffer &body, bool &expired, StringBuffer &etag,
                               ZandrelSysTime &expiry, LogBase &log);
    static void updateCache(HttpControl &control, HttpResult &result, const DataBuffer &body, const char *url,
                            LogBase &log);
    static void computeCacheExpiry(HttpControl &control, HttpResult &result, ZandrelSysTime &expiry, LogBase &log);
    // A directive list that forbids storing: no-store, no-cache, max-age=0 or s-maxage=0.
    static bool forbidsStoring(const StringBuffer &cacheControl);
};

// The settings of one HTTP client: header fields sent with every request,
// authentication data, cookie and cache policy, limits and time-outs, and the
// per-request switches the client sets around a call. Guarded by the client's
// object lock; the engine reads the fields directly.
#pragma once

#include <cstdint>

#include "core/containers/ZdHashMap.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "http/auth/OAuth1Params.h"
#include "http/mime/MimeHeader.h"

class ClsCache;
class LogBase;

class CacheControl {
public:
    virtual ~CacheControl() = default;

    uint8_t cacheFlagA = 1;
    uint8_t cacheFlagB = 0;
    uint8_t UpdateCache = 1;
    uint8_t FetchFromCache = 1;
    uint8_t IgnoreNoCache = 0;
    uint8_t cacheFlagC = 0;
    // Minutes; below 10 counts as 10.
    int32_t DefaultFreshPeriod = 10080;
    int32_t FreshnessAlgorithm = 1;
    int32_t LMFactor = 25;
    int32_t cacheValueA = 525600;
    int32_t cacheValueB = 30;
};

class HttpControl {
public:
    HttpControl();
    virtual ~HttpControl();
    HttpControl(const HttpControl &) = delete;
    HttpControl &operator=(const HttpControl &) = delete;

    // Logs the settings (the password only by its length).
    void logHttpOptions(LogBase &log);

    CacheControl cacheControl;
    ClsCache *Cache = nullptr;
    _zdHashMap MemoryCookieJars;
    uint8_t AllowCookieResponseCaching = 0;
    int32_t UnavailableRetryCount = 0;
    int32_t UnavailableRetryWaitMs = 2000;
    StringBuffer RedirectVerb;
    uint8_t AddHostHeader = 1;
    uint64_t ResumePoint = 0;
    MimeHeader DefaultHeaders;
    uint8_t PercentDoneOnDownload = 1;
    uint8_t AllowGzip = 1;
    StringBuffer StreamResponseBodyPath;
    StringBuffer AuthMethod;
    XString Login;
    XString LoginDomain;
    XString Password;
    OAuth1Params OAuth1;
    XString AuthToken;
    uint8_t AllowHeaderFolding = 1;
    StringBuffer CookieDir;
    uint8_t SendCookies = 1;
    uint8_t SaveCookies = 1;
    int32_t MaxUrlLen = 2000;
    uint64_t MaxResponseSize = 0;
    int32_t ReadTimeoutMs = 20000;
    int32_t SendBufferSize = 65535;
    uint8_t FollowRedirects = 1;
    StringBuffer RequiredContentType;
    uint8_t RenderOnly = 0;
    StringBuffer RenderedRequest;
    uint8_t ProxyTunnel = 0;
    uint8_t UrlEncodePath = 0;
};

// The outcome of one request: the response head, the header a quick request
// sent, the redirect state and the cache flag; and the resolution of a
// Location field into the next URL.
#pragma once

#include <cstdint>

#include "core/objects/ZandrelCritSec.h"
#include "core/strings/StringBuffer.h"
#include "http/engine/HttpResponseHeader.h"

class LogBase;

class HttpResult : public ZandrelCritSec {
public:
    HttpResult() = default;
    ~HttpResult() override;
    HttpResult(const HttpResult &) = delete;
    HttpResult &operator=(const HttpResult &) = delete;

    // Everything but the request header.
    void clear();
    // The response and its two flags; the redirect fields stay.
    void resetResponse();
    void setRequestHeader(const char *text);
    void getRequestHeader(StringBuffer &out);
    bool getRedirectUrl(const char *requestUrl, StringBuffer &location, StringBuffer &newUrl, LogBase &log);
    bool getRedirectLocation(StringBuffer &location, LogBase &log);
    static void newLocation(const char *requestUrl, const char *location, StringBuffer &newUrl, LogBase &log);

    StringBuffer requestHeader;
    // The path of the request the answer came for, set by the request loops;
    // cookies set without a Path take their default from it.
    StringBuffer requestPath;
    int32_t wasRedirected = 0;
    StringBuffer finalRedirectUrl;
    int32_t redirectFailed = 0;
    int32_t fromCache = 0;
    HttpResponseHeader response;

private:
    bool usableLocation(StringBuffer &location, const char *pageNotFoundError, LogBase &log);
};

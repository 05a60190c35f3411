#include "http/engine/HttpResult.h"

#include <cstring>

#include "core/log/LogBase.h"
#include "core/strings/CStrings.h"
#include "http/url/ZandrelUrl.h"

HttpResult::~HttpResult() { CritSecExitor lock(this); }

void HttpResult::clear()
{
    CritSecExitor lock(this);
    wasRedirected = 0;
    finalRedirectUrl.clear();
    redirectFailed = 0;
    fromCache = 0;
    response.clear();
}

void HttpResult::resetResponse()
{
    CritSecExitor lock(this);
    response.clear();
    redirectFailed = 0;
    fromCache = 0;
}

void HttpResult::setRequestHeader(const char *text)
{
    CritSecExitor lock(this);
    requestHeader.setString(text);
}

void HttpResult::getRequestHeader(StringBuffer &out)
{
    CritSecExitor lock(this);
    out.appendSb(requestHeader);
}

bool HttpResult::usableLocation(StringBuffer &location, const char *pageNotFoundError, LogBase &log)
{
    if (!response.getHeaderField("Location", location)) {
        log.logError("No Location response header field for redirect.");
        return false;
    }
    location.trimWhitespace();
    if (location.isEmpty()) {
        log.logError("Location response header is empty.");
        return false;
    }
    log.logDataSb("Location", location);
    location.replaceAll(" ", "%20");
    if (location.containsSubstringNoCase("PageNotFound")) {
        log.logError(pageNotFoundError);
        return false;
    }
    return true;
}

bool HttpResult::getRedirectUrl(const char *requestUrl, StringBuffer &location, StringBuffer &newUrl, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "getRedirectUrl");
    newUrl.clear();
    location.clear();
    if (!usableLocation(location, "Redirect is a page-not-found error.", log))
        return false;
    newLocation(requestUrl, location.getString(), newUrl, log);
    if (newUrl.isEmpty()) {
        log.logError("Failed to construct new URL");
        log.logData("url", requestUrl ? requestUrl : "");
        return false;
    }
    return true;
}

bool HttpResult::getRedirectLocation(StringBuffer &location, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "getRedirectLocation");
    location.clear();
    return usableLocation(location, "Redirect location is a page-not-found error.", log);
}

void HttpResult::newLocation(const char *requestUrl, const char *location, StringBuffer &newUrl, LogBase &log)
{
    LogContextExitor ctx(log, "newLocation");
    const char *req = requestUrl ? requestUrl : "";
    const char *loc = location ? location : "";
    log.logData("url", req);
    log.logData("location", loc);
    newUrl.setString(loc);
    if (strncmp(loc, "//", 2) == 0) {
        newUrl.setString(equalsIgnoreCaseN(req, "https:", 6) ? "https:" : "http:");
        newUrl.append(loc);
    } else if (strncmp(loc, "http", 4) == 0) {
        // Absolute: followed as written.
    } else if (loc[0] == '/') {
        newUrl.clear();
        const char *firstSlash = strchr(req, '/');
        const char *authority = firstSlash && firstSlash[1] == '/' ? firstSlash + 2 : nullptr;
        if (authority) {
            const char *pathStart = strchr(authority, '/');
            newUrl.appendN(req, pathStart ? uint32_t(pathStart - req) : uint32_t(strlen(req)));
            if (log.m_verboseLogging)
                log.logDataSb("newUrl1", newUrl);
            newUrl.append(loc);
            if (log.m_verboseLogging)
                log.logDataSb("newUrl2", newUrl);
        }
    } else {
        newUrl.clear();
        ZandrelUrl::resolveRelativeUrl(req, loc, newUrl, log);
        if (log.m_verboseLogging)
            log.logDataSb("newUrl3", newUrl);
    }
    ZandrelUrl::normalizePath(newUrl);
    log.logDataSb("newUrlFinal", newUrl);
}

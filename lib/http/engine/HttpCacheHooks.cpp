#include "http/engine/HttpCacheHooks.h"

#include <cstdlib>

#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "http/cache/ClsCache.h"
#include "http/cookies/CookieMgr.h"
#include "http/cookies/ZdCookie.h"
#include "http/engine/HttpCacheVary.h"
#include "http/engine/HttpConnection.h"
#include "http/engine/HttpControl.h"
#include "http/engine/HttpResult.h"
#include "http/mime/MimeHeader.h"
#include "os/time/ZandrelSysTime.h"

bool HttpCacheHooks::checkSaveCookies(HttpConnection &conn, HttpResult &result, HttpControl &control, LogBase &log,
                                      ProgressMonitor *pm)
{
    LogContextExitor ctx(log, "checkSaveCookies");
    if (control.CookieDir.isEmpty() || !control.SaveCookies || !result.response.hasField("Set-Cookie"))
        return false;
    log.logInfo("Saving cookies...");
    log.logDataSb("defaultCookieDomain", conn.getHost());
    ExtPtrArray cookies;
    cookies.setOwnsItems(true);
    result.response.getCookies(cookies, conn.getHost().getString(), log);
    for (int32_t i = 0; i < cookies.getSize(); ++i) {
        auto *cookie = static_cast<_zdCookie *>(cookies.elementAt(i));
        if (!cookie)
            continue;
        cookie->takeDefaultPath(result.requestPath.getString());
        cookie->logCookie(log);
    }
    CookieMgr mgr;
    mgr.saveCookies(control.CookieDir.getString(), &control.MemoryCookieJars, conn.getHost(), cookies, log, pm);
    return true;
}

namespace {

constexpr int64_t kMinFreshSeconds = 600;

bool listHas(const StringBuffer &list, const char *const *items, int n)
{
    StringBuffer copy(list);
    copy.toLowerCase();
    const char *p = copy.getString();
    while (*p) {
        while (*p == ' ' || *p == ',' || *p == '\t')
            ++p;
        const char *end = p;
        while (*end && *end != ',')
            ++end;
        StringBuffer item;
        item.appendN(p, static_cast<uint32_t>(end - p));
        item.removeChar(' ');
        item.removeChar('\t');
        for (int i = 0; i < n; ++i)
            if (item.equals(items[i]))
                return true;
        p = end;
    }
    return false;
}

void fieldTrimmed(HttpResult &result, const char *name, StringBuffer &out)
{
    out.clear();
    result.response.getHeaderField(name, out);
    out.trimWhitespace();
}

} // namespace

bool HttpCacheHooks::forbidsStoring(const StringBuffer &cacheControl)
{
    static const char *const kDirectives[] = {"no-store", "no-cache", "max-age=0", "s-maxage=0"};
    return listHas(cacheControl, kDirectives, 4);
}

void HttpCacheHooks::computeCacheExpiry(HttpControl &control, HttpResult &result, ZandrelSysTime &expiry, LogBase &log)
{
    StringBuffer value;
    fieldTrimmed(result, "Expires", value);
    if (!value.isEmpty() && expiry.setFromRfc822(value.getString(), log))
        return;
    ZandrelSysTime now;
    now.setCurrentLocal();
    const int64_t nowSec = now.getUnixTime64();
    fieldTrimmed(result, "Cache-Control", value);
    value.toLowerCase();
    const int32_t at = value.indexOf("max-age=");
    const bool own = at == 0 || (at > 0 && (value.getString()[at - 1] == ',' || value.getString()[at - 1] == ' '));
    const long long age = own ? std::atoll(value.getString() + at + 8) : 0;
    if (age > 0) {
        expiry.setFromUnix64(true, nowSec + age);
        return;
    }
    fieldTrimmed(result, "Last-Modified", value);
    ZandrelSysTime modified;
    if (control.cacheControl.FreshnessAlgorithm == 1 && !value.isEmpty() &&
        modified.setFromRfc822(value.getString(), log) && modified.getUnixTime64() < nowSec) {
        const int64_t since = nowSec - modified.getUnixTime64();
        expiry.setFromUnix64(true, nowSec + since * control.cacheControl.LMFactor / 100);
        return;
    }
    int64_t fresh = static_cast<int64_t>(control.cacheControl.DefaultFreshPeriod) * 60;
    if (fresh < kMinFreshSeconds)
        fresh = kMinFreshSeconds;
    expiry.setFromUnix64(true, nowSec + fresh);
}

namespace {

void dropEntry(HttpControl &control, const char *url)
{
    XString key;
    key.setFromUtf8(url);
    control.Cache->DeleteFromCache(key);
}

// The stored head parses and its Content-Length is the stored body's size.
bool entryComplete(const StringBuffer &header, const DataBuffer &body, HttpResponseHeader &stored, LogBase &log)
{
    LogNull quiet;
    if (stored.setFromText(header.getString(), quiet) && stored.hasContentLength &&
        stored.contentLength == body.getSize())
        return true;
    log.logError("Cache entry is damaged: its head does not parse or its body is not of the stored length.");
    log.logDataUint32("cachedBodySize", body.getSize());
    return false;
}

} // namespace

bool HttpCacheHooks::checkHttpCache(const char *url, HttpControl &control, const MimeHeader &request,
                                    StringBuffer &header, DataBuffer &body, bool &expired, StringBuffer &etag,
                                    ZandrelSysTime &expiry, LogBase &log)
{
    LogContextExitor ctx(log, "checkHttpCache");
    header.clear();
    body.clearData();
    etag.clear();
    expired = false;
    if (!control.Cache)
        return false;
    DataBuffer payload;
    if (!control.Cache->fetchFromCache(url, payload, log) || payload.getSize() <= 20)
        return false;
    const unsigned char *p = payload.getData();
    const int32_t offset = static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24));
    if (offset < 4 || offset > static_cast<int32_t>(payload.getSize()) - 4) {
        log.logError("Bad offset in cache file");
        log.logDataLong("cacheEntryOffset", offset);
        log.logDataUint32("cacheEntrySize", payload.getSize());
        dropEntry(control, url);
        return false;
    }
    uint32_t fieldsLen = static_cast<uint32_t>(offset - 4);
    while (fieldsLen && p[4 + fieldsLen - 1] == 0)
        --fieldsLen;
    StringBuffer fields;
    fields.appendN(p + 4, fieldsLen);
    // Only 200 answers are stored, without their status line.
    header.setString("HTTP/1.1 200 OK\r\n");
    header.append(fields.getString());
    body.append(p + offset, payload.getSize() - static_cast<uint32_t>(offset));
    HttpResponseHeader stored;
    const bool complete = entryComplete(header, body, stored, log);
    if (!complete || !httpcachevary::requestMatches(stored, request)) {
        if (complete) {
            log.logInfo("Cache entry was stored for other values of the fields its Vary names.");
        } else {
            dropEntry(control, url);
        }
        header.clear();
        body.clearData();
        return false;
    }
    httpcachevary::dropRecord(header);
    if (control.Cache->get_LastHitExpired()) {
        log.logInfo("cache entry expired.");
        expired = true;
        control.Cache->getLastEtagFetched(etag);
        control.Cache->getLastExpirationFetched(expiry);
        log.logDataSb("expiredEtag", etag);
        StringBuffer when;
        expiry.getRfc822Sb(when);
        log.logDataSb("expiredDateTime", when);
    }
    log.logInfo("cache hit.");
    return true;
}

void HttpCacheHooks::updateCache(HttpControl &control, HttpResult &result, const DataBuffer &body, const char *url,
                                 LogBase &log)
{
    if (!control.cacheControl.UpdateCache)
        return;
    LogContextExitor ctx(log, "updateCache");
    const int32_t status = result.response.statusCode;
    if (status != 200) {
        if (status != 304)
            log.logDataLong("statusCode", status);
        log.logInfo("Not updating cache because status code != 200");
        return;
    }
    if (!control.cacheControl.IgnoreNoCache) {
        StringBuffer value;
        fieldTrimmed(result, "Cache-Control", value);
        if (forbidsStoring(value)) {
            log.logInfo("Not updating cache because of cache-control directive");
            return;
        }
        fieldTrimmed(result, "Pragma", value);
        static const char *const kNoCache[] = {"no-cache"};
        if (listHas(value, kNoCache, 1)) {
            log.logInfo("Not updating cache because of no-cache pragma");
            return;
        }
        fieldTrimmed(result, "Expires", value);
        if (value.equals("0")) {
            log.logInfo("Not updating cache because of Expires=0 header");
            return;
        }
    }
    if (!httpcachevary::storable(result.response)) {
        log.logInfo("Not updating cache because of Vary: *");
        return;
    }
    log.logData("UrlToCache", url);
    StringBuffer etagSb;
    fieldTrimmed(result, "ETag", etagSb);
    ZandrelSysTime expiry;
    computeCacheExpiry(control, result, expiry, log);
    StringBuffer when;
    expiry.getRfc822Sb(when);
    log.logDataSb("NewExpireTime", when);
    log.logDataSb("Etag", etagSb);
    // The stored head describes the stored body: its length, whatever the
    // framing was, and the request's values of the fields Vary names.
    HttpResponseHeader stored(result.response);
    StringBuffer length;
    length.appendInt64(int64_t(body.getSize()));
    stored.fields.removeField("Transfer-Encoding", true);
    stored.fields.replaceField("Content-Length", length.getString(), log);
    MimeHeader request;
    httpcachevary::requestFieldsOf(result.requestHeader.getString(), request, log);
    httpcachevary::recordRequestValues(result.response, request, stored, log);
    StringBuffer fields;
    stored.getHeaderTextUtf8(fields, log);
    DataBuffer payload;
    payload.appendUint32Le(4 + fields.getSize());
    payload.appendSb(fields);
    payload.appendDb(body);
    XString key, etag;
    key.setFromUtf8(url);
    etag.setFromUtf8(etagSb.getString());
    if (control.Cache && control.Cache->saveToCache(key, expiry, etag, payload, log))
        log.logInfo("Cache updated.");
    else
        log.logError("Cache not updated.");
}

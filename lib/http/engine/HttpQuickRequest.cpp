#include "http/engine/HttpQuickRequest.h"

#include "core/log/LogBase.h"
#include "http/cache/ClsCache.h"
#include "http/engine/HttpCacheHooks.h"
#include "http/engine/HttpCacheVary.h"
#include "http/engine/HttpConnection.h"
#include "http/engine/HttpControl.h"
#include "http/engine/HttpEvents.h"
#include "http/engine/HttpExchange.h"
#include "http/engine/HttpHeaderMask.h"
#include "http/engine/HttpRequestBuilder.h"
#include "http/engine/HttpResult.h"
#include "http/mime/MimeHeader.h"
#include "http/url/UrlObject.h"
#include "net/socket/SocketParams.h"
#include "net/tls/TlsSettings.h"
#include "os/io/OutputDataBuffer.h"
#include "os/time/ZandrelSysTime.h"

namespace {

// A cached copy of the page: fresh, or expired and to be revalidated.
struct CachedPage {
    bool hit = false;
    bool expired = false;
    StringBuffer header;
    DataBuffer body;
    StringBuffer etag;
    ZandrelSysTime expiry;
};

bool buildHeader(HttpConnection &conn, UrlObject &url, const StringBuffer &verb, HttpControl &control,
                 _clsTls &client, const CachedPage &cached, HttpResult &result, StringBuffer &header, LogBase &log,
                 ProgressMonitor *pm)
{
    ZandrelSysTime expiry(cached.expiry);
    return HttpRequestBuilder::buildQuickRequest(
        url.url.getString(), url.host.getString(), url.ipv6 != 0, url.tls != 0, url.port, verb.getString(),
        url.path.getString(), url.query.isEmpty() ? nullptr : url.query.getString(), control, &client,
        conn.authorization.isEmpty() ? nullptr : conn.authorization.getString(), result,
        cached.hit && cached.expired, cached.etag.getString(), expiry, header, log, pm);
}

// The fields the request would send, for the fields a cached answer's Vary names.
void requestFields(HttpConnection &conn, UrlObject &url, const StringBuffer &verb, HttpControl &control,
                   _clsTls &client, MimeHeader &out)
{
    LogNull quiet;
    HttpResult scratch;
    StringBuffer header;
    if (buildHeader(conn, url, verb, control, client, CachedPage(), scratch, header, quiet, nullptr))
        httpcachevary::requestFieldsOf(header.getString(), out, quiet);
}

bool sendAndRead(HttpConnection &conn, UrlObject &url, const StringBuffer &verb, bool isHead, HttpControl &control,
                 _clsTls &client, _zdOutput &out, bool memoryOutput, CachedPage &cached, HttpResult &result,
                 SocketParams &sp, LogBase &log)
{
    ProgressMonitor *pm = sp.m_progressMonitor;
    sp.m_proxyResponseHeader.clear();
    if (!control.RenderOnly) {
        if (!conn.openHttpConnection(control, client, url.host.getString(), url.port, url.tls != 0, url.ipv6 != 0, sp,
                                     log)) {
            if (sp.m_connectFailReason == 50 && !sp.m_proxyResponseHeader.isEmpty())
                result.response.setFromText(sp.m_proxyResponseHeader.getString(), log);
            return false;
        }
        if (sp.monitorAbortCheck(log))
            return false;
    }
    StringBuffer header;
    if (!buildHeader(conn, url, verb, control, client, cached, result, header, log, pm)) {
        log.logError("Failed to build request header.");
        return false;
    }
    StringBuffer masked;
    maskSecretHeaderFields(header.getString(), header.getSize(), masked);
    if (log.m_verboseLogging) {
        LogContextExitor ctx(log, "quickRequestHeader");
        log.logDataSb("requestHeader", masked);
    }
    httpevents::info(pm, "RequestHeader", masked.getString());
    if (control.RenderOnly) {
        control.RenderedRequest.setString(header.getString());
        return true;
    }
    httpevents::beginSend(pm);
    if (!HttpExchange::sendRequestHeader(conn, reinterpret_cast<const unsigned char *>(header.getString()),
                                         header.getSize(), static_cast<uint32_t>(control.ReadTimeoutMs), sp, client,
                                         log)) {
        httpevents::endSend(pm, false);
        conn.lostSendingHeader = 1;
        return false;
    }
    if (!HttpExchange::sentThenReadHeader(conn, control, nullptr, result, sp, log))
        return false;
    if (result.response.statusCode < 300 && !HttpExchange::checkRequiredContentType(conn, control, result, pm, log))
        return false;
    if (!HttpExchange::readResponseBody(conn, control, result, isHead, nullptr, out, memoryOutput, sp, log)) {
        httpevents::endReceive(pm, false);
        log.logError("Failed to read response body.");
        conn.quickCloseHttpConnection(pm, log);
        return false;
    }
    httpevents::endReceive(pm, true);
    return true;
}

bool writeCachedBody(CachedPage &cached, _zdOutput &out, SocketParams &sp, LogBase &log)
{
    if (out.writeDb(cached.body, sp, log))
        return true;
    log.logError("Failed to write cached response body to output.");
    return false;
}

void storeInCache(const UrlObject &url, HttpControl &control, _zdOutput &out, bool memoryOutput, HttpResult &result,
                  LogBase &log)
{
    auto *mem = memoryOutput ? dynamic_cast<OutputDataBuffer *>(&out) : nullptr;
    if (mem && mem->getDataBuffer())
        HttpCacheHooks::updateCache(control, result, *mem->getDataBuffer(), url.url.getString(), log);
    else
        log.logInfo("Not caching because the output is already a file.");
}

bool revalidated(const UrlObject &url, HttpControl &control, CachedPage &cached, _zdOutput &out, HttpResult &result,
                 SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(log, "bodyFromCache");
    log.logInfo("Updating cache entry with new expiration.");
    result.response.setFromText(cached.header.getString(), log);
    if (!out.resetOutput(log) || !writeCachedBody(cached, out, sp, log))
        return false;
    ZandrelSysTime fresh;
    HttpCacheHooks::computeCacheExpiry(control, result, fresh, log);
    if (control.Cache)
        control.Cache->updateExpiration(url.url.getString(), fresh, log);
    StringBuffer when;
    fresh.getRfc822Sb(when);
    log.logDataSb("newExpiration", when);
    result.fromCache = 1;
    return true;
}

} // namespace

bool HttpQuickRequest::takeProxyAuthMethod(HttpConnection &conn, _clsTls &client, HttpResult &result,
                                           const char *tag, LogBase &log)
{
    StringBuffer method;
    if (!result.response.getProxyAuthMethod(method, log) || method.isEmpty())
        return false;
    log.logDataSb(tag, method);
    method.toLowerCase();
    method.trimWhitespace();
    method.chopAtFirstChar(' ');
    XString m;
    m.setFromUtf8(method.getString());
    conn.put_HttpProxyAuthMethod(m);
    client.put_HttpProxyAuthMethod(m);
    return true;
}

bool HttpQuickRequest::quickHttpRequest(HttpConnection &conn, UrlObject &url, const char *verbText,
                                        HttpControl &control, _clsTls &client, _zdOutput &out, bool memoryOutput,
                                        HttpResult &result, SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(log, "quickHttpRequest");
    ProgressMonitor *pm = sp.m_progressMonitor;
    sp.clearResultFlags();
    StringBuffer verb(verbText ? verbText : "GET");
    const bool isHead = verb.equalsIgnoreCase("HEAD");
    log.logDataSb("httpVerb", verb);
    log.logDataSb("url", url.url);
    result.resetResponse();
    conn.lostSendingHeader = 0;
    conn.lostReadingHeader = 0;
    control.RenderedRequest.clear();
    if (pm) {
        StringBuffer begin(verb);
        begin.append(",");
        begin.append(url.url.getString());
        pm->progressInfo("HttpRequestBegin", begin.getString());
    }
    StringBuffer whole(url.url);
    whole.trimWhitespace();
    if (whole.equalsIgnoreCase("about:blank")) {
        log.logInfo("Skipping about:blank");
        return true;
    }
    if (control.MaxUrlLen > 0 && url.url.getSize() > static_cast<uint32_t>(control.MaxUrlLen)) {
        log.logError("URL is longer than the maximum allowed length.");
        log.logDataLong("maxUrlLen", control.MaxUrlLen);
        return false;
    }
    const bool isGet = verb.equalsIgnoreCase("GET");
    CachedPage cached;
    if (isGet && control.cacheControl.FetchFromCache && !control.RenderOnly) {
        MimeHeader request;
        requestFields(conn, url, verb, control, client, request);
        cached.hit = HttpCacheHooks::checkHttpCache(url.url.getString(), control, request, cached.header,
                                                    cached.body, cached.expired, cached.etag, cached.expiry, log);
    }
    if (cached.hit && !cached.expired) {
        httpevents::info(pm, "HttpCacheHit", "Returning page from cache.");
        result.fromCache = 1;
        result.setRequestHeader(cached.header.getString());
        result.response.setFromText(cached.header.getString(), log);
        return writeCachedBody(cached, out, sp, log);
    }
    for (int attempt = 0;; ++attempt) {
        if (!sendAndRead(conn, url, verb, isHead, control, client, out, memoryOutput, cached, result, sp, log))
            return false;
        if (control.RenderOnly)
            return true;
        if (result.response.statusCode == 407 && attempt == 0 &&
            takeProxyAuthMethod(conn, client, result, "proxyAuthMethodRequired2", log)) {
            log.logInfo("Retrying the HTTP request with the indicated proxy authentication method.");
            result.resetResponse();
            if (!out.resetOutput(log))
                return false;
            conn.quickCloseHttpConnection(pm, log);
            continue;
        }
        const int32_t status = result.response.statusCode;
        const bool cookiesStored =
            control.SaveCookies && !control.CookieDir.isEmpty() && result.response.hasField("Set-Cookie");
        if (isGet && control.cacheControl.UpdateCache && (!cookiesStored || control.AllowCookieResponseCaching) &&
            (status == 200 || status == 204))
            storeInCache(url, control, out, memoryOutput, result, log);
        conn.checkCloseConnection(control, result, pm, log);
        if (cached.hit && cached.expired && status == 304)
            return revalidated(url, control, cached, out, result, sp, log);
        return true;
    }
}

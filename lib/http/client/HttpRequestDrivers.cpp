// The request drivers of the HTTP client: header finalisation, one complete
// request on a pooled connection, the response object around it, and the
// JSON posts that the application sends.
#include "http/client/ClsHttp.h"

#include <chrono>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/progress/ProgressMonitorHolder.h"
#include "http/client/ClsHttpRequest.h"
#include "http/client/ClsHttpResponse.h"
#include "http/client/HttpBgMethodIds.h"
#include "http/engine/HttpConnection.h"
#include "http/engine/HttpRequestLoops.h"
#include "http/engine/ZdHttpRequest.h"
#include "http/mime/MimeField.h"
#include "http/url/UrlObject.h"
#include "net/socket/SocketParams.h"

void ClsHttp::finalizeRequestHeader(_zdHttpRequest &request, const char *host, int32_t port, LogBase &log)
{
    LogContextExitor context(log, "finalizeRequestHeader");
    const MimeHeader &defaults = settings().DefaultHeaders;
    bool hostGiven = false;
    for (int32_t i = 0; i < defaults.getNumFields(); ++i) {
        const MimeField *f = defaults.getFieldAt(i);
        if (!f)
            continue;
        hostGiven = hostGiven || f->m_mfName.equalsIgnoreCase("host");
        request.setHeaderField(f->m_mfName.getString(), f->m_value.getString(), true);
    }
    if (!hostGiven) {
        if (log.m_verboseLogging)
            log.logInfo("Auto-adding Host header.");
        StringBuffer value(host);
        if (port != 80 && port != 443) {
            value.append(":");
            value.appendInt(port);
        }
        request.setHeaderField("Host", value.getString(), true);
    }
    if (!request.hasHeaderField("Accept-Encoding"))
        request.setHeaderField("Accept-Encoding", settings().AllowGzip ? "gzip" : "", true);
}

bool ClsHttp::fullRequest(const char *host, int32_t port, bool tls, bool ipv6, _zdHttpRequest &request,
                          HttpResult &result, DataBuffer &body, ProgressEvent *progress, LogBase &log)
{
    LogContextExitor context(log, "fullRequest");
    result.clear();
    lastResponseBody().clear();
    body.clearData();
    request.mimeHeader.m_allowFieldFolding = settings().AllowHeaderFolding;
    HttpConnection *conn = pool().findAddHttpConn(host, port, tls, false, settings(), *this, log);
    if (!conn)
        return false;
    conn->setSessionLogFilename(pool().sessionLogFilename);

    ProgressMonitorHolder holder(progress, static_cast<uint32_t>(get_HeartbeatIntervalMs()),
                                 static_cast<uint32_t>(get_PercentScale()), 0);
    SocketParams sp(holder.getPm());
    if (log.m_verboseLogging) {
        request.httpRequest(log);
        settings().logHttpOptions(log);
    }
    // A failed exchange stays a failure even when a status line arrived: the
    // body may have been cut off, and a cut-off answer must not pass as whole.
    const bool ok = HttpRequestLoops::retryAfterLostConnectionDiscovered2(conn, pool(), settings(), *this, host, port,
                                                                         tls, ipv6, request, result, body, sp, log);
    setConnectFailReason(sp.m_connectFailReason);
    if (!ok && result.response.statusCode != 0)
        log.logDataLong("responseStatusCode", result.response.statusCode);
    if (ok)
        holder.consumeRemaining(log);
    log.logDataLong("success", ok ? 1 : 0);
    return ok;
}

ClsHttpResponse *ClsHttp::requestToNewResponse(UrlObject &url, _zdHttpRequest &request, ProgressEvent *progress,
                                               LogBase &log)
{
    ClsHttpResponse *response = ClsHttpResponse::createNew();
    if (!response)
        return nullptr;
    const bool ok = fullRequest(url.host.getString(), url.port, url.tls != 0, url.ipv6 != 0, request,
                                response->result(), response->body(), progress, log);
    if (!ok) {
        ClsBase::releaseIfValid(response);
        return nullptr;
    }
    response->setDomain(url.host.getString());
    return response;
}

ClsHttpResponse *ClsHttp::postToNewResponse(UrlObject &url, _zdHttpRequest &request, uint32_t bodySize,
                                            ProgressEvent *progress, LogBase &log)
{
    request.setVerb("POST");
    StringBuffer path;
    url.getPathWithQuery(path);
    request.setPath(path.getString());
    finalizeRequestHeader(request, url.host.getString(), url.port, log);
    settings().PercentDoneOnDownload = bodySize <= kPercentDoneBodyLimit;
    return requestToNewResponse(url, request, progress, log);
}

ClsHttpResponse *ClsHttp::PostJson(XString &url, XString &json, ProgressEvent *progress)
{
    XString contentType("application/jsonrequest");
    return PostJson2(url, contentType, json, progress);
}

ClsHttpResponse *ClsHttp::PostJson2(XString &url, XString &contentType, XString &json, ProgressEvent *progress)
{
    url.trim();
    auto work = [&] { return postJson2Worker(url, contentType, json, progress, log()); };
    return runOrStore("PostJson", HttpBgMethod::kPostJson2, work, url, contentType, json);
}

ClsHttpResponse *ClsHttp::postJson2Worker(XString &url, XString &contentType, XString &json, ProgressEvent *progress,
                                          LogBase &lg)
{
    enterMethodWithLog("PostJson", lg);
    lg.logDataXString("url", url);
    lg.logDataXString("contentType", contentType);
    const uint32_t jsonSize = json.getSizeUtf8();
    lg.logDataUint32("jsonUtf8Size", jsonSize);
    logHttpLogin(lg);

    substituteUrlVars(url);
    UrlObject parsed;
    ClsHttpResponse *response = nullptr;
    if (parsed.urlObject_loadUrl(url.getUtf8(), lg)) {
        _zdHttpRequest request;
        request.setBodyString(json.getUtf8());
        request.setHeaderField("Accept", contentType.getUtf8(), true);
        request.setHeaderField("Content-Encoding", "identity", true);
        request.setHeaderField("Content-Type", contentType.getUtf8(), true);
        response = postToNewResponse(parsed, request, jsonSize, progress, lg);
    }
    logSuccessFailureTo(response != nullptr, lg);
    lg.leaveContext();
    return response;
}

ClsHttpResponse *ClsHttp::SynchronousRequest(XString &domain, int32_t port, bool tls, ClsHttpRequest &request,
                                             ProgressEvent *progress)
{
    if (!bgAllowsCall("SynchronousRequest"))
        return nullptr;
    CritSecExitor lock(this);
    if (!get_UseBgThread())
        return synchronousRequestWorker(domain, port, tls, request, progress, log());
    // The request as it is now: later changes to the object do not reach the call.
    XString xml;
    request.ToXml(xml);
    dispatchBgCall("SynchronousRequest", HttpBgMethod::kSynchronousRequest, domain, port, tls, xml);
    return nullptr;
}

ClsHttpResponse *ClsHttp::synchronousRequestWorker(XString &domain, int32_t port, bool tls, ClsHttpRequest &request,
                                                   ProgressEvent *progress, LogBase &lg)
{
    CritSecExitor lock(this);
    enterMethodWithLog("SynchronousRequest", lg);
    lg.logDataXString("domain", domain);
    StringBuffer host(domain.getUtf8());
    host.toLowerCase();
    ClsHttpResponse *response = nullptr;
    if (host.containsSubstring("http://") || host.containsSubstring("https://")) {
        lg.logError("The 1st argument to the SynchronousRequest method should contain just the domain, NOT the "
                    "entire URL.");
        logSuccessFailureTo(false, lg);
        lg.leaveContext();
        return nullptr;
    }
    host.removeChar('/');
    lg.logDataLong("port", port);
    lg.logDataLong("ssl", tls ? 1 : 0);
    XString lastUrl;
    request.get_LastUrl(lastUrl);
    if (!lastUrl.isEmpty())
        lg.logDataXString("originallySetFromUrl", lastUrl);
    request.logRequest(lg);
    bool ipv6 = false;
    if (host.containsSubstring(":")) {
        lg.logInfo("Assuming an ipv6 address because the domain contains a ':' char.");
        ipv6 = true;
    }
    if (lg.m_verboseLogging) {
        lg.logDataLong("readTimeout", get_ReadTimeout());
        lg.logDataLong("connectTimeout", get_ConnectTimeout());
    }
    const auto start = std::chrono::steady_clock::now();
    response = ClsHttpResponse::createNew();
    if (response) {
        _zdHttpRequest &model = request.model();
        settings().PercentDoneOnDownload = 1;
        if (model.verb.equalsIgnoreCase("POST") || model.verb.equalsIgnoreCase("PUT")) {
            const uint64_t size = model.reqData.computeRequestDataSize(model.getBodyKind(false, lg), lg);
            if (lg.m_verboseLogging)
                lg.logDataInt64("approxRequestSize", static_cast<int64_t>(size));
            if (size > kPercentDoneBodyLimit)
                settings().PercentDoneOnDownload = 0;
        }
        if (fullRequest(host.getString(), port, tls, ipv6, model, response->result(), response->body(), progress,
                        lg)) {
            response->setDomain(host.getString());
        } else {
            ClsBase::releaseIfValid(response);
            response = nullptr;
        }
    }
    lg.logDataInt64("totalTime", std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count());
    logSuccessFailureTo(response != nullptr, lg);
    lg.leaveContext();
    return response;
}

ClsHttpResponse *ClsHttp::urlRequestWorker(const char *name, XString &url, _zdHttpRequest &request,
                                           ClsHttpRequest *toLog, ProgressEvent *progress, LogBase &lg)
{
    CritSecExitor lock(this);
    enterMethodWithLog(name, lg);
    lg.logDataXString("url", url);
    if (toLog)
        toLog->logRequest(lg);
    settings().PercentDoneOnDownload = 1;
    substituteUrlVars(url);
    UrlObject parsed;
    ClsHttpResponse *response = nullptr;
    if (parsed.urlObject_loadUrl(url.getUtf8(), lg)) {
        request.setFromUrl(url.getUtf8(), false, lg);
        response = requestToNewResponse(parsed, request, progress, lg);
    }
    logSuccessFailureTo(response != nullptr, lg);
    lg.leaveContext();
    return response;
}

ClsHttpResponse *ClsHttp::GetHead(XString &url, ProgressEvent *progress)
{
    url.trim();
    auto work = [&] { return getHeadWorker(url, progress, log()); };
    return runOrStore("GetHead", HttpBgMethod::kGetHead, work, url);
}

ClsHttpResponse *ClsHttp::getHeadWorker(XString &url, ProgressEvent *progress, LogBase &lg)
{
    _zdHttpRequest request;
    request.removeAllParams();
    request.setVerb("HEAD");
    request.removeHeaderField("Content-Type");
    request.removeHeaderField("Content-Length");
    return urlRequestWorker("GetHead", url, request, nullptr, progress, lg);
}

ClsHttpResponse *ClsHttp::PostUrlEncoded(XString &url, ClsHttpRequest &request, ProgressEvent *progress)
{
    url.trim();
    if (!bgAllowsCall("PostUrlEncoded"))
        return nullptr;
    CritSecExitor lock(this);
    if (!get_UseBgThread())
        return postUrlEncodedWorker(url, request, progress, log());
    XString xml;
    request.ToXml(xml);
    dispatchBgCall("PostUrlEncoded", HttpBgMethod::kPostUrlEncoded, url, xml);
    return nullptr;
}

ClsHttpResponse *ClsHttp::postUrlEncodedWorker(XString &url, ClsHttpRequest &request, ProgressEvent *progress,
                                               LogBase &lg)
{
    CritSecExitor lock(&request);
    _zdHttpRequest &model = request.model();
    model.setVerb("POST");
    model.setHeaderField("Content-Type", "application/x-www-form-urlencoded", false);
    return urlRequestWorker("PostUrlEncoded", url, model, &request, progress, lg);
}

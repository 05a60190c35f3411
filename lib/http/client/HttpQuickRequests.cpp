// The quick requests of the HTTP client: bodies returned as bytes, text or a
// response object, and the closing of pooled connections.
#include "http/client/ClsHttp.h"

#include <string_view>

#include "core/buffers/ClsBinData.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/progress/ProgressMonitorHolder.h"
#include "core/strings/ClsStringBuilder.h"
#include "crypto/hash/HashRegistry.h"
#include "http/client/ClsHttpResponse.h"
#include "http/client/HttpBgMethodIds.h"
#include "http/engine/HttpConnection.h"
#include "http/engine/HttpRequestLoops.h"
#include "http/url/UrlObject.h"
#include "net/socket/SocketParams.h"

namespace {

// Non-2xx answers and text-like content types count as text.
bool bodyIsText(HttpResult &result)
{
    const int32_t status = result.response.statusCode;
    if (status < 200 || status >= 300)
        return true;
    StringBuffer type;
    result.response.getHeaderField("Content-Type", type);
    return type.containsSubstringNoCase("text") || type.containsSubstringNoCase("xml") ||
           type.containsSubstringNoCase("json");
}

} // namespace

bool ClsHttp::quickRequestDb(const char *verb, XString &url, HttpResult &result, DataBuffer &out,
                             ProgressEvent *progress, LogBase &log)
{
    CritSecExitor lock(this);
    url.trim();
    result.clear();
    lastResponseBody().clear();
    out.clearData();
    LogContextExitor context(log, "quickRequestDb");
    log.logDataXString("url", url);
    if (!pool().sessionLogFilename.isEmpty())
        log.logDataXString("sessionLogFilename", pool().sessionLogFilename);
    ProgressMonitorHolder holder(progress, static_cast<uint32_t>(get_HeartbeatIntervalMs()),
                                 static_cast<uint32_t>(get_PercentScale()), 0);
    clearLastResult();
    substituteUrlVars(url);
    UrlObject parsed;
    HttpConnection *conn = getHttpConnectionByUrl(url.getUtf8(), parsed, log);
    if (!conn)
        return false;
    SocketParams sp(holder.getPm());
    const bool ok = HttpRequestLoops::retryAfterLostConnectionDiscovered3(conn, pool(), parsed, verb, settings(), *this,
                                                                         out, result, sp, log);
    if (ok)
        holder.consumeRemaining(log);
    setConnectFailReason(sp.m_connectFailReason);
    if (out.getSize() && (get_KeepResponseBody() || out.getSize() <= kMaxKeptBody) && bodyIsText(result)) {
        StringBuffer charset;
        result.response.getCharset(charset);
        XString name(charset.getSize() ? charset.getString() : "utf-8");
        charsetBytesToString(name, out, lastResponseBody(), log);
    }
    return ok;
}

bool ClsHttp::QuickGet(XString &url, DataBuffer &out, ProgressEvent *progress)
{
    if (!bgAllowsCall("QuickGet"))
        return false;
    CritSecExitor lock(this);
    if (!get_UseBgThread())
        return quickGetWorker(url, out, progress, log());
    XString trimmed;
    trimmed.copyFromX(url);
    trimmed.trim();
    return dispatchBgCall("QuickGet", HttpBgMethod::kQuickGet, trimmed);
}

bool ClsHttp::QuickGetBd(XString &url, DataBuffer &out, ProgressEvent *progress)
{
    if (!bgAllowsCall("QuickGetBd"))
        return false;
    CritSecExitor lock(this);
    return quickGetWorker(url, out, progress, log(), "QuickGetBd");
}

bool ClsHttp::quickGetWorker(XString &url, DataBuffer &out, ProgressEvent *progress, LogBase &lg, const char *name)
{
    CritSecExitor lock(this);
    enterMethodWithLog(name, lg);
    const bool ok = quickGetBody(url, out, progress, lg);
    logSuccessFailureTo(ok, lg);
    lg.leaveContext();
    return ok;
}

bool ClsHttp::quickGetBody(XString &url, DataBuffer &out, ProgressEvent *progress, LogBase &lg)
{
    clearLastResult();
    lg.logDataXString("url", url);
    settings().PercentDoneOnDownload = 1;
    bool ok = quickRequestDb("GET", url, lastResult(), out, progress, lg);
    if (ok && lastResult().response.statusCode >= 400) {
        lg.logDataLong("responseStatus", lastResult().response.statusCode);
        ok = false;
    }
    return ok;
}

bool ClsHttp::DownloadBd(XString &url, ClsBinData &bd, ProgressEvent *progress)
{
    CritSecExitor lock(this);
    bd.data().clearData();
    return quickGetWorker(url, bd.data(), progress, log(), "DownloadBd");
}

bool ClsHttp::DownloadSb(XString &url, XString &charset, ClsStringBuilder &sb, ProgressEvent *progress)
{
    CritSecExitor lock(this);
    LogBase &lg = log();
    // The method logs under the name of its binary twin.
    enterMethodWithLog("DownloadBd", lg);
    DataBuffer body;
    bool ok = quickGetBody(url, body, progress, lg);
    if (ok && !sb.text().appendFromDb(body, charset.getUtf8())) {
        lg.logError("The file downloaded successfully, but..");
        lg.logError("Failed to convert downloaded file from specified charset.");
        lg.logDataXString("charset", charset);
        ok = false;
    }
    logSuccessFailureTo(ok, lg);
    lg.leaveContext();
    return ok;
}

bool ClsHttp::quickGetIntoBd(XString &url, ClsBinData &bd, ProgressEvent *progress)
{
    return QuickGetBd(url, bd.data(), progress);
}

bool ClsHttp::quickGetIntoSb(XString &url, ClsStringBuilder &sb, ProgressEvent *progress)
{
    return QuickGetSb(url, sb.text(), progress);
}

bool ClsHttp::QuickGetSb(XString &url, XString &out, ProgressEvent *progress)
{
    CritSecExitor lock(this);
    return quickTextWorker("QuickGetSb", "GET", url, out, progress, log());
}

ClsHttpResponse *ClsHttp::QuickGetObj(XString &url, ProgressEvent *progress)
{
    auto work = [&] { return quickGetObjWorker(url, progress, log()); };
    return runOrStore("QuickGetObj", HttpBgMethod::kQuickGetObj, work, url);
}

ClsHttpResponse *ClsHttp::quickGetObjWorker(XString &url, ProgressEvent *progress, LogBase &lg)
{
    CritSecExitor lock(this);
    enterMethodWithLog("QuickGetObj", lg);
    lg.logDataXString("url", url);
    ClsHttpResponse *response = ClsHttpResponse::createNew();
    if (response) {
        settings().PercentDoneOnDownload = 1;
        if (quickRequestDb("GET", url, response->result(), response->body(), progress, lg)) {
            response->setDomainFromUrl(url.getUtf8(), lg);
        } else {
            ClsBase::releaseIfValid(response);
            response = nullptr;
        }
    }
    logSuccessFailureTo(response != nullptr, lg);
    lg.leaveContext();
    return response;
}

bool ClsHttp::quickTextMethod(const char *name, int32_t bgId, const char *verb, XString &url, XString &out,
                              ProgressEvent *progress)
{
    auto work = [&] { return quickTextWorker(name, verb, url, out, progress, log()); };
    return runOrStore(name, bgId, work, url);
}

bool ClsHttp::quickTextWorker(const char *name, const char *verb, XString &url, XString &out, ProgressEvent *progress,
                              LogBase &lg)
{
    enterMethodWithLog(name, lg);
    if (std::string_view(verb) != "PUT")
        lg.logDataXString("url", url);
    settings().PercentDoneOnDownload = std::string_view(verb) != "PUT";
    ProgressMonitorHolder holder(progress, static_cast<uint32_t>(get_HeartbeatIntervalMs()),
                                 static_cast<uint32_t>(get_PercentScale()), 0);
    const bool ok = httpRequestStr(verb, url, out, holder.getPm(), lg);
    logSuccessFailureTo(ok, lg);
    lg.leaveContext();
    return ok;
}

bool ClsHttp::QuickGetStr(XString &url, XString &out, ProgressEvent *progress)
{
    return quickTextMethod("QuickGetStr", HttpBgMethod::kQuickGetStr, "GET", url, out, progress);
}

bool ClsHttp::QuickPutStr(XString &url, XString &out, ProgressEvent *progress)
{
    return quickTextMethod("QuickPutStr", HttpBgMethod::kQuickPutStr, "PUT", url, out, progress);
}

bool ClsHttp::QuickDeleteStr(XString &url, XString &out, ProgressEvent *progress)
{
    return quickTextMethod("QuickDeleteStr", HttpBgMethod::kQuickDeleteStr, "DELETE", url, out, progress);
}

bool ClsHttp::CloseAllConnections(ProgressEvent *progress)
{
    if (m_bg.get_BackgroundBusy()) {
        // Refused without waiting for the lock that the running call holds.
        enterMethod("CloseAllConnections");
        log().logError("Cannot close connections while a background task is running.");
        log().leaveContext();
        put_LastCallSucceeded(false);
        return false;
    }
    CritSecExitor lock(this);
    LogBase &lg = log();
    enterMethodWithLog("CloseAllConnections", lg);
    ProgressMonitorHolder holder(progress, static_cast<uint32_t>(get_HeartbeatIntervalMs()),
                                 static_cast<uint32_t>(get_PercentScale()), 0);
    pool().removeNonConnected(lg);
    pool().removeAllHttpConnections(holder.getPm(), lg);
    lg.leaveContext();
    return true;
}

bool ClsHttp::DownloadHash(XString &url, XString &hashAlg, XString &encoding, XString &out, ProgressEvent *progress)
{
    url.trim();
    hashAlg.trim();
    encoding.trim();
    auto work = [&] { return downloadHashWorker(url, hashAlg, encoding, out, progress, log()); };
    return runOrStore("DownloadHash", HttpBgMethod::kDownloadHash, work, url, hashAlg, encoding);
}

bool ClsHttp::downloadHashWorker(XString &url, XString &hashAlg, XString &encoding, XString &out,
                                 ProgressEvent *progress, LogBase &lg)
{
    CritSecExitor lock(this);
    enterMethodWithLog("DownloadHash", lg);
    out.clear();
    lg.logDataXString("url", url);
    lg.logDataXString("hashAlg", hashAlg);
    lg.logDataXString("encoding", encoding);
    // An unknown name is refused before anything is fetched.
    const int hashId = _zdHash::hashIdFromName(hashAlg.getUtf8());
    bool ok = hashId != kHashInvalid;
    if (!ok)
        lg.logError("Unknown hash algorithm.");
    DataBuffer body;
    if (ok) {
        settings().PercentDoneOnDownload = 1;
        ok = quickRequestDb("GET", url, lastResult(), body, progress, lg);
    }
    if (ok && lastResult().response.statusCode >= 400) {
        lg.logDataLong("responseStatus", lastResult().response.statusCode);
        ok = false;
    }
    if (ok) {
        DataBuffer digest;
        _zdHash::doHash(body.getData(), body.getSize(), hashId, digest);
        StringBuffer text;
        ok = digest.encodeDb(encoding.getUtf8(), text) && out.setFromSbUtf8(text);
    }
    logSuccessFailureTo(ok, lg);
    lg.leaveContext();
    return ok;
}

// Requests with a body that come back as a response object: XML posts and
// text or byte bodies under any verb, with optional Content-MD5 and gzip.
#include "http/client/ClsHttp.h"

#include "core/buffers/ClsBinData.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/strings/ClsStringBuilder.h"
#include "http/client/ClsHttpResponse.h"
#include "http/client/HttpBgMethodIds.h"
#include "http/client/HttpBodySource.h"
#include "http/engine/ZdHttpRequest.h"
#include "http/url/UrlObject.h"
#include "json/ClsJsonObject.h"
#include "text/ZdCharset.h"

namespace {

// Uploads report progress against the request size; small bodies against the answer.
bool percentOnResponse(XString &verb, uint32_t bodySize)
{
    return bodySize <= ClsHttp::kPercentDoneBodyLimit && !verb.getUtf8Sb().equalsIgnoreCase("PUT");
}

} // namespace

bool ClsHttp::fullRequestChecked(UrlObject &url, _zdHttpRequest &request, HttpResult &result, DataBuffer &body,
                                 ProgressEvent *progress, LogBase &log)
{
    if (!fullRequest(url.host.getString(), url.port, url.tls != 0, url.ipv6 != 0, request, result, body, progress,
                     log))
        return false;
    if (result.response.statusCode < 400)
        return true;
    log.logDataLong("responseStatus", result.response.statusCode);
    return false;
}

bool ClsHttp::buildBodyRequest(const char *verb, const char *url, const HttpBodySource &source, XString &contentType,
                               bool md5, bool gzip, UrlObject &parsed, _zdHttpRequest &request, LogBase &log)
{
    if (!parsed.urlObject_loadUrl(url, log))
        return false;
    const bool built =
        source.text ? request.buildTextRequest(verb, parsed, *source.text, *source.charset, contentType, md5, gzip, log)
                    : request.buildBinaryRequest(verb, parsed, source.localPath, *source.bytes, contentType, md5, gzip,
                                                 log);
    if (built)
        finalizeRequestHeader(request, parsed.host.getString(), parsed.port, log);
    return built;
}

bool ClsHttp::sendBodyRequest(const char *verb, XString &url, const HttpBodySource &source, XString &contentType,
                              bool md5, bool gzip, HttpResult &result, DataBuffer &answer, ProgressEvent *progress,
                              LogBase &log)
{
    XString target;
    target.copyFromX(url);
    substituteUrlVars(target);
    UrlObject parsed;
    _zdHttpRequest request;
    return buildBodyRequest(verb, target.getUtf8(), source, contentType, md5, gzip, parsed, request, log) &&
           fullRequestChecked(parsed, request, result, answer, progress, log);
}

bool ClsHttp::binaryRequest(const char *verb, XString &url, const DataBuffer &bytes, XString &contentType, bool md5,
                            bool gzip, HttpResult &result, DataBuffer &outBody, ProgressEvent *progress, LogBase &log)
{
    LogContextExitor context(log, "binaryRequest");
    outBody.clearData();
    const bool ok =
        sendBodyRequest(verb, url, HttpBodySource{&bytes}, contentType, md5, gzip, result, outBody, progress, log);
    if (!ok)
        logSuccessFailureTo(false, log);
    return ok;
}

ClsHttpResponse *ClsHttp::PostXml(XString &url, XString &xml, XString &charset, ProgressEvent *progress)
{
    auto work = [&] {
        ClsHttpResponse *response = postXmlWorker(url, xml, charset, progress, log());
        if (response)
            response->setDomainFromUrl(url.getUtf8(), log());
        return response;
    };
    return runOrStore("PostXml", HttpBgMethod::kPostXml, work, url, xml, charset);
}

ClsHttpResponse *ClsHttp::postXmlWorker(XString &url, XString &xml, XString &charset, ProgressEvent *progress,
                                        LogBase &lg)
{
    CritSecExitor lock(this);
    enterMethodWithLog("PostXml", lg);
    lg.logDataXString("url", url);
    lg.logDataXString("charset", charset);
    logHttpLogin(lg);
    XString target;
    target.copyFromX(url);
    substituteUrlVars(target);
    UrlObject parsed;
    if (!parsed.urlObject_loadUrl(target.getUtf8(), lg)) {
        lg.leaveContext();
        return nullptr;
    }
    _zdCharset cs;
    cs.setByName(charset.getUtf8());
    DataBuffer bytes;
    ClsHttpResponse *response = nullptr;
    if (!xml.getConvertedCs(cs, bytes)) {
        lg.logError("Failed to convert the XML to the given charset.");
    } else {
        _zdHttpRequest request;
        request.setHeaderField("Content-Type", "text/xml", true);
        request.setBodyBytes(bytes);
        response = postToNewResponse(parsed, request, xml.getSizeUtf8(), progress, lg);
    }
    logSuccessFailureTo(response != nullptr, lg);
    lg.leaveContext();
    return response;
}

ClsHttpResponse *ClsHttp::PText(XString &verb, XString &url, XString &text, XString &charset, XString &contentType,
                                bool md5, bool gzip, ProgressEvent *progress)
{
    auto work = [&] { return pTextWorker("PText", verb, url, text, charset, contentType, md5, gzip, progress, log()); };
    return runOrStore("PText", HttpBgMethod::kPText, work, verb, url, text, charset, contentType, md5, gzip);
}

ClsHttpResponse *ClsHttp::PBinary(XString &verb, XString &url, DataBuffer &bytes, XString &contentType, bool md5,
                                  bool gzip, ProgressEvent *progress)
{
    auto work = [&] { return pBinaryWorker("PBinary", verb, url, bytes, contentType, md5, gzip, progress, log()); };
    return runOrStore("PBinary", HttpBgMethod::kPBinary, work, verb, url, bytes, contentType, md5, gzip);
}

ClsHttpResponse *ClsHttp::PTextSb(XString &verb, XString &url, XString &builder, XString &charset,
                                  XString &contentType, bool md5, bool gzip, ProgressEvent *progress)
{
    CritSecExitor lock(this);
    return pTextWorker("PTextSb", verb, url, builder, charset, contentType, md5, gzip, progress, log());
}

ClsHttpResponse *ClsHttp::PBinaryBd(XString &verb, XString &url, DataBuffer &data, XString &contentType, bool md5,
                                    bool gzip, ProgressEvent *progress)
{
    CritSecExitor lock(this);
    return pBinaryWorker("PBinaryBd", verb, url, data, contentType, md5, gzip, progress, log());
}

ClsHttpResponse *ClsHttp::pTextWorker(const char *name, XString &verb, XString &url, XString &text, XString &charset,
                                      XString &contentType, bool md5, bool gzip, ProgressEvent *progress,
                                      LogBase &lg)
{
    CritSecExitor lock(this);
    enterMethodWithLog(name, lg);
    ClsHttpResponse *response = ClsHttpResponse::createNew();
    if (!response) {
        lg.leaveContext();
        return nullptr;
    }
    DataBuffer bytes;
    if (!text.getConverted(charset.getUtf8(), false, bytes)) {
        lg.logError("Warning: Failed to convert text body to the given charset");
        lg.logDataXString("charset", charset);
    }
    settings().PercentDoneOnDownload = percentOnResponse(verb, text.getSizeUtf8());
    sendBodyIntoResponse(*response, verb, url, bytes, contentType, md5, gzip, progress, lg);
    return response;
}

ClsHttpResponse *ClsHttp::pBinaryWorker(const char *name, XString &verb, XString &url, const DataBuffer &bytes,
                                        XString &contentType, bool md5, bool gzip, ProgressEvent *progress,
                                        LogBase &lg)
{
    CritSecExitor lock(this);
    enterMethodWithLog(name, lg);
    settings().PercentDoneOnDownload = percentOnResponse(verb, bytes.getSize());
    ClsHttpResponse *response = ClsHttpResponse::createNew();
    if (!response) {
        lg.leaveContext();
        return nullptr;
    }
    sendBodyIntoResponse(*response, verb, url, bytes, contentType, md5, gzip, progress, lg);
    return response;
}

void ClsHttp::sendBodyIntoResponse(ClsHttpResponse &response, XString &verb, XString &url, const DataBuffer &bytes,
                                   XString &contentType, bool md5, bool gzip, ProgressEvent *progress, LogBase &lg)
{
    // The response comes back either way: the caller reads an error status from it.
    const bool ok = binaryRequest(verb.getUtf8(), url, bytes, contentType, md5, gzip, response.result(),
                                  response.body(), progress, lg);
    response.setDomainFromUrl(url.getUtf8(), lg);
    if (ok)
        logSuccessFailureTo(true, lg);
    lg.leaveContext();
}

ClsHttpResponse *ClsHttp::PostJson3(XString &url, XString &contentType, ClsJsonObject &json, ProgressEvent *progress)
{
    CritSecExitor lock(this);
    enterMethod("PostJson3");
    StringBuffer text;
    const bool emitted = json.emitToSb(text, log());
    if (!emitted)
        logSuccessFailure(false);
    log().leaveContext();
    if (!emitted)
        return nullptr;
    XString jsonText;
    jsonText.setFromSbUtf8(text);
    ClsHttpResponse *response = postJson2Worker(url, contentType, jsonText, progress, log());
    if (response)
        response->setDomainFromUrl(url.getUtf8(), log());
    return response;
}

ClsHttpResponse *ClsHttp::pBinaryFromBd(XString &verb, XString &url, ClsBinData &bd, XString &contentType, bool md5,
                                        bool gzip, ProgressEvent *progress)
{
    return PBinaryBd(verb, url, bd.data(), contentType, md5, gzip, progress);
}

ClsHttpResponse *ClsHttp::pTextFromSb(XString &verb, XString &url, ClsStringBuilder &sb, XString &charset,
                                      XString &contentType, bool md5, bool gzip, ProgressEvent *progress)
{
    return PTextSb(verb, url, sb.text(), charset, contentType, md5, gzip, progress);
}

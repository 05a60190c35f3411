// Uploads whose answer comes back as text: PUT of a text, POST or PUT of
// bytes, and XML-RPC calls; each records the client's last result.
#include "http/client/ClsHttp.h"

#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "http/client/HttpBgMethodIds.h"
#include "http/client/HttpBodySource.h"

namespace {

// The charset named by the XML's encoding declaration, or "utf-8".
void xmlDeclaredCharset(const char *xml, StringBuffer &out)
{
    out.setString("utf-8");
    const char *p = std::strstr(xml, "encoding");
    if (!p || !(p = std::strchr(p, '=')))
        return;
    ++p;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        ++p;
    if (*p == '"' || *p == '\'')
        ++p;
    const size_t n = std::strcspn(p, "\"'");
    if (n > 0 && p[n] != '\0') {
        out.clear();
        out.appendN(p, static_cast<uint32_t>(n));
    }
}

} // namespace

void ClsHttp::responseBodyText(HttpResult &result, DataBuffer &body, XString &out)
{
    StringBuffer charset;
    result.response.getCharset(charset);
    if (charset.isEmpty())
        out.setFromAnsiN(reinterpret_cast<const char *>(body.getData()), body.getSize());
    else
        out.setFromDb(body, charset.getString());
}

void ClsHttp::setLastResponseBody(HttpResult &result, DataBuffer &body, LogBase &log)
{
    if (!get_KeepResponseBody() && body.getSize() > kMaxKeptBody)
        return;
    StringBuffer charset;
    result.response.getCharset(charset);
    XString name(charset.isEmpty() ? "utf-8" : charset.getString());
    charsetBytesToString(name, body, lastResponseBody(), log);
}

bool ClsHttp::textRequest(const char *verb, XString &url, XString &text, XString &charset, XString &contentType,
                          bool md5, bool gzip, XString &out, ProgressEvent *progress, LogBase &log)
{
    out.clear();
    DataBuffer body;
    const HttpBodySource source{nullptr, nullptr, &text, &charset};
    const bool ok = sendBodyRequest(verb, url, source, contentType, md5, gzip, lastResult(), body, progress, log);
    if (ok)
        responseBodyText(lastResult(), body, out);
    return ok;
}

bool ClsHttp::binaryRequestX(const char *verb, XString &url, const DataBuffer &bytes, XString &contentType, bool md5,
                             bool gzip, HttpResult &result, XString &out, ProgressEvent *progress, LogBase &log)
{
    LogContextExitor context(log, "binaryRequestX");
    out.clear();
    DataBuffer body;
    const bool ok = binaryRequest(verb, url, bytes, contentType, md5, gzip, result, body, progress, log);
    if (ok) {
        responseBodyText(result, body, out);
        if (get_KeepResponseBody() || out.getSizeUtf8() <= kMaxKeptBody)
            lastResponseBody().copyFromX(out);
    } else {
        setLastResponseBody(result, body, log);
    }
    return ok;
}

bool ClsHttp::xmlRpcRequest(const char *verb, XString &url, XString &xml, XString &out, ProgressEvent *progress,
                            LogBase &log)
{
    StringBuffer declared;
    xmlDeclaredCharset(xml.getUtf8(), declared);
    XString charset(declared.getString()), type("text/xml");
    return textRequest(verb, url, xml, charset, type, false, false, out, progress, log);
}

bool ClsHttp::PutText(XString &url, XString &text, XString &charset, XString &contentType, bool md5, bool gzip,
                      XString &out, ProgressEvent *progress)
{
    auto work = [&] { return putTextWorker(url, text, charset, contentType, md5, gzip, out, progress, log()); };
    return runOrStore("PutText", HttpBgMethod::kPutText, work, url, text, charset, contentType, md5, gzip);
}

bool ClsHttp::putTextWorker(XString &url, XString &text, XString &charset, XString &contentType, bool md5, bool gzip,
                            XString &out, ProgressEvent *progress, LogBase &lg)
{
    CritSecExitor lock(this);
    enterMethodWithLog("PutText", lg);
    lg.logDataXString("url", url);
    lg.logDataXString("charset", charset);
    lg.logDataXString("contentType", contentType);
    lg.logDataLong("bMd5", md5 ? 1 : 0);
    lg.logDataLong("bGzip", gzip ? 1 : 0);
    settings().PercentDoneOnDownload = 0;
    const bool ok = textRequest("PUT", url, text, charset, contentType, md5, gzip, out, progress, lg);
    logSuccessFailureTo(ok, lg);
    lg.leaveContext();
    return ok;
}

bool ClsHttp::PostBinary(XString &url, DataBuffer &bytes, XString &contentType, bool md5, bool gzip, XString &out,
                         ProgressEvent *progress)
{
    return binaryTextMethod("PostBinary", HttpBgMethod::kPostBinary, url, bytes, contentType, md5, gzip, out, progress);
}

bool ClsHttp::PutBinary(XString &url, DataBuffer &bytes, XString &contentType, bool md5, bool gzip, XString &out,
                        ProgressEvent *progress)
{
    return binaryTextMethod("PutBinary", HttpBgMethod::kPutBinary, url, bytes, contentType, md5, gzip, out, progress);
}

bool ClsHttp::binaryTextMethod(const char *name, int32_t bgId, XString &url, DataBuffer &bytes, XString &contentType,
                               bool md5, bool gzip, XString &out, ProgressEvent *progress)
{
    auto work = [&] { return binaryTextWorker(name, url, bytes, contentType, md5, gzip, out, progress, log()); };
    return runOrStore(name, bgId, work, url, bytes, contentType, md5, gzip);
}

bool ClsHttp::binaryTextWorker(const char *name, XString &url, const DataBuffer &bytes, XString &contentType,
                               bool md5, bool gzip, XString &out, ProgressEvent *progress, LogBase &lg)
{
    CritSecExitor lock(this);
    enterMethodWithLog(name, lg);
    const bool put = std::strcmp(name, "PutBinary") == 0;
    if (put)
        lg.logDataXString("url", url);
    settings().PercentDoneOnDownload = !put && bytes.getSize() <= kPercentDoneBodyLimit;
    const bool ok = binaryRequestX(put ? "PUT" : "POST", url, bytes, contentType, md5, gzip, lastResult(), out,
                                   progress, lg);
    logSuccessFailureTo(ok, lg);
    lg.leaveContext();
    return ok;
}

bool ClsHttp::XmlRpc(XString &url, XString &xml, XString &out, ProgressEvent *progress)
{
    return xmlRpcMethod(HttpBgMethod::kXmlRpc, url, xml, out, progress);
}

bool ClsHttp::XmlRpcPut(XString &url, XString &xml, XString &out, ProgressEvent *progress)
{
    return xmlRpcMethod(HttpBgMethod::kXmlRpcPut, url, xml, out, progress);
}

bool ClsHttp::xmlRpcMethod(int32_t bgId, XString &url, XString &xml, XString &out, ProgressEvent *progress)
{
    url.trim();
    const char *name = bgId == HttpBgMethod::kXmlRpc ? "XmlRpc" : "XmlRpcPut";
    auto work = [&] { return xmlRpcWorker(bgId == HttpBgMethod::kXmlRpcPut, url, xml, out, progress, log()); };
    return runOrStore(name, bgId, work, url, xml);
}

bool ClsHttp::xmlRpcWorker(bool put, XString &url, XString &xml, XString &out, ProgressEvent *progress, LogBase &lg)
{
    CritSecExitor lock(this);
    enterMethodWithLog(put ? "XmlRpcPut" : "XmlRpcPost", lg);
    lg.logDataXString("url", url);
    out.clear();
    settings().PercentDoneOnDownload = !put && xml.getSizeUtf8() <= kPercentDoneBodyLimit;
    const bool ok = xmlRpcRequest(put ? "PUT" : "POST", url, xml, out, progress, lg);
    logSuccessFailureTo(ok, lg);
    lg.leaveContext();
    return ok;
}

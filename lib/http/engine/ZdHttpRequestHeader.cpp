// The start line and header block of a request, and the body kind that ties
// the header to the body: Content-Type, the request's own fields, Cookie,
// Authorization, Proxy-Authorization, Host, Content-Length.
#include "core/log/LogBase.h"
#include "http/engine/HttpControl.h"
#include "http/engine/HttpRequestBuilder.h"
#include "http/engine/ZdHttpRequest.h"
#include "http/mime/BoundaryGen.h"
#include "os/fs/FileSys.h"
#include "os/io/IoParams.h"
#include "text/ZdCharset.h"

namespace {

bool isGetOrHead(const StringBuffer &verb) { return verb.equals("GET") || verb.equals("HEAD"); }

void contentLength(StringBuffer &header, int64_t n)
{
    header.append("Content-Length: ");
    header.appendInt64(n);
    header.append("\r\n");
}

void verboseInfo(LogBase &log, const char *text)
{
    if (log.m_verboseLogging)
        log.logInfo(text);
}

} // namespace

bool _zdHttpRequest::hasMimeBody(LogBase &log) const
{
    bool bodyBytes = reqData.altBody.getSize() > 0;
    if (verb.equalsIgnoreCase("GET") || verb.equalsIgnoreCase("HEAD") || verb.equalsIgnoreCase("DELETE"))
        return bodyBytes && reqData.getNumItems() == 0;
    if (bodyBytes || reqData.getNumItems() > 0)
        return true;
    if (reqData.bodyFilePath.isEmpty())
        return false;
    LogContextExitor ctx(log, "hasMimeBody_fsize");
    bool ok = false;
    XString path;
    path.copyFromX(const_cast<XString &>(reqData.bodyFilePath));
    int64_t n = FileSys::fileSize64(path, &log, ok);
    return ok && n > 0;
}

int32_t _zdHttpRequest::getBodyKind(bool authOnly, LogBase &log) const
{
    if (authOnly)
        return 0;
    if (isMultipartFormData())
        return 1;
    if (isMultipartType())
        return 5;
    if (!hasMimeBody(log))
        return 0;
    if (reqData.altBody.getSize() > 0)
        return 4;
    if (reqData.bodyFilePath.isEmpty())
        return 2;
    bool ok = false;
    XString path;
    path.copyFromX(const_cast<XString &>(reqData.bodyFilePath));
    FileSys::fileSize64(path, nullptr, ok);
    return ok ? 3 : 2;
}

void _zdHttpRequest::genParamText(StringBuffer &out)
{
    if (contentType.isEmpty() || contentType.containsSubstringNoCase("urlencoded"))
        reqData.genParamsUrlEncoded(out, charset.getString());
    else
        reqData.genParamsRaw(out, charset.getString());
}

bool _zdHttpRequest::httpRequestGenStartLine(bool authOnly, bool mimeBody, const char *host, int32_t port, bool tls,
                                             HttpControl &control, _clsHttpProxyClient *client,
                                             StringBuffer &startLine, StringBuffer &target, LogBase &log)
{
    LogContextExitor ctx(log, "httpRequestGenStartLine");
    if (log.m_verboseLogging) {
        log.logDataLong("authOnly", authOnly ? 1 : 0);
        log.logDataLong("hasMimeBody", mimeBody ? 1 : 0);
    }
    StringBuffer params;
    if (reqData.getNumItems() > 0 &&
        (!mimeBody || reqData.altBody.getSize() > 0 || !reqData.bodyFilePath.isEmpty()))
        genParamText(params);
    return HttpRequestBuilder::genStartLine(verb.getString(), httpVersion.getString(), host, port, tls,
                                            path.getString(), params.getString(), control, client, startLine, target,
                                            log);
}

void _zdHttpRequest::genHeaderSb(bool authOnly, StringBuffer &header, StringBuffer &boundaryOut, LogBase &log)
{
    LogContextExitor ctx(log, "genHeaderSb");
    bool mimeBody = hasMimeBody(log);
    boundaryOut.clear();
    if ((contentTypeSet || (mimeBody && !authOnly)) && !isGetOrHead(verb)) {
        if (isMultipartType()) {
            if (!boundary.isEmpty())
                boundaryOut.setSb(boundary);
            else
                BoundaryGen::generate(boundaryOut);
            header.append("Content-Type: ");
            header.appendSb(contentType);
            header.append("; boundary=");
            header.appendSb(boundaryOut);
            header.append("\r\n");
        } else if (!contentType.isEmpty()) {
            header.append("Content-Type: ");
            header.appendSb(contentType);
            if (sendCharset && !charset.isEmpty()) {
                if (log.m_verboseLogging)
                    log.logDataSb("requestCharset", charset);
                header.append("; charset=");
                header.appendSb(charset);
            }
            header.append("\r\n");
        }
    }
    _zdCharset none;
    mimeHeader.getMimeHeaderHttp(header, none, true, true, false, true, false, false, log);
}

bool _zdHttpRequest::generateRequestHeader(bool authOnly, const StringBuffer &host, int32_t port, bool tls,
                                           const char *authorization, HttpControl &control,
                                           _clsHttpProxyClient *client, StringBuffer &startLine,
                                           StringBuffer &target, StringBuffer &header, int32_t &bodyKind,
                                           LogBase &log, _zdIoParams &io)
{
    LogContextExitor ctx(log, "generateRequestHeader");
    bodyKind = 0;
    startLine.clear();
    target.clear();
    header.clear();
    bool mimeBody = hasMimeBody(log);
    httpRequestGenStartLine(authOnly, mimeBody, host.getString(), port, tls, control, client, startLine, target,
                            log);
    if (log.m_verboseLogging)
        log.logDataSb("startLine", startLine);
    StringBuffer partBoundary;
    genHeaderSb(authOnly, header, partBoundary, log);
    HttpRequestBuilder::addCookies(control, host.getString(), tls, path.getString(), header, log,
                                   io.m_progressMonitor);
    if (authorization && *authorization) {
        header.append3("Authorization: ", authorization, "\r\n");
    } else if (control.AuthMethod.equals("oauth1")) {
        StringBuffer url, line("Authorization: ");
        HttpRequestBuilder::buildUrlNoDefaultPort(host.getString(), tls, port, path.getString(), url);
        if (!HttpRequestBuilder::addOAuth1Header(control, url.getString(), verb.getString(), this, line, log))
            return false;
        header.appendSb(line);
        header.append("\r\n");
    } else if (!control.AuthToken.isEmpty()) {
        header.append3("Authorization: Bearer ", control.AuthToken.getUtf8(), "\r\n");
    } else {
        HttpRequestBuilder::addBasicAuth(control, tls, header, log, io.m_progressMonitor);
    }
    HttpRequestBuilder::addProxyBasicAuth(client, tls, host.getString(), header, log, io.m_progressMonitor);
    if (!m_host.isEmpty()) {
        if (log.m_verboseLogging)
            log.logDataSb("m_host", m_host);
        header.append("Host: ");
        header.appendSb(m_host);
        header.append("\r\n");
    } else {
        verboseInfo(log, "addHostHeader");
        HttpRequestBuilder::addHostHeader(host.getString(), port, header);
    }

    bool getOrHead = isGetOrHead(verb);
    if (authOnly) {
        if (verb.equals("POST") || verb.equals("PUT")) {
            verboseInfo(log, "Adding Content-Length header for auth-only POST or PUT.");
            contentLength(header, 0);
        }
    } else if (isMultipartFormData() || isMultipartType()) {
        bodyKind = isMultipartFormData() ? 1 : 5;
        reqData.genMultipartFormData(charset.getString(), partBoundary.getString(), nullptr, io, log);
        if (!getOrHead) {
            verboseInfo(log, bodyKind == 1 ? "Adding Content-Length header for multipart/form-data."
                                           : "Adding Content-Length header for multipart/*.");
            contentLength(header, reqData.multipartSize);
        }
    } else if (!mimeBody) {
        if (!getOrHead) {
            verboseInfo(log, "Adding zero Content-Length header.");
            contentLength(header, 0);
        }
    } else if (reqData.altBody.getSize() > 0) {
        bodyKind = 4;
        if (!getOrHead) {
            verboseInfo(log, "Adding Content-Length header for the size of the MIME body.");
            contentLength(header, reqData.altBody.getSize());
        }
    } else if (reqData.bodyFilePath.isEmpty()) {
        bodyKind = 2;
        StringBuffer params;
        genParamText(params);
        if (!getOrHead)
            contentLength(header, params.getSize());
    } else {
        bool ok = false;
        int64_t size = reqData.fileChunkSize;
        if (size == 0)
            size = FileSys::fileSize64(reqData.bodyFilePath, nullptr, ok);
        else
            ok = true;
        bodyKind = ok ? 3 : 2;
        if (ok && !getOrHead) {
            verboseInfo(log, "Adding Content-Length header for the size of the reference file.");
            contentLength(header, size);
        }
    }
    header.trimWhitespace();
    header.append("\r\n\r\n");
    // Its Cookie and Authorization values stay out of the log.
    if (log.m_verboseLogging)
        log.logDataLong("finalRequestHdrSize", int32_t(header.getSize()));
    return true;
}

void _zdHttpRequest::getEntireHeader(XString &out, LogBase &log)
{
    StringBuffer header, b;
    genHeaderSb(false, header, b, log);
    out.setFromSbUtf8(header);
}

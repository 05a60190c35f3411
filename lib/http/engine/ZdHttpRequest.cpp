#include "http/engine/ZdHttpRequest.h"

#include <cstring>

#include "compress/Gzip.h"
#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "core/strings/CStrings.h"
#include "core/strings/UrlEncode.h"
#include "crypto/hash/Md5.h"
#include "http/engine/HttpRequestItem.h"
#include "http/mime/MimeField.h"
#include "http/url/UrlObject.h"
#include "http/url/ZandrelUrl.h"
#include "text/EncodingConvert.h"
#include "text/ZdCharset.h"

namespace {

// The bytes of UTF-8 text in a named charset (empty: the ANSI code page).
bool textToCharsetBytes(const StringBuffer &utf8, const char *charsetName, DataBuffer &out, LogBase &log)
{
    _zdCharset cs;
    cs.setByName(charsetName ? charsetName : "");
    int32_t cp = cs.getCodePage();
    if (cp == 0 && charsetName && *charsetName)
        return false;
    if (cp == 65001 || cp == 0)
        return out.append(utf8.getString(), utf8.getSize()) || utf8.isEmpty();
    EncodingConvert conv;
    return conv.EncConvert(65001, cp, utf8.getString(), utf8.getSize(), out, log);
}

} // namespace

_zdHttpRequest::_zdHttpRequest() : verb("GET"), httpVersion("1.1"), path("/")
{
    _zdCharset ansi;
    ansi.setByCodePage(int32_t(PsdkWin32::ansiCodePage()));
    charset.setString(ansi.getName());
    mimeHeader.m_control.m_httpMode = 1;
}

_zdHttpRequest::_zdHttpRequest(const char *userAgent) : verb("GET"), httpVersion("1.1"), charset("utf-8")
{
    mimeHeader.m_control.m_httpMode = 1;
    LogNull log;
    mimeHeader.replaceField("User-Agent", userAgent, log);
    mimeHeader.replaceField("Connection", "Keep-Alive", log);
}

_zdHttpRequest::_zdHttpRequest(const _zdHttpRequest &other)
    : ZandrelObject(), verb(other.verb), httpVersion("1.1"), path(other.path), charset(other.charset),
      sendCharset(other.sendCharset), contentTypeSet(other.contentTypeSet), reqData(other.reqData)
{
    mimeHeader.m_control.m_httpMode = 1;
}

void _zdHttpRequest::setVerb(const char *text)
{
    verb.setString(text);
    verb.trimWhitespace();
    if (verb.isEmpty())
        verb.setString("GET");
}

void _zdHttpRequest::getVerb(StringBuffer &out) const
{
    out.setSb(verb);
    out.trimWhitespace();
    if (out.isEmpty())
        out.setString("GET");
}

void _zdHttpRequest::setPath(const char *text)
{
    path.setString(text);
    path.trimWhitespace();
    if (path.isEmpty()) {
        path.setString("/");
        return;
    }
    if (path.charAt(0) == '\\')
        path.replaceChar('\\', '/');
    if (path.charAt(0) != '/')
        path.prepend("/");
}

void _zdHttpRequest::setHeaderField(const char *name, const char *value, bool keepEmpty)
{
    if (!name)
        return;
    StringBuffer n(name);
    n.trimWhitespace();
    const char *v = value ? value : "";
    if (n.equalsIgnoreCase("Host")) {
        m_host.setString(v);
        return;
    }
    if (n.equalsIgnoreCase("Content-Type")) {
        contentType.setString(v);
        return;
    }
    if (n.equalsIgnoreCase("Content-Length"))
        return;
    LogNull log;
    if (keepEmpty)
        mimeHeader.addOrReplaceField(name, v, false, true, log);
    else
        mimeHeader.replaceField(name, v, log);
}

void _zdHttpRequest::getHeaderField(const char *name, StringBuffer &out) const
{
    if (!name)
        return;
    if (equalsIgnoreCase(name, "Host")) {
        out.setSb(m_host);
        return;
    }
    if (equalsIgnoreCase(name, "Content-Type")) {
        out.setSb(contentType);
        return;
    }
    LogNull log;
    mimeHeader.getFieldValue(name, out, log);
}

bool _zdHttpRequest::hasHeaderField(const char *name) const
{
    if (!name)
        return false;
    if (equalsIgnoreCase(name, "Host"))
        return !m_host.isEmpty();
    if (equalsIgnoreCase(name, "Content-Type"))
        return !contentType.isEmpty();
    return mimeHeader.hasField(name);
}

void _zdHttpRequest::removeHeaderField(const char *name)
{
    if (name)
        mimeHeader.removeField(name, true);
}

bool _zdHttpRequest::getHeaderName(int32_t index, XString &out) const
{
    StringBuffer sb;
    return mimeHeader.getFieldNameAt(index, sb) && out.setFromSbUtf8(sb);
}

bool _zdHttpRequest::getHeaderValue(int32_t index, XString &out) const
{
    StringBuffer sb;
    return mimeHeader.getFieldValueAt(index, sb) && (out.setFromSbUtf8(sb) || sb.isEmpty());
}

void _zdHttpRequest::setEntireHeader(XString &text, LogBase &log)
{
    mimeHeader.loadMimeHeaderText(text.getUtf8(), nullptr, 0, StringBuffer(), log);
}

namespace {

void cleanParamName(const char *name, StringBuffer &out)
{
    out.setString(name);
    out.trimWhitespace();
    out.removeChar(' ');
    out.removeChar('\n');
    out.removeChar('\r');
    out.removeChar('\t');
}

} // namespace

void _zdHttpRequest::addParam(const char *name, const char *value)
{
    StringBuffer n;
    cleanParamName(name, n);
    reqData.addParam(n, StringBuffer(value));
}

void _zdHttpRequest::removeParam(const char *name)
{
    StringBuffer n;
    cleanParamName(name, n);
    reqData.removeParam(n.getString());
}

bool _zdHttpRequest::getParamName(int32_t index, XString &out) const
{
    StringBuffer sb;
    return reqData.getNameAt(index, sb) && out.setFromSbUtf8(sb);
}

bool _zdHttpRequest::getParamValueAt(int32_t index, XString &out, LogBase &log) const
{
    StringBuffer sb;
    return reqData.getValueAt(index, sb, log) && (out.setFromSbUtf8(sb) || sb.isEmpty());
}

bool _zdHttpRequest::getParamValue(const char *name, XString &out, LogBase &log) const
{
    StringBuffer sb;
    return reqData.getValueByName(StringBuffer(name), sb, log) && (out.setFromSbUtf8(sb) || sb.isEmpty());
}

void _zdHttpRequest::getUrlEncodedParams(StringBuffer &out)
{
    out.clear();
    if (reqData.getNumItems() > 0)
        reqData.genParamsUrlEncoded(out, charset.getString());
}

void _zdHttpRequest::pathWithGetParams(StringBuffer &out)
{
    out.appendSb(path);
    if (!verb.equalsIgnoreCase("GET") || reqData.getNumItems() == 0)
        return;
    StringBuffer params;
    reqData.genParamsUrlEncoded(params, charset.getString());
    out.appendChar('?');
    out.appendSb(params);
}

bool _zdHttpRequest::addBytesForUpload(XString &name, XString &fileName, const DataBuffer &bytes,
                                       const char *partType)
{
    HttpRequestItem *item = HttpRequestItem::create();
    if (!item)
        return false;
    item->name.copyFromX(name);
    item->filename.copyFromX(fileName);
    item->data.appendDb(bytes);
    if (partType) {
        item->contentType.setString(partType);
        item->contentType.trimWhitespace();
    }
    reqData.addItem(item);
    return true;
}

bool _zdHttpRequest::addStringForUpload(XString &name, XString &fileName, XString &text, const char *charsetName,
                                        const char *partType, LogBase &log)
{
    DataBuffer bytes;
    textToCharsetBytes(text.getUtf8Sb(), charsetName, bytes, log);
    return addBytesForUpload(name, fileName, bytes, partType);
}

bool _zdHttpRequest::addFileForUpload(XString &name, XString &localPath, const char *partType, LogBase &log)
{
    log.logDataXString("name", name);
    log.logDataXString("localFilePath", localPath);
    HttpRequestItem *item = HttpRequestItem::create();
    if (!item)
        return false;
    item->name.copyFromX(name);
    item->filename.copyFromX(localPath);
    item->stream = 1;
    if (partType) {
        item->contentType.setString(partType);
        item->contentType.trimWhitespace();
    }
    reqData.addItem(item);
    return true;
}

bool _zdHttpRequest::setBodyBytes(const DataBuffer &bytes)
{
    reqData.altBody.clearData();
    return reqData.altBody.appendDb(bytes) || bytes.getSize() == 0;
}

void _zdHttpRequest::setBodyString(const char *text)
{
    reqData.altBody.clearData();
    if (text)
        reqData.altBody.append(text, uint32_t(strlen(text)));
}

bool _zdHttpRequest::setBodyFromText(XString &text, XString &charsetName)
{
    DataBuffer bytes;
    LogNull log;
    if (!textToCharsetBytes(text.getUtf8Sb(), charsetName.getUtf8(), bytes, log))
        return false;
    reqData.altBody.clearData();
    reqData.altBody.appendDb(bytes);
    return true;
}

void _zdHttpRequest::contentMd5Base64(const DataBuffer &bytes, StringBuffer &out)
{
    unsigned char digest[16];
    _zdMd5 md5;
    md5.digestData(bytes, digest);
    out.appendBase64(digest, 16);
}

bool _zdHttpRequest::gzipIntoBody(const DataBuffer &plain, LogBase &log, bool &stored)
{
    DataBuffer packed;
    if (!Gzip::gzipData(plain, 6, packed, log, nullptr)) {
        log.logError("Gzip of HTTP body failed.");
        return false;
    }
    reqData.altBody.clearData();
    stored = reqData.altBody.appendDb(packed) || packed.getSize() == 0;
    setHeaderField("Content-Encoding", "gzip", false);
    return true;
}

void _zdHttpRequest::setPathFromUrl(UrlObject &url)
{
    StringBuffer p;
    url.getPathWithQuery(p);
    setPath(p.getString());
}

bool _zdHttpRequest::buildTextRequest(const char *verbText, UrlObject &url, XString &text, XString &charsetName,
                                      XString &type, bool addMd5, bool gzip, LogBase &log)
{
    LogContextExitor ctx(log, "buildTextRequest");
    verb.setString(verbText);
    charset.setString(charsetName.getUtf8());
    contentType.setString(type.getUtf8());
    DataBuffer bytes;
    if (gzip) {
        if (!textToCharsetBytes(text.getUtf8Sb(), charsetName.getUtf8(), bytes, log))
            return false;
    } else {
        if (!setBodyFromText(text, charsetName))
            return false;
        bytes.appendDb(reqData.altBody);
    }
    if (addMd5) {
        StringBuffer md5;
        contentMd5Base64(bytes, md5);
        setHeaderField("Content-MD5", md5.getString(), false);
    }
    if (gzip) {
        reqData.altBody.clearData();
        bool stored = true;
        if (bytes.getSize() > 0 && !gzipIntoBody(bytes, log, stored))
            return false;
    }
    setPathFromUrl(url);
    return true;
}

bool _zdHttpRequest::buildBinaryRequest(const char *verbText, UrlObject &url, const char *filePath,
                                        const DataBuffer &bytes, XString &type, bool addMd5, bool gzip, LogBase &log)
{
    LogContextExitor ctx(log, "buildBinaryRequest");
    verb.setString(verbText);
    contentType.setString(type.getUtf8());
    if (addMd5 && !filePath) {
        StringBuffer md5;
        contentMd5Base64(bytes, md5);
        setHeaderField("Content-MD5", md5.getString(), false);
    }
    bool stored = true;
    if (filePath) {
        reqData.altBody.clearData();
        reqData.bodyFilePath.setFromUtf8(filePath);
    } else if (gzip && bytes.getSize() > 0) {
        if (!gzipIntoBody(bytes, log, stored))
            return false;
        if (!stored) {
            log.logError("Failed to copy compressed request body into HTTP request.");
            log.logDataLong("requestBodySize", int32_t(bytes.getSize()));
        }
    } else {
        stored = setBodyBytes(bytes);
        if (!stored) {
            log.logError("Failed to copy request body into HTTP request.");
            log.logDataLong("requestBodySize", int32_t(bytes.getSize()));
        }
    }
    setPathFromUrl(url);
    return stored;
}

void _zdHttpRequest::setFromUrl(const char *url, bool clearParams, LogBase &log)
{
    StringBuffer u(url);
    u.trimWhitespace();
    StringBuffer host, user, pw, p, query, fragment;
    int32_t port;
    bool ipv6;
    ZandrelUrl::crackUrl(u.getString(), host, port, user, pw, p, query, fragment, ipv6, &log);
    pw.secureClear();
    if (clearParams)
        reqData.clearItems();
    path.setSb(p);
    ExtPtrArray pieces;
    pieces.setOwnsItems(true);
    query.split(pieces, '&', true, true);
    for (int32_t i = 0; i < pieces.getSize(); ++i) {
        StringBuffer *piece = pieces.sbAt(i);
        if (!piece)
            continue;
        StringBuffer n, v;
        if (!piece->splitAtFirstChar('=', n, v))
            n.setSb(*piece);
        _zdUrlEncode::urlDecodeSb(n);
        _zdUrlEncode::urlDecodeSb(v);
        reqData.addParam(n, v);
    }
}

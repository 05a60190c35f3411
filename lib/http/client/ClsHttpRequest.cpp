#include "http/client/ClsHttpRequest.h"

#include <memory>
#include <new>

#include "core/buffers/ClsBinData.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/strings/ClsStringBuilder.h"
#include "http/client/ClsPublicMethod.h"
#include "core/strings/StringBuffer.h"
#include "http/cookies/CookieMgr.h"
#include "http/cookies/ZdCookieJar.h"
#include "http/engine/HttpControl.h"
#include "os/io/IoParams.h"
#include "os/io/OutputFile.h"
#include "net/tls/TlsSettings.h"
#include "text/ZdCharset.h"
#include "xml/ClsXml.h"

namespace {

bool setOut(const StringBuffer &value, XString &out)
{
    out.clear();
    if (!value.getSize())
        return false;
    return out.setFromSbUtf8(value);
}

} // namespace

ClsHttpRequest::ClsHttpRequest() { m_classId = kClassId; }

ClsHttpRequest *ClsHttpRequest::createNew() { return new (std::nothrow) ClsHttpRequest(); }

void ClsHttpRequest::get_LastUrl(XString &out)
{
    CritSecExitor lock(this);
    out.copyFromX(m_lastUrl);
}

void ClsHttpRequest::get_Verb(XString &out)
{
    CritSecExitor lock(this);
    StringBuffer v;
    m_request.getVerb(v);
    out.setFromSbUtf8(v);
}

void ClsHttpRequest::put_Verb(XString &verb)
{
    CritSecExitor lock(this);
    m_request.setVerb(verb.getUtf8());
}

void ClsHttpRequest::get_Path(XString &out)
{
    CritSecExitor lock(this);
    out.setFromSbUtf8(m_request.path);
}

void ClsHttpRequest::put_Path(XString &path)
{
    ClsPublicMethod scope(*this, "Path");
    StringBuffer shown("[");
    shown.append(path.getUtf8());
    shown.append("]");
    log().logDataSb("path", shown);
    StringBuffer slashed(path.getUtf8());
    slashed.replaceChar('\\', '/');
    m_request.setPath(slashed.getString());
}

void ClsHttpRequest::get_HttpVersion(XString &out)
{
    CritSecExitor lock(this);
    out.setFromUtf8(m_request.getHttpVersion());
}

void ClsHttpRequest::put_HttpVersion(XString &text)
{
    CritSecExitor lock(this);
    m_request.setHttpVersion(text.getUtf8());
}

void ClsHttpRequest::get_Charset(XString &out)
{
    CritSecExitor lock(this);
    m_request.getCharset(out);
}

void ClsHttpRequest::put_Charset(XString &name)
{
    CritSecExitor lock(this);
    m_request.setCharset(name.getUtf8());
}

bool ClsHttpRequest::get_SendCharset()
{
    CritSecExitor lock(this);
    return m_request.getSendCharset();
}

void ClsHttpRequest::put_SendCharset(bool on)
{
    CritSecExitor lock(this);
    m_request.setSendCharset(on);
}

void ClsHttpRequest::get_Boundary(XString &out)
{
    CritSecExitor lock(this);
    out.setFromSbUtf8(m_request.boundary);
}

void ClsHttpRequest::put_Boundary(XString &text)
{
    CritSecExitor lock(this);
    m_request.boundary.setString(text.getUtf8());
}

void ClsHttpRequest::get_ContentType(XString &out)
{
    CritSecExitor lock(this);
    StringBuffer type(m_request.contentType);
    type.chopAtFirstChar(';');
    type.trimWhitespace();
    out.setFromSbUtf8(type);
}

void ClsHttpRequest::put_ContentType(XString &type)
{
    CritSecExitor lock(this);
    type.trim();
    m_request.contentType.setString(type.getUtf8());
    m_request.contentTypeSet = type.isEmpty() ? 0 : 1;
}

void ClsHttpRequest::get_EntireHeader(XString &out)
{
    ClsPublicMethod scope(*this, "get_EntireHeader");
    m_request.getEntireHeader(out, log());
}

void ClsHttpRequest::put_EntireHeader(XString &text)
{
    ClsPublicMethod scope(*this, "put_EntireHeader");
    m_request.setEntireHeader(text, log());
}

int32_t ClsHttpRequest::get_NumHeaderFields()
{
    CritSecExitor lock(this);
    return m_request.getNumHeaderFields();
}

int32_t ClsHttpRequest::get_NumParams()
{
    CritSecExitor lock(this);
    return m_request.getNumParams();
}

void ClsHttpRequest::AddHeader(XString &name, XString &value)
{
    ClsPublicMethod scope(*this, "AddHeader");
    log().logDataXString("name", name);
    log().logDataXString("value", value);
    m_request.setHeaderField(name.getUtf8(), value.getUtf8(), true);
}

void ClsHttpRequest::addHeader(const char *name, const char *value)
{
    CritSecExitor lock(this);
    m_request.setHeaderField(name, value, true);
}

bool ClsHttpRequest::GetHeaderField(XString &name, XString &out)
{
    ClsPublicMethod scope(*this, "GetHeaderField");
    StringBuffer value;
    m_request.getHeaderField(name.getUtf8(), value);
    return setOut(value, out);
}

bool ClsHttpRequest::hasHeaderField(const char *name)
{
    CritSecExitor lock(this);
    return m_request.hasHeaderField(name);
}

bool ClsHttpRequest::GetHeaderName(int32_t index, XString &out)
{
    CritSecExitor lock(this);
    out.clear();
    return m_request.getHeaderName(index, out);
}

bool ClsHttpRequest::GetHeaderValue(int32_t index, XString &out)
{
    CritSecExitor lock(this);
    out.clear();
    return m_request.getHeaderValue(index, out);
}

bool ClsHttpRequest::RemoveHeader(XString &name)
{
    ClsPublicMethod scope(*this, "RemoveHeader");
    log().logDataXString("name", name);
    m_request.mimeHeader.removeField(name.getUtf8(), true);
    return true;
}

bool ClsHttpRequest::AddSubHeader(int32_t index, XString &name, XString &value)
{
    ClsPublicMethod scope(*this, "AddSubHeader");
    log().logDataLong("index", index);
    log().logDataXString("name", name);
    log().logDataXString("value", value);
    bool ok = false;
    if (index >= 0 && index <= 1000) {
        if (index >= m_request.reqData.getNumItems())
            log().logError("No HTTP request part at the specified index.");
        else
            ok = m_request.reqData.addSubHeader(index, name.getUtf8(), value.getUtf8(), true, log());
    }
    logSuccessFailure(ok);
    return ok;
}

bool ClsHttpRequest::AddCookies(XString &cookieDir, XString &domain, XString &path)
{
    ClsPublicMethod scope(*this, "AddCookies");
    // The cookies are matched as for a request to this host: a leading dot
    // would make the host match no cookie at all.
    StringBuffer host(domain.getUtf8());
    host.trimWhitespace();
    host.toLowerCase();
    if (host.beginsWith("."))
        host.removeRange(0, 1);
    // An empty directory names no jar: a request has no in-memory store.
    if (cookieDir.isEmpty())
        return false;
    CookieMgr mgr;
    std::unique_ptr<_zdCookieJar> jar(mgr.loadCookieJar(cookieDir.getUtf8(), nullptr, host, path.getUtf8(), log()));
    if (!jar)
        return false;
    StringBuffer value;
    jar->getCookieHeaderValue(host, true, path.getUtf8(), value, log());
    value.trimWhitespace();
    if (!value.isEmpty())
        m_request.setHeaderField("Cookie", value.getString(), true);
    value.secureClear();
    return true;
}

void ClsHttpRequest::AddParam(XString &name, XString &value)
{
    ClsPublicMethod scope(*this, "AddParam");
    log().logDataXString("name", name);
    log().logDataXString("value", value);
    log().logDataQpText("valueQP", value.getUtf8());
    m_request.addParam(name.getUtf8(), value.getUtf8());
}

void ClsHttpRequest::addParam(const char *name, const char *value)
{
    CritSecExitor lock(this);
    if (name)
        m_request.addParam(name, value ? value : "");
}

void ClsHttpRequest::addParamInt(const char *name, int32_t n)
{
    StringBuffer text;
    text.appendInt(n);
    addParam(name, text.getString());
}

bool ClsHttpRequest::GetParam(XString &name, XString &out)
{
    ClsPublicMethod scope(*this, "GetParam");
    out.clear();
    return m_request.getParamValue(name.getUtf8(), out, log());
}

bool ClsHttpRequest::GetParamName(int32_t index, XString &out)
{
    CritSecExitor lock(this);
    out.clear();
    return m_request.getParamName(index, out);
}

bool ClsHttpRequest::GetParamValue(int32_t index, XString &out)
{
    ClsPublicMethod scope(*this, "GetParamValue");
    out.clear();
    return m_request.getParamValueAt(index, out, log());
}

void ClsHttpRequest::RemoveParam(XString &name)
{
    CritSecExitor lock(this);
    StringBuffer bare(name.getUtf8());
    bare.trimWhitespace();
    bare.removeChar(' ');
    bare.removeChar('\n');
    bare.removeChar('\r');
    bare.removeChar('\t');
    m_request.removeParam(bare.getString());
}

void ClsHttpRequest::RemoveAllParams()
{
    ClsPublicMethod scope(*this, "RemoveAllParams");
    m_request.removeAllParams();
}

bool ClsHttpRequest::GetUrlEncodedParams(XString &out)
{
    ClsPublicMethod scope(*this, "GetUrlEncodedParams");
    out.clear();
    if (!m_request.getNumParams())
        return true;
    StringBuffer text;
    m_request.getUrlEncodedParams(text);
    out.setFromSbUtf8(text);
    return true;
}

void ClsHttpRequest::SetFromUrl(XString &url, bool clearParams)
{
    ClsPublicMethod scope(*this, "SetFromUrl");
    log().logDataXString("url", url);
    m_lastUrl.copyFromX(url);
    m_request.setFromUrl(url.getUtf8(), clearParams, log());
}

void ClsHttpRequest::setFromUrl(const char *url, bool clearParams)
{
    CritSecExitor lock(this);
    m_request.setFromUrl(url, clearParams, log());
}

void ClsHttpRequest::setupVerb(const char *verb, const char *contentType, bool dropBodyFields)
{
    CritSecExitor lock(this);
    m_request.setVerb(verb);
    if (contentType)
        m_request.setHeaderField("Content-Type", contentType, false);
    if (dropBodyFields) {
        m_request.removeHeaderField("Content-Type");
        m_request.removeHeaderField("Content-Length");
    }
}

void ClsHttpRequest::SetupPostForm() { setupVerb("POST", "application/x-www-form-urlencoded", false); }
void ClsHttpRequest::SetupPostMultipart() { setupVerb("POST", "multipart/form-data", false); }
void ClsHttpRequest::SetupUploadPost() { setupVerb("POST", "multipart/form-data", false); }
void ClsHttpRequest::SetupUploadPut() { setupVerb("PUT", "multipart/form-data", false); }
void ClsHttpRequest::SetupPut() { setupVerb("PUT", nullptr, false); }
void ClsHttpRequest::SetupGet() { setupVerb("GET", nullptr, true); }
void ClsHttpRequest::SetupHead() { setupVerb("HEAD", nullptr, true); }
void ClsHttpRequest::SetupDelete() { setupVerb("DELETE", nullptr, true); }

void ClsHttpRequest::UseXmlHttp(XString &xml)
{
    ClsPublicMethod scope(*this, "UseXmlHttp");
    setupVerb("POST", "text/xml", false);
    m_request.setBodyString(xml.getUtf8());
}

void ClsHttpRequest::setBrowserHeaders()
{
    CritSecExitor lock(this);
    static const char *const kFields[][2] = {
        {"User-Agent", "Mozilla/5.0 (Windows NT 6.3; WOW64; rv:49.0) Gecko/20100101 Firefox/49.0"},
        {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
        {"Accept-Language", "en-us,en;q=0.5"},
        {"Accept-Encoding", "gzip"},
        {"Connection", "keep-alive"},
    };
    for (const auto &f : kFields)
        m_request.setHeaderField(f[0], f[1], false);
}

bool ClsHttpRequest::LoadBodyFromFile(XString &path)
{
    ClsPublicMethod scope(*this, "LoadBodyFromFile");
    DataBuffer bytes;
    if (!bytes.loadFile(path.getUtf8(), &log()))
        return false;
    return m_request.setBodyBytes(bytes);
}

bool ClsHttpRequest::textToBody(XString &text, XString &charset)
{
    _zdCharset cs;
    StringBuffer name(charset.getUtf8());
    // ISO-8859-1 is sent as its superset, Windows-1252.
    if (name.equalsIgnoreCase("iso-8859-1"))
        name.setString("windows-1252");
    cs.setByName(name.getString());
    DataBuffer bytes;
    return stringToCodePageBytes(cs, text, bytes, false, false, false, log()) && m_request.setBodyBytes(bytes);
}

bool ClsHttpRequest::LoadBodyFromString(XString &text, XString &charset)
{
    ClsPublicMethod scope(*this, "LoadBodyFromString");
    const bool ok = textToBody(text, charset);
    logSuccessFailure(ok);
    return ok;
}

bool ClsHttpRequest::LoadBodyFromSb(ClsStringBuilder &sb, XString &charset)
{
    ClsPublicMethod scope(*this, "LoadBodyFromSb");
    return textToBody(sb.text(), charset);
}

bool ClsHttpRequest::LoadBodyFromBytes(const DataBuffer &bytes)
{
    ClsPublicMethod scope(*this, "LoadBodyFromBytes");
    const bool ok = m_request.setBodyBytes(bytes);
    logSuccessFailure(ok);
    return ok;
}

bool ClsHttpRequest::LoadBodyFromBd(ClsBinData &bd)
{
    ClsPublicMethod scope(*this, "LoadBodyFromBd");
    const bool ok = m_request.setBodyBytes(bd.data());
    logSuccessFailure(ok);
    return ok;
}

bool ClsHttpRequest::StreamBodyFromFile(XString &path)
{
    ClsPublicMethod scope(*this, "StreamBodyFromFile");
    log().logDataXString("path", path);
    m_request.reqData.bodyFilePath.copyFromX(path);
    m_request.reqData.fileOffset = 0;
    m_request.reqData.fileChunkSize = 0;
    logSuccessFailure(true);
    return true;
}

bool ClsHttpRequest::StreamChunkFromFile(XString &path, XString &offset, XString &numBytes)
{
    ClsPublicMethod scope(*this, "StreamChunkFromFile");
    log().logDataXString("path", path);
    log().logDataXString("offset", offset);
    log().logDataXString("numBytes", numBytes);
    const int64_t count = StringBuffer(numBytes.getUtf8()).int64Value();
    m_request.reqData.bodyFilePath.copyFromX(path);
    m_request.reqData.fileOffset = StringBuffer(offset.getUtf8()).int64Value();
    m_request.reqData.fileChunkSize = count;
    const bool ok = (static_cast<uint64_t>(count) >> 32) == 0;
    if (!ok)
        log().logError("Max number of bytes is 4GB.");
    logSuccessFailure(ok);
    return ok;
}

bool ClsHttpRequest::addFilePart(const char *method, XString &name, XString &path, const char *contentType)
{
    ClsPublicMethod scope(*this, method);
    log().logDataXString("name", name);
    log().logDataXString("localFilePath", path);
    const bool ok = m_request.addFileForUpload(name, path, contentType, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsHttpRequest::AddFileForUpload(XString &name, XString &path)
{
    return addFilePart("AddFileForUpload", name, path, nullptr);
}

bool ClsHttpRequest::AddFileForUpload2(XString &name, XString &path, XString &contentType)
{
    return addFilePart("AddFileForUpload2", name, path, contentType.getUtf8());
}

bool ClsHttpRequest::addStringPart(const char *method, XString &name, XString &filename, XString &text,
                                   XString &charset, const char *contentType)
{
    ClsPublicMethod scope(*this, method);
    return m_request.addStringForUpload(name, filename, text, charset.getUtf8(), contentType, log());
}

bool ClsHttpRequest::AddStringForUpload(XString &name, XString &filename, XString &text, XString &charset)
{
    return addStringPart("AddStringForUpload", name, filename, text, charset, nullptr);
}

bool ClsHttpRequest::AddStringForUpload2(XString &name, XString &filename, XString &text, XString &charset,
                                         XString &contentType)
{
    return addStringPart("AddStringForUpload2", name, filename, text, charset, contentType.getUtf8());
}

bool ClsHttpRequest::addBytesPart(const char *method, XString &name, XString &filename, const DataBuffer &bytes,
                                  const char *contentType)
{
    ClsPublicMethod scope(*this, method);
    return m_request.addBytesForUpload(name, filename, bytes, contentType);
}

bool ClsHttpRequest::AddBytesForUpload(XString &name, XString &filename, const DataBuffer &bytes)
{
    return addBytesPart("AddBytesForUpload", name, filename, bytes, nullptr);
}

bool ClsHttpRequest::AddBytesForUpload2(XString &name, XString &filename, const DataBuffer &bytes,
                                        XString &contentType)
{
    return addBytesPart("AddBytesForUpload2", name, filename, bytes, contentType.getUtf8());
}

bool ClsHttpRequest::renderHead(StringBuffer &startLine, StringBuffer &header, int32_t &bodyKind, LogBase &log)
{
    HttpControl control;
    _clsTls tls;
    StringBuffer target;
    _zdIoParams io;
    const StringBuffer host("DOMAIN");
    return m_request.generateRequestHeader(false, host, 80, false, nullptr, control, &tls, startLine, target, header,
                                           bodyKind, log, io);
}

bool ClsHttpRequest::GenerateRequestText(XString &out)
{
    ClsPublicMethod scope(*this, "GenerateRequestText");
    out.clear();
    StringBuffer startLine, header;
    int32_t kind = 0;
    DataBuffer body;
    _zdIoParams io;
    bool ok = renderHead(startLine, header, kind, log()) && m_request.reqData.genRequestBody(kind, body, io, log());
    if (ok) {
        out.appendSbUtf8(startLine);
        XString charset;
        m_request.getCharset(charset);
        DataBuffer headerBytes;
        headerBytes.appendSb(header);
        charsetBytesToString(charset, headerBytes, out, log());
        for (uint32_t i = 0; i < body.getSize(); ++i)
            if (body.getData()[i] == 0)
                body.getData()[i] = ' ';
        if (body.getSize())
            charsetBytesToString(charset, body, out, log());
    }
    logSuccessFailure(ok);
    return ok;
}

bool ClsHttpRequest::GenerateRequestFile(XString &path)
{
    ClsPublicMethod scope(*this, "GenerateRequestFile");
    StringBuffer startLine, header;
    int32_t kind = 0;
    bool ok = renderHead(startLine, header, kind, log());
    if (ok) {
        std::unique_ptr<OutputFile> file(OutputFile::createNewFile(path.getUtf8(), log()));
        _zdIoParams io;
        ok = file && file->writeSb(startLine, io, log()) && file->writeSb(header, io, log()) &&
             m_request.reqData.genRequestBodyOut(kind, *file, io, log());
        if (file)
            file->closeFile();
    }
    logSuccessFailure(ok);
    return ok;
}

bool ClsHttpRequest::ToXml(XString &out)
{
    ClsPublicMethod scope(*this, "ToXml");
    out.clear();
    ClsXml *xml = ClsXml::create();
    if (!xml)
        return false;
    xml->setTag("httpRequest");
    m_request.toXml(*xml);
    StringBuffer text;
    xml->getXml(false, text, log());
    ClsBase::releaseIfValid(xml);
    return out.setFromSbUtf8(text);
}

bool ClsHttpRequest::loadFromXml(XString &xmlText)
{
    CritSecExitor lock(this);
    ClsXml *xml = ClsXml::create();
    if (!xml)
        return false;
    xml->loadXml(xmlText.getUtf8Sb(), true, log());
    m_request.loadFromXml(*xml, log());
    ClsBase::releaseIfValid(xml);
    return true;
}

void ClsHttpRequest::logRequest(LogBase &log)
{
    CritSecExitor lock(this);
    m_request.httpRequest(log);
}

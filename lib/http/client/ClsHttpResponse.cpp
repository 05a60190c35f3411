#include "http/client/ClsHttpResponse.h"

#include <new>

#include "core/objects/ZandrelCritSec.h"
#include "core/strings/UrlEncode.h"
#include "http/client/ClsPublicMethod.h"
#include "http/cookies/ZdCookie.h"
#include "http/url/UrlObject.h"
#include "os/time/DateParser.h"
#include "os/time/ZandrelSysTime.h"
#include "text/EncodingConvert.h"
#include "text/HtmlHelp.h"
#include "text/ZdCharset.h"
#include "xml/ClsXml.h"

ClsHttpResponse::ClsHttpResponse()
{
    m_classId = kClassId;
    m_cookies.setOwnsItems(true);
}

ClsHttpResponse *ClsHttpResponse::createNew() { return new (std::nothrow) ClsHttpResponse(); }

ClsHttpResponse::~ClsHttpResponse()
{
    if (!isValidObject())
        return;
    CritSecExitor lock(this);
    m_cookies.removeAllObjects();
}

void ClsHttpResponse::setDomain(const char *text)
{
    CritSecExitor lock(this);
    m_domain.setString(text);
}

void ClsHttpResponse::setDomainFromUrl(const char *url, LogBase &log)
{
    UrlObject parsed;
    if (parsed.urlObject_loadUrl(url, log))
        setDomain(parsed.host.getString());
}

void ClsHttpResponse::copyBody(DataBuffer &out)
{
    CritSecExitor lock(this);
    out.clearData();
    out.appendDb(m_body);
}

bool ClsHttpResponse::loadBodyXml(ClsXml &xml, bool autoTrim)
{
    CritSecExitor lock(this);
    StringBuffer text;
    text.appendN(reinterpret_cast<const char *>(m_body.getData()), m_body.getSize());
    return xml.loadXml(text, autoTrim, log());
}

namespace {

// JSON text has no charset parameter of its own: it is UTF-8 (RFC 8259 §8.1),
// for "application/json" and for every "+json" type.
bool isJsonMediaType(const StringBuffer &contentType)
{
    StringBuffer media(contentType.getString());
    media.chopAtFirstChar(';');
    media.trimWhitespace();
    media.toLowerCase();
    return media.equals("application/json") || (media.containsChar('/') && media.endsWith("+json"));
}

} // namespace

bool ClsHttpResponse::bodyToText(XString &out, LogBase &log)
{
    HttpResponseHeader &head = m_result.response;
    StringBuffer charset;
    head.getHeaderFieldAttr("content-type", "charset", charset);
    StringBuffer contentType;
    head.getHeaderField("content-type", contentType);
    if (charset.getSize()) {
        log.logDataSb("charsetFromContentType", charset);
    } else if (!m_body.is7bit(0)) {
        if (contentType.containsSubstringNoCase("text/html")) {
            StringBuffer html;
            html.appendN(reinterpret_cast<const char *>(m_body.getData()), m_body.getSize());
            _zdHtmlHelp::getCharset(html, charset, log);
            if (charset.getSize())
                log.logDataSb("HtmlCharset", charset);
        }
    }
    static const unsigned char kBom[3] = {0xEF, 0xBB, 0xBF};
    if (m_body.getSize() > 3 && m_body.beginsWithBytes(kBom, 3)) {
        log.logInfo("Response begins with utf-8 preamble.");
        charset.setString("utf-8");
    }
    if (!charset.getSize())
        charset.setString(isJsonMediaType(contentType) ? "utf-8" : "windows-1252");
    log.logDataSb("charset", charset);

    _zdCharset cs;
    cs.setByName(charset.getString());
    int32_t codePage = cs.getCodePage();
    if (codePage == 0)
        codePage = 28591;

    const char *bytes = reinterpret_cast<const char *>(m_body.getData());
    if (codePage == 65001)
        return out.appendUtf8N(bytes, m_body.getSize());
    if (!m_body.getSize())
        return true;
    DataBuffer utf8;
    EncodingConvert conv;
    conv.EncConvert(codePage, 65001, bytes, m_body.getSize(), utf8, log);
    return out.appendUtf8N(reinterpret_cast<const char *>(utf8.getData()), utf8.getSize());
}

void ClsHttpResponse::BodyStr(XString &out)
{
    ClsPublicMethod scope(*this, "BodyStr");
    out.clear();
    bodyToText(out, log());
}

void ClsHttpResponse::BodyQP(XString &out)
{
    ClsPublicMethod scope(*this, "BodyQP");
    out.clear();
    StringBuffer qp;
    m_body.encodeDb("qp", qp);
    out.appendSbUtf8(qp);
}

bool ClsHttpResponse::GetBodySb(XString &builder)
{
    ClsPublicMethod scope(*this, "GetBodySb");
    return bodyToText(builder, log());
}

bool ClsHttpResponse::GetBodyBd(DataBuffer &out)
{
    ClsPublicMethod scope(*this, "GetBodyBd");
    out.clearData();
    return out.appendDb(m_body);
}

bool ClsHttpResponse::SaveBodyBinary(XString &path)
{
    ClsPublicMethod scope(*this, "SaveBodyBinary");
    const bool ok = m_body.saveToFile(path.getUtf8(), &log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsHttpResponse::SaveBodyText(bool crlf, XString &path)
{
    ClsPublicMethod scope(*this, "SaveBodyText");
    StringBuffer text;
    if (!text.appendN(reinterpret_cast<const char *>(m_body.getData()), m_body.getSize())) {
        log().logError("Out of memory");
        logSuccessFailure(false);
        return false;
    }
    if (crlf)
        text.toCRLF();
    else
        text.toLF();
    DataBuffer bytes;
    bool ok = bytes.append(text.getString(), text.getSize()) && bytes.saveToFile(path.getUtf8(), &log());
    logSuccessFailure(ok);
    return ok;
}

void ClsHttpResponse::headerText(StringBuffer &out, LogBase &log)
{
    m_result.response.getHeaderTextUtf8(out, log);
    out.toCRLF();
    if (out.getSize() && !out.endsWith("\r\n"))
        out.append("\r\n");
}

void ClsHttpResponse::Header(XString &out)
{
    ClsPublicMethod scope(*this, "Header");
    StringBuffer text;
    headerText(text, log());
    out.setFromSbUtf8(text);
}

void ClsHttpResponse::get_FullMime(XString &out)
{
    ClsPublicMethod scope(*this, "get_FullMime");
    out.clear();
    StringBuffer text;
    headerText(text, log());
    text.append("\r\n");
    out.appendSbUtf8(text);
    bodyToText(out, log());
}

int32_t ClsHttpResponse::get_StatusCode()
{
    CritSecExitor lock(this);
    return m_result.response.statusCode;
}

void ClsHttpResponse::get_StatusText(XString &out)
{
    CritSecExitor lock(this);
    StringBuffer text;
    m_result.response.getStatusText(text);
    text.trimWhitespace();
    out.setFromSbUtf8(text);
}

void ClsHttpResponse::get_StatusLine(XString &out)
{
    CritSecExitor lock(this);
    StringBuffer text;
    m_result.response.getStatusLine(text);
    text.trimTrailingCrlf();
    out.setFromSbUtf8(text);
}

uint32_t ClsHttpResponse::get_ContentLength() { return static_cast<uint32_t>(get_ContentLength64()); }

int64_t ClsHttpResponse::get_ContentLength64()
{
    CritSecExitor lock(this);
    return static_cast<int64_t>(m_result.response.contentLength);
}

void ClsHttpResponse::get_Charset(XString &out)
{
    CritSecExitor lock(this);
    StringBuffer charset;
    if (!m_result.response.getHeaderFieldAttr("content-type", "charset", charset) || !charset.getSize())
        charset.setString("us-ascii");
    out.setFromSbUtf8(charset);
}

void ClsHttpResponse::dateFromText(const char *text, ZandrelSysTime &out, LogBase &log)
{
    if (text && *text)
        DateParser::parseRfc822Date(text, out, log);
    else
        out.setCurrentGmt();
    DateParser::repairSysTime(out);
}

void ClsHttpResponse::get_Date(ZandrelSysTime &out)
{
    ClsPublicMethod scope(*this, "Date");
    StringBuffer date;
    out.setCurrentGmt();
    if (m_result.response.getHeaderField("Date", date))
        dateFromText(date.getString(), out, log());
    else
        DateParser::repairSysTime(out);
}

void ClsHttpResponse::get_DateStr(XString &out)
{
    ZandrelSysTime date;
    get_Date(date);
    date.getRfc822(out);
}

void ClsHttpResponse::get_Domain(XString &out)
{
    CritSecExitor lock(this);
    out.setFromSbUtf8(m_domain);
}

void ClsHttpResponse::get_FinalRedirectUrl(XString &out)
{
    CritSecExitor lock(this);
    out.setFromSbUtf8(m_result.finalRedirectUrl);
}

int32_t ClsHttpResponse::get_NumHeaderFields()
{
    CritSecExitor lock(this);
    return m_result.response.getNumFields();
}

bool ClsHttpResponse::GetHeaderName(int32_t index, XString &out)
{
    CritSecExitor lock(this);
    out.clear();
    StringBuffer text;
    if (!m_result.response.getFieldNameAt(index, text))
        return false;
    return out.setFromSbUtf8(text);
}

bool ClsHttpResponse::GetHeaderValue(int32_t index, XString &out)
{
    CritSecExitor lock(this);
    out.clear();
    StringBuffer text;
    if (!m_result.response.getFieldValueAt(index, text))
        return false;
    return out.setFromSbUtf8(text);
}

bool ClsHttpResponse::GetHeaderField(XString &name, XString &out)
{
    CritSecExitor lock(this);
    out.clear();
    StringBuffer text;
    if (!m_result.response.getHeaderField(name.getUtf8(), text))
        return false;
    return out.setFromSbUtf8(text);
}

bool ClsHttpResponse::GetHeaderFieldAttr(XString &field, XString &attribute, XString &out)
{
    CritSecExitor lock(this);
    out.clear();
    StringBuffer text;
    if (!m_result.response.getHeaderFieldAttr(field.getUtf8(), attribute.getUtf8(), text))
        return false;
    return out.setFromSbUtf8(text);
}

void ClsHttpResponse::checkFetchCookies(LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor context(log, "checkFetchCookies");
    if (m_cookiesGathered) {
        if (log.m_verboseLogging)
            log.logInfo("Cookies were already gathered.");
        return;
    }
    // A cookie without a Domain attribute stays with the host that set it
    // (RFC 6265 host-only); the cookie reader checks Domain attributes against it.
    if (log.m_verboseLogging && m_domain.getSize())
        log.logDataSb("domain", m_domain);
    m_result.response.getCookies(m_cookies, m_domain.getString(), log);
    m_cookiesGathered = true;
}

_zdCookie *ClsHttpResponse::cookieAt(int32_t index, LogBase &log)
{
    checkFetchCookies(log);
    return static_cast<_zdCookie *>(m_cookies.elementAt(index));
}

int32_t ClsHttpResponse::get_NumCookies()
{
    ClsPublicMethod scope(*this, "NumCookies");
    checkFetchCookies(log());
    return m_cookies.getSize();
}

namespace {

// Copies a cookie part; false when there is no cookie or the part must be non-empty and is not.
bool cookiePart(const _zdCookie *cookie, const StringBuffer _zdCookie::*part, bool needText, XString &out)
{
    out.clear();
    if (!cookie || (needText && !(cookie->*part).getSize()))
        return false;
    return out.setFromSbUtf8(cookie->*part);
}

} // namespace

bool ClsHttpResponse::GetCookieName(int32_t index, XString &out)
{
    ClsPublicMethod scope(*this, "GetCookieName");
    return cookiePart(cookieAt(index, log()), &_zdCookie::name, true, out);
}

bool ClsHttpResponse::GetCookieValue(int32_t index, XString &out)
{
    ClsPublicMethod scope(*this, "GetCookieValue");
    return cookiePart(cookieAt(index, log()), &_zdCookie::value, true, out);
}

bool ClsHttpResponse::GetCookieValueByName(XString &name, XString &out)
{
    ClsPublicMethod scope(*this, "GetCookieValueByName");
    out.clear();
    checkFetchCookies(log());
    for (int32_t i = 0; i < m_cookies.getSize(); ++i) {
        const auto *cookie = static_cast<_zdCookie *>(m_cookies.elementAt(i));
        if (cookie && cookie->name.getSize() && cookie->name.equalsIgnoreCase(name.getUtf8()))
            return out.setFromSbUtf8(cookie->value);
    }
    return false;
}

bool ClsHttpResponse::GetCookieDomain(int32_t index, XString &out)
{
    CritSecExitor lock(this);
    LogNull nolog;
    return cookiePart(cookieAt(index, nolog), &_zdCookie::domain, false, out);
}

bool ClsHttpResponse::GetCookiePath(int32_t index, XString &out)
{
    CritSecExitor lock(this);
    LogNull nolog;
    return cookiePart(cookieAt(index, nolog), &_zdCookie::path, false, out);
}

bool ClsHttpResponse::GetCookieExpiresStr(int32_t index, XString &out)
{
    CritSecExitor lock(this);
    LogNull nolog;
    return cookiePart(cookieAt(index, nolog), &_zdCookie::expire, false, out);
}

bool ClsHttpResponse::GetCookieExpires(int32_t index, ZandrelSysTime &out)
{
    ClsPublicMethod scope(*this, "GetCookieExpires");
    const _zdCookie *cookie = cookieAt(index, log());
    if (!cookie)
        return false;
    out.setCurrentGmt();
    dateFromText(cookie->expire.getString(), out, log());
    return true;
}

bool ClsHttpResponse::UrlEncParamValue(XString &encoded, XString &name, XString &out)
{
    ClsPublicMethod scope(*this, "UrlEncParamValue");
    LogContextExitor inner(log(), "urlEncParamValue");
    out.clear();
    ExtPtrArray parts;
    parts.setOwnsItems(true);
    encoded.getUtf8Sb().split(parts, '&', false, false);
    const char *wanted = name.getUtf8();
    for (int32_t i = 0; i < parts.getSize(); ++i) {
        StringBuffer *part = parts.sbAt(i);
        if (!part)
            continue;
        StringBuffer partName, partValue;
        if (part->splitAtFirstChar('=', partName, partValue)) {
            _zdUrlEncode::urlDecodeSb(partName);
            if (partName.equals(wanted)) {
                _zdUrlEncode::urlDecodeSb(partValue);
                return out.setFromSbUtf8(partValue);
            }
        } else {
            _zdUrlEncode::urlDecodeSb(*part);
            if (part->equals(wanted))
                return true;
        }
    }
    return false;
}

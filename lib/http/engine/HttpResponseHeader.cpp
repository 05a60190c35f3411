#include "http/engine/HttpResponseHeader.h"

#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/CStrings.h"
#include "http/cookies/ZdCookie.h"
#include "http/mime/MimeField.h"
#include "text/ZdCharset.h"

HttpResponseHeader::HttpResponseHeader() { fields.m_control.m_httpMode = 1; }

HttpResponseHeader::HttpResponseHeader(const HttpResponseHeader &other) : ZandrelCritSec()
{
    CritSecExitor lock(const_cast<HttpResponseHeader *>(&other));
    fields.m_control.m_httpMode = 1;
    statusText.setSb(other.statusText);
    statusLine.setSb(other.statusLine);
    fields.copyFrom(other.fields);
    statusCode = other.statusCode;
    contentLength = other.contentLength;
    hasContentLength = other.hasContentLength;
}

void HttpResponseHeader::clear()
{
    CritSecExitor lock(this);
    fields.clear();
    statusText.clear();
    statusLine.clear();
    statusCode = 0;
    contentLength = 0;
    hasContentLength = 0;
}

bool HttpResponseHeader::setFromText(const char *text, LogBase &log)
{
    CritSecExitor lock(this);
    clear();
    if (!text)
        return false;
    if (const char *cr = strchr(text, '\r'))
        statusLine.appendN(text, uint32_t(cr - text));
    if (strncmp(text, "HTTP", 4) != 0)
        return false;
    const char *space = strchr(text, ' ');
    if (!space)
        return false;
    const char *num = space;
    while (*num == ' ' || *num == '\t')
        ++num;
    uint32_t consumed = 0;
    int32_t code = scanSigned(num, &consumed);
    if (consumed == 0)
        return false;
    statusCode = code;
    const char *afterNum = strchr(num, ' ');
    if (!afterNum)
        return false;
    const char *cr = strchr(afterNum, '\r');
    if (!cr)
        return false;
    statusText.appendN(afterNum, uint32_t(cr - afterNum));
    statusText.trimWhitespace();

    if (const char *cl = findSubstringNoCase(text, "\r\nContent-Length:")) {
        const char *p = cl + 17;
        while (isWhitespaceByte(*p))
            ++p;
        uint64_t v = 0;
        for (; isAsciiDigit(*p) && v <= (UINT64_MAX - 9) / 10; ++p)
            v = v * 10 + uint64_t(*p - '0');
        hasContentLength = 1;
        contentLength = v;
    }
    const char *rest = cr;
    while (*rest == '\r' || *rest == '\n' || *rest == ' ' || *rest == '\t')
        ++rest;
    fields.loadMimeHeaderText(rest, nullptr, 0, StringBuffer(), log);
    return true;
}

bool HttpResponseHeader::setFromBytes(const DataBuffer &bytes, LogBase &log)
{
    StringBuffer text;
    text.appendN(bytes.getData(), bytes.getSize());
    return setFromText(text.getString(), log);
}

void HttpResponseHeader::getStatusText(StringBuffer &out)
{
    CritSecExitor lock(this);
    out.appendSb(statusText);
}

void HttpResponseHeader::getStatusLine(StringBuffer &out)
{
    CritSecExitor lock(this);
    out.appendSb(statusLine);
}

bool HttpResponseHeader::getHeaderField(const char *name, StringBuffer &out)
{
    CritSecExitor lock(this);
    LogNull log;
    return fields.getFieldValue(name, out, log);
}

bool HttpResponseHeader::getHeaderFieldAttr(const char *name, const char *attribute, StringBuffer &out)
{
    CritSecExitor lock(this);
    LogNull log;
    return fields.getFieldAttribute(name, attribute, out, log);
}

void HttpResponseHeader::getCharset(StringBuffer &out)
{
    CritSecExitor lock(this);
    out.clear();
    LogNull log;
    fields.getFieldAttribute("Content-Type", "charset", out, log);
}

bool HttpResponseHeader::hasField(const char *name)
{
    CritSecExitor lock(this);
    return fields.hasField(name);
}

bool HttpResponseHeader::hasFieldWithValue(const char *name, const char *value)
{
    CritSecExitor lock(this);
    return fields.hasFieldWithValue(name, value);
}

bool HttpResponseHeader::hasFieldMatching(const char *name, const char *pattern)
{
    CritSecExitor lock(this);
    return fields.hasFieldMatching(name, pattern, true);
}

bool HttpResponseHeader::anyFieldExactly(const char *name, const char *value)
{
    return fields.hasFieldWithValue(name, value);
}

bool HttpResponseHeader::getProxyAuthMethod(StringBuffer &out, LogBase &log)
{
    CritSecExitor lock(this);
    out.clear();
    StringBuffer first;
    if (!fields.getFieldValue("Proxy-Authenticate", first, log))
        return false;
    if (first.equalsIgnoreCase("Negotiate") || first.equalsIgnoreCase("Kerberos")) {
        if (anyFieldExactly("Proxy-Authenticate", "NTLM")) {
            out.setString("NTLM");
            return true;
        }
        if (anyFieldExactly("Proxy-Authenticate", "Basic")) {
            out.setString("Basic");
            return true;
        }
    }
    out.setSb(first);
    return true;
}

bool HttpResponseHeader::hasNtlmChallenge()
{
    CritSecExitor lock(this);
    return anyFieldExactly("WWW-Authenticate", "NTLM");
}

bool HttpResponseHeader::hasNegotiateChallenge()
{
    CritSecExitor lock(this);
    return anyFieldExactly("WWW-Authenticate", "Negotiate");
}

void HttpResponseHeader::getNtlmChallenge(StringBuffer &out)
{
    CritSecExitor lock(this);
    out.clear();
    fields.getFieldValueBeginningWith("WWW-Authenticate", "NTLM ", out);
}

void HttpResponseHeader::getHeaderText(StringBuffer &out, _zdCharset &charset, LogBase &log)
{
    CritSecExitor lock(this);
    fields.getMimeHeader(out, nullptr, charset, false, log);
}

void HttpResponseHeader::getHeaderTextUtf8(StringBuffer &out, LogBase &log)
{
    _zdCharset utf8;
    utf8.setByCodePage(65001);
    getHeaderText(out, utf8, log);
}

void HttpResponseHeader::getFullHeaderText(StringBuffer &out, _zdCharset &charset, LogBase &log)
{
    CritSecExitor lock(this);
    out.setSb(statusLine);
    out.append("\r\n");
    fields.getMimeHeader(out, nullptr, charset, false, log);
}

void HttpResponseHeader::getCookies(ExtPtrArray &cookies, const char *defaultDomain, LogBase &log)
{
    CritSecExitor lock(this);
    _zdCookie::getCookies(fields, defaultDomain, cookies, log);
}

int32_t HttpResponseHeader::getNumFields()
{
    CritSecExitor lock(this);
    return fields.getNumFields();
}

bool HttpResponseHeader::getFieldNameAt(int32_t index, StringBuffer &out)
{
    CritSecExitor lock(this);
    return fields.getFieldNameAt(index, out);
}

bool HttpResponseHeader::getFieldValueAt(int32_t index, StringBuffer &out)
{
    CritSecExitor lock(this);
    return fields.getFieldValueAt(index, out);
}

#include "http/engine/HttpResponseHeader.h"

#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/CStrings.h"
#include "http/cookies/ZdCookie.h"
#include "http/mime/MimeField.h"
#include "text/ZdCharset.h"

namespace {

// One element of a Content-Length list: digits only, within 64 bits.
bool lengthElement(const char *p, const char *end, uint64_t &value)
{
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    while (end > p && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    if (p == end)
        return false;
    value = 0;
    for (; p < end; ++p) {
        if (!isAsciiDigit(*p))
            return false;
        const uint64_t d = uint64_t(*p - '0');
        if (value > (UINT64_MAX - d) / 10)
            return false;
        value = value * 10 + d;
    }
    return true;
}

// Every element of a (comma-separated) Content-Length value agrees with the
// length seen so far, or sets it; false for anything else.
bool agreeingLength(const StringBuffer &text, bool &seen, uint64_t &length)
{
    const char *p = text.getString();
    const char *end = p + text.getSize();
    for (;;) {
        const char *comma = p;
        while (comma < end && *comma != ',')
            ++comma;
        uint64_t v = 0;
        if (!lengthElement(p, comma, v) || (seen && v != length))
            return false;
        seen = true;
        length = v;
        if (comma == end)
            return true;
        p = comma + 1;
    }
}

} // namespace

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
    // Every part of the status line is looked for within the line: the
    // reason phrase may be empty, and the next line is a header field.
    const bool hasCr = strchr(text, '\r') != nullptr;
    const char *lineEnd = text + strcspn(text, "\r\n");
    if (hasCr)
        statusLine.appendN(text, uint32_t(lineEnd - text));
    if (strncmp(text, "HTTP", 4) != 0 || !hasCr)
        return false;
    const char *space = static_cast<const char *>(memchr(text, ' ', size_t(lineEnd - text)));
    if (!space)
        return false;
    const char *num = space;
    while (*num == ' ' || *num == '\t')
        ++num;
    uint32_t consumed = 0;
    int32_t code = scanSigned(num, &consumed);
    if (consumed == 0 || num + consumed > lineEnd)
        return false;
    statusCode = code;
    if (const char *reason = static_cast<const char *>(memchr(num, ' ', size_t(lineEnd - num)))) {
        statusText.appendN(reason, uint32_t(lineEnd - reason));
        statusText.trimWhitespace();
    }

    const char *rest = lineEnd;
    while (*rest == '\r' || *rest == '\n' || *rest == ' ' || *rest == '\t')
        ++rest;
    fields.loadMimeHeaderText(rest, nullptr, 0, StringBuffer(), log);
    return loadContentLength(log);
}

bool HttpResponseHeader::loadContentLength(LogBase &log)
{
    // Repeated fields and lists count only when every value is the same
    // number; anything else leaves the body's end unknown.
    bool seen = false;
    uint64_t length = 0;
    StringBuffer value;
    for (int32_t i = 0; i < fields.getNumFields(); ++i) {
        MimeField *f = fields.getFieldAt(i);
        if (!f || !f->nameEquals("Content-Length"))
            continue;
        value.clear();
        fields.getFieldValueAt(i, value);
        if (!agreeingLength(value, seen, length)) {
            log.logError("Invalid Content-Length in response header.");
            log.logDataSb("contentLength", value);
            return false;
        }
    }
    hasContentLength = seen ? 1 : 0;
    contentLength = length;
    return true;
}

bool HttpResponseHeader::setFromBytes(const DataBuffer &bytes, LogBase &log)
{
    // A NUL would cut the text short and hide the fields behind it.
    bool nul = false;
    bytes.findBytesIndex("\0", 1, &nul);
    if (nul) {
        clear();
        log.logError("Response header contains a NUL byte.");
        return false;
    }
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

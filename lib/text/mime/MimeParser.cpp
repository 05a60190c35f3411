#include "text/mime/MimeParser.h"

#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/strings/CStrings.h"

namespace {

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }
bool isCrOrLf(char c) { return c == '\r' || c == '\n'; }

// The text at p spells the name (ignoring ASCII case) followed directly by ":".
bool nameAt(const char *p, const char *name, uint32_t nameLen)
{
    for (uint32_t i = 0; i < nameLen; ++i) {
        if (p[i] == 0 || toLowerAscii(p[i]) != toLowerAscii(name[i]))
            return false;
    }
    return p[nameLen] == ':';
}

// The next "LF name :" at or after from (before end when end is set); returns the name's start.
const char *findFieldAfterLf(const char *from, const char *end, const char *name, uint32_t nameLen)
{
    for (const char *lf = strchr(from, '\n'); lf && (!end || lf < end); lf = strchr(lf + 1, '\n')) {
        if (nameAt(lf + 1, name, nameLen))
            return lf + 1;
    }
    return nullptr;
}

// Length of the header region: up to CR LF CR LF, else LF LF (when allowed), else all.
uint32_t headerRegionLength(const char *text, bool allowLfLf)
{
    if (const char *e = strstr(text, "\r\n\r\n"))
        return uint32_t(e - text);
    if (allowLfLf) {
        if (const char *e = strstr(text, "\n\n"))
            return uint32_t(e - text);
    }
    return uint32_t(strlen(text));
}

bool usable(const char *text, const char *name) { return text && name && *name; }

// Collapses CR, LF and tab to blanks and each run of blanks to one, appending to out.
void appendCollapsed(const char *p, const char *end, StringBuffer &out)
{
    bool lastBlank = false;
    for (; p < end; ++p) {
        char c = *p;
        if (c == '\r' || c == '\n' || c == '\t')
            c = ' ';
        if (c == ' ') {
            if (lastBlank)
                continue;
            lastBlank = true;
        } else {
            lastBlank = false;
        }
        out.appendChar(c);
    }
}

} // namespace

void MimeParser::copyFieldValue(const char *text, StringBuffer &out)
{
    if (!text)
        return;
    const char *p = strchr(text, ':');
    if (!p)
        return;
    ++p;
    if (*p == ' ')
        ++p;
    const char *start = p;
    while (*p) {
        if (*p == '\n' && !isBlankOrTab(p[1])) {
            ++p;
            break;
        }
        ++p;
    }
    out.appendN(start, uint32_t(p - start));
}

bool MimeParser::getHeaderFieldValue(const char *text, const char *name, StringBuffer &out)
{
    if (!usable(text, name))
        return false;
    uint32_t nameLen = uint32_t(strlen(name));
    const char *field = nameAt(text, name, nameLen) ? text : findFieldAfterLf(text, nullptr, name, nameLen);
    if (!field)
        return false;
    copyFieldValue(field, out);
    return true;
}

namespace {

// Occurrence number index of the field inside region (a NUL-terminated copy); null when
// fewer. Each search resumes directly behind the colon of the occurrence before.
const char *nthOccurrence(const char *region, const char *name, uint32_t nameLen, int32_t index, int32_t *count)
{
    int32_t n = 0;
    const char *hit = nameAt(region, name, nameLen) ? region : findFieldAfterLf(region, nullptr, name, nameLen);
    for (; hit; hit = findFieldAfterLf(hit + nameLen + 1, nullptr, name, nameLen), ++n) {
        if (n == index)
            return hit;
    }
    if (count)
        *count = n;
    return nullptr;
}

} // namespace

bool MimeParser::getNthHeaderFieldValue(int32_t index, const char *text, const char *name, StringBuffer &out)
{
    if (!usable(text, name) || index < 0)
        return false;
    StringBuffer region;
    region.appendN(text, headerRegionLength(text, true));
    const char *hit = nthOccurrence(region.getString(), name, uint32_t(strlen(name)), index, nullptr);
    if (!hit)
        return false;
    copyFieldValue(hit, out);
    return true;
}

int32_t MimeParser::countHeaderFields(const char *text, const char *name)
{
    if (!usable(text, name))
        return 0;
    StringBuffer region;
    region.appendN(text, headerRegionLength(text, true));
    int32_t count = 0;
    nthOccurrence(region.getString(), name, uint32_t(strlen(name)), -1, &count);
    return count;
}

bool MimeParser::getFieldLine(bool firstOnly, const char *text, const char *name, StringBuffer &out)
{
    if (!usable(text, name))
        return false;
    uint32_t nameLen = uint32_t(strlen(name));
    const char *regionEnd = strstr(text, "\r\n\r\n");
    const char *match = nameAt(text, name, nameLen) ? text : nullptr;
    if (!(match && firstOnly) && regionEnd) {
        for (const char *p = match ? text + nameLen : text;
             (p = findFieldAfterLf(p, regionEnd, name, nameLen)) != nullptr; p += nameLen) {
            match = p;
            if (firstOnly)
                break;
        }
    }
    if (!match)
        return false;
    out.appendN(match, nameLen + 1);
    if (match[nameLen + 1] == ' ')
        out.appendChar(' ');
    copyFieldValue(match, out);
    return true;
}

bool MimeParser::getFieldNames(const char *text, StringBuffer &out)
{
    if (!text)
        return false;
    const char *regionEnd = strstr(text, "\r\n\r\n");
    if (!regionEnd)
        return false;
    const char *pos = text;
    while (pos <= regionEnd) {
        const char *colon = strchr(pos, ':');
        if (!colon)
            break;
        const char *lineBreak = pos;
        while (lineBreak < colon && !isCrOrLf(*lineBreak))
            ++lineBreak;
        if (lineBreak < colon)
            break;
        out.appendN(pos, uint32_t(colon - pos + 1));
        const char *crlf = strstr(colon, "\r\n");
        while (crlf && isBlankOrTab(crlf[2]))
            crlf = strstr(crlf + 2, "\r\n");
        if (!crlf)
            break;
        pos = crlf + 2;
    }
    out.shorten(1);
    return true;
}

bool MimeParser::getParamValue(const char *text, const char *name, StringBuffer &out)
{
    if (!usable(text, name))
        return false;
    const char *wordStart = text;
    for (const char *p = text; *p; ++p) {
        char c = *p;
        if (isBlankOrTab(c) || isCrOrLf(c) || c == ';') {
            wordStart = p + 1;
            continue;
        }
        if (c != '=')
            continue;
        bool wanted = uint32_t(p - wordStart) == strlen(name) && equalsIgnoreCaseN(wordStart, name, uint32_t(p - wordStart));
        ++p;
        while (isBlankOrTab(*p) || isCrOrLf(*p))
            ++p;
        const char *v = p;
        if (*p == '"') {
            v = ++p;
            while (*p && *p != '"')
                ++p;
            if (wanted) {
                out.appendN(v, uint32_t(p - v));
                return true;
            }
            if (*p)
                ++p;
        }
        const char *semi = p;
        while (*semi && *semi != ';')
            ++semi;
        if (wanted) {
            out.appendN(v, uint32_t(semi - v));
            return true;
        }
        if (!*semi)
            return false;
        p = semi;
        wordStart = p + 1;
    }
    return false;
}

void MimeParser::unfold(StringBuffer &sb)
{
    const char *s = sb.getString();
    uint32_t n = sb.getSize();
    StringBuffer out;
    for (uint32_t i = 0; i < n; ++i) {
        if (isCrOrLf(s[i])) {
            if (i + 1 < n && isBlankOrTab(s[i + 1]))
                continue;
            if (i + 2 < n && isCrOrLf(s[i + 1]) && isBlankOrTab(s[i + 2])) {
                ++i;
                continue;
            }
        }
        out.appendChar(s[i]);
    }
    sb.takeSb(out);
}

void MimeParser::splitHeaderFields(const char *text, ExtPtrArray &out)
{
    if (!text)
        return;
    const char *p = text;
    while (*p && !isCrOrLf(*p)) {
        const char *start = p;
        const char *lf;
        for (;;) {
            lf = strchr(p, '\n');
            if (!lf)
                return;
            p = lf + 1;
            if (!isBlankOrTab(*p))
                break;
        }
        StringBuffer *field = StringBuffer::createNew();
        if (!field)
            return;
        field->appendN(start, uint32_t(p - start));
        out.appendSb(field);
    }
}

bool MimeParser::relaxedHeaderLine(StringBuffer &field)
{
    unfold(field);
    const char *s = field.getString();
    uint32_t n = field.getSize();
    const char *colon = static_cast<const char *>(memchr(s, ':', n));
    StringBuffer out;
    uint32_t nameLen = colon ? uint32_t(colon - s) : 0;
    for (uint32_t i = 0; i < nameLen; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF))
            c = static_cast<unsigned char>(c + 0x20);
        out.appendChar(char(c));
    }
    appendCollapsed(s + nameLen, s + n, out);
    while (out.getSize() && isWhitespaceByte(out.lastChar()))
        out.shorten(1);
    if (colon && nameLen > 0) {
        // The collapsed name part may end in one blank; the value may start with one.
        StringBuffer fixed;
        const char *o = out.getString();
        const char *c = strchr(o, ':');
        uint32_t before = uint32_t(c - o);
        uint32_t keep = before;
        while (keep && o[keep - 1] == ' ')
            --keep;
        fixed.appendN(o, keep);
        fixed.appendChar(':');
        const char *v = c + 1;
        while (*v == ' ')
            ++v;
        fixed.append(v);
        out.takeSb(fixed);
    }
    out.append("\r\n");
    field.takeSb(out);
    return true;
}

bool MimeParser::relaxedHeader(const char *header, StringBuffer &out)
{
    ExtPtrArray fields;
    fields.setOwnsItems(true);
    splitHeaderFields(header, fields);
    for (int32_t i = 0; i < fields.getSize(); ++i) {
        StringBuffer *f = fields.sbAt(i);
        if (!f)
            continue;
        relaxedHeaderLine(*f);
        out.appendSb(*f);
    }
    return true;
}

bool MimeParser::relaxedBody(const char *body, StringBuffer &out)
{
    if (!body)
        return true;
    uint32_t startSize = out.getSize();
    const char *p = body;
    while (*p) {
        const char *lf = strchr(p, '\n');
        if (!lf) {
            out.append(p);
            break;
        }
        bool crlf = lf > p && lf[-1] == '\r';
        const char *end = crlf ? lf - 1 : lf;
        while (end > p && isBlankOrTab(end[-1]))
            --end;
        appendCollapsed(p, end, out);
        out.append(crlf ? "\r\n" : "\n");
        p = lf + 1;
    }
    uint32_t cut = 0;
    countExtraTrailingCrlf(out.getString() + startSize, out.getSize() - startSize, cut);
    out.shorten(cut);
    return true;
}

bool MimeParser::countExtraTrailingCrlf(const char *bytes, uint32_t length, uint32_t &count)
{
    count = 0;
    if (!bytes)
        return true;
    uint32_t n = length;
    while (n > 3 && memcmp(bytes + n - 4, "\r\n\r\n", 4) == 0) {
        count += 2;
        n -= 2;
    }
    return true;
}

bool MimeParser::getBody(const char *text, uint32_t length, DataBuffer &out)
{
    if (!text || length <= 4)
        return false;
    for (uint32_t i = 0; length - i > 4; ++i) {
        if (text[i] == 0)
            return false;
        if (memcmp(text + i, "\r\n\r\n", 4) == 0)
            return out.append(text + i + 4, length - i - 4);
    }
    return false;
}

void MimeParser::removeWhitespace(StringBuffer &sb)
{
    StringBuffer out;
    const char *s = sb.getString();
    for (uint32_t i = 0; i < sb.getSize(); ++i) {
        if (!isWhitespaceByte(s[i]))
            out.appendChar(s[i]);
    }
    sb.takeSb(out);
}

bool MimeParser::isTextContentType(const StringBuffer &contentType)
{
    if (contentType.beginsWithIgnoreCase("text/"))
        return true;
    if (!contentType.beginsWithIgnoreCase("application/"))
        return false;
    return contentType.equalsIgnoreCase("application/xml") || contentType.equalsIgnoreCase("application/json") ||
           contentType.equalsIgnoreCase("application/x-javascript");
}

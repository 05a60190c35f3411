// StringBuffer: entities, markup escaping and CDATA.
#include <cstring>

#include "core/strings/CStrings.h"
#include "core/strings/HtmlEntities.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/Windows1252.h"

namespace zandrel {

namespace {

// The longest entity name any table holds is 6 characters.
const uint32_t kMaxEntityName = 8;

const char *xmlEscapeOf(uint8_t c)
{
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&apos;";
    default: return nullptr;
    }
}

// The apostrophe is left alone when a whole text is encoded in place.
const char *xmlEncodeOf(uint8_t c) { return c == '\'' ? nullptr : xmlEscapeOf(c); }

using EscapeFn = const char *(*)(uint8_t);

// Appends n bytes of text with each byte that escape names replaced; the runs
// between replacements are appended whole.
bool appendEscaped(StringBuffer &out, const char *text, uint32_t n, EscapeFn escape)
{
    uint32_t runStart = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const char *entity = escape(uint8_t(text[i]));
        if (!entity)
            continue;
        if (!out.appendN(text + runStart, i - runStart) || !out.append(entity))
            return false;
        runStart = i + 1;
    }
    return out.appendN(text + runStart, n - runStart);
}

bool needsEscape(const char *text, uint32_t n, EscapeFn escape)
{
    for (uint32_t i = 0; i < n; ++i)
        if (escape(uint8_t(text[i])))
            return true;
    return false;
}

// The length of an entity name after '&' that ends in ';' within reach, or 0.
uint32_t entityNameLength(const char *p, const char *end)
{
    for (uint32_t n = 1; n <= kMaxEntityName && p + n < end; ++n) {
        if (p[n] == ';')
            return n - 1;
    }
    return 0;
}

struct Reference {
    uint32_t length = 0; // bytes of the reference, its ';' included when there is one
    int32_t code = -1;   // the Windows-1252 code it decodes to
};

// A numeric reference after "&#": all its digits count, and a ';' after them
// belongs to it; any other byte after the digits is kept.
Reference numericReference(const char *p, const char *end)
{
    Reference r;
    bool hex = p + 2 < end && (p[2] == 'x' || p[2] == 'X');
    const char *digits = p + (hex ? 3 : 2);
    const char *q = digits;
    uint32_t value = 0;
    for (int d; q < end && (d = hex ? hexDigitValue(*q) : (*q >= '0' && *q <= '9' ? *q - '0' : -1)) >= 0; ++q)
        if (value < 0x110000)
            value = value * (hex ? 16 : 10) + uint32_t(d);
    if (q == digits || value == 0)
        return r;
    // Decimal references stop at 254, hexadecimal ones at 255.
    if (value <= (hex ? 255u : 254u))
        r.code = int32_t(value);
    else
        r.code = htmlNumericReferenceCode(value);
    r.length = uint32_t(q - p) + (q < end && *q == ';' ? 1 : 0);
    return r;
}

Reference htmlReference(const char *p, const char *end)
{
    if (p + 1 < end && p[1] == '#')
        return numericReference(p, end);
    Reference r;
    uint32_t len = entityNameLength(p, end);
    if (len) {
        r.code = htmlEntityCode(p + 1, len);
        r.length = len + 2;
    }
    return r;
}

bool appendCode(StringBuffer &out, int32_t code, bool toUtf8)
{
    char bytes[3];
    uint32_t n = toUtf8 ? windows1252ToUtf8(uint8_t(code), bytes) : 1;
    if (!toUtf8)
        bytes[0] = char(code);
    return out.appendN(bytes, n);
}

struct FixedEntity {
    const char *text;
    uint32_t length;
    char ch;
};

const FixedEntity kXmlEntities[] = {
    {"&amp;", 5, '&'}, {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&quot;", 6, '"'}, {"&apos;", 6, '\''},
};
const FixedEntity kBasicEntities[] = {{"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&amp;", 5, '&'}};

// One left-to-right pass in place from start: decoded bytes are never read
// again, so "&amp;lt;" becomes "&lt;". Returns the new length and the count.
template <size_t N>
uint32_t decodeFixed(char *s, uint32_t start, uint32_t length, const FixedEntity (&table)[N], uint32_t &count)
{
    uint32_t w = start;
    for (uint32_t r = start; r < length;) {
        const FixedEntity *hit = nullptr;
        if (s[r] == '&')
            for (const FixedEntity &e : table)
                if (length - r >= e.length && std::memcmp(s + r, e.text, e.length) == 0) {
                    hit = &e;
                    break;
                }
        if (hit) {
            s[w++] = hit->ch;
            r += hit->length;
            ++count;
        } else {
            s[w++] = s[r++];
        }
    }
    return w;
}

} // namespace

// --- Encoding ---

void StringBuffer::encodeXmlEntities()
{
    if (!isValidObject() || !needsEscape(m_str, m_length, xmlEncodeOf))
        return;
    StringBuffer out;
    out.setSecure(m_secure);
    if (appendEscaped(out, m_str, m_length, xmlEncodeOf))
        takeSb(out);
}

void StringBuffer::encodeHtmlEntitiesAnsi()
{
    if (!isValidObject() || !needsEscape(m_str, m_length, htmlEntityForByte))
        return;
    StringBuffer out;
    out.setSecure(m_secure);
    if (appendEscaped(out, m_str, m_length, htmlEntityForByte))
        takeSb(out);
}

uint32_t StringBuffer::escapeMarkupKeepEntities()
{
    if (!isValidObject())
        return 0;
    StringBuffer out;
    out.setSecure(m_secure);
    const char *end = m_str + m_length;
    uint32_t escaped = 0;
    bool ok = true;
    for (const char *p = m_str; p < end && ok; ++p) {
        const char *entity = nullptr;
        if (*p == '<')
            entity = "&lt;";
        else if (*p == '>')
            entity = "&gt;";
        else if (*p == '&' && !(p + 1 < end && p[1] == '#')) {
            uint32_t len = entityNameLength(p, end);
            if (!len || !isKeptMarkupEntity(p + 1, len))
                entity = "&amp;";
        }
        if (entity) {
            ++escaped;
            ok = out.append(entity);
        } else {
            ok = out.appendChar(*p);
        }
    }
    if (escaped && ok)
        takeSb(out);
    return escaped;
}

// --- Decoding ---

uint32_t StringBuffer::decodeXmlEntitiesFrom(uint32_t startIndex)
{
    if (!isValidObject() || startIndex >= m_length)
        return 0;
    uint32_t count = 0;
    shorten(m_length - decodeFixed(m_str, startIndex, m_length, kXmlEntities, count));
    return count;
}

uint32_t StringBuffer::decodeBasicEntities()
{
    if (!isValidObject() || !std::memchr(m_str, '&', m_length))
        return 0;
    uint32_t count = 0;
    shorten(m_length - decodeFixed(m_str, 0, m_length, kBasicEntities, count));
    return count;
}

bool StringBuffer::decodeHtmlEntities(bool toUtf8)
{
    // The text is read as a C string.
    const char *end = m_str + std::strlen(m_str);
    const char *amp = static_cast<const char *>(std::memchr(m_str, '&', size_t(end - m_str)));
    if (!amp)
        return true;
    StringBuffer out;
    out.setSecure(m_secure);
    bool ok = out.appendN(m_str, uint32_t(amp - m_str));
    for (const char *p = amp; p < end && ok;) {
        if (*p != '&') {
            const char *next = static_cast<const char *>(std::memchr(p, '&', size_t(end - p)));
            if (!next)
                next = end;
            ok = out.appendN(p, uint32_t(next - p));
            p = next;
            continue;
        }
        Reference r = htmlReference(p, end);
        if (r.code > 0) {
            ok = appendCode(out, r.code, toUtf8);
            p += r.length;
        } else {
            ok = out.appendChar('&');
            ++p;
        }
    }
    return ok && takeSb(out);
}

void StringBuffer::decodeHtmlEntitiesUtf8()
{
    if (isValidObject())
        decodeHtmlEntities(true);
}

void StringBuffer::decodeHtmlEntitiesAnsi()
{
    if (isValidObject())
        decodeHtmlEntities(false);
}

// --- Appending XML ---

bool StringBuffer::appendXmlEscaped(const char *text)
{
    if (!isValidObject())
        return false;
    return !text || appendEscaped(*this, text, uint32_t(std::strlen(text)), xmlEscapeOf);
}

bool StringBuffer::appendXmlEscapedN(const char *text, uint32_t n)
{
    if (!isValidObject())
        return false;
    return !text || appendEscaped(*this, text, uint32_t(strnlen(text, n)), xmlEscapeOf);
}

// A CDATA section cannot hold "]]>": each one ends the section after "]]" and
// opens a new one for the ">", so the document stays well-formed.
bool StringBuffer::appendCdata(const char *text)
{
    if (!append("<![CDATA["))
        return false;
    for (const char *p = text;;) {
        const char *close = std::strstr(p, "]]>");
        if (!close)
            return append(p) && append("]]>");
        if (!appendN(p, uint32_t(close - p)) || !append("]]]]><![CDATA[>"))
            return false;
        p = close + 3;
    }
}

bool StringBuffer::appendXmlText(const char *text)
{
    if (!isValidObject())
        return false;
    if (!text)
        return true;
    if (std::strpbrk(text, "\n\t"))
        return appendCdata(text);
    return appendXmlEscaped(text);
}

bool StringBuffer::appendEndTag(const char *name)
{
    return append("</") && append(name) && append(">\n");
}

bool StringBuffer::appendStartTag(const char *name, ExtPtrArray *attributes)
{
    return appendStartTagOpen(name, attributes) && append(">\n");
}

bool StringBuffer::appendElement(const char *name, ExtPtrArray *attributes, const char *content)
{
    return appendStartTagOpen(name, attributes) && appendChar('>') && appendXmlText(content) &&
           appendEndTag(name);
}

} // namespace zandrel

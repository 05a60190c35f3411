// StringBuffer: leading runs, lines, name/value parsing, environment
// references and the small text builders of the hand-written parsers.
#include <cstring>

#include "core/strings/CStrings.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "text/EncodingConvert.h"

namespace zandrel {

namespace {

inline bool isHex(char c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

template <typename InClass>
uint32_t appendRun(StringBuffer &sb, const char *s, InClass inClass)
{
    if (!s)
        return 0;
    uint32_t n = 0;
    while (s[n] && inClass(s[n]))
        ++n;
    return sb.appendN(s, n) ? n : 0;
}

} // namespace

// --- Leading runs ---

uint32_t StringBuffer::appendLeadingDigits(const char *s) { return appendRun(*this, s, isAsciiDigit); }
uint32_t StringBuffer::appendLeadingHexDigits(const char *s) { return appendRun(*this, s, isHex); }
uint32_t StringBuffer::appendLeadingLetters(const char *s) { return appendRun(*this, s, isAsciiLetter); }

uint32_t StringBuffer::appendLeadingAlnum(const char *s)
{
    return appendRun(*this, s, [](char c) { return isAsciiLetter(c) || isAsciiDigit(c); });
}

uint32_t StringBuffer::appendLeadingIdentifier(const char *s)
{
    return appendRun(*this, s, [](char c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == '_'; });
}

uint32_t StringBuffer::appendLeadingWhitespace(const char *s) { return appendRun(*this, s, isWhitespaceByte); }

uint32_t StringBuffer::appendLeadingNonWhitespace(const char *s)
{
    return appendRun(*this, s, [](char c) { return !isWhitespaceByte(c); });
}

// --- Lines and splits ---

uint32_t StringBuffer::captureLine(const char *s, bool trim, bool lowerCase)
{
    clear();
    if (!s)
        return 0;
    const uint32_t n = uint32_t(std::strcspn(s, "\r\n"));
    if (!appendN(s, n))
        return 0;
    if (trim)
        trimWhitespace();
    if (lowerCase)
        toLowerCase();
    return n;
}

bool StringBuffer::splitAtFirstChar(char c, StringBuffer &before, StringBuffer &after) const
{
    const char *hit = c ? std::strchr(m_str, c) : nullptr;
    if (!hit)
        return false;
    if (hit > m_str)
        before.appendN(m_str, uint32_t(hit - m_str));
    after.append(hit + 1);
    return true;
}

void StringBuffer::splitNameValue(StringBuffer &name, StringBuffer &value, bool unquote) const
{
    name.weakClear();
    value.weakClear();
    const char *p = m_str;
    while (isWhitespaceByte(*p))
        ++p;
    if (!*p)
        return;
    const char *eq = std::strchr(p, '=');
    name.appendN(p, eq ? uint32_t(eq - p) : uint32_t(std::strlen(p)));
    name.trimWhitespace();
    if (!eq)
        return;
    for (p = eq + 1; isWhitespaceByte(*p);)
        ++p;
    if (!*p)
        return;
    if (unquote && *p == '"')
        ++p;
    value.append(p);
    value.trimWhitespace();
    if (unquote && value.lastChar() == '"')
        value.shorten(1);
}

bool StringBuffer::getParamValue(const char *name, StringBuffer &out) const
{
    out.weakClear();
    StringBuffer key(name);
    key.trimWhitespace();
    if (!name || !key.appendChar('='))
        return false;
    const char *hit = std::strstr(m_str, key.getString());
    if (!hit)
        return false;
    const char *value = hit + key.getSize();
    out.appendN(value, uint32_t(std::strcspn(value, ";")));
    return true;
}

void StringBuffer::expandEnvVars()
{
    if (!isValidObject())
        return;
    StringBuffer out, varName;
    out.setSecure(m_secure);
    bool found = false;
    const char *p = m_str;
    for (const char *open; (open = std::strchr(p, '%'));) {
        const char *close = std::strchr(open + 1, '%');
        if (!close)
            break;
        out.appendN(p, uint32_t(open - p));
        varName.weakClear();
        varName.appendN(open + 1, uint32_t(close - open - 1));
        if (varName.getSize())
            getEnvVar(varName.getString(), out);
        p = close + 1;
        found = true;
    }
    if (found) {
        out.append(p);
        takeSb(out);
    }
}

// --- Builders ---

bool StringBuffer::appendNameIntValue(const char *name, int32_t value)
{
    return append(name) && appendChar('=') && appendInt(value);
}

bool StringBuffer::appendNameQuotedValue(const char *name, const char *value)
{
    StringBuffer escaped(value);
    escaped.replaceAll("\"", "\\\"");
    return append(name) && append("=\"") && appendSb(escaped) && appendChar('"');
}

bool StringBuffer::appendTemplateStr(const char *templ, const char *s)
{
    StringBuffer text(templ);
    text.replaceFirst("%s", s);
    return appendSb(text);
}

bool StringBuffer::appendTemplateInt(const char *templ, int32_t value)
{
    char digits[12];
    intToDecimal(value, digits);
    StringBuffer text(templ);
    text.replaceFirst("%d", digits);
    return appendSb(text);
}

bool StringBuffer::appendXmlElement(const char *tag, const char *content, uint32_t n, const char *const *names,
                                    const char *const *values)
{
    bool ok = appendChar('<') && append(tag);
    for (uint32_t i = 0; ok && i < n && names; ++i) {
        if (!names[i])
            continue;
        // Attribute values get the five entities: raw quotes would end the attribute.
        ok = appendChar(' ') && append(names[i]) && append("=\"") && appendXmlEscaped(values ? values[i] : nullptr) &&
             appendChar('"');
    }
    if (!ok)
        return false;
    if (!content || !*content)
        return append(" />");
    StringBuffer body(content);
    body.escapeMarkupKeepEntities();
    return appendChar('>') && appendSb(body) && append("</") && append(tag) && appendChar('>');
}

StringBuffer &StringBuffer::appendChained(const char *s)
{
    append(s);
    return *this;
}

bool StringBuffer::appendExact(const char *s)
{
    if (!s || !*s)
        return true;
    const uint32_t step = m_growBy;
    m_growBy = 0;
    const bool ok = append(s);
    m_growBy = step;
    return ok;
}

bool StringBuffer::insertAt(const StringBuffer &other, uint32_t index)
{
    if (!other.m_length)
        return true;
    if (!isValidObject() || !ensureRoom(other.m_length))
        return false;
    if (index == 0)
        return prepend(other.m_str);
    if (index >= m_length)
        return appendSb(other);
    if (&other == this) {
        const StringBuffer copy(other);
        return insertAt(copy, index);
    }
    StringBuffer tail(m_str + index);
    tail.setSecure(m_secure);
    shorten(m_length - index);
    return appendSb(other) && appendSb(tail);
}

bool StringBuffer::appendUtf16AsUtf8(const char16_t *units)
{
    if (!units)
        return true;
    uint32_t n = 0;
    while (units[n])
        ++n;
    DataBuffer out;
    EncodingConvert conv;
    LogNull log;
    conv.EncConvert(1200, 65001, reinterpret_cast<const unsigned char *>(units), n * 2, out, log);
    return out.isEmpty() || appendN(out.getData(), out.getSize());
}

} // namespace zandrel

// StringBuffer: splitting into parts, tokens and the fields of delimited text.
// The loops stop at the text's first NUL byte.
#include <cstring>

#include "core/containers/ExtPtrArray.h"
#include "core/strings/CStrings.h"
#include "core/strings/StringBuffer.h"

namespace zandrel {

namespace {

// Tracks quoting and backslash escapes: live() tells whether a byte may act
// as a separator.
struct QuoteState {
    bool quotes;
    bool backslashes;
    bool inQuotes = false;
    bool escaped = false;

    QuoteState(bool q, bool b) : quotes(q), backslashes(b) {}

    bool live(char c)
    {
        if (escaped) {
            escaped = false;
            return false;
        }
        if (backslashes && c == '\\') {
            escaped = true;
            return false;
        }
        if (quotes && c == '"') {
            inQuotes = !inQuotes;
            return false;
        }
        return !inQuotes;
    }
};

bool appendPart(ExtPtrArray &parts, const char *p, uint32_t n, bool shrink)
{
    StringBuffer *sb = StringBuffer::createNew();
    if (sb && !sb->appendN(p, n)) {
        delete sb;
        return false;
    }
    if (sb && shrink)
        sb->minimizeMemoryUsage();
    return parts.appendNew(sb);
}

// Splits at each live byte that isSep accepts; a CR directly followed by LF is
// one break when crlfAsOne. Every part is appended, the last one too.
template <typename IsSep>
bool splitText(const char *text, ExtPtrArray &parts, IsSep isSep, QuoteState state, bool shrink, bool crlfAsOne)
{
    if (!*text)
        return true;
    const char *partStart = text;
    const char *p = text;
    for (; *p; ++p) {
        if (!state.live(*p) || !isSep(*p))
            continue;
        if (!appendPart(parts, partStart, uint32_t(p - partStart), shrink))
            return false;
        if (crlfAsOne && p[0] == '\r' && p[1] == '\n')
            ++p;
        partStart = p + 1;
    }
    return appendPart(parts, partStart, uint32_t(p - partStart), shrink);
}

// Offsets of field index (its bytes are [start, end)); false when there are fewer fields.
bool fieldBounds(const char *text, uint32_t index, char sep, QuoteState state, uint32_t &start, uint32_t &end)
{
    uint32_t seps = 0;
    start = 0;
    uint32_t i = 0;
    for (; text[i]; ++i) {
        if (!state.live(text[i]) || text[i] != sep)
            continue;
        if (seps == index) {
            end = i;
            return true;
        }
        if (++seps == index)
            start = i + 1;
    }
    end = i;
    return seps == index;
}

template <typename OnToken>
void scanTokens(const char *text, const char *charSet, OnToken onToken)
{
    QuoteState state(true, true);
    const char *tokenStart = text;
    const char *p = text;
    for (; *p; ++p) {
        const bool live = state.live(*p);
        const bool setByte = live && charSet && std::strchr(charSet, *p);
        if (!live || !(setByte || isWhitespaceByte(*p)))
            continue;
        if (p > tokenStart)
            onToken(tokenStart, uint32_t(p - tokenStart), false);
        if (setByte)
            onToken(p, 1, true);
        tokenStart = p + 1;
    }
    onToken(tokenStart, uint32_t(p - tokenStart), false);
}

} // namespace

// --- Splitting ---

bool StringBuffer::split(ExtPtrArray &parts, char sep, bool honourQuotes, bool honourBackslash) const
{
    return splitText(m_str, parts, [sep](char c) { return c == sep; }, QuoteState(honourQuotes, honourBackslash),
                     true, false);
}

bool StringBuffer::splitAndTrim(ExtPtrArray &parts, char sep, bool honourQuotes, bool honourBackslash) const
{
    bool ok = split(parts, sep, honourQuotes, honourBackslash);
    for (int32_t i = 0; i < parts.getSize(); ++i)
        if (StringBuffer *sb = parts.sbAt(i))
            sb->trimWhitespace();
    return ok;
}

bool StringBuffer::splitLines(ExtPtrArray &parts, bool honourQuotes, bool honourBackslash) const
{
    return splitText(m_str, parts, [](char c) { return c == '\r' || c == '\n'; },
                     QuoteState(honourQuotes, honourBackslash), true, true);
}

bool StringBuffer::splitOnChars(ExtPtrArray &parts, const char *charSet, bool honourQuotes,
                                bool honourBackslash) const
{
    if (!charSet)
        charSet = "";
    return splitText(m_str, parts, [charSet](char c) { return std::strchr(charSet, c) != nullptr; },
                     QuoteState(honourQuotes, honourBackslash), false, false);
}

bool StringBuffer::splitCrlfLines(ExtPtrArray &parts) const
{
    StringBuffer copy;
    copy.setSecure(m_secure);
    copy.setGrowBy(m_length + 4);
    if (!copy.appendN(m_str, m_length))
        return false;
    copy.replaceWithChar("\r\n", '\n');
    return copy.splitOnChars(parts, "\r\n", false, false);
}

bool StringBuffer::splitOnString(const StringBuffer &separator, ExtPtrArray &parts, uint32_t maxParts) const
{
    StringBuffer copy;
    copy.setSecure(m_secure);
    if (!copy.appendN(m_str, m_length))
        return false;
    const char *sep = separator.getString();
    const size_t sepLen = std::strlen(sep);
    uint32_t count = 0;
    for (const char *p = copy.getString(); *p && (!maxParts || count < maxParts);) {
        const char *hit = sepLen ? std::strstr(p, sep) : nullptr;
        const char *end = hit ? hit : p + std::strlen(p);
        if (end > p) {
            if (!appendPart(parts, p, uint32_t(end - p), false))
                return false;
            ++count;
        }
        if (!hit)
            break;
        p = hit + sepLen;
    }
    return true;
}

void StringBuffer::tokenize(ExtPtrArray &parts, const char *charSet) const
{
    bool ok = true;
    scanTokens(m_str, charSet, [&](const char *p, uint32_t n, bool) {
        ok = ok && appendPart(parts, p, n, true);
    });
}

void StringBuffer::tokenizePunct(ExtPtrArray &parts) const { tokenize(parts, "*;(){}&+=[],!~"); }

// --- Counting ---

uint32_t StringBuffer::countTokens(const char *charSet) const
{
    uint32_t count = 0;
    scanTokens(m_str, charSet, [&](const char *, uint32_t n, bool setByte) { count += n && !setByte; });
    return count;
}

uint32_t StringBuffer::countFields(char sep, bool honourQuotes, bool honourBackslash) const
{
    if (!*m_str)
        return 0;
    QuoteState state(honourQuotes, honourBackslash);
    uint32_t seps = 0;
    for (const char *p = m_str; *p; ++p)
        seps += state.live(*p) && *p == sep;
    return seps + 1;
}

uint32_t StringBuffer::countHighBytes(uint32_t &outHigh, uint32_t &outSymbols) const
{
    outHigh = outSymbols = 0;
    for (uint32_t i = 0; i < m_length; ++i) {
        const uint8_t b = uint8_t(m_str[i]);
        if (b < 0x80)
            continue;
        ++outHigh;
        outSymbols += b == 0x81 || b == 0x83 || (b >= 0x85 && b <= 0x8C) || (b >= 0xA4 && b <= 0xA8) ||
                      (b >= 0xAA && b <= 0xAD) || (b >= 0xAF && b <= 0xBF);
    }
    return m_length;
}

// --- Fields ---

bool StringBuffer::getField(uint32_t index, char sep, bool honourQuotes, bool honourBackslash,
                            StringBuffer &out) const
{
    out.weakClear();
    uint32_t start, end;
    if (index >= 10000001 || !*m_str ||
        !fieldBounds(m_str, index, sep, QuoteState(honourQuotes, honourBackslash), start, end))
        return false;
    bool inQuotes = false;
    for (uint32_t i = start; i < end; ++i) {
        const char c = m_str[i];
        if (honourBackslash && c == '\\') {
            if (i + 1 < end)
                out.appendChar(m_str[++i]);
        } else if (honourQuotes && c == '"') {
            if (inQuotes && i + 1 < end && m_str[i + 1] == '"') {
                out.appendChar('"');
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
        } else {
            out.appendChar(c);
        }
    }
    return true;
}

bool StringBuffer::setField(uint32_t index, char sep, bool honourQuotes, bool honourBackslash, const char *value)
{
    if (!isValidObject() || index > 1000000)
        return false;
    if (!*m_str) {
        if (index == 0 && !(value && *value))
            return appendChar(sep);
        return appendCharN(sep, index) && append(value);
    }
    uint32_t start, end;
    if (!fieldBounds(m_str, index, sep, QuoteState(honourQuotes, honourBackslash), start, end))
        return appendCharN(sep, index - (countFields(sep, honourQuotes, honourBackslash) - 1)) && append(value);
    StringBuffer tail, ownValue;
    tail.setSecure(m_secure);
    // A value inside this text would be cut by the shortening below.
    if (isOwnText(value)) {
        if (!ownValue.append(value))
            return false;
        value = ownValue.getString();
    }
    if (!tail.append(m_str + end))
        return false;
    shorten(m_length - start);
    return append(value) && appendSb(tail);
}

bool StringBuffer::removeField(uint32_t index, char sep, bool honourQuotes, bool honourBackslash)
{
    uint32_t start, end;
    if (!isValidObject() || index > 10000000 || !*m_str ||
        !fieldBounds(m_str, index, sep, QuoteState(honourQuotes, honourBackslash), start, end))
        return false;
    if (index == 0) {
        if (m_str[end])
            ++end; // the separator after it
    } else {
        --start; // the separator before it
    }
    removeRange(start, end - start);
    return true;
}

} // namespace zandrel

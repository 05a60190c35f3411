// StringBuffer: search, compare and replace. Everything here reads the text as
// a C string: matching stops at the first NUL byte.
#include <cstring>

#include "core/strings/CStrings.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/Windows1252.h"
#include "core/containers/ZdHashMap.h"
#include "core/strings/UrlEncode.h"

namespace zandrel {

namespace {

inline bool isLatin1Letter(unsigned char c) { return c >= 0xC0 && c != 0xD7 && c != 0xF7; }

inline bool isEmptyText(const char *s) { return !s || !*s; }

const char *findCase(const char *text, const char *find) { return std::strstr(text, find); }
const char *findNoCase(const char *text, const char *find) { return findSubstringNoCase(text, find); }
const char *findWord(const char *text, const char *find)
{
    return StringBuffer::findWholeWord(text, find, true, false);
}
const char *findUrlWord(const char *text, const char *find)
{
    return StringBuffer::findWholeWord(text, find, true, true);
}
const char *findWordNoCase(const char *text, const char *find)
{
    return StringBuffer::findWholeWord(text, find, false, false);
}

using Finder = const char *(*)(const char *, const char *);

// Rebuilds text with up to maxCount matches replaced (all when 0) and moves the
// result in; a text without a match is not touched. Returns the count.
uint32_t replaceMatches(StringBuffer &sb, const char *find, const char *replacement, Finder finder,
                        uint32_t maxCount)
{
    if (isEmptyText(find) || !sb.isValidObject())
        return 0;
    const char *text = sb.getString();
    const char *hit = finder(text, find);
    if (!hit)
        return 0;
    const uint32_t findLen = uint32_t(std::strlen(find));
    StringBuffer out;
    out.setSecure(sb.isSecure());
    uint32_t count = 0;
    const char *p = text;
    while (hit) {
        out.appendN(p, uint32_t(hit - p));
        out.append(replacement);
        p = hit + findLen;
        ++count;
        hit = (maxCount && count >= maxCount) || !*p ? nullptr : finder(p, find);
    }
    out.append(p);
    sb.takeSb(out);
    return count;
}

// Replaces the match at hit (inside sb's text); a null replacement keeps the text.
bool replaceSpan(StringBuffer &sb, const char *hit, uint32_t findLen, const char *replacement)
{
    if (!replacement)
        return true;
    const char *text = sb.getString();
    StringBuffer out;
    out.setSecure(sb.isSecure());
    if (!out.appendN(text, uint32_t(hit - text)) || !out.append(replacement) || !out.append(hit + findLen))
        return false;
    return sb.takeSb(out);
}

} // namespace

// --- Word classes ---

bool StringBuffer::isWordChar(unsigned char c) { return isAsciiAlnum(char(c)) || c == '_' || isLatin1Letter(c); }

bool StringBuffer::isUrlWordChar(unsigned char c)
{
    return isAsciiAlnum(char(c)) || std::strchr("!%&-./:;?_@", c) != nullptr || isLatin1Letter(c);
}

const char *StringBuffer::findWholeWord(const char *text, const char *word, bool caseSensitive, bool urlWordChars)
{
    if (isEmptyText(text) || isEmptyText(word))
        return nullptr;
    bool (*wordByte)(unsigned char) = urlWordChars ? isUrlWordChar : isWordChar;
    const size_t wordLen = std::strlen(word);
    for (const char *p = text; *p;) {
        const char *hit = caseSensitive ? std::strstr(p, word) : findSubstringNoCase(p, word);
        if (!hit)
            return nullptr;
        const bool startOk = hit == text || !wordByte(uint8_t(hit[-1]));
        const bool endOk = !hit[wordLen] || !wordByte(uint8_t(hit[wordLen]));
        if (startOk && endOk)
            return hit;
        p = hit + 1;
    }
    return nullptr;
}

// --- Searching and testing ---

bool StringBuffer::containsSubstring(const char *s) const { return s && std::strstr(m_str, s); }

bool StringBuffer::containsSubstringNoCase(const char *s) const { return s && findSubstringNoCase(m_str, s); }

int32_t StringBuffer::indexOf(const char *s) const
{
    const char *hit = s ? std::strstr(m_str, s) : nullptr;
    return hit ? int32_t(hit - m_str) : -1;
}

int32_t StringBuffer::indexOfNoCase(const char *s) const
{
    const char *hit = s ? findSubstringNoCase(m_str, s) : nullptr;
    return hit ? int32_t(hit - m_str) : -1;
}

const char *StringBuffer::findLastChar(char c) const
{
    for (uint32_t i = m_length; i-- > 0;)
        if (m_str[i] == c)
            return m_str + i;
    return nullptr;
}

uint32_t StringBuffer::countChar(char c) const
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < m_length; ++i)
        n += m_str[i] == c;
    return n;
}

bool StringBuffer::matchesWildcard(const char *pattern, bool caseSensitive) const
{
    return pattern && wildcardMatch(m_str, pattern, caseSensitive);
}

bool StringBuffer::is7bit(uint32_t n) const
{
    const uint32_t end = (n == 0 || n > m_length) ? m_length : n;
    for (uint32_t i = 0; i < end; ++i)
        if (uint8_t(m_str[i]) & 0x80)
            return false;
    return true;
}

bool StringBuffer::isAsciiLetters(uint32_t n) const
{
    const uint32_t end = (n == 0 || n > m_length) ? m_length : n;
    for (uint32_t i = 0; i < end; ++i) {
        const char c = m_str[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    }
    return true;
}

bool StringBuffer::isAllDigits() const
{
    for (uint32_t i = 0; i < m_length; ++i)
        if (m_str[i] < '0' || m_str[i] > '9')
            return false;
    return true;
}

bool StringBuffer::hasNoLowerCase() const
{
    for (uint32_t i = 0; i < m_length; ++i)
        if (m_str[i] >= 'a' && m_str[i] <= 'z')
            return false;
    return true;
}

bool StringBuffer::searchFrom(const char *s, uint32_t startIndex, uint32_t &outOffset, StringBuffer &out) const
{
    outOffset = 0;
    if (!s || startIndex >= m_length)
        return false;
    const char *from = m_str + startIndex;
    const char *hit = std::strstr(from, s);
    if (!hit)
        return false;
    outOffset = uint32_t(hit - from);
    return out.appendN(from, outOffset);
}

bool StringBuffer::getBetween(const char *start, const char *end, StringBuffer &out) const
{
    if (isEmptyText(start) || isEmptyText(end))
        return false;
    const char *s = std::strstr(m_str, start);
    if (!s)
        return false;
    s += std::strlen(start);
    const char *e = std::strstr(s, end);
    return e && out.appendN(s, uint32_t(e - s));
}

// --- Equality ---

bool StringBuffer::equals(const char *s) const { return s ? std::strcmp(m_str, s) == 0 : m_length == 0; }

bool StringBuffer::equalsSb(const StringBuffer &other) const
{
    return m_length == other.m_length && std::strcmp(m_str, other.m_str) == 0;
}

bool StringBuffer::equalsIgnoreCase(const char *s) const
{
    return s ? compareNoCase(m_str, s) == 0 : m_length == 0;
}

bool StringBuffer::equalsIgnoreCaseN(const char *s, uint32_t n) const
{
    if (n != m_length)
        return false;
    if (!s)
        return m_length == 0;
    return m_length != 0 && compareNoCase(m_str, s) == 0;
}

bool StringBuffer::equalsIgnoreCaseSb(const StringBuffer &other) const
{
    return m_length == other.m_length && compareNoCase(m_str, other.m_str) == 0;
}

// --- Replacing ---

bool StringBuffer::replaceFirst(const char *find, const char *replacement)
{
    if (!isValidObject() || isEmptyText(find))
        return false;
    const char *hit = std::strstr(m_str, find);
    return hit && replaceSpan(*this, hit, uint32_t(std::strlen(find)), replacement);
}

bool StringBuffer::replaceLast(const char *find, const char *replacement)
{
    if (!isValidObject() || isEmptyText(find))
        return false;
    const uint32_t findLen = uint32_t(std::strlen(find));
    const char *last = nullptr;
    for (const char *hit = std::strstr(m_str, find); hit; hit = std::strstr(hit + findLen, find))
        last = hit;
    return last && replaceSpan(*this, last, findLen, replacement);
}

bool StringBuffer::replaceFirstWholeWord(const char *find, const char *replacement, bool urlWordChars)
{
    if (!isValidObject() || isEmptyText(find))
        return false;
    const char *hit = findWholeWord(m_str, find, true, urlWordChars);
    return hit && replaceSpan(*this, hit, uint32_t(std::strlen(find)), replacement);
}

uint32_t StringBuffer::replaceAll(const char *find, const char *replacement)
{
    return replaceMatches(*this, find, replacement, findCase, 0);
}

uint32_t StringBuffer::replaceAllNoCase(const char *find, const char *replacement)
{
    return replaceMatches(*this, find, replacement, findNoCase, 0);
}

uint32_t StringBuffer::replaceAllWholeWord(const char *find, const char *replacement, bool urlWordChars)
{
    return replaceMatches(*this, find, replacement, urlWordChars ? findUrlWord : findWord, 0);
}

uint32_t StringBuffer::replaceAllWholeWordNoCase(const char *find, const char *replacement)
{
    return replaceMatches(*this, find, replacement, findWordNoCase, 0);
}

uint32_t StringBuffer::replaceWithChar(const char *find, char c)
{
    if (!isValidObject() || isEmptyText(find))
        return 0;
    const size_t findLen = std::strlen(find);
    char *w = m_str;
    const char *r = m_str;
    uint32_t count = 0;
    for (const char *hit; *r && (hit = std::strstr(r, find));) {
        std::memmove(w, r, size_t(hit - r));
        w += hit - r;
        *w++ = c;
        r = hit + findLen;
        ++count;
    }
    if (count) {
        const size_t rest = size_t(m_str + m_length - r);
        std::memmove(w, r, rest);
        m_length = uint32_t(w + rest - m_str);
        m_str[m_length] = 0;
    }
    return count;
}

uint32_t StringBuffer::replaceWithCharCode(const char *find, uint32_t code)
{
    if (code < 128)
        return replaceWithChar(find, char(code));
    if (code > 255)
        return 0;
    char utf8[4] = {};
    windows1252ToUtf8(uint8_t(code), utf8);
    return replaceAll(find, utf8);
}

uint32_t StringBuffer::replaceCharInMatches(const char *find, char from, char to)
{
    if (!isValidObject() || isEmptyText(find))
        return 0;
    const size_t findLen = std::strlen(find);
    uint32_t count = 0;
    for (char *hit = std::strstr(m_str, find); hit; hit = std::strstr(hit + findLen, find)) {
        for (size_t i = 0; i < findLen; ++i)
            if (hit[i] == from)
                hit[i] = to;
        ++count;
    }
    return count;
}

bool StringBuffer::replaceBetween(const char *start, const char *end, const char *replacement,
                                  bool replaceDelimiters)
{
    if (!isValidObject() || !start || !end || !replacement)
        return false;
    const char *s = std::strstr(m_str, start);
    if (!s)
        return false;
    const char *afterStart = s + std::strlen(start);
    const char *e = std::strstr(afterStart, end);
    if (!e)
        return false;
    const char *afterEnd = e + std::strlen(end);
    StringBuffer out;
    out.setSecure(m_secure);
    const char *keepTo = replaceDelimiters ? s : afterStart;
    out.appendN(m_str, uint32_t(keepTo - m_str));
    out.append(replacement);
    out.append(replaceDelimiters ? afterEnd : e);
    return setSb(out);
}

uint32_t StringBuffer::replaceAllBetween(const char *start, const char *end, const char *find,
                                         const char *replacement)
{
    if (!isValidObject() || isEmptyText(start) || isEmptyText(end) || !find || !replacement)
        return 0;
    const size_t startLen = std::strlen(start), endLen = std::strlen(end);
    StringBuffer out, region;
    out.setSecure(m_secure);
    region.setSecure(m_secure);
    uint32_t regions = 0;
    const char *p = m_str;
    for (const char *s; (s = std::strstr(p, start));) {
        const char *regionStart = s + startLen;
        const char *e = std::strstr(regionStart, end);
        if (!e)
            break;
        out.appendN(p, uint32_t(regionStart - p));
        region.weakClear();
        region.appendN(regionStart, uint32_t(e - regionStart));
        region.replaceAll(find, replacement);
        out.appendSb(region);
        out.append(end);
        p = e + endLen;
        ++regions;
    }
    if (regions) {
        out.append(p);
        setSb(out);
    }
    return regions;
}

bool StringBuffer::removeBetween(const char *start, const char *end, bool caseSensitive)
{
    if (!isValidObject() || isEmptyText(start) || isEmptyText(end))
        return true;
    Finder finder = caseSensitive ? findCase : findNoCase;
    const size_t endLen = std::strlen(end);
    StringBuffer out;
    out.setSecure(m_secure);
    bool removed = false;
    const char *p = m_str;
    for (const char *s; *p && (s = finder(p, start));) {
        const char *e = finder(s, end);
        if (!e)
            break;
        out.appendN(p, uint32_t(s - p));
        p = e + endLen;
        removed = true;
    }
    if (removed) {
        out.append(p);
        takeSb(out);
    }
    return true;
}

void StringBuffer::substituteVars(const _zdHashMap &map, int32_t encoding)
{
    if (!isValidObject())
        return;
    StringBuffer out, value;
    out.setSecure(m_secure);
    value.setSecure(m_secure);
    const char *p = m_str;
    for (;;) {
        const char *brace = std::strchr(p, '{');
        if (!brace || !brace[1]) {
            // A '{' that is the last byte ends the scan with it kept.
            out.append(p);
            break;
        }
        out.appendN(p, uint32_t(brace - p));
        if (brace[1] != '$') {
            out.appendChar('{');
            p = brace + 1;
            continue;
        }
        const char *close = std::strchr(brace + 2, '}');
        if (!close) {
            out.append(brace);
            break;
        }
        const char *name = brace + 2;
        if (close - name >= 2 && name[1] == '.')
            name += 2;
        StringBuffer key;
        key.appendN(name, uint32_t(close - name));
        value.weakClear();
        if (map.lookupStr(key.getString(), value)) {
            if (encoding == 22)
                value.jsonEscape();
            else if (encoding == 4)
                _zdUrlEncode::urlEncodeSb(value);
            out.appendSb(value);
        }
        p = close + 1;
    }
    takeSb(out);
}

} // namespace zandrel

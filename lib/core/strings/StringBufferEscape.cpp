// StringBuffer: URL and JSON escaping, trimming, byte edits, cutting and the
// small questions the parsers ask.
#include <cstdlib>
#include <cstring>

#include "core/strings/CStrings.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "core/strings/Utf8Codec.h"

namespace zandrel {

namespace {

const char kHexUpper[] = "0123456789ABCDEF";

// Continuation bytes a UTF-8 lead byte announces.
inline uint32_t announcedContinuations(uint8_t b)
{
    if (b < 0xC0)
        return 0;
    if (b < 0xE0)
        return 1;
    if (b < 0xF0)
        return 2;
    if (b < 0xF8)
        return 3;
    return b < 0xFC ? 4 : 5;
}

inline bool isContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

inline bool inSet(char c, const char *set) { return c && std::strchr(set, c); }

inline bool isUrlKept(uint8_t c, bool query)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return inSet(char(c), "%-./_~") || (query && inSet(char(c), "&=?"));
}

} // namespace

// Percent-encodes every byte that is not kept; a multi-byte sequence is encoded whole.
bool StringBuffer::urlEncodeKeeping(bool query)
{
    if (!isValidObject())
        return false;
    const uint8_t *s = reinterpret_cast<const uint8_t *>(m_str);
    const uint32_t n = m_length;
    uint32_t count = 0;
    for (uint32_t i = 0; i < n;) {
        const uint32_t c = announcedContinuations(s[i]);
        const uint32_t unit = c && i + 1 + c > n ? n - i : c + 1;
        count += (c || !isUrlKept(s[i], query)) ? unit : 0;
        i += unit;
    }
    if (!count)
        return true;
    const uint32_t size = n + 2 * count + 4;
    char *block = static_cast<char *>(std::malloc(size));
    if (!block)
        return false;
    char *w = block;
    for (uint32_t i = 0; i < n;) {
        const uint32_t c = announcedContinuations(s[i]);
        const uint32_t unit = c && i + 1 + c > n ? n - i : c + 1;
        for (uint32_t k = 0; k < unit; ++k, ++i) {
            if (!c && isUrlKept(s[i], query)) {
                *w++ = char(s[i]);
                continue;
            }
            *w++ = '%';
            *w++ = kHexUpper[s[i] >> 4];
            *w++ = kHexUpper[s[i] & 15];
        }
    }
    adoptBlock(block, uint32_t(w - block), size);
    return true;
}

namespace {

// The JSON form of a byte that needs one, written to out (up to 6 bytes); 0 when none.
inline uint32_t jsonEscapeOf(uint8_t c, char *out)
{
    const char *simple = c == '\b' ? "b" : c == '\t' ? "t" : c == '\n' ? "n" : c == '\f' ? "f" : c == '\r' ? "r"
                         : c == '"' ? "\"" : c == '\\' ? "\\" : nullptr;
    out[0] = '\\';
    if (simple) {
        out[1] = *simple;
        return 2;
    }
    if (c >= 0x20)
        return 0;
    std::memcpy(out + 1, "u00", 3);
    out[4] = kHexUpper[c >> 4];
    out[5] = kHexUpper[c & 15];
    return 6;
}

// How many bytes from s[i] form one UTF-8 unit that is copied unchanged:
// a lead byte joins only the genuine continuation bytes that follow it.
inline uint32_t utf8UnitLength(const uint8_t *s, uint32_t i, uint32_t n)
{
    const uint32_t c = announcedContinuations(s[i]);
    uint32_t len = 1;
    while (len <= c && i + len < n && isContinuation(s[i + len]))
        ++len;
    return len;
}

inline bool isHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool isLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The value of the four bytes after "\u", read as hex as the C-string reader does.
inline uint32_t hex4At(const char *p)
{
    char digits[5];
    std::memcpy(digits, p, 4);
    digits[4] = 0;
    return parseHexN(digits, 4);
}

// Small output area appended in blocks.
struct Stage {
    StringBuffer &out;
    char bytes[256];
    uint32_t n = 0;
    bool ok = true;

    explicit Stage(StringBuffer &o) : out(o) {}
    void put(const char *p, uint32_t k)
    {
        std::memcpy(bytes + n, p, k);
        n += k;
        if (n >= 200)
            flush();
    }
    void flush()
    {
        // An escaped NUL is a character of the text, wherever it falls.
        ok = ok && out.appendWithNuls(bytes, n);
        n = 0;
    }
};

} // namespace

// --- Escaping ---

bool StringBuffer::urlEncodeKeepPath() { return urlEncodeKeeping(false); }

bool StringBuffer::urlEncodeKeepQuery() { return urlEncodeKeeping(true); }

bool StringBuffer::jsonEscape()
{
    if (!isValidObject())
        return false;
    const uint8_t *s = reinterpret_cast<const uint8_t *>(m_str);
    char esc[6];
    uint32_t extra = 0;
    for (uint32_t i = 0; i < m_length;) {
        const uint32_t unit = utf8UnitLength(s, i, m_length);
        if (unit == 1)
            if (uint32_t k = jsonEscapeOf(s[i], esc))
                extra += k - 1;
        i += unit;
    }
    if (!extra)
        return true;
    const uint32_t size = m_length + extra + 4;
    char *block = static_cast<char *>(std::malloc(size));
    if (!block)
        return false;
    char *w = block;
    for (uint32_t i = 0; i < m_length;) {
        const uint32_t unit = utf8UnitLength(s, i, m_length);
        const uint32_t k = unit == 1 ? jsonEscapeOf(s[i], esc) : 0;
        if (k) {
            std::memcpy(w, esc, k);
            w += k;
        } else {
            std::memcpy(w, s + i, unit);
            w += unit;
        }
        i += unit;
    }
    adoptBlock(block, uint32_t(w - block), size);
    return true;
}

bool StringBuffer::decodeJsonEscapes(const char *text, uint32_t n, StringBuffer &out)
{
    if (!text)
        return true;
    Stage stage(out);
    for (uint32_t i = 0; i < n;) {
        if (text[i] != '\\') {
            stage.put(text + i++, 1);
            continue;
        }
        if (i + 1 >= n)
            break;
        const char c = text[i + 1];
        const char *simple = std::strchr("\"\\/nrtfb", c);
        if (c && simple) {
            static const char kValues[] = "\"\\/\n\r\t\f\b";
            stage.put(&kValues[simple - "\"\\/nrtfb"], 1);
            i += 2;
            continue;
        }
        if (c != 'u') {
            i += 2;
            continue;
        }
        if (n - i - 2 < 4) {
            stage.put(text + i + 2, n - i - 2);
            break;
        }
        uint32_t cp = hex4At(text + i + 2);
        i += 6;
        if (isHighSurrogate(cp) && n - i >= 6 && text[i] == '\\' && text[i + 1] == 'u' &&
            isLowSurrogate(hex4At(text + i + 2))) {
            cp = 0x10000 + ((cp & 0x3FF) << 10) + (hex4At(text + i + 2) & 0x3FF);
            i += 6;
        } else if (isHighSurrogate(cp) || isLowSurrogate(cp)) {
            cp = 0xFFFD;
        }
        unsigned char utf8[4];
        stage.put(reinterpret_cast<const char *>(utf8),
                  uint32_t(utf8codec::encode(cp, true, utf8) - utf8));
    }
    stage.flush();
    return stage.ok;
}

// --- Trimming ---

uint32_t StringBuffer::trimEnds(const char *set, bool leading)
{
    if (!isValidObject() || !m_length)
        return 0;
    uint32_t end = m_length;
    while (end && inSet(m_str[end - 1], set))
        --end;
    uint32_t start = 0;
    while (leading && start < end && inSet(m_str[start], set))
        ++start;
    const uint32_t removed = m_length - (end - start);
    if (start)
        std::memmove(m_str, m_str + start, end - start);
    shorten(removed);
    return removed;
}

uint32_t StringBuffer::trimWhitespace() { return trimEnds(" \t\r\n", true); }
uint32_t StringBuffer::trimSpacesTabs() { return trimEnds(" \t", true); }
uint32_t StringBuffer::trimMarks() { return trimEnds("-*/@'\"", true); }
uint32_t StringBuffer::trimTrailingWhitespace() { return trimEnds(" \t\r\n", false); }
uint32_t StringBuffer::trimTrailingCrlf() { return trimEnds("\r\n", false); }

// --- Removing, keeping and replacing bytes ---

uint32_t StringBuffer::nulsToSpaces()
{
    if (!isValidObject())
        return 0;
    for (uint32_t i = 0; i < m_length; ++i)
        if (!m_str[i])
            m_str[i] = ' ';
    return m_length;
}

uint32_t StringBuffer::replaceChar(char c, char replacement)
{
    if (!isValidObject())
        return 0;
    uint32_t count = 0;
    for (uint32_t i = 0; i < m_length; ++i)
        if (m_str[i] == c) {
            m_str[i] = replacement;
            ++count;
        }
    return count;
}

void StringBuffer::replaceAnyOf(const char *set, uint32_t n, char replacement)
{
    if (!isValidObject())
        return;
    for (uint32_t i = 0; i < m_length; ++i)
        if (std::memchr(set, m_str[i], n))
            m_str[i] = replacement;
}

void StringBuffer::replaceCharUtf8(char ch, char replacement)
{
    if (!containsChar(ch))
        return;
    if (is7bit(0)) {
        replaceChar(ch, replacement);
        return;
    }
    XString x;
    x.setFromUtf8N(m_str, m_length);
    x.replaceChar(ch, replacement);
    setString(x.getUtf8());
}

// --- Cutting ---

bool StringBuffer::chopAtFirstChar(char c)
{
    const char *hit = c ? std::strchr(m_str, c) : nullptr;
    if (!isValidObject() || !hit)
        return false;
    shorten(m_length - uint32_t(hit - m_str));
    return true;
}

bool StringBuffer::chopAtLastChar(char c)
{
    const char *hit = findLastChar(c);
    if (!isValidObject() || !hit)
        return false;
    shorten(m_length - uint32_t(hit - m_str));
    return true;
}

void StringBuffer::chopAfterLastChar(char c, bool drop)
{
    if (const char *hit = findLastChar(c))
        shorten(m_length - uint32_t(hit - m_str) - (drop ? 0 : 1));
}

void StringBuffer::removeBeforeChar(char c, bool drop)
{
    const char *hit = isValidObject() && c ? std::strchr(m_str, c) : nullptr;
    if (!hit)
        return;
    const uint32_t cut = uint32_t(hit - m_str) + (drop ? 1 : 0);
    std::memmove(m_str, m_str + cut, m_length - cut);
    shorten(cut);
}

bool StringBuffer::chopAtStr(const char *s, bool keep)
{
    const char *hit = isValidObject() && s && *s ? std::strstr(m_str, s) : nullptr;
    if (!hit)
        return false;
    const uint32_t at = uint32_t(hit - m_str) + (keep ? uint32_t(std::strlen(s)) : 0);
    shorten(m_length - at);
    return true;
}

uint32_t StringBuffer::truncateAt(uint32_t index)
{
    if (index < m_length)
        shorten(m_length - index);
    return index;
}

void StringBuffer::appendBetweenMarkers(const char *start, const char *end, bool inclusive, StringBuffer &out) const
{
    if (!start || !*start || !end || !*end)
        return;
    const char *s = std::strstr(m_str, start);
    if (!s)
        return;
    const size_t startLen = std::strlen(start);
    const char *e = std::strstr(inclusive ? s + 1 : s + startLen, end);
    if (!e)
        return;
    if (inclusive)
        out.appendN(s, uint32_t(e + std::strlen(end) - s));
    else if (e > s + startLen)
        out.appendN(s + startLen, uint32_t(e - s - startLen));
}

// --- Questions ---

bool StringBuffer::containsChar(char c) const { return m_length && c && std::strchr(m_str, c); }

bool StringBuffer::containsAnyOf(const char *set) const
{
    if (!set || !*set)
        return false;
    for (uint32_t i = 0; i < m_length; ++i)
        if (inSet(m_str[i], set))
            return true;
    return false;
}

bool StringBuffer::containsByteInRange(uint8_t low, uint8_t high) const
{
    for (uint32_t i = 0; i < m_length; ++i)
        if (uint8_t(m_str[i]) >= low && uint8_t(m_str[i]) <= high)
            return true;
    return false;
}

bool StringBuffer::isAllWhitespace() const
{
    for (uint32_t i = 0; i < m_length; ++i)
        if (!inSet(m_str[i], " \t\r\n"))
            return false;
    return true;
}

bool StringBuffer::endsWith(const char *s) const
{
    if (!s)
        return false;
    const size_t n = std::strlen(s);
    return n <= m_length && std::memcmp(m_str + m_length - n, s, n) == 0;
}

bool StringBuffer::endsWithIgnoreCase(const char *s) const
{
    if (!s)
        return false;
    const size_t n = std::strlen(s);
    return n <= m_length && compareNoCaseN(m_str + m_length - n, s, uint32_t(n)) == 0;
}

bool StringBuffer::beginsWith(const char *s) const { return s && std::strncmp(m_str, s, std::strlen(s)) == 0; }

bool StringBuffer::beginsWithIgnoreCase(const char *s) const
{
    return s && compareNoCaseN(m_str, s, uint32_t(std::strlen(s))) == 0;
}

bool StringBuffer::beginsWithN(const char *s, uint32_t n) const { return s && std::strncmp(m_str, s, n) == 0; }

bool StringBuffer::beginsWithIgnoreCaseN(const char *s, uint32_t n) const
{
    return s && compareNoCaseN(m_str, s, n) == 0;
}

int StringBuffer::compare(const char *s) const { return compareStrings(m_str, s); }

int StringBuffer::compareIgnoreCase(const char *s) const { return stricmpNullSafe(m_str, s); }

char *StringBuffer::dupString() const { return copyToNewArray(nullptr); }

} // namespace zandrel

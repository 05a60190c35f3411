// StringBuffer: in-place character edits, case mapping and English word endings.
#include <cstring>

#include "core/strings/CStrings.h"
#include "core/strings/StringBuffer.h"

namespace zandrel {

namespace {


// Edits the text byte by byte within its own storage: filtering, case mapping, line endings, path
// clean-up and English plurals. The filters share one pattern, in which keepBytes or a similar
// loop packs the surviving bytes to the front and shorten then cuts the leftover tail. indentLines
// makes the text longer, so it builds a second buffer and takes it over only on success. Case
// mapping works on single bytes and includes accented letters from 0xC0 up.
inline char lowerByte(char c)
{
    const uint8_t b = uint8_t(c);
    return (c >= 'A' && c <= 'Z') || (b >= 0xC0 && b <= 0xDF) ? char(b + 0x20) : c;
}

inline char upperByte(char c)
{
    const uint8_t b = uint8_t(c);
    // Accented letters sit 0x20 apart like ASCII ones, so 0xE9 becomes 0xC9.
    return (c >= 'a' && c <= 'z') || b >= 0xE0 ? char(b - 0x20) : c;
}

// Keeps the bytes of s[0..n) that keep() accepts, in order; returns how many remain.
template <typename Keep>
uint32_t keepBytes(char *s, uint32_t n, Keep keep)
{
    // The write index never passes the read index, so no byte is overwritten before it has been
    // read.
    uint32_t w = 0;
    for (uint32_t r = 0; r < n; ++r)
        if (keep(s[r]))
            s[w++] = s[r];
    return w;
}

} // namespace

bool StringBuffer::takeAfterLastChar(char c, StringBuffer &out)
{
    const char *last = findLastChar(c);
    if (!isValidObject() || !last || !out.appendN(last + 1, uint32_t(m_str + m_length - last - 1)))
        return false;
    // Cut only after the append succeeded, so a failure leaves the text whole. With '/' and
    // "a/b/c", out gains "c" and "a/b" remains; the separator goes to neither.
    shorten(uint32_t(m_str + m_length - last));
    return true;
}

void StringBuffer::removeRange(uint32_t start, uint32_t n)
{
    // Comparing n with the space left avoids the overflow that start + n could cause. A range
    // running past the end removes nothing.
    if (!isValidObject() || start >= m_length || n > m_length - start)
        return;
    std::memmove(m_str + start, m_str + start + n, m_length - start - n);
    shorten(n);
}

void StringBuffer::shortenTo(uint32_t n)
{
    if (m_length > n)
        shorten(m_length - n);
}

uint32_t StringBuffer::removeChar(char c)
{
    if (!isValidObject())
        return 0;
    const uint32_t removed = m_length - keepBytes(m_str, m_length, [c](char b) { return b != c; });
    shorten(removed);
    return removed;
}

// Returns a length, not a count as removeChar does: the new length, or start itself when it lies
// at or past the end.
uint32_t StringBuffer::removeCharFrom(char c, uint32_t start)
{
    if (!isValidObject())
        return 0;
    if (start >= m_length)
        return start;
    shorten(m_length - start - keepBytes(m_str + start, m_length - start, [c](char b) { return b != c; }));
    return m_length;
}

uint32_t StringBuffer::dropNonAscii()
{
    if (!isValidObject())
        return 0;
    shorten(m_length - keepBytes(m_str, m_length, [](char b) { return !(uint8_t(b) & 0x80); }));
    return m_length;
}

void StringBuffer::keepDigitsAndSpaces()
{
    if (isValidObject())
        shorten(m_length - keepBytes(m_str, m_length, [](char b) { return b == ' ' || isAsciiDigit(b); }));
}

void StringBuffer::removeWhitespace()
{
    if (isValidObject())
        shorten(m_length - keepBytes(m_str, m_length, [](char b) { return !isWhitespaceByte(b); }));
}

uint32_t StringBuffer::collapseWhitespace()
{
    if (!isValidObject())
        return 0;
    bool lastSpace = false;
    uint32_t w = 0;
    for (uint32_t r = 0; r < m_length; ++r) {
        // Each whitespace byte turns into a space before the run test, so "a \t\nb" becomes "a b"
        // and 2 is returned. A lone tab is changed but not counted.
        const char c = isWhitespaceByte(m_str[r]) ? ' ' : m_str[r];
        if (c == ' ' && lastSpace)
            continue;
        lastSpace = c == ' ';
        m_str[w++] = c;
    }
    const uint32_t removed = m_length - w;
    shorten(removed);
    return removed;
}

void StringBuffer::unescapeBackslashes()
{
    if (!isValidObject())
        return;
    uint32_t w = 0;
    for (uint32_t r = 0; r < m_length; ++r) {
        // Steps over the backslash and keeps the next byte literally, so an escaped n gives the
        // letter n and a doubled backslash gives one. A backslash at the very end is dropped.
        if (m_str[r] == '\\' && ++r >= m_length)
            break;
        m_str[w++] = m_str[r];
    }
    shorten(m_length - w);
}

void StringBuffer::keepTokenChars()
{
    if (isValidObject())
        shorten(m_length - keepBytes(m_str, m_length, [](char b) {
                    // strchr also matches the terminator of its set, so without the test on b a
                    // NUL byte would be kept.
                    return isAsciiAlnum(b) || (uint8_t(b) & 0x80) || (b && std::strchr("!-.:_", b));
                }));
}

uint32_t StringBuffer::cleanPathChars()
{
    if (!isValidObject())
        return 0;
    shorten(m_length - keepBytes(m_str, m_length, [](char b) { return !(b && std::strchr("*<>?|", b)); }));
    for (uint32_t i = 0; i < m_length; ++i)
        if (m_str[i] == '\\')
            m_str[i] = '/';
    return m_length;
}

void StringBuffer::toAlphanumeric()
{
    for (uint32_t i = 0; i < m_length && isValidObject(); ++i) {
        const uint8_t b = uint8_t(m_str[i]);
        if (isAsciiAlnum(char(b)))
            continue;
        // These ranges are ASCII letters and digits with the high bit set: masking turns 0xC1 into
        // 'A' and 0xB0 into '0'. Other bytes become '0', so the length never changes.
        const bool foldable = (b >= 0xC1 && b <= 0xDA) || (b >= 0xE1 && b <= 0xFA) || (b >= 0xB0 && b <= 0xB9);
        m_str[i] = foldable ? char(b & 0x7F) : '0';
    }
}

uint32_t StringBuffer::toCRLF()
{
    // Existing CRs go first; otherwise a line already ending in CRLF would get a second CR.
    const uint32_t crs = removeChar('\r');
    return crs + replaceAll("\n", "\r\n");
}

uint32_t StringBuffer::toLF() { return replaceWithChar("\r\n", '\n'); }

bool StringBuffer::appendCrlf() { return appendChar2('\r', '\n'); }

void StringBuffer::toLowerCase()
{
    if (!isValidObject())
        return;
    for (char *p = m_str; *p; ++p)
        *p = lowerByte(*p);
}

void StringBuffer::toUpperCase()
{
    if (!isValidObject())
        return;
    for (char *p = m_str; *p; ++p)
        *p = upperByte(*p);
}

void StringBuffer::lowerFirstChar()
{
    if (isValidObject() && m_length)
        m_str[0] = lowerByte(m_str[0]);
}

void StringBuffer::capitalizeWords()
{
    if (!isValidObject())
        return;
    bool wordStart = true;
    for (char *p = m_str; *p; ++p) {
        if (wordStart)
            *p = upperByte(*p);
        // Set from the byte just handled, for use on the next one. An apostrophe starts no word,
        // so "o'neil-smith" becomes "O'neil-Smith".
        wordStart = *p == ' ' || *p == '\n' || *p == '-' || *p == '\t';
    }
}

bool StringBuffer::indentLines(char c, uint32_t n)
{
    if (!isValidObject())
        return false;
    StringBuffer out;
    out.setSecure(m_secure);
    bool ok = out.appendCharN(c, n);
    for (const char *p = m_str, *end = m_str + m_length; p < end && ok;) {
        const char *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        const char *stop = lf ? lf + 1 : end;
        // The indent follows every line feed, even a final one: with two spaces, "a\n" ends in a
        // line holding just the indent.
        ok = out.appendN(p, uint32_t(stop - p)) && (!lf || out.appendCharN(c, n));
        p = stop;
    }
    return ok && takeSb(out);
}

void StringBuffer::stripDirectory()
{
    if (!isValidObject())
        return;
    const uint32_t scan = m_length < 2048 ? m_length : 2048;
    // Searches backwards to find the last separator in the scanned part. In "dir/sub/a.txt" it is
    // at 7, so 5 bytes move to the front and 8 are cut.
    for (uint32_t i = scan; i-- > 0;)
        if (m_str[i] == '/' || m_str[i] == '\\') {
            std::memmove(m_str, m_str + i + 1, m_length - i - 1);
            shorten(i + 1);
            return;
        }
}

void StringBuffer::pluralize()
{
    if (!isValidObject() || !m_length)
        return;
    const char c = m_str[m_length - 1];
    const char p = m_length >= 2 ? m_str[m_length - 2] : 0;
    if (c == 's')
        return;
    if ((c == 'h' && (p == 'c' || p == 's')) || c == 'x' || c == 'z') {
        append("es");
    } else if (c == 'y' && m_length >= 2 && !std::strchr("aeiou", p)) {
        // A consonant before the y is required: "city" becomes "cities", while "day" falls through
        // to a plain s.
        shorten(1);
        append("ies");
    } else if (c == 'f') {
        shorten(1);
        append("ves");
    } else if (c == 'e' && p == 'f') {
        shorten(2);
        append("ves");
    } else {
        appendChar('s');
    }
}

void StringBuffer::singularize()
{
    if (!isValidObject() || !m_length || m_str[m_length - 1] != 's')
        return;
    if (m_length >= 2) {
        const char before = m_str[m_length - 2];
        // Endings such as those of "bus", "gas" and "1990s" are left as they are.
        if (isAsciiDigit(before) || (before && std::strchr("uioa", before)))
            return;
    }
    if (m_length >= 4) {
        if (endsWith("ves")) {
            // The letter before "ves" picks the singular: "gloves" loses only its s, while
            // "wolves" becomes "wolf".
            const char beforeV = m_length >= 5 ? m_str[m_length - 4] : 0;
            if (beforeV == 'i' || beforeV == 'o' || beforeV == 'e') {
                shorten(1);
            } else {
                shorten(3);
                appendChar('f');
            }
            return;
        }
        // These endings are taken as singular already, so "class" stays. The test must come before
        // the plain removal of the s at the end.
        for (const char *keep : {"oss", "ess", "iss", "ass", "uss", "oes"})
            if (endsWith(keep))
                return;
        if (endsWith("ays") && equalsIgnoreCase("always"))
            return;
        if (endsWith("ies")) {
            shorten(3);
            appendChar('y');
            return;
        }
        if (endsWith("hes") || endsWith("xes")) {
            shorten(2);
            return;
        }
        if (endsWith("zes")) {
            // "prizes" loses one letter and "waltzes" two. The length test above keeps the index
            // in range.
            shorten(m_str[m_length - 4] == 'i' ? 1 : 2);
            return;
        }
    }
    shorten(1);
}

} // namespace zandrel

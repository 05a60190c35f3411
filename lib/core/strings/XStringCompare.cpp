// XString: comparing and searching. Each operation works on the form named in
// its comment; that form decides which characters can be matched.
#include <cctype>
#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/strings/XString.h"
#include "core/strings/CaseMapping.h"
#include "text/EncodingConvert.h"
#include "core/strings/Utf8Codec.h"

namespace {

// Compares and searches strings by first bringing them into a common form, which is UTF-8, ANSI or
// UTF-16 depending on the operation. These calls are therefore not const: they may build and cache
// a form in this string, and in the other one where it is passed by non-const reference.
// Case-insensitive matching uses tolower for ASCII and the CaseMapping table on UTF-16 units for
// the rest. A leading mark is skipped in many of the UTF-8 arguments, though not in endsWith.
constexpr int32_t kUtf8 = 65001;

// Drops a leading byte-order mark of a UTF-8 argument (all three bytes only).
const char *skipUtf8Bom(const char *p)
{
    // The tests stop at the first mismatch, so a string shorter than three bytes fails at its
    // terminator and nothing after it is read.
    return p && static_cast<unsigned char>(p[0]) == 0xEF && static_cast<unsigned char>(p[1]) == 0xBB &&
                   static_cast<unsigned char>(p[2]) == 0xBF
               ? p + 3
               : p;
}

const char16_t *skipUtf16Bom(const char16_t *p) { return p && (p[0] == 0xFEFF || p[0] == 0xFFFE) ? p + 1 : p; }

inline uint32_t continuationCount(unsigned char b)
{
    // Derived from the lead byte alone: 0xE2 gives 2, while ASCII and stray continuation bytes
    // give 0, so a caller still moves on by one byte.
    return b < 0xC0 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : b < 0xF8 ? 3 : b < 0xFC ? 4 : 5;
}

// The character at p as a value and its first UTF-16 unit (an undecodable byte stands for itself).
uint32_t firstUnitAt(const unsigned char *p, size_t avail, uint32_t &value)
{
    if (!utf8codec::decode(p, avail, value))
        value = *p;
    // U+1F600 gives 0xF600 after the subtraction, 0x3D after the shift, and so the high surrogate
    // 0xD83D.
    return value >= 0x10000 ? 0xD800 + ((value - 0x10000) >> 10) : value;
}

inline bool lowerEqual16(uint32_t a, uint32_t b)
{
    return CaseMapping::toLower(uint16_t(a)) == CaseMapping::toLower(uint16_t(b));
}

// The units of a UTF-16 buffer (its terminator excluded).
uint32_t unitCount(const DataBuffer &wide) { return wide.getSize() >= 2 ? wide.getSize() / 2 - 1 : 0; }

bool convertFromUtf8(int32_t cp, const char *text, DataBuffer &out)
{
    EncodingConvert conv;
    LogNull log;
    return conv.EncConvert(kUtf8, cp, text, uint32_t(strlen(text)), out, log);
}

} // namespace

// --- Equality ---

bool XString::equalsUtf8(const char *utf8)
{
    utf8 = skipUtf8Bom(utf8);
    // A null argument, an empty one and one holding just a mark all equal an empty string.
    if (!utf8 || !*utf8)
        return isEmpty();
    makeUtf8Current(true);
    return m_utf8.equals(utf8);
}

bool XString::equalsX(XString &other)
{
    // This string is converted to a form the other already has, so at most one side needs
    // converting. Only when the other has neither UTF-8 nor wide text are both brought to UTF-8.
    if (other.m_utf8Valid) {
        makeUtf8Current(true);
        return m_utf8.equalsSb(other.m_utf8);
    }
    if (other.m_wideValid) {
        makeWideCurrent(other.m_wideIsUtf16);
        return m_wide.equals(other.m_wide);
    }
    return getUtf8Sb().equalsSb(other.getUtf8Sb());
}

bool XString::equalsAnsi(const char *ansi)
{
    makeAnsiCurrent();
    // The flag is tested again because the form may still not be valid after the call above; the
    // result is then false.
    return m_ansiValid && m_ansi.equals(ansi);
}

bool XString::equalsIgnoreCaseAnsi(const char *ansi)
{
    makeAnsiCurrent();
    return m_ansiValid && m_ansi.equalsIgnoreCase(ansi);
}

bool XString::equalsIgnoreCase7bit(const char *text)
{
    makeUtf8Current(true);
    const char *mine = m_utf8.getString();
    if (mine == text)
        return true;
    if (!text)
        return false;
    for (size_t i = 0;; ++i) {
        const unsigned char a = static_cast<unsigned char>(mine[i]);
        // A non-ASCII byte in this string makes the result false even if the argument has the same
        // byte. A difference in length also ends here, since a terminator does not match a letter.
        if (a & 0x80 || std::tolower(a) != std::tolower(static_cast<unsigned char>(text[i])))
            return false;
        if (!a)
            return true;
    }
}

bool XString::equalsIgnoreCaseUtf8(const char *utf8)
{
    utf8 = skipUtf8Bom(utf8);
    makeUtf8Current(true);
    const unsigned char *a = reinterpret_cast<const unsigned char *>(m_utf8.getString());
    const unsigned char *b = reinterpret_cast<const unsigned char *>(utf8);
    if (a == b)
        return true;
    if (!b)
        return m_utf8.isEmpty();
    const unsigned char *aEnd = a + m_utf8.getSize();
    const unsigned char *bEnd = b + strlen(utf8);
    while (b < bEnd) {
        if (a >= aEnd)
            return false;
        const bool aHigh = *a & 0x80, bHigh = *b & 0x80;
        if (!aHigh && !bHigh) {
            if (std::tolower(*a++) != std::tolower(*b++))
                return false;
            continue;
        }
        // An ASCII character never matches a non-ASCII one, so the Kelvin sign U+212A does not
        // equal "k".
        if (aHigh != bHigh)
            return false;
        uint32_t va, vb;
        const uint32_t ua = firstUnitAt(a, size_t(aEnd - a), va);
        const uint32_t ub = firstUnitAt(b, size_t(bEnd - b), vb);
        // Case pairs exist only below U+10000: two different characters
        // above it never match (their first surrogates may be equal).
        if (va != vb && (va > 0xFFFF || vb > 0xFFFF || !lowerEqual16(ua, ub)))
            return false;
        const uint32_t ca = continuationCount(*a), cb = continuationCount(*b);
        // Rejects a sequence cut off by the end of its text. A lead byte 0xE2 needs two more
        // bytes, so with 2 bytes left in all the test 2 <= 2 fails the match, and the steps below
        // cannot pass the end.
        if (uint32_t(aEnd - a) <= ca || uint32_t(bEnd - b) <= cb)
            return false;
        // Each side moves by its own length, because the two cases of a letter can differ in size:
        // U+023A takes two bytes in UTF-8 and its lower case U+2C65 takes three.
        a += ca + 1;
        b += cb + 1;
    }
    // The argument is used up; the strings are equal only if this one is too.
    return a >= aEnd;
}

bool XString::equalsIgnoreCaseUtf16(const char16_t *units)
{
    units = skipUtf16Bom(units);
    if (!units || !*units)
        return isEmpty();
    const char16_t *mine = getUtf16();
    if (mine == units)
        return true;
    size_t i = 0;
    for (; units[i]; ++i) {
        const char16_t a = mine[i], b = units[i];
        // This string ended first. Stopping here also keeps mine[i] from being read past its
        // terminator.
        if (!a)
            return false;
        if (a < 0x80 && b < 0x80) {
            if (std::tolower(a) != std::tolower(b))
                return false;
        } else if (a < 0x80 || b < 0x80 || !lowerEqual16(a, b)) {
            return false;
        }
    }
    // Without this test a mere prefix would count as equal.
    return mine[i] == 0;
}

bool XString::equalsIgnoreCaseX(XString &other)
{
    if (other.m_utf8Valid)
        return equalsIgnoreCaseUtf8(other.m_utf8.getString());
    // Picks a form that is already there to save conversions: ANSI if both have it, then UTF-16 if
    // either does. UTF-8 is the fallback.
    if (!m_utf8Valid) {
        if (m_ansiValid && other.m_ansiValid)
            return equalsIgnoreCaseAnsi(other.m_ansi.getString());
        if ((m_wideValid && m_wideIsUtf16) || (other.m_wideValid && other.m_wideIsUtf16))
            return equalsIgnoreCaseUtf16(other.getUtf16());
    }
    return equalsIgnoreCaseUtf8(other.getUtf8());
}

int XString::compareUtf16(XString &other)
{
    const char16_t *a = getUtf16();
    const char16_t *b = other.getUtf16();
    for (; *a && *a == *b; ++a, ++b) {
    }
    // The sign gives the order by UTF-16 unit: "ab" against "abc" is 0 - 99 = -99. Characters
    // above U+FFFF start with a surrogate and so sort before U+FF01, unlike in code point order.
    return int(*a) - int(*b);
}

// --- Prefixes, suffixes, containment and patterns ---

bool XString::beginsWithUtf8(const char *prefix, bool ignoreCase)
{
    if (!prefix)
        return false;
    prefix = skipUtf8Bom(prefix);
    makeUtf8Current(true);
    if (!ignoreCase)
        return m_utf8.beginsWith(prefix);
    const uint32_t n = uint32_t(strlen(prefix));
    if (m_utf8.getSize() < n)
        return false;
    // An ASCII head can be compared bytewise. Other text goes through a temporary string, so that
    // whole characters are folded and not single bytes.
    if (m_utf8.is7bit(n) || n == 0)
        return m_utf8.beginsWithIgnoreCase(prefix);
    XString head;
    head.setFromUtf8N(m_utf8.getString(), n);
    return head.equalsIgnoreCaseUtf8(prefix);
}

bool XString::endsWithUtf8(const char *suffix, bool ignoreCase)
{
    if (!suffix)
        return false;
    suffix = skipUtf8Bom(suffix);
    makeUtf8Current(true);
    if (!ignoreCase)
        return m_utf8.endsWith(suffix);
    const uint32_t n = uint32_t(strlen(suffix));
    const uint32_t size = m_utf8.getSize();
    // Must precede the subtraction below, which would otherwise put the tail before the start of
    // the buffer.
    if (size < n)
        return false;
    const char *tail = m_utf8.getString() + size - n;
    XString end;
    end.setFromUtf8N(tail, n);
    return end.getUtf8Sb().is7bit(0) ? m_utf8.endsWithIgnoreCase(suffix) : end.equalsIgnoreCaseUtf8(suffix);
}

bool XString::endsWith(const char *utf8)
{
    // Null counts as a match here, whereas endsWithUtf8 returns false for it.
    if (!utf8)
        return true;
    makeUtf8Current(true);
    return m_utf8.endsWith(utf8);
}

bool XString::beginsWithAnsi(const char *ansi, bool ignoreCase)
{
    makeAnsiCurrent();
    return ignoreCase ? m_ansi.beginsWithIgnoreCase(ansi) : m_ansi.beginsWith(ansi);
}

bool XString::containsSubstringUtf8(const char *utf8)
{
    if (!utf8)
        return false;
    makeUtf8Current(true);
    return m_utf8.containsSubstring(skipUtf8Bom(utf8));
}

bool XString::containsSubstringNoCaseAnsi(const char *ansi)
{
    makeAnsiCurrent();
    return m_ansi.containsSubstringNoCase(ansi);
}

bool XString::containsSubstringNoCaseUtf8(const char *utf8)
{
    XString arg;
    arg.setFromUtf8(utf8);
    // Both sides are searched in ANSI form, so the argument is converted as well.
    return containsSubstringNoCaseAnsi(arg.getAnsi());
}

bool XString::containsAnyCharOf(XString &other)
{
    const char16_t *a = getUtf16();
    const char16_t *b = other.getUtf16();
    if (!*a || !*b)
        return false;
    // Compares each unit with each of the other string's, so the cost grows with the product of
    // the two lengths.
    for (; *a; ++a)
        for (const char16_t *p = b; *p; ++p)
            if (*a == *p)
                return true;
    return false;
}

int32_t XString::indexOfUtf8(const char *utf8)
{
    if (!utf8)
        return -1;
    XString arg;
    arg.appendUtf8(utf8);
    const char16_t *needle = arg.getUtf16();
    // An empty needle, or one that was only a mark, is found at 0.
    if (!*needle)
        return 0;
    const char16_t *hay = getUtf16();
    const DataBuffer &needleUnits = arg.getUtf16Buffer();
    const uint32_t m = unitCount(needleUnits);
    // Relies on getUtf16 above having made m_wide current in 16-bit units. The result counts those
    // units, so "b" after "a" and U+1F600 is at 3, not 2.
    const uint32_t n = unitCount(m_wide);
    // Written as a sum because n - m would wrap around for a needle longer than the text. With n =
    // 5 and m = 2, i runs from 0 to 3.
    for (uint32_t i = 0; i + m <= n; ++i)
        if (std::memcmp(hay + i, needle, m * 2) == 0)
            return int32_t(i);
    return -1;
}

bool XString::matchesUtf8(const char *pattern, bool caseSensitive)
{
    if (!pattern)
        return false;
    makeUtf8Current(true);
    return m_utf8.matchesWildcard(skipUtf8Bom(pattern), caseSensitive);
}

bool XString::matchesAnsi(const char *pattern, bool caseSensitive)
{
    makeAnsiCurrent();
    return m_ansi.matchesWildcard(pattern, caseSensitive);
}

bool XString::containsWordInCodePage(const char *word, bool caseSensitive, int32_t codePage)
{
    if (!word)
        return false;
    DataBuffer text, w;
    // Text and word are converted to the same code page, so the search compares like with like.
    convertFromUtf8(codePage, getUtf8(), text);
    convertFromUtf8(codePage, word, w);
    StringBuffer textSb, wordSb;
    textSb.appendDataBuffer(text);
    wordSb.appendDataBuffer(w);
    return StringBuffer::findWholeWord(textSb.getString(), wordSb.getString(), caseSensitive, false) != nullptr;
}

bool XString::is7bit() { return getSbAnsiOrUtf8().is7bit(0); }

// Hex digits are ASCII and look the same in both narrow forms, so either one can answer.
bool XString::isHexDigits() { return getSbAnsiOrUtf8().isHexText(); }

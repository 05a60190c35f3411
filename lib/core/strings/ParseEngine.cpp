/*
 * A cursor-based scanner over NUL-terminated text that is either owned in m_text or borrowed from
 * the caller. m_chars points at the text in use and m_pos is an offset into it, so the position
 * survives a move of the buffer. The seek and skip methods move the cursor, and the capture
 * methods also append what they pass to a caller's buffer. Scans end at the terminator and must
 * never step over it. Methods that edit the text first bring borrowed text into m_text and call
 * reload afterwards, because the buffer may have moved.
 */
#include "core/strings/ParseEngine.h"

#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/strings/CStrings.h"
#include "core/strings/XString.h"

namespace {

inline char foldAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

inline bool inSet(const char *set, uint32_t n, char c)
{
    for (uint32_t i = 0; i < n; ++i)
        if (set[i] == c)
            return true;
    return false;
}

} // namespace

ParseEngine::ParseEngine() : m_chars(m_text.getString()), m_len(0), m_pos(0) {}

// The text is not copied, so it must outlive its use here. Null selects the engine's own, now
// empty, buffer, which keeps m_chars readable.
void ParseEngine::borrowText(const char *text, uint32_t n)
{
    m_text.clear();
    m_chars = text ? text : m_text.getString();
    m_len = text ? uint32_t(strnlen(text, n)) : 0;
    m_pos = 0;
}

void ParseEngine::ensureOwnText()
{
    // Equal pointers mean that the text is already owned; otherwise it is copied, and m_pos stays
    // valid because it is an offset.
    if (m_chars == m_text.getString())
        return;
    StringBuffer copy;
    copy.appendN(m_chars, m_len);
    m_text.takeSb(copy);
    reload();
}

StringBuffer &ParseEngine::textBuffer()
{
    // While text is borrowed m_text is empty, so the copy must come before the buffer is handed
    // out.
    ensureOwnText();
    return m_text;
}

// Delegating first gives m_chars a valid empty text, which remains if setString fails.
ParseEngine::ParseEngine(const char *text) : ParseEngine() { setString(text); }

ParseEngine::ParseEngine(const DataBuffer &bytes) : ParseEngine()
{
    m_text.appendN(bytes.getData(), bytes.getSize());
    reload();
}

ParseEngine::ParseEngine(XString &path, bool *ok, LogBase &log) : ParseEngine()
{
    const bool loaded = m_text.loadFileUtf8(path, &log);
    reload();
    if (ok)
        *ok = loaded;
}

bool ParseEngine::setString(const char *text)
{
    // Copied aside first, so text may point into the engine's own buffer, and a failed append
    // leaves the old text and cursor in place.
    StringBuffer copy;
    if (!copy.append(text))
        return false;
    m_text.takeSb(copy);
    reload();
    m_pos = 0;
    return true;
}

bool ParseEngine::setFromSb(const StringBuffer &sb)
{
    // Given the engine's own buffer there is nothing to copy from outside; the call then amounts
    // to a rewind.
    if (&sb == &m_text)
        ensureOwnText();
    else if (!m_text.setSb(sb))
        return false;
    reload();
    m_pos = 0;
    return true;
}

bool ParseEngine::takeSb(StringBuffer &sb)
{
    if (&sb != &m_text && !m_text.takeSb(sb))
        return false;
    reload();
    m_pos = 0;
    return true;
}

bool ParseEngine::appendText(const char *text)
{
    if (!text)
        return false;
    // appendBytes refuses zero bytes, so the second test makes appending "" a success.
    return appendBytes(text, uint32_t(std::strlen(text))) || !*text;
}

bool ParseEngine::appendBytes(const void *p, uint32_t n)
{
    if (!p || n == 0)
        return false;
    // The separate copy lets p point into m_text, whose buffer may move while it grows.
    StringBuffer copy;
    ensureOwnText();
    if (!copy.appendN(p, n) || !m_text.appendSb(copy))
        return false;
    reload();
    return true;
}

// Stops at the terminator: in "abc" at position 1, advance(10) moves by 2.
void ParseEngine::advance(uint32_t n) { m_pos += int32_t(strnlen(m_chars + m_pos, n)); }

void ParseEngine::skipChar(char c)
{
    // A zero c would match the terminator and carry the loop beyond the text.
    if (!c)
        return;
    while (m_chars[m_pos] == c)
        ++m_pos;
}

void ParseEngine::skipChars4(char a, char b, char c, char d)
{
    // Testing x first ends the loop at the terminator even when an argument is 0, so a spare
    // argument can be 0.
    for (char x = m_chars[m_pos]; x && (x == a || x == b || x == c || x == d); x = m_chars[m_pos])
        ++m_pos;
}

void ParseEngine::skipCharsInSet(const char *set)
{
    if (!set || !*set)
        return;
    // strchr also finds the terminator of set, so the end of the text has to be tested first.
    while (m_chars[m_pos] && std::strchr(set, m_chars[m_pos]))
        ++m_pos;
}

void ParseEngine::seekToAnyOf(const char *set)
{
    if (!set || !*set)
        return;
    m_pos += int32_t(std::strcspn(m_chars + m_pos, set));
}

void ParseEngine::seekToChar(char c)
{
    const char *p = m_chars + m_pos;
    const char *hit = std::strchr(p, c);
    m_pos += int32_t(hit ? hit - p : std::strlen(p));
}

void ParseEngine::seekToClosingParen()
{
    // The cursor is taken to be inside one open parenthesis already. From the start of "a(b)c)d"
    // it stops on the ')' at index 5, without passing it; unbalanced text leaves it at the end.
    int32_t depth = 1;
    for (char c = m_chars[m_pos]; c; c = m_chars[++m_pos]) {
        if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0)
            return;
    }
}

// False means that stop came first, with the cursor left on it. Reaching the end also gives true,
// so a caller that needs the target must look at the current character. When both characters are
// equal, stop wins.
bool ParseEngine::seekToCharBefore(char target, char stop)
{
    for (char c = m_chars[m_pos]; c; c = m_chars[++m_pos]) {
        if (c == stop)
            return false;
        if (c == target)
            return true;
    }
    return true;
}

// Unlike seekToCharBefore, it leaves the cursor alone and gives false at the end of the text.
// stops may be null.
bool ParseEngine::lookAheadFor(char target, const char *stops) const
{
    for (const char *p = m_chars + m_pos; *p; ++p) {
        if (stops && std::strchr(stops, *p))
            return false;
        if (*p == target)
            return true;
    }
    return false;
}

const char *ParseEngine::findNoCase(const char *text, const char *str)
{
    if (!text || !str || !*str)
        return nullptr;
    const char *p = text;
    const char first = foldAscii(str[0]);
    const char *rest = str + 1;
    const size_t restLen = std::strlen(rest);
    const bool letter = isAsciiLetter(first);
    const char lower = letter ? char(first + 32) : first;
    for (;;) {
        if (letter) {
            while (*p && *p != first && *p != lower)
                ++p;
        } else {
            // A first character without case needs no second form, so strchr can do the search.
            p = std::strchr(p, first);
            if (!p)
                return nullptr;
        }
        if (!*p)
            return nullptr;
        size_t i = 0;
        while (i < restLen && p[1 + i] && foldAscii(p[1 + i]) == foldAscii(rest[i]))
            ++i;
        if (i == restLen)
            return p;
        // The text ended inside the comparison, and later starts would have even fewer bytes left:
        // "abc" in "xab" fails here at index 1 without further tries.
        if (!p[1 + i])
            return nullptr;
        ++p;
    }
}

int32_t ParseEngine::findFromPos(const char *str) const
{
    const char *hit = findNoCase(m_chars + m_pos, str);
    // The offset counts from the start of the text, not from the cursor.
    return hit ? int32_t(hit - m_chars) : -1;
}

bool ParseEngine::seekTo(const char *str)
{
    const int32_t at = findFromPos(str);
    if (at < 0)
        return false;
    m_pos = at;
    return true;
}

bool ParseEngine::skipPast(const char *str)
{
    const int32_t at = findFromPos(str);
    if (at < 0)
        return false;
    // A null str has already given -1 above, so strlen is not reached with it.
    m_pos = at + int32_t(std::strlen(str));
    return true;
}

bool ParseEngine::skipPastExact(const char *str)
{
    if (!str)
        return false;
    // An empty str is found at the cursor, giving true without movement, whereas skipPast gives
    // false for it.
    const char *hit = std::strstr(m_chars + m_pos, str);
    if (!hit)
        return false;
    m_pos = int32_t(hit - m_chars) + int32_t(std::strlen(str));
    return true;
}

bool ParseEngine::lookingAtNoCase(const char *str) const
{
    const char *p = m_chars + m_pos;
    for (; *str; ++str, ++p)
        if (!*p || foldAscii(*p) != foldAscii(*str))
            return false;
    return true;
}

bool ParseEngine::seekPast(const char *str, StringBuffer &out)
{
    const int32_t at = findFromPos(str);
    if (at < 0)
        return false;
    // The capture includes str itself, spelled as in the text: seeking ":" in "a:b" appends "a:"
    // and leaves the cursor at 2.
    const int32_t end = at + int32_t(std::strlen(str));
    out.appendN(m_chars + m_pos, uint32_t(end - m_pos));
    m_pos = end;
    return true;
}

void ParseEngine::captureChar(StringBuffer &out)
{
    if (m_chars[m_pos])
        out.appendChar(m_chars[m_pos++]);
}

bool ParseEngine::captureInt(int32_t *value)
{
    int32_t v = 0;
    const int32_t start = m_pos;
    for (char c = m_chars[m_pos]; isAsciiDigit(c); c = m_chars[++m_pos])
        v = v * 10 + (c - '0');
    // Without a digit the value is set to 0 and the result is false. Signs and blanks are not
    // skipped, so "-5" fails while "42x" gives 42 with the cursor on 'x'.
    if (value)
        *value = m_pos > start ? v : 0;
    return m_pos > start;
}

bool ParseEngine::captureToChar(char c, StringBuffer &out)
{
    const int32_t start = m_pos;
    seekToChar(c);
    // An empty capture counts as success, whatever appendN returns for zero bytes.
    return out.appendN(m_chars + start, uint32_t(m_pos - start)) || m_pos == start;
}

uint32_t ParseEngine::captureToAnyOf(const char *set, StringBuffer &out)
{
    if (!set || !*set)
        return 0;
    const uint32_t n = uint32_t(std::strcspn(m_chars + m_pos, set));
    out.appendN(m_chars + m_pos, n);
    m_pos += int32_t(n);
    return n;
}

bool ParseEngine::captureToAnyOfN(const char *set, uint32_t n, StringBuffer &out)
{
    const int32_t start = m_pos;
    // The set is counted and needs no terminator. With n = 0 everything up to the end is captured,
    // while captureToAnyOf does nothing for an empty set.
    for (char c = m_chars[m_pos]; c && !inSet(set, n, c); c = m_chars[++m_pos]) {
    }
    return m_pos == start || out.appendN(m_chars + start, uint32_t(m_pos - start));
}

void ParseEngine::captureToUnescapedAnyOf(const char *set, StringBuffer &out)
{
    if (!set || !*set)
        return;
    const int32_t start = m_pos;
    // A backslash before the starting position lies outside the capture and is not considered; the
    // test also avoids reading before the text at position 0.
    for (char c = m_chars[m_pos]; c; c = m_chars[++m_pos])
        if (std::strchr(set, c) && (m_pos == start || m_chars[m_pos - 1] != '\\'))
            break;
    out.appendN(m_chars + start, uint32_t(m_pos - start));
}

bool ParseEngine::captureToUnescapedChar(char c, StringBuffer &out)
{
    const int32_t start = m_pos;
    for (char x = m_chars[m_pos]; x && x != c; x = m_chars[m_pos]) {
        if (x == '\\') {
            // A final backslash has no partner; stepping by two would pass the terminator.
            if (!m_chars[m_pos + 1]) {
                ++m_pos;
                break;
            }
            // The backslash and the byte after it are passed as a pair and both kept in the
            // output. For ';', "a\;b;c" stops at index 4 and yields "a\;b".
            m_pos += 2;
        } else {
            ++m_pos;
        }
    }
    return m_pos == start || out.appendN(m_chars + start, uint32_t(m_pos - start));
}

const char *ParseEngine::unquotedStop(const char *text, char c)
{
    char quote = 0;
    for (const char *p = text; *p; ++p) {
        const char x = *p;
        if (quote) {
            if (x == quote)
                quote = 0;
        } else if (x == c) {
            return p;
        } else if (x == '"' || x == '\'') {
            quote = x;
        }
    }
    // No match outside quotes, perhaps because an apostrophe opened a quote that never closes:
    // "it's;x" falls back to the plain ';' at index 4.
    const char *plain = std::strchr(text, c);
    return plain ? plain : text + std::strlen(text);
}

void ParseEngine::captureToUnquotedChar(char c, StringBuffer &out)
{
    const char *start = m_chars + m_pos;
    const char *stop = unquotedStop(start, c);
    out.appendN(start, uint32_t(stop - start));
    m_pos = int32_t(stop - m_chars);
}

bool ParseEngine::captureToUnquotedCharIso2022(char c, StringBuffer &out)
{
    const int32_t start = m_pos;
    char quote = 0;
    bool doubleByte = false;
    bool justClosed = false;
    for (int32_t i = m_pos; m_chars[i]; ++i) {
        const char x = m_chars[i];
        // ESC $ B switches to two-byte characters and ESC ( B back to ASCII. The test of the next
        // byte keeps the look-ahead from reading past the terminator.
        if (x == 0x1B && m_chars[i + 1] && m_chars[i + 2] == 'B') {
            if (m_chars[i + 1] == '$')
                doubleByte = true;
            else if (m_chars[i + 1] == '(')
                doubleByte = false;
        }
        // Halves of two-byte characters can equal a quote or c, so they are not examined. An open
        // quote stays open across such a run.
        if (doubleByte) {
            justClosed = false;
            continue;
        }
        if (quote) {
            if (x == quote) {
                quote = 0;
                justClosed = true;
            }
            continue;
        }
        if (x == c) {
            m_pos = i;
            return i == start || out.appendN(m_chars + start, uint32_t(i - start));
        }
        // A quote directly after a closing one does not open another: in "a"";b the third quote is
        // plain and the ';' at index 4 ends the capture.
        if ((x == '"' || x == '\'') && !justClosed)
            quote = x;
        justClosed = false;
    }
    // Nothing matched outside quotes and two-byte runs, so the first plain c is taken, or the end
    // of the text.
    m_pos = start;
    return captureToChar(c, out);
}

// depth is the number of brackets already open, and the bracket that brings it to 0 is consumed
// and copied too. With depth 1, "a(b)c)d" yields "a(b)c)" and leaves the cursor on 'd'. Text that
// ends early is still appended, with false returned.
bool ParseEngine::captureBalanced(char open, char close, int32_t depth, StringBuffer &out)
{
    char block[128];
    uint32_t n = 0;
    while (depth != 0 && m_chars[m_pos]) {
        const char x = m_chars[m_pos++];
        block[n++] = x;
        if (x == close)
            --depth;
        else if (x == open)
            ++depth;
        // Full blocks are flushed here, which saves an append per character; the remainder follows
        // after the loop.
        if (n == sizeof block) {
            out.appendN(block, n);
            n = 0;
        }
    }
    if (n)
        out.appendN(block, n);
    return depth == 0;
}

void ParseEngine::removeCharFromPos(char c)
{
    // Borrowed text belongs to the caller and must not be edited in place.
    ensureOwnText();
    m_text.removeCharFrom(c, uint32_t(m_pos));
    reload();
}

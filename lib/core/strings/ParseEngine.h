// A forward text cursor over a private copy of a NUL-terminated byte string:
// the skip, seek and capture steps the XML parser, the HTML charset scanner
// and the ISO-2022 handling are built from. It works on bytes only; the
// case-insensitive searches fold ASCII letters and nothing else.
//
// The position never passes the terminating NUL; searches that fail leave it
// where it was, captures that reach the end keep what they appended.
#pragma once

#include <cstdint>

#include "core/strings/StringBuffer.h"

class DataBuffer;
class LogBase;
class XString;

class ParseEngine {
public:
    ParseEngine();
    explicit ParseEngine(const char *text);
    explicit ParseEngine(const DataBuffer &bytes);
    // Loads a whole file as UTF-8 (a UTF-16 mark converts it, a UTF-8 mark is dropped).
    ParseEngine(XString &path, bool *ok, LogBase &log);
    virtual ~ParseEngine() = default;
    ParseEngine(const ParseEngine &) = delete;
    ParseEngine &operator=(const ParseEngine &) = delete;

    // --- Loading (each resets the position to 0) and appending (the position stays) ---
    bool setString(const char *text);
    bool setFromSb(const StringBuffer &sb);
    // Takes over the buffer's text without a copy; sb is left empty.
    bool takeSb(StringBuffer &sb);
    // Reads text that the caller keeps alive and unchanged meanwhile, without a
    // copy; any change to the cursor's text copies it first.
    void borrowText(const char *text, uint32_t n);
    bool appendText(const char *text);
    bool appendBytes(const void *p, uint32_t n);
    StringBuffer &textBuffer();
    uint32_t length() const { return m_len; }

    // --- Position ---
    int32_t position() const { return m_pos; }
    const char *current() const { return m_chars + m_pos; }
    char peek() const { return m_chars[m_pos]; }
    bool atEnd() const { return m_chars[m_pos] == 0 || uint32_t(m_pos) >= m_len; }
    // The byte at the position (0 at the end), stepping over it unless it is 0.
    char nextChar()
    {
        const char c = m_chars[m_pos];
        if (c)
            ++m_pos;
        return c;
    }
    // Steps over n bytes, stopping at the end.
    void advance(uint32_t n);

    // --- Movement without capture ---
    void skipChar(char c);
    void skipChars4(char a, char b, char c, char d);
    void skipWhitespace() { skipChars4(' ', '\t', '\r', '\n'); }
    void skipCharsInSet(const char *set);
    void seekToAnyOf(const char *set);
    void seekToChar(char c);
    void seekToClosingParen();
    // On stop: false, staying there; on target or at the end: true.
    bool seekToCharBefore(char target, char stop);
    // Does not move: whether target comes before the end and before any byte of stops.
    bool lookAheadFor(char target, const char *stops) const;
    // Case-insensitive: to the first byte of the next occurrence (true), else unmoved.
    bool seekTo(const char *str);
    // Case-insensitive: just past the next occurrence (true), else unmoved.
    bool skipPast(const char *str);
    // As skipPast, comparing exactly; an empty str is found at once.
    bool skipPastExact(const char *str);
    // True when the text at the position begins with str, ignoring ASCII case.
    bool lookingAtNoCase(const char *str) const;

    // --- Capture: append what is passed over; the delimiter stays unless stated ---
    void captureChar(StringBuffer &out);
    bool captureInt(int32_t *value);
    bool captureToChar(char c, StringBuffer &out);
    uint32_t captureToAnyOf(const char *set, StringBuffer &out);
    bool captureToAnyOf7(const char *set, StringBuffer &out) { return captureToAnyOfN(set, 7, out); }
    bool captureToAnyOf5(const char *set, StringBuffer &out) { return captureToAnyOfN(set, 5, out); }
    bool captureToAnyOf4(const char *set, StringBuffer &out) { return captureToAnyOfN(set, 4, out); }
    bool captureToAnyOf2(const char *set, StringBuffer &out) { return captureToAnyOfN(set, 2, out); }
    void captureToUnescapedAnyOf(const char *set, StringBuffer &out);
    bool captureToUnescapedChar(char c, StringBuffer &out);
    // To the first c outside single or double quotes; when the quotes do not
    // balance before the end, again from the start to the first c whatever the quotes.
    void captureToUnquotedChar(char c, StringBuffer &out);
    // The same, quote tracking suspended inside ESC $ B ... ESC ( B runs.
    bool captureToUnquotedCharIso2022(char c, StringBuffer &out);
    // Appends and consumes bytes until the depth reaches 0 (true) or the text ends.
    bool captureBalanced(char open, char close, int32_t depth, StringBuffer &out);
    // Case-insensitive: appends through the next occurrence and moves past it.
    bool seekPast(const char *str, StringBuffer &out);
    void removeCharFromPos(char c);

    // The scans behind the cursor, for callers that walk text of their own.
    // The first occurrence of str in text ignoring ASCII case, or null.
    static const char *findNoCase(const char *text, const char *str);
    // The first c outside quotes; when the quotes do not balance or there is
    // none, the first c whatever the quotes, or the terminating NUL.
    static const char *unquotedStop(const char *text, char c);

private:
    bool captureToAnyOfN(const char *set, uint32_t n, StringBuffer &out);
    // Index of the next case-insensitive occurrence at or after the position, -1 when none.
    int32_t findFromPos(const char *str) const;
    void reload()
    {
        m_chars = m_text.getString();
        m_len = m_text.getSize();
    }
    void ensureOwnText();

    StringBuffer m_text;
    const char *m_chars;
    uint32_t m_len;
    int32_t m_pos;
};

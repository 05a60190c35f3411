// The library's working byte string: a growable NUL-terminated run of bytes in
// whatever encoding its user keeps (UTF-8, the ANSI code page, any code page).
// Texts of up to 81 bytes live inside the object; longer ones in one heap
// block that grows by a step that itself grows. A secure buffer zeroes its
// bytes before any memory that held them is released.
//
// Every operation that changes the buffer checks the tag byte first and does
// nothing (returning false, 0 or null) when the object is not alive. Results
// called success are false only when memory ran out.
#pragma once

#include <cstdint>

#include "core/objects/ZandrelObject.h"

class DataBuffer;
class ExtPtrArray;
class LogBase;
class XString;
class _zdHashMap;

namespace zandrel {

class StringBuffer : public NonRefCountedObj {
public:
    static constexpr uint8_t kTagByte = 0xAA;
    static constexpr uint32_t kInlineSize = 84;
    // Texts of up to this many bytes stay inline (the last two inline bytes are never used).
    static constexpr uint32_t kMaxInlineLength = 81;
    static constexpr uint32_t kDefaultGrowBy = 202;
    static constexpr uint32_t kMaxGrowBy = 500000;
    // Inline room counted for growth: the text and its NUL.
    static constexpr uint32_t kInlineLimit = kMaxInlineLength + 1;

    // ===== Storage, growth and core operations =====

    // --- Life cycle ---
    StringBuffer();
    explicit StringBuffer(const char *text);
    // Copies the text and the secure flag.
    StringBuffer(const StringBuffer &other);
    // Copies the text; assigning a buffer to itself keeps it.
    StringBuffer &operator=(const StringBuffer &other);
    ~StringBuffer() override;

    // New heap objects owned by the caller, or null when memory runs out.
    static StringBuffer *createNew();
    static StringBuffer *createWithString(const char *text);
    // A copy whose heap block (if any) is exactly the text's size.
    static StringBuffer *createCopy(const StringBuffer &other);
    static StringBuffer *createWithGrowBy(uint32_t growBy);
    // Checked delete; a buffer with a wrong tag byte is left alone.
    static void deleteSb(StringBuffer *sb);

    // --- Reading ---
    const char *getString() const { return m_str; }
    uint32_t getSize() const { return m_length; }
    bool isEmpty() const { return m_length == 0; }
    bool isValidObject() const { return m_tagByte == kTagByte; }
    // The byte at i, or 0 when i is not below the length.
    char charAt(uint32_t i) const { return i < m_length ? m_str[i] : 0; }
    // Pointer to the byte at i (i == length gives the NUL), or null beyond.
    const char *pCharAt(uint32_t i) const { return i <= m_length ? m_str + i : nullptr; }
    char lastChar() const;
    // The heap block's capacity, 0 while the text is inline.
    uint32_t getHeapSize() const override { return m_heap ? m_capacity : 0; }
    uint32_t getGrowBy() const { return m_growBy; }
    void setGrowBy(uint32_t growBy) { m_growBy = growBy; }
    bool isSecure() const { return m_secure; }
    void setSecure(bool secure) { m_secure = secure; }

    // --- Appending and setting; the source may point into this buffer's own text ---
    // A null or empty text succeeds without change.
    bool append(const char *text);
    // n bytes, then trailing NUL bytes are dropped from the length.
    bool appendN(const void *bytes, uint32_t n);
    // n bytes, every NUL among them counted: for text whose NULs are characters.
    bool appendWithNuls(const void *bytes, uint32_t n);
    bool appendChar(char c)
    {
        if (m_tagByte != kTagByte || (m_length + 2 > (m_heap ? m_capacity : kInlineLimit) && !ensureRoom(1)))
            return false;
        m_str[m_length++] = c;
        m_str[m_length] = 0;
        return true;
    }
    bool appendChar2(char a, char b);
    bool appendChar3(char a, char b, char c);
    // n copies of c; a count with bit 0x8000000 set or above 0xC00000 is a no-op that succeeds.
    bool appendCharN(char c, uint32_t n);
    bool append2(const char *a, const char *b);
    bool append3(const char *a, const char *b, const char *c);
    bool prepend(const char *text);
    // The other's bytes; false when the other is not a live object.
    bool appendSb(const StringBuffer &other);
    // As appendSb, but a growth allocates exactly what is needed.
    bool appendSbExact(const StringBuffer &other);
    // Replace the text, keeping the heap block.
    bool setString(const char *text);
    bool setSb(const StringBuffer &other);

    // --- Clearing and shrinking ---
    // Frees the heap block; the growth step returns to 202.
    void clear();
    // Keeps the heap block for reuse.
    void weakClear();
    // As clear, zeroing the text whatever the secure flag says.
    void secureClear();
    // Drops up to n bytes from the end.
    void shorten(uint32_t n);
    // Moves a short heap text inline, or trims a block with more than 256 spare bytes.
    void minimizeMemoryUsage();

    // --- Handing over and taking over memory ---
    // The text as a heap block the caller owns (release with freeNullSafe); the
    // buffer is left empty. Null when memory runs out (the buffer unchanged).
    char *detachString(uint32_t *outLength);
    // As detachString, also giving the block's capacity.
    char *detachBlock(uint32_t *outLength, uint32_t *outCapacity);
    // Takes over the other's text and storage; the other is left empty.
    bool takeSb(StringBuffer &other);
    // Takes over the bytes of db (which is left without a block) as the text.
    bool takeDataBuffer(DataBuffer &db);
    // Copies at most dstSize - 1 bytes (stopping at a NUL) and a NUL; returns the count.
    uint32_t copyToBuffer(char *dst, uint32_t dstSize) const;
    // A new heap array with the text and a NUL, or null.
    char *copyToNewArray(uint32_t *outLength) const;

    // ===== Search, compare and replace; matching stops at the first NUL =====

    // Word bytes: ASCII letters, digits, '_' and the Latin-1 letters.
    static bool isWordChar(unsigned char c);
    // URL word bytes: letters, digits, "!%&-./:;?_@" and the Latin-1 letters.
    static bool isUrlWordChar(unsigned char c);
    // The first occurrence of word in text that touches no word byte on either side, or null.
    static const char *findWholeWord(const char *text, const char *word, bool caseSensitive, bool urlWordChars);

    bool containsSubstring(const char *s) const;
    bool containsSubstringNoCase(const char *s) const;
    // Byte offset of the first occurrence, -1 when absent.
    int32_t indexOf(const char *s) const;
    int32_t indexOfNoCase(const char *s) const;
    const char *findLastChar(char c) const;
    uint32_t countChar(char c) const;
    bool matchesWildcard(const char *pattern, bool caseSensitive) const;
    // n of 0 or beyond the length means all bytes.
    bool is7bit(uint32_t n) const;
    bool isAsciiLetters(uint32_t n) const;
    bool isAllDigits() const;
    bool hasNoLowerCase() const;
    // Appends the bytes from startIndex up to the next s; outOffset is their count.
    bool searchFrom(const char *s, uint32_t startIndex, uint32_t &outOffset, StringBuffer &out) const;
    bool getBetween(const char *start, const char *end, StringBuffer &out) const;

    // A null text equals the empty text.
    bool equals(const char *s) const;
    bool equalsSb(const StringBuffer &other) const;
    bool equalsIgnoreCase(const char *s) const;
    bool equalsIgnoreCaseN(const char *s, uint32_t n) const;
    bool equalsIgnoreCaseSb(const StringBuffer &other) const;

    // A null replacement leaves the text as it is (still true).
    bool replaceFirst(const char *find, const char *replacement);
    bool replaceLast(const char *find, const char *replacement);
    bool replaceFirstWholeWord(const char *find, const char *replacement, bool urlWordChars);
    // Every occurrence, left to right, without overlaps; returns the count.
    uint32_t replaceAll(const char *find, const char *replacement);
    uint32_t replaceAllNoCase(const char *find, const char *replacement);
    uint32_t replaceAllWholeWord(const char *find, const char *replacement, bool urlWordChars);
    uint32_t replaceAllWholeWordNoCase(const char *find, const char *replacement);
    // In place: each occurrence becomes the single byte c.
    uint32_t replaceWithChar(const char *find, char c);
    // The byte for codes below 128, the UTF-8 form of the Windows-1252 code for 128..255.
    uint32_t replaceWithCharCode(const char *find, uint32_t code);
    // Inside each occurrence of find, every byte from becomes to; returns the occurrences.
    uint32_t replaceCharInMatches(const char *find, char from, char to);
    bool replaceBetween(const char *start, const char *end, const char *replacement, bool replaceDelimiters);
    // replaceAll inside every start..end region; returns the regions.
    uint32_t replaceAllBetween(const char *start, const char *end, const char *find, const char *replacement);
    // Removes every region from start through the next end, delimiters included.
    bool removeBetween(const char *start, const char *end, bool caseSensitive);
    // Replaces each {$name} by the map's value (JSON-escaped for encoding 22,
    // percent-encoded for 4); unknown names leave nothing.
    void substituteVars(const _zdHashMap &map, int32_t encoding);

    // ===== Split, fields and character edits =====

    // Parts are new buffers appended to the array, which owns them. False when
    // a part cannot be allocated (the parts before it stay).
    bool split(ExtPtrArray &parts, char sep, bool honourQuotes, bool honourBackslash) const;
    // split, then trimWhitespace of every buffer the array holds.
    bool splitAndTrim(ExtPtrArray &parts, char sep, bool honourQuotes, bool honourBackslash) const;
    // CR, LF or CR LF outside quotes.
    bool splitLines(ExtPtrArray &parts, bool honourQuotes, bool honourBackslash) const;
    bool splitOnChars(ExtPtrArray &parts, const char *charSet, bool honourQuotes, bool honourBackslash) const;
    bool splitCrlfLines(ExtPtrArray &parts) const;
    // Empty parts are skipped; at most maxParts when it is above 0.
    bool splitOnString(const StringBuffer &separator, ExtPtrArray &parts, uint32_t maxParts) const;
    // White space and set bytes separate; a set byte is a token of its own.
    void tokenize(ExtPtrArray &parts, const char *charSet) const;
    void tokenizePunct(ExtPtrArray &parts) const;
    uint32_t countTokens(const char *charSet) const;
    uint32_t countFields(char sep, bool honourQuotes, bool honourBackslash) const;
    // Returns the length.
    uint32_t countHighBytes(uint32_t &outHigh, uint32_t &outSymbols) const;
    // The field with its quoting and escapes removed.
    bool getField(uint32_t index, char sep, bool honourQuotes, bool honourBackslash, StringBuffer &out) const;
    bool setField(uint32_t index, char sep, bool honourQuotes, bool honourBackslash, const char *value);
    bool removeField(uint32_t index, char sep, bool honourQuotes, bool honourBackslash);
    bool takeAfterLastChar(char c, StringBuffer &out);
    void removeRange(uint32_t start, uint32_t n);
    void shortenTo(uint32_t n);
    uint32_t removeChar(char c);
    void removeWhitespace();
    // Returns the bytes removed.
    uint32_t collapseWhitespace();
    void unescapeBackslashes();
    void keepTokenChars();
    // Returns the new length.
    uint32_t cleanPathChars();
    void toAlphanumeric();
    uint32_t toCRLF();
    uint32_t toLF();
    bool appendCrlf();
    // ASCII letters and the Latin-1 range by 0x20.
    void toLowerCase();
    void toUpperCase();
    void lowerFirstChar();
    void capitalizeWords();
    bool indentLines(char c, uint32_t n);
    void stripDirectory();
    void pluralize();
    void singularize();

    // ===== Entities, markup and CDATA =====

    // & < > " as entities (the apostrophe is kept).
    void encodeXmlEntities();
    // Windows-1252 text: each byte that has an HTML 4 entity name becomes it.
    void encodeHtmlEntitiesAnsi();
    // < > and '&' as entities, keeping '&' that starts a known or numeric
    // reference; returns the bytes escaped.
    uint32_t escapeMarkupKeepEntities();
    // The five XML entities from startIndex on, one left-to-right pass; returns the count.
    uint32_t decodeXmlEntitiesFrom(uint32_t startIndex);
    // &lt; &gt; &amp; in one pass; returns the count.
    uint32_t decodeBasicEntities();
    // Named and numeric HTML references, in one left-to-right pass, into UTF-8
    // or single Windows-1252 bytes.
    void decodeHtmlEntitiesUtf8();
    void decodeHtmlEntitiesAnsi();

    // XML building; attributes is an ExtPtrArray of StringPair (name, value) or null.
    // Element content with a LF or tab goes into CDATA ("]]>" split across two
    // sections), other content and attribute values get the five entities.
    bool appendStartTag(const char *name, ExtPtrArray *attributes);
    bool appendEndTag(const char *name);
    bool appendElement(const char *name, ExtPtrArray *attributes, const char *content);
    bool appendXmlText(const char *text);
    bool appendXmlEscaped(const char *text);
    bool appendXmlEscapedN(const char *text, uint32_t n);

    // ===== Numbers, hex and binary encodings =====

    bool appendInt(int32_t value);
    bool appendUint32(uint32_t value);
    bool appendInt64(int64_t value);
    // digits 8, 4 or 2 give exactly that many (of the low bits); others no leading zeros.
    bool appendHex(uint32_t value, bool lowerCase, uint32_t digits);
    // Upper-case pairs; spaced puts a blank before each pair.
    bool appendHexData(const void *bytes, uint32_t n, bool spaced);
    // Upper-case pairs each followed by a blank.
    void appendHexSpaced(const void *bytes, uint32_t n);
    // Groups of two bytes, 16 bytes per line.
    bool appendHexDump(const void *bytes, uint32_t n);
    int32_t intValue() const;
    uint32_t uintValue() const;
    int64_t int64Value() const;
    double doubleValue() const;
    static uint32_t parseHexPrefix(const char *text);
    // Appends the bytes of hexadecimal text (an odd length makes the first digit
    // a byte of its own); false for a character that is not a hex digit, with
    // nothing appended.
    static bool decodeHexText(const char *text, uint32_t n, DataBuffer &out);
    bool hexDecodeTo(DataBuffer &out) const;
    bool isHexText() const;
    // Odd length: prepends "0" and returns its success; even: returns length / 2.
    uint32_t prependZeroIfOdd();
    // Decodes the text in a binary-to-text encoding named by a string.
    bool decodeBinaryToDb(const char *encodingName, DataBuffer &out, LogBase &log) const;
    bool appendBase64(const void *bytes, uint32_t n);
    // URL-safe base64 alphabet to the standard one; returns the length.
    uint32_t urlBase64ToStd();
    bool appendDataBuffer(const DataBuffer &db);
    // Base64 of the bytes, then permuteBytes; unobfuscate reverses it.
    bool obfuscate();
    bool unobfuscate();
    bool appendUnobfuscated(const char *scrambled);
    uint32_t getTotalMemory() const;
    void sbMemUsage(LogBase &log) const;

    // ===== Escaping, trimming, character edits and linkify =====

    // Percent-encoding of the text, keeping A-Z a-z 0-9 % - . / _ ~ (and & = ? for the query form).
    bool urlEncodeKeepPath();
    bool urlEncodeKeepQuery();
    // Escapes for a JSON string; UTF-8 sequences are copied whole.
    bool jsonEscape();
    // Appends n bytes with their JSON escapes decoded (a surrogate pair becomes one character).
    static bool decodeJsonEscapes(const char *text, uint32_t n, StringBuffer &out);
    // Each returns the bytes removed.
    uint32_t trimWhitespace();
    uint32_t trimSpacesTabs();
    uint32_t trimMarks();
    uint32_t trimTrailingWhitespace();
    uint32_t trimTrailingCrlf();
    // Returns the new length.
    uint32_t removeCharFrom(char c, uint32_t start);
    uint32_t dropNonAscii();
    void keepDigitsAndSpaces();
    uint32_t nulsToSpaces();
    uint32_t replaceChar(char c, char replacement);
    void replaceAnyOf5(const char (&set)[5], char replacement) { replaceAnyOf(set, 5, replacement); }
    void replaceAnyOf10(const char (&set)[10], char replacement) { replaceAnyOf(set, 10, replacement); }
    void replaceAnyOf20(const char (&set)[20], char replacement) { replaceAnyOf(set, 20, replacement); }
    // Characters of the ANSI code page, replaced in the UTF-8 text.
    void replaceCharUtf8(char ch, char replacement);
    bool chopAtFirstChar(char c);
    bool chopAtLastChar(char c);
    void chopAfterLastChar(char c, bool drop);
    void removeBeforeChar(char c, bool drop);
    bool chopAtStr(const char *s, bool keep);
    uint32_t truncateAt(uint32_t index);
    void appendBetweenMarkers(const char *start, const char *end, bool inclusive, StringBuffer &out) const;
    bool containsChar(char c) const;
    bool containsAnyOf(const char *set) const;
    bool containsByteInRange(uint8_t low, uint8_t high) const;
    bool isAllWhitespace() const;
    bool endsWith(const char *s) const;
    bool endsWithIgnoreCase(const char *s) const;
    bool beginsWith(const char *s) const;
    bool beginsWithIgnoreCase(const char *s) const;
    bool beginsWithN(const char *s, uint32_t n) const;
    bool beginsWithIgnoreCaseN(const char *s, uint32_t n) const;
    int compare(const char *s) const;
    int compareIgnoreCase(const char *s) const;
    // Plain http and https URLs become anchors, outside existing anchors and before "<body".
    void linkifyUrls();
    static void linkifySegment(StringBuffer &sb);
    char *dupString() const;

    // ===== Code pages, files and ISO-2022 markers =====

    bool convertEncoding(int32_t fromCodePage, int32_t toCodePage, LogBase &log);
    bool ansiToUtf8();
    bool utf8ToAnsi();
    bool convertToAnsi(int32_t codePage);
    bool convertFromAnsi(int32_t codePage);
    bool convertToOem(int32_t codePage);
    bool convertFromOem(int32_t codePage);
    // out is emptied, then receives the UTF-16LE bytes.
    bool ansiToUtf16(DataBuffer &out) const;
    bool utf8ToUtf16(DataBuffer &out) const;
    // RFC 2047 encoded words to UTF-8.
    bool decodeEncodedWords(LogBase &log);
    bool saveToFile(const char *path, LogBase *log) const;
    bool appendToFile(const char *path, LogBase *log) const;
    // Appends the whole file; a UTF-16 file (by its mark) becomes UTF-8, a UTF-8 mark is dropped.
    bool loadFileUtf8(XString &path, LogBase *log);
    bool loadFileAnsiPath(const char *path, LogBase *log);
    static StringBuffer *createFromFile(XString &path, LogBase *log);
    static StringBuffer *createFromFileUtf8(const char *path, LogBase *log);
    bool equalsFileContents(const char *path) const;
    // The system text of an error code ('x' when there is none), then trimmed.
    void appendErrorText(uint32_t code);
    void appendLastError();
    // Parks ISO-2022-JP two-byte segments behind "ZD_ISO2022_<n>" markers.
    void protectIso2022(ExtPtrArray &segments);
    void restoreIso2022(ExtPtrArray &segments);
    // A permutation derived from the bytes themselves, and its inverse.
    void permuteBytes();
    void unpermuteBytes();

    // ===== Tokens, name/value parsing and builders =====

    // Each appends the leading run of its class and returns its length.
    uint32_t appendLeadingDigits(const char *s);
    uint32_t appendLeadingHexDigits(const char *s);
    uint32_t appendLeadingLetters(const char *s);
    uint32_t appendLeadingAlnum(const char *s);
    uint32_t appendLeadingIdentifier(const char *s);
    uint32_t appendLeadingWhitespace(const char *s);
    uint32_t appendLeadingNonWhitespace(const char *s);
    // The bytes up to the first CR, LF or NUL; returns their count.
    uint32_t captureLine(const char *s, bool trim, bool lowerCase);
    bool splitAtFirstChar(char c, StringBuffer &before, StringBuffer &after) const;
    void splitNameValue(StringBuffer &name, StringBuffer &value, bool unquote) const;
    // The value after "name=" up to the next ';'.
    bool getParamValue(const char *name, StringBuffer &out) const;
    // %NAME% references become the environment's values.
    void expandEnvVars();
    bool appendNameIntValue(const char *name, int32_t value);
    bool appendNameQuotedValue(const char *name, const char *value);
    bool appendTemplateStr(const char *templ, const char *s);
    bool appendTemplateInt(const char *templ, int32_t value);
    // <tag names[i]="values[i]" ...>content</tag>, or <tag ... /> without content.
    bool appendXmlElement(const char *tag, const char *content, uint32_t n, const char *const *names,
                          const char *const *values);
    StringBuffer &appendChained(const char *s);
    bool appendExact(const char *s);
    bool insertAt(const StringBuffer &other, uint32_t index);
    bool appendUtf16AsUtf8(const char16_t *units);

private:
    bool ensureRoom(uint32_t n);
    bool appendBytes(const char *bytes, uint32_t n, uint32_t keep);
    bool isOwnText(const char *p) const;
    void releaseHeap();
    void wipeStorage();
    void resetToInline();
    char *giveUpBlock(uint32_t *outLength, uint32_t *outCapacity);
    bool decodeHtmlEntities(bool toUtf8);
    bool appendStartTagOpen(const char *name, ExtPtrArray *attributes);
    bool appendCdata(const char *text);
    void replaceAnyOf(const char *set, uint32_t n, char replacement);
    void adoptBlock(char *block, uint32_t length, uint32_t capacity);
    uint32_t trimEnds(const char *set, bool leading);
    bool urlEncodeKeeping(bool query);
    bool convertInPlace(int32_t fromCodePage, int32_t toCodePage, LogBase &log);

    uint8_t m_tagByte;
    bool m_secure;
    char *m_str;
    char m_inline[kInlineSize];
    char *m_heap;
    uint32_t m_capacity;
    uint32_t m_length;
    uint32_t m_growBy;
};

} // namespace zandrel

// The library refers to the string by its plain name.
using zandrel::StringBuffer;

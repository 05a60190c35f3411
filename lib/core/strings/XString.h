// The library's text value: one text kept in up to three forms (UTF-8, the
// process's ANSI code page, and a wide form of UTF-16 or UTF-32 units in the
// host's byte order). A write makes one form the truth; a read of a stale form
// converts it once and keeps it.
//
// Names with "Utf16" take char16_t units; "Wide" names take wchar_t, which is
// UTF-32 on this platform.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"
#include "core/objects/ZandrelObject.h"

class LogBase;
class _zdCharset;
class _zdHashMap;
class ZandrelSysTime;

class XString : public ZandrelObject {
public:
    static constexpr uint32_t kTag = 0xC8E20FF6;

    // --- Life cycle and copying ---
    XString();
    explicit XString(const char *utf8);
    ~XString() override;
    XString(const XString &) = delete;
    XString &operator=(const XString &) = delete;

    // A new empty heap object, or null when memory runs out.
    static XString *createNew();
    // Makes this text equal to the other's, form by form; the secure flag is not copied.
    bool copyFromX(const XString &other);
    // A new heap copy, or null.
    XString *clone() const;

    void setSecure(bool secure);
    bool isSecure() const { return m_secure; }
    bool isValidObject() const;
    bool isUtf8Valid() const { return m_utf8Valid; }
    bool isAnsiValid() const { return m_ansiValid; }
    bool isWideValid() const { return m_wideValid; }

    // --- Clearing: each leaves the empty text with UTF-8 and ANSI valid ---
    void clear();          // releases memory (wiped first when secure)
    void weakClear();      // keeps memory for reuse
    void secureClear();    // wipes whatever the secure flag says
    void clearForReuse();
    // Keeps one form and gives back the memory of the others.
    void minimizeMemoryUsage();

    // --- Setters: each replaces the whole text ---
    bool setFromUtf8(const char *utf8);
    bool setFromUtf8N(const char *utf8, uint32_t n);
    bool setFromSbUtf8(const StringBuffer &sb);
    // Moves the source's storage in; the source is left empty.
    bool takeUtf8Sb(StringBuffer &sb);
    bool takeUtf8Db(DataBuffer &db);
    bool setFromAnsi(const char *ansi);
    bool setFromAnsiN(const char *ansi, uint32_t n);
    bool takeAnsiDb(DataBuffer &db);
    bool setFromUtf8OrAnsi(const char *text, bool isUtf8);
    bool setFromUtf16Str(const char16_t *units);
    bool setFromUtf16N(const char16_t *units, uint32_t n);
    bool setFromUtf32Str(const wchar_t *units);
    bool setFromWideStr(const wchar_t *units) { return setFromUtf32Str(units); }
    bool setFromUnicode(const wchar_t *units) { return setFromUtf32Str(units); }

    // --- Lazy getters: each makes the requested form current ---
    const char *getUtf8();
    const StringBuffer &getUtf8Sb();
    // For editing in place: the other forms are dropped so the edits stay the truth.
    StringBuffer &getUtf8SbForWrite();
    // UTF-8 with characters above U+FFFF as two three-byte surrogate sequences.
    const char *getUtf8Cesu8();
    const char *getAnsi();
    const StringBuffer &getAnsiSb();
    // Host-order UTF-16, never null.
    const char16_t *getUtf16();
    const DataBuffer &getUtf16Buffer();
    // Host-order UTF-32, never null.
    const wchar_t *getUtf32();
    const wchar_t *getWideStr() { return getUtf32(); }
    // Replaces out with the UTF-16 bytes (host, little- or big-endian order).
    bool getUtf16Db(bool includeNul, DataBuffer &out);
    bool getUtf16Le(bool includeNul, DataBuffer &out);
    bool getUtf16Be(bool includeNul, DataBuffer &out);
    // The ANSI form when it is valid, else the UTF-8 form.
    const char *getCurrentStrAndSize(uint32_t &outSize);
    const StringBuffer &getSbAnsiOrUtf8();

    // --- Output in a code page, appended to out ---
    bool getConvertedCp(int32_t codePage, DataBuffer &out);
    // Also writes a byte-order mark for 65001, 1200 and 1201 (even for the empty text).
    bool getConvertedCpWithBom(int32_t codePage, DataBuffer &out);

    // In the code page of a charset choice, or of a charset name (an empty name
    // means "ansi"); the ByName forms fall back to UTF-8 for an unknown name.
    bool getConvertedCs(const _zdCharset &charset, DataBuffer &out);
    bool getConvertedCsWithBom(const _zdCharset &charset, DataBuffer &out);
    bool getConverted(const char *charsetName, bool withBom, DataBuffer &out);
    bool getConvertedByName(const char *charsetName, DataBuffer &out);
    bool getConvertedByNameWithBom(const char *charsetName, DataBuffer &out);

    // --- Sizes ---
    // ANSI bytes when ANSI is current, else UTF-16 units (whichever wide form is held).
    uint32_t getNumChars();
    uint32_t getSizeUtf8();
    uint32_t getSizeAnsi();
    uint32_t getSizeUtf16();
    // Size of the first valid form (UTF-8, ANSI, wide); converts nothing.
    uint32_t getSizeCurrent() const;
    bool isEmpty() const;

    // --- Appending ---
    bool appendUtf8(const char *utf8);
    bool appendUtf8N(const char *utf8, uint32_t n);
    bool appendSbUtf8(const StringBuffer &sb);
    bool appendUtf16Str(const char16_t *units);
    bool appendUtf16N(const char16_t *units, uint32_t n);
    bool appendUtf32Str(const wchar_t *units);
    bool appendUtf32N(const wchar_t *units, uint32_t n);
    bool appendWideStr(const wchar_t *units) { return appendUtf32Str(units); }
    // appendWideStr after the tag check.
    bool appendWide(const wchar_t *units);
    // Little-endian units, swapped on a big-endian host.
    bool appendUtf16LeN(const char16_t *units, uint32_t n);
    bool appendUtf16LeStr(const char16_t *units);
    // 7-bit text, appended unconverted to the current narrow form.
    bool appendUsAscii(const char *text);
    // To the ANSI form while it is current, else converted to UTF-8.
    bool appendAnsi(const char *ansi);
    bool appendAnsiN(const char *ansi, uint32_t n);
    // Through the other's first valid form (UTF-8, wide, ANSI).
    bool appendX(const XString &other);
    bool appendInt(int32_t value);
    bool appendInt64(int64_t value);
    bool appendHexData(const void *bytes, uint32_t n);
    bool appendHexDump(const void *bytes, uint32_t n);
    // The value's four bytes in host memory order.
    bool appendHexInt32(uint32_t value);
    bool prependUtf8(const char *utf8);
    bool prependAnsi(const char *ansi);
    // "0" in front when the current narrow form has an odd byte size.
    bool prependZeroIfOdd();

    // --- Bytes in a named charset (null or empty names mean "utf-8") ---
    // "utf-8" and "ansi" move the bytes out of db; other charsets convert.
    bool setFromDb(DataBuffer &db, const char *charset);
    bool appendFromDb(const DataBuffer &db, const char *charset);
    bool appendFromBytes(const void *bytes, uint32_t n, const char *charset);
    bool appendFromCharset(const char *text, const char *charset);
    bool setFromDbCharset(const char *charsetName, DataBuffer &db);
    // out receives the text in the charset; this text is emptied.
    bool moveConvertedToDb(const char *charsetName, DataBuffer &out);
    // The code page of a charset name; the ANSI code page for an unknown one.
    static int32_t codePageOfCharset(const char *name);
    // out is emptied, then receives the bytes converted from ANSI to UTF-8.
    static void ansiBytesToUtf8(const void *bytes, uint32_t n, DataBuffer &out);
    static void ansiStrToUtf8(const char *text, DataBuffer &out);

    // --- Files ---
    bool loadFileX(XString &path, XString &charset, LogBase *log);
    bool loadFile(const char *path, const char *charset, LogBase *log);
    bool saveToFileX(XString &path, XString &charset, LogBase *log);
    bool saveToFileCharset(const char *path, const char *charsetName, bool withBom);
    bool saveToFileWithBom(const char *path, const char *charsetName);

    // --- Encoding the text's bytes in a charset, and decoding back ---
    bool urlEncode(const char *charset);
    bool base64Encode(const char *charset);
    bool qpEncode(const char *charset);
    bool hexEncode(const char *charset);
    bool urlDecode(const char *charset);
    bool base64Decode(const char *charset);
    bool qpDecode(const char *charset);
    bool hexDecode(const char *charset);
    bool decodeMimeWords();

    // --- Markup, variables and scrambling ---
    void entityEncodeAnsi();
    void decodeHtmlEntities();
    void linkifyUrls();
    // {$name} from the map (JSON-escaped for id 22, percent-encoded for 4).
    bool substituteVars(const _zdHashMap &map, int32_t encodingId);
    bool obfuscate();
    bool unobfuscate();

    // --- Comparing ---
    bool equalsUtf8(const char *utf8);
    bool equalsX(XString &other);
    // False when the text cannot be held in the ANSI code page.
    bool equalsAnsi(const char *ansi);
    bool equalsIgnoreCaseAnsi(const char *ansi);
    // True only for 7-bit texts equal without regard to ASCII case.
    bool equalsIgnoreCase7bit(const char *text);
    bool equalsIgnoreCaseUtf8(const char *utf8);
    bool equalsIgnoreCaseUtf16(const char16_t *units);
    bool equalsIgnoreCaseX(XString &other);
    int compareUtf16(XString &other);

    // --- Searching ---
    bool beginsWithUtf8(const char *prefix, bool ignoreCase);
    bool endsWithUtf8(const char *suffix, bool ignoreCase);
    bool endsWith(const char *utf8);
    bool beginsWithAnsi(const char *ansi, bool ignoreCase);
    bool containsSubstringUtf8(const char *utf8);
    bool containsSubstringNoCaseAnsi(const char *ansi);
    // The comparison happens in the ANSI code page.
    bool containsSubstringNoCaseUtf8(const char *utf8);
    bool containsAnyCharOf(XString &other);
    // In UTF-16 units; -1 when absent.
    int32_t indexOfUtf8(const char *utf8);
    bool matchesUtf8(const char *pattern, bool caseSensitive);
    bool matchesAnsi(const char *pattern, bool caseSensitive);
    bool containsWordInCodePage(const char *word, bool caseSensitive, int32_t codePage);
    bool is7bit();
    bool isHexDigits();

    // --- Replacing ---
    bool replaceFirstUtf8(const char *from, const char *to);
    bool replaceLastUtf8(const char *from, const char *to);
    uint32_t replaceAllUtf8(const char *from, const char *to);
    bool replaceFirstBetween(const char *begin, const char *end, const char *replacement, bool dropMarkers);
    uint32_t replaceAllBetween(const char *begin, const char *end, const char *from, const char *to);
    uint32_t replaceAllWordsInCodePage(const char *from, const char *to, int32_t codePage);

    // --- Trimming and markup; non-zero when the text changed ---
    uint32_t trim();
    uint32_t trimSpacesTabs();
    uint32_t collapseWhitespace();
    uint32_t toCRLF();
    uint32_t toLF();
    uint32_t escapeMarkupKeepEntities();
    uint32_t decodeBasicEntities();
    void toLowerCase();
    void toUpperCase();

    // --- Characters (c of the ANSI code page, u a UTF-16 unit) ---
    void removeChar(char c);
    void removeDoubleQuotes() { removeChar('"'); }
    void removeWideChar(char16_t u);
    void replaceChar(char c, char replacement);
    void replaceWideChar(char16_t u, char16_t replacement);
    bool chopAtFirstChar(char c);
    bool chopAtLastChar(char c);
    bool chopAtFirstWideChar(char16_t u);
    bool chopAtSubstrUtf8(const char *utf8, bool keep);
    char ansiCharAt(int32_t i);
    char16_t charAtUtf16(int32_t i);
    uint32_t charAtUtf32(int32_t i);
    char16_t lastCharUtf16();
    const char *findLastCharUtf8(char c);
    void appendLastErrorAnsi();

    // --- Substrings and shortening, in UTF-16 units ---
    void substring(int32_t start, int32_t count, XString &out);
    void removeChunk(int32_t start, int32_t count);
    void removeChunkCopy(int32_t start, int32_t count);
    void shorten(int32_t n);
    void shortenUtf8Bytes(uint32_t n);
    bool extractAfterMarkers(const char *marker1, const char *marker2, const char *endMarker, XString &out);

    // --- Numbers and dates ---
    int32_t intValue();
    double doubleValue();
    // Exactly 8 hex characters, as four bytes in host memory order.
    uint32_t hexToUint32();
    void toSysTime(ZandrelSysTime &time);
    void setFromSysTime(const ZandrelSysTime &time);

private:
    static int32_t utf16CodePage();
    static int32_t utf32CodePage();
    uint32_t wideUnitSize() const { return m_wideIsUtf16 ? 2 : 4; }
    uint32_t wideTextBytes() const;
    uint32_t unitCountOfWide() const { return wideTextBytes() / wideUnitSize(); }
    void markEmptyNarrowValid();
    void markOnlyUtf8Valid(bool clearAnsi);
    void markOnlyAnsiValid();
    void markOnlyWideValid(bool utf16);
    bool convertInto(int32_t fromCp, int32_t toCp, const unsigned char *bytes, uint32_t n,
                     DataBuffer &out, bool combineSurrogates = true) const;
    bool convertWideToUtf8(bool combineSurrogates);
    void makeUtf8Current(bool combineSurrogates);
    void makeAnsiCurrent();
    void makeWideCurrent(bool utf16);
    void narrowToUtf16();
    void switchWideForm();
    bool appendWideUnits(const void *units, uint32_t n, bool utf16);
    // The narrow form that an edit works on (UTF-8, else ANSI, else UTF-8 made current).
    StringBuffer &narrowForEdit();
    // After an edit of that form: the others become stale when it changed something.
    void narrowEdited(const StringBuffer &edited, bool changed);
    DataBuffer &utf16ForEdit();
    bool encodeInCharset(const char *charset, int encoder);
    bool decodeIntoCharset(const char *charset, int decoder);
    // The UTF-8 bytes in a binary-to-text encoding (ids 1 to 99), as text
    // appended to out; defined beside the encoders.
    bool appendBinaryEncoded(int32_t encodingId, DataBuffer &out);
    template <typename Unit>
    bool appendUnitsStr(const Unit *units);
    template <typename Unit>
    bool appendUnitsN(const Unit *units, uint32_t n);
    // Hands large form blocks to this thread's block cache (XStringBlockCache).
    void giveBackBlocks();

    uint32_t m_tag = kTag;
    bool m_wideValid = false;
    bool m_ansiValid = true;
    bool m_utf8Valid = true;
    bool m_wideIsUtf16 = true;
    DataBuffer m_wide;
    StringBuffer m_ansi;
    StringBuffer m_utf8;
    bool m_secure = false;
};

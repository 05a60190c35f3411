// The public string: one owned XString and the object's own UTF-8 mode for
// char text. char arguments are read as UTF-8 in UTF-8 mode and in the ANSI
// code page otherwise; ...W members take wchar_t text (UTF-32 here), ...U
// members char16_t UTF-16; a ZdString argument gives its UTF-8 text. An
// object whose text could not be made answers false, 0, null or -1.
#pragma once

#include "api/ZdObject.h"
#include "platform/win32/WinTypes.h"

class XString;
namespace zandrel {
class StringBuffer;
}

class ZdStringArray;

class ZdString : public ZdObject {
public:
    // Empty text, ANSI mode.
    ZdString();
    // The text is taken as UTF-8 (the flag is ignored); ANSI mode.
    ZdString(const char *utf8, bool);
    // The text is taken as ANSI.
    explicit ZdString(const char *ansi);
    // The other's text in every form it holds, and its mode.
    ZdString(const ZdString &other);
    ~ZdString() override;

    static ZdString *createNew();

    // The inner text that wrapper methods fill or read; null when it could not be made.
    XString *getImplX() const { return m_text; }
    bool get_Utf8() const { return m_utf8; }
    void put_Utf8(bool utf8) { m_utf8 = utf8; }
    bool get_Secure() const;
    void put_Secure(bool secure);
    // True when p is the buffer the current ANSI or UTF-8 form hands out.
    bool isOwnText(const char *p) const;
    void minimizeMemory();
    void clear();

    // --- Setting the whole text ---
    bool setString(const char *text);
    bool setStr(const char *text) { return setString(text); }
    bool setStringUtf8(const char *utf8);
    bool setStringAnsi(const char *ansi);
    bool setStringW(const wchar_t *text);
    bool setStringU(const char16_t *text);
    // Nothing changes when the other has no text.
    bool setString(const ZdString &other);
    bool copyUtf8From(const ZdString &other);
    bool setInt(int value);
    bool setBool(bool value);
    bool setChar(char c);

    // --- Appending and prepending ---
    bool append(const char *text);
    bool appendUtf8(const char *utf8);
    bool appendAnsi(const char *ansi);
    bool appendW(const wchar_t *text);
    bool appendU(const char16_t *text);
    bool appendN(const char *text, int n);
    // n UTF-32 units; a leading byte-order mark is skipped.
    bool appendNW(const wchar_t *text, int n);
    // n UTF-16 units; a leading byte-order mark is skipped.
    bool appendNU(const char16_t *text, int n);
    bool appendStr(const ZdString &other);
    bool appendString(const ZdString &other) { return appendStr(other); }
    bool appendInt(int value);
    bool appendChar(char c);
    bool appendCharW(wchar_t c);
    // text holds bytes in the named charset.
    bool appendEnc(const char *text, const char *charset);
    // numBytes random bytes in a byte-to-text encoding such as "base64" or "hex".
    bool appendRandom(int numBytes, const char *encoding);
    // RFC 822 dates: now in local time; the given time taken as local or as UTC.
    bool appendCurrentDateRfc822();
    bool appendDateRfc822(const win32::SYSTEMTIME *time);
    bool appendDateRfc822Gmt(const win32::SYSTEMTIME *time);
    bool appendHexDump(const unsigned char *data, int n);
    bool appendLastError();
    bool prepend(const char *text);
    bool prependW(const wchar_t *text);

    // --- Reading ---
    // The UTF-8 or ANSI form by the mode; null without text.
    const char *getString();
    const char *getStr() { return getString(); }
    // With the four-byte UTF-8 flag off, characters above U+FFFF come out as
    // the two three-byte sequences of their surrogates.
    const char *getUtf8();
    const char *getAnsi();
    const char16_t *getUtf16();
    const wchar_t *getWideStr();
    const wchar_t *getUnicode() { return getWideStr(); }
    // The text in the named charset without byte-order mark; valid until the next getEnc.
    const char *getEnc(const char *charset);
    const char *getEncW(const wchar_t *charset);
    int getNumChars();
    int getSizeUtf8();
    int getSizeAnsi();
    // Bytes of the UTF-16 form without terminator.
    int getSizeUtf16();
    bool isEmpty() const;
    int intValue();
    double doubleValue();
    // The UTF-16 unit at i; 0 out of range.
    int charAt(int i);
    char ansiCharAt(int i);
    char lastChar();
    int countChar(char c);
    // New objects (ANSI mode) the caller deletes; null without text or memory.
    ZdString *clone();
    ZdString *substring(int start, int count);
    ZdString *charAtStr(int i) { return substring(i, 1); }
    ZdString *getBetween3(const char *m1, const char *m2, const char *m3);
    ZdString *getBetween3W(const wchar_t *m1, const wchar_t *m2, const wchar_t *m3);

    // --- Splitting the UTF-8 bytes into a new list (Unique off) the caller
    // deletes; null without text or memory ---
    // Inside double quotes (exceptDoubleQuoted) and after a backslash
    // (exceptEscaped) a delimiter does not cut; the quotes and backslashes
    // stay in the parts.
    ZdStringArray *split(char delim, bool exceptDoubleQuoted, bool exceptEscaped, bool keepEmpty);
    // Any byte of delims cuts; split2W takes the set in the ANSI code page.
    ZdStringArray *split2(const char *delims, bool exceptDoubleQuoted, bool exceptEscaped, bool keepEmpty);
    ZdStringArray *split2W(const wchar_t *delims, bool exceptDoubleQuoted, bool exceptEscaped, bool keepEmpty);
    // At spaces, tabs, CR and LF outside quotes and escapes; no empty parts.
    ZdStringArray *splitAtWS();
    // White space ends a part and each punctuation byte is a part of its own,
    // outside quotes and escapes; no empty parts. tokenizeW takes the set as UTF-8.
    ZdStringArray *tokenize(const char *punctuation);
    ZdStringArray *tokenizeW(const wchar_t *punctuation);

    // --- Script counters: UTF-16 units in each class ---
    int countLatinChars() { return countScript(0); }
    int countGreekChars() { return countScript(1); }
    int countHebrewChars() { return countScript(2); }
    int countArabicChars() { return countScript(3); }
    int countJapaneseChars() { return countScript(4); }
    int countKoreanChars() { return countScript(5); }
    int countChineseChars() { return countScript(6); }
    int countThaiChars() { return countScript(7); }
    int countCyrillicChars() { return countScript(8); }
    int countCentralEuroChars() { return countScript(9); }
    int countAsciiChars() { return countScript(10); }

    // --- Comparing and searching ---
    bool equals(const char *text);
    bool equalsW(const wchar_t *text);
    bool equals(const ZdString &other);
    bool equalsStr(const ZdString &other) { return equals(other); }
    bool equalsIgnoreCase(const char *text);
    bool equalsIgnoreCaseW(const wchar_t *text);
    bool equalsIgnoreCase(const ZdString &other);
    // By the UTF-16 forms, unit by unit; 0 when either has no text.
    int compare(const ZdString &other);
    bool beginsWith(const char *text);
    bool beginsWithW(const wchar_t *text);
    bool beginsWith(const ZdString &other);
    bool endsWith(const char *text);
    bool endsWithW(const wchar_t *text);
    bool endsWith(const ZdString &other);
    // In UTF-16 units; -1 when absent.
    int indexOf(const char *text);
    int indexOfW(const wchar_t *text);
    int indexOf(const ZdString &other);
    bool contains(const char *text);
    bool containsW(const wchar_t *text);
    bool containsNoCase(const char *text);
    bool containsNoCaseW(const wchar_t *text);
    bool containsAnyOf(const char *chars);
    // '*' wildcard match of the whole text.
    bool matches(const char *pattern);
    bool matchesW(const wchar_t *pattern);
    bool matches(const ZdString &pattern);
    bool matchesNoCase(const char *pattern);
    bool matchesNoCaseW(const wchar_t *pattern);

    // --- Editing ---
    int replaceAll(const char *find, const char *replacement);
    int replaceAllW(const wchar_t *find, const wchar_t *replacement);
    int replaceAll(const ZdString &find, const ZdString &replacement);
    bool replaceFirst(const char *find, const char *replacement);
    bool replaceFirstW(const wchar_t *find, const wchar_t *replacement);
    bool replaceFirst(const ZdString &find, const ZdString &replacement);
    // Replaces within every region between begin and the next end; the count of regions.
    int replaceAllBetween(const char *begin, const char *end, const char *find, const char *replacement);
    int replaceAllBetweenW(const wchar_t *begin, const wchar_t *end, const wchar_t *find,
                           const wchar_t *replacement);
    int removeAll(const ZdString &find);
    bool removeFirst(const ZdString &find);
    // Removes each stretch from begin through the next end.
    void removeDelimited(const char *begin, const char *end, bool caseSensitive);
    void removeCharOccurrences(char c, int);
    void removeChar(char c);
    void removeCharW(wchar_t c);
    void removeChunk(int start, int n);
    void replaceChar(char c, char replacement);
    void replaceCharW(wchar_t c, wchar_t replacement);
    void chopAtFirstChar(char c);
    void chopAtStr(const char *find);
    void chopAtStr(const ZdString &find);
    void shorten(int n);
    void trim();
    bool trimSpacesTabs();
    void collapseWhitespace();
    void toCRLF();
    void toLF();
    void toLowerCase();
    void toUpperCase();

    // --- Encodings: charset names the text's bytes ---
    bool base64Encode(const char *charset);
    bool base64EncodeW(const wchar_t *charset);
    bool base64Decode(const char *charset);
    bool base64DecodeW(const wchar_t *charset);
    bool qpEncode(const char *charset);
    bool qpEncodeW(const wchar_t *charset);
    bool qpDecode(const char *charset);
    bool qpDecodeW(const wchar_t *charset);
    bool hexEncode(const char *charset);
    bool hexEncodeW(const wchar_t *charset);
    bool hexDecode(const char *charset);
    bool hexDecodeW(const wchar_t *charset);
    bool urlEncode(const char *charset);
    bool urlEncodeW(const wchar_t *charset);
    bool urlDecode(const char *charset);
    bool urlDecodeW(const wchar_t *charset);
    void qbDecode();
    void entityDecode();
    void entityEncode();
    void decodeXmlEntities();
    void decodeLtGtAmp();
    bool punycodeEncode();
    bool punycodeDecode();
    void obfuscate();
    void unobfuscate();

    // --- Files ---
    // An unknown charset name reads the file as ANSI.
    bool loadFile(const char *path, const char *charset);
    bool loadFileW(const wchar_t *path, const wchar_t *charset);
    // A null charset writes the ANSI form.
    bool saveToFile(const char *path, const char *charset);
    bool saveToFileW(const wchar_t *path, const wchar_t *charset);

private:
    int countScript(int index);
    // Calls the XString method on the text, when there is one (ZdStringText.h).
    template <typename Method, typename... A> void onText(Method method, A... args);
    bool appendDate(const win32::SYSTEMTIME *time, bool local);
    ZdString *fromText(XString &text);

    XString *m_text;
    bool m_utf8 = false;
    zandrel::StringBuffer *m_encoded = nullptr;
};

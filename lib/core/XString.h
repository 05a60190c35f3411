// The library's text value: one text kept in up to three forms (UTF-8, the
// process's ANSI code page, and a wide form of UTF-16 or UTF-32 units in the
// host's byte order). A write makes one form the truth; a read of a stale form
// converts it once and keeps it.
//
// Names with "Utf16" take char16_t units; "Wide" names take wchar_t, which is
// UTF-32 on this platform.
#pragma once

#include <cstdint>

#include "core/DataBuffer.h"
#include "core/StringBuffer.h"
#include "core/ZandrelObject.h"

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

    // --- Sizes ---
    // ANSI bytes when ANSI is current, else UTF-16 units.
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

private:
    static int32_t utf16CodePage();
    static int32_t utf32CodePage();
    uint32_t wideUnitSize() const { return m_wideIsUtf16 ? 2 : 4; }
    uint32_t wideTextBytes() const;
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
    bool appendWideUnits(const void *units, uint32_t n, bool utf16);
    template <typename Unit>
    bool appendUnitsStr(const Unit *units);
    template <typename Unit>
    bool appendUnitsN(const Unit *units, uint32_t n);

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

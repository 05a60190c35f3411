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

#include "core/ZandrelObject.h"

class DataBuffer;
class ExtPtrArray;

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

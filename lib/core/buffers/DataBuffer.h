// The library's byte container: a growable run of bytes in one heap block,
// without terminator. The block may be borrowed (the caller's memory, never
// freed; the first growth copies it into an owned block). A secure buffer
// zeroes its block before the memory is released, reallocated, cleared or
// handed to another buffer.
//
// Allocating, freeing and transferring operations and the appends check the
// magic byte first: a wrong one goes to the corrupt-object hook and the
// operation changes nothing and returns false, null or 0. Allocation never
// throws; a failed growth leaves the content as it was.
#pragma once

#include <cstdint>

#include "core/objects/ZandrelObject.h"

namespace zandrel { class StringBuffer; }
class DataBufferView;
class LogBase;
class XString;

class DataBuffer : public ZandrelObject {
public:
    static constexpr uint8_t kMagic = 0xDB;

    // ===== Storage, growth and core operations =====

    // --- Life cycle and ownership ---
    DataBuffer();
    // A copy of the bytes in a block of the other's capacity, with its secure
    // flag; empty when the allocation fails.
    DataBuffer(const DataBuffer &other);
    DataBuffer &operator=(const DataBuffer &) = delete;
    ~DataBuffer() override;

    // A new heap buffer, or null when memory runs out.
    static DataBuffer *createNew();
    // True when the magic byte is good (else the hook is called).
    bool checkValid() const;
    // Points at the caller's bytes: size = capacity = n, never freed.
    bool borrowData(const void *bytes, uint32_t n);
    bool setBorrowed(const void *bytes, uint32_t n) { return borrowData(bytes, n); }
    // Takes ownership of a heap block (from the library's allocators) of n bytes.
    bool takeData(void *block, uint32_t n);
    bool takeDataCap(void *block, uint32_t size, uint32_t capacity);
    // Takes the text block of sb without copying; sb is left empty.
    bool takeString(zandrel::StringBuffer &sb);
    // Moves the other's block in; the other is left empty. A secure other
    // makes this buffer secure.
    bool takeDb(DataBuffer &other);
    // clearData for a null other.
    bool takeDbOrClear(DataBuffer *other);
    // This buffer takes the other's block; the other gets this buffer's old
    // owned block as empty room (none when it was borrowed).
    bool exchangeData(DataBuffer &other);
    // Exchanges everything, the secure flags included.
    void swapContents(DataBuffer &other);
    // Returns the block to the caller (release with freeNullSafe), leaving the buffer empty.
    unsigned char *detachData();
    // Drops the block without freeing it (it was handed over elsewhere).
    void forgetData();
    // Replaces the content with a copy of n bytes in a block of exactly n bytes.
    bool setData(const void *bytes, uint32_t n);
    // Replaces the content with a copy of the other's (its secure flag is not copied).
    bool copyFrom(const DataBuffer &other);

    // --- Size and storage ---
    uint32_t getSize() const { return m_size; }
    uint32_t getCapacity() const { return m_capacity; }
    bool isEmpty() const { return m_size == 0; }
    bool isBorrowed() const { return m_borrowed; }
    bool isSecure() const { return m_secure; }
    void setSecure(bool secure) { m_secure = secure; }
    unsigned char *getData() { return m_data; }
    const unsigned char *getData() const { return m_data; }
    // The block, allocating a zeroed 4-byte one when there is none (null when that fails).
    unsigned char *getDataNonNull();
    // Pointer to byte i when i < size (or < capacity), else null.
    unsigned char *getDataAt(uint32_t i) { return i < m_size ? m_data + i : nullptr; }
    const unsigned char *getDataAt(uint32_t i) const { return i < m_size ? m_data + i : nullptr; }
    unsigned char *getDataAtCapacity(uint32_t i) { return i < m_capacity ? m_data + i : nullptr; }
    // Room for n more bytes (exactly size + n + 1); the address past the data, or null.
    unsigned char *getAppendPtr(uint32_t n);
    // Adds n to the size after a writer filled the room; nothing when it would pass the capacity.
    void addToSize(uint32_t n);
    // Sets the size, clamped to the capacity.
    void setSize(uint32_t n);
    // Drops bytes from the end or appends zero bytes up to n.
    bool resizeFill(uint32_t n);
    // Capacity at least n, by exact reallocation.
    bool ensureBuffer(uint32_t n);
    // Room for n bytes after the content in an owned block, for reads from
    // files and sockets: the kernel copies into a block that does not start
    // on a 64-byte boundary several times slower. A new block starts on one
    // (on a page from 64 KiB on); a block with room is kept unless it is
    // empty and not aligned.
    bool ensureAlignedRoom(uint32_t n);
    // Reallocates to size + 4 when the capacity is larger.
    bool shrinkToFit();
    // Size 0; an owned block is kept, a borrowed one dropped.
    void clearData();
    // Zeroes the bytes (also in a borrowed block), size 0; keeps the block.
    void secureClear();
    // Zeroes the whole block; the size is unchanged.
    void zeroCapacity();
    // Zeroes, frees (unless borrowed), empty.
    void secureFreeData();
    // Frees (unless borrowed), empty.
    void freeData();
    uint32_t getHeapSize() const override { return m_borrowed ? 0 : m_capacity; }
    uint32_t getTotalMemory() const;

    // --- Appending: null bytes or a zero count succeed without change ---
    bool append(const void *bytes, uint32_t n);
    // A destroyed buffer has no room left, so it always reaches the magic check.
    bool appendChar(unsigned char c)
    {
        uint32_t size = m_size;
        if (size >= m_capacity)
            return appendCharGrowing(c);
        m_data[size] = c;
        m_size = size + 1;
        return true;
    }
    bool appendCharN(unsigned char c, uint32_t n);
    bool appendStr(const char *text);
    bool appendSb(const zandrel::StringBuffer &sb);
    bool appendDb(const DataBuffer &other);
    // Up to n bytes of other from start; false when start is not below its size.
    bool appendRange(const DataBuffer &other, uint32_t start, uint32_t n);
    // Exactly n bytes from start; false when fewer remain.
    bool appendRangeExact(const DataBuffer &other, uint32_t start, uint32_t n);
    bool appendMaybeReversed(const void *bytes, uint32_t n, bool reversed);
    // A NUL-terminated string with its terminator; null appends the terminator alone.
    bool appendUtf16Z(const char16_t *text);
    bool appendUtf32Z(const wchar_t *text);
    bool appendUint16Le(uint16_t v) { return appendOrdered(v, 2, true); }
    bool appendUint16Be(uint16_t v) { return appendOrdered(v, 2, false); }
    bool appendUint32Le(uint32_t v) { return appendOrdered(v, 4, true); }
    bool appendUint32Be(uint32_t v) { return appendOrdered(v, 4, false); }
    bool appendUint64Le(uint64_t v) { return appendOrdered(v, 8, true); }
    bool appendUint64Be(uint64_t v) { return appendOrdered(v, 8, false); }
    // Makes the content end in exactly one NUL byte that counts in the size.
    bool ensureNulTerminated();

    // --- Inserting and removing ---
    bool prepend(const void *bytes, uint32_t n);
    bool insertAt(uint32_t offset, const void *bytes, uint32_t n);
    // Drops up to n bytes from the end; returns the new size.
    uint32_t shorten(uint32_t n);
    // Removes n bytes at offset (cutting at offset when the range passes the end).
    bool removeChunk(int32_t offset, int32_t n);
    void removeFront(uint32_t n);
    void keepLastN(uint32_t n);

    // --- Searching and comparing ---
    static const unsigned char *findBytes(const unsigned char *data, uint32_t n, const unsigned char *pattern,
                                          uint32_t m);
    const unsigned char *findPointer(const void *pattern, uint32_t m) const;
    uint32_t findBytesIndex(const void *pattern, uint32_t m, bool *found) const;
    // Searches for text from start, within maxBytes when that is non-zero; index is absolute.
    bool findBytesFrom(const char *text, uint32_t start, uint32_t maxBytes, uint32_t *index) const;
    bool containsSubstring(const char *text, uint32_t maxBytes) const;
    bool beginsWithBytes(const void *pattern, uint32_t m) const;
    bool endsWithStr(const char *text) const;
    bool equals(const DataBuffer &other) const;
    bool equalsBytes(const void *bytes, uint32_t n) const;
    const unsigned char *findByte(unsigned char b) const;
    bool containsByte(unsigned char b) const { return findByte(b) != nullptr; }
    unsigned char byteAt(uint32_t i) const { return i < m_size ? m_data[i] : 0; }
    unsigned char firstByte() const { return m_size ? m_data[0] : 0; }
    unsigned char lastByte() const { return m_size ? m_data[m_size - 1] : 0; }
    // No high bit in the first n bytes (all when n is 0 or beyond the size).
    bool is7bit(uint32_t n) const;
    // A LF, or a CR not followed by LF.
    bool hasBareLineBreak() const;
    // Bytes available from offset, at most n (all when n is 0).
    uint32_t clampCount(uint32_t offset, uint32_t n) const;

    // --- Reading at an offset that advances; on failure nothing moves ---
    bool readByte(uint32_t &offset, unsigned char &out) const;
    bool readExpectByte(uint32_t &offset, unsigned char b) const;
    bool readUint16(uint32_t &offset, bool littleEndian, uint16_t &out) const;
    bool readUint32(uint32_t &offset, bool littleEndian, uint32_t &out) const;
    bool readUint64(uint32_t &offset, bool littleEndian, uint64_t &out) const
    {
        return readOrdered(offset, 8, littleEndian, out);
    }
    bool readToSb(uint32_t &offset, uint32_t n, zandrel::StringBuffer &out) const;
    bool readToDb(uint32_t &offset, uint32_t n, DataBuffer &out) const;
    // Copies n <= 40 bytes from start, reversed unless asIs.
    bool copyBytesAt(bool asIs, uint32_t start, uint32_t n, unsigned char *out) const;

    // ===== Encodings by name, text sniffing and file I/O =====

    // Decodes text in a binary-to-text encoding named by a string (a name that
    // is no encoding is taken as a charset) and appends the bytes.
    bool appendEncoded(const char *text, const char *encodingName);
    bool appendDecodedById(const char *text, int32_t idOrCodePage);
    // Bytes written as decimal numbers 0..255 between blanks, commas and line ends.
    bool appendDecimalList(const char *text);
    bool encodeDb(const char *encodingName, zandrel::StringBuffer &out) const;
    bool encodeRange(const char *encodingName, uint32_t start, uint32_t n, zandrel::StringBuffer &out) const;
    static bool encodeBytes(const char *encodingName, const void *bytes, uint32_t n, zandrel::StringBuffer &out);
    static void hexEncode(const void *bytes, uint32_t n, bool withColons, zandrel::StringBuffer &out);
    void encodeHexTo(zandrel::StringBuffer &out) const;
    // Makes the content UTF-8 XML by its byte-order mark or declared encoding.
    bool convertXmlToUtf8(LogBase &log);
    static bool findXmlEncoding(const char *text, zandrel::StringBuffer &out);
    bool getXmlEncoding(zandrel::StringBuffer &out);
    bool charsetToXString(const char *charset, XString &out) const;
    void utf16LeToUtf8Sb(zandrel::StringBuffer &out) const;
    void utf16LeToUtf8Db(DataBuffer &out) const;
    bool hasUtf8Latin1NotInCodePage(int32_t codePage) const;
    bool saveToFile(const char *path, LogBase *log) const;
    // Replace the content with the whole file.
    bool loadFile(const char *path, LogBase *log);
    bool loadFileX(XString &path, LogBase &log);
    bool loadFileChunk(const char *path, int64_t offset, uint32_t n, LogBase &log);
    // A file of a 4-byte little-endian header length L (the 4 bytes included),
    // the header and the body: the header to header, the body to this buffer.
    bool loadFileWithHeader(const char *path, DataBuffer &header, uint32_t maxHeader, LogBase *log);
    bool loadFileHeader(const char *path, uint32_t maxHeader, LogBase *log);

    // The view's unread bytes, without consuming them.
    bool appendView(DataBufferView &view);

    // ===== Byte transformations, 16-bit units and padding =====

    void replaceByte(unsigned char a, unsigned char b);
    void reverseBytes();
    void byteSwap21();
    void byteSwap4321();
    // content = a XOR b; false when the sizes differ.
    bool setXor(const DataBuffer &a, const DataBuffer &b);
    void keep7bitNonNul();
    void keepEvenBytes();
    void removeAnsiColorCodes();
    // A Latin letter followed by a combining mark becomes the precomposed letter.
    void composeLatinDiacritics();
    // Every non-overlapping occurrence, left to right; returns the count.
    uint32_t replaceAll(const void *pattern, uint32_t m, const void *replacement, uint32_t r);
    uint32_t replaceUtf16Text(XString &from, XString &to);
    // The content as host-order UTF-16 units.
    void removeUtf16Char(uint16_t v);
    bool chopAtFirstUtf16Char(uint16_t v);
    bool chopAtLastUtf16Char(uint16_t v);
    void replaceUtf16Char(uint16_t v, uint16_t w);
    void toUpperUtf16();
    void toLowerUtf16();
    bool isLatin1Utf16() const;
    // Block padding: 0 count bytes (PKCS#7), 1 random then count, 2 random,
    // 3 zeros, 4 spaces; block size 8 or 16. Returns the bytes appended.
    uint32_t appendPadding(int scheme, uint32_t blockSize);
    // Schemes 0 and 1: drops the padding after checking it (1 <= count <=
    // blockSize, and for scheme 0 every pad byte equal to the count), in time
    // that does not depend on where a check fails; false, unchanged, when it
    // is not valid. Other schemes: nothing, true.
    bool removePadding(int scheme, uint32_t blockSize = 16);
    // The same check over the last n bytes at data, the count at most maxPad:
    // true with the padding's length (0 for schemes without one), or false.
    static bool checkedPaddingLength(const unsigned char *data, uint32_t n, int scheme, uint32_t maxPad,
                                     uint32_t &padLen);
    bool checkTlsPadding(LogBase &log) const;
    bool setPadded(const DataBuffer &source, int scheme, uint32_t blockSize);

private:
    bool checkMagic() const;
    bool appendOrdered(uint64_t v, uint32_t width, bool littleEndian);
    bool readOrdered(uint32_t &offset, uint32_t width, bool littleEndian, uint64_t &out) const;
    bool reallocate(uint32_t n);
    bool moveToAlignedBlock(uint32_t n);
    // Copies the content into block, wipes a secure old block and frees it unless borrowed.
    void moveInto(unsigned char *block, uint32_t capacity);
    bool expandBuffer(uint32_t n);
    bool appendCharGrowing(unsigned char c);
    bool growFor(uint32_t n, const unsigned char *&src);
    bool isInBlock(const void *p) const;
    void wipeIfSecure();
    void releaseBlock();
    void adopt(unsigned char *block, uint32_t size, uint32_t capacity, bool borrowed);
    // The other's block, which the other must then give up; its protection comes along.
    void adoptBlockOf(const DataBuffer &other);
    // Cuts after the first (or last) unit v, which becomes a zero; an odd last byte goes.
    bool chopAtUtf16Char(uint16_t v, bool last);

    uint32_t m_size;
    uint32_t m_capacity;
    uint8_t m_magic;
    bool m_borrowed;
    unsigned char *m_data;
    bool m_secure;
};

// The public byte container: owns one DataBuffer that other wrappers reach
// through getImpl. Reads out of range give 0, false, -1 or null; string
// results live in a scratch buffer that the next string result overwrites.
// Narrow paths are UTF-8 in UTF-8 mode, else ANSI; ...W members take wchar_t
// text (UTF-32 here). No member writes a log.
#pragma once

#include <cstdint>

#include "api/ZdObject.h"

class DataBuffer;
class ZdString;

class ZdByteData : public ZdObject {
public:
    ZdByteData();
    ZdByteData(const ZdByteData &other);
    ZdByteData &operator=(const ZdByteData &other);
    ~ZdByteData() override;

    static ZdByteData *createNew();

    // Null when the buffer could not be made.
    DataBuffer *getImpl() const { return m_data; }
    DataBuffer *getDataBuffer() const { return m_data; }
    // Adopts buffer in place of the current one; null changes nothing.
    void takeImpl(DataBuffer *buffer);
    bool get_Utf8() const { return m_utf8; }
    void put_Utf8(bool utf8) { m_utf8 = utf8; }

    // --- Size and raw access ---
    uint32_t getSize() const;
    // Never null while a buffer exists.
    const unsigned char *getData();
    const unsigned char *getBytes() { return getData(); }
    // The block, now the caller's (release it with free()); the object is left empty.
    unsigned char *releaseData();
    // Null when index is not below the size.
    const unsigned char *getBytePtrAt(uint32_t index);
    void clear();
    void shorten(uint32_t n);
    void removeChunk(uint32_t index, uint32_t n);
    bool ensureBuffer(uint32_t n);
    bool preAllocate(uint32_t n) { return ensureBuffer(n); }
    // Points at the caller's memory, which must outlive the use.
    bool borrowData(const unsigned char *bytes, uint32_t n);

    // --- Values at an index; 0 when too few bytes follow ---
    char getChar(uint32_t index);
    unsigned char getByte(uint32_t index);
    uint32_t getUInt(uint32_t index);
    int32_t getInt(uint32_t index);
    uint16_t getUShort(uint32_t index);
    int16_t getShort(uint32_t index);

    // --- String results (valid until the next one) ---
    const char *getString();
    // At most n bytes from index; empty (not null) at or beyond the end.
    const char *getRange(uint32_t index, uint32_t n);
    const char *getRangeStr(uint32_t index, uint32_t n) { return getRange(index, n); }
    // The bytes read in the named charset, as UTF-16.
    const char16_t *getUnicode(const char *charset);
    // In a binary-to-text encoding such as "base64" or "hex".
    const char *getEncoded(const char *encoding);
    const wchar_t *getEncodedW(const wchar_t *encoding);
    const char *getEncodedRange(const char *encoding, uint32_t index, uint32_t n);
    // The XML declaration's encoding, lower-cased; "ansi" without one.
    const char *getXmlCharset();
    // The digest by the named hash in the named encoding; null for a name
    // that is no hash.
    const char *computeHash(const char *hashName, const char *encoding);

    // Appends the encoded bytes to out's text.
    bool encode(const char *encoding, ZdString &out);
    bool encodeW(const wchar_t *encoding, ZdString &out);

    // --- Appending ---
    bool append(const unsigned char *bytes, uint32_t n);
    bool appendByteData(const ZdByteData &other);
    bool appendRange(const ZdByteData &other, uint32_t index, uint32_t n);
    bool appendByte(unsigned char value);
    bool appendCharN(char value, uint32_t count);
    bool appendInt(int32_t value, bool littleEndian);
    bool appendShort(int16_t value, bool littleEndian);
    bool appendStr(const char *text);
    // UTF-8 for "utf-8", ANSI for "ansi", else the named charset without byte-order mark.
    bool appendStrW(const wchar_t *text, const wchar_t *charset);
    bool appendEncoded(const char *text, const char *encoding);
    bool appendEncodedW(const wchar_t *text, const wchar_t *encoding);
    bool appendRandom(uint32_t n);

    // --- Comparing and searching ---
    bool equals(const unsigned char *bytes, uint32_t n) const;
    bool equalsByteData(const ZdByteData &other) const;
    int findBytes(const unsigned char *bytes, uint32_t n) const;
    int findByteData(const ZdByteData &other) const;
    bool beginsWith(const unsigned char *bytes, uint32_t n) const;
    bool beginsWithByteData(const ZdByteData &other) const;
    bool is7bit() const;

    // --- Transforming ---
    void byteSwap4321();
    void replaceByte(unsigned char from, unsigned char to);
    // Schemes: 0 PKCS#7, 1 random then count, 2 random, 3 zeros, 4 spaces.
    bool pad(uint32_t blockSize, int scheme);
    bool unpad(uint32_t blockSize, int scheme);

    // --- Files ---
    bool loadFile(const char *path);
    bool loadFileW(const wchar_t *path);
    bool saveFile(const char *path);
    bool saveFileW(const wchar_t *path);
    // The file must exist.
    bool appendToFile(const char *path);
    bool appendToFileW(const wchar_t *path);

private:
    // The buffer, made now when there is none; null when that fails.
    DataBuffer *ensureData();
    // The scratch buffer emptied; null when it cannot be made.
    DataBuffer *scratch();
    const char *scratchText(const char *text, uint32_t n);
    template <typename Ch> bool loadPath(const Ch *path);
    template <typename Ch> bool writePath(const Ch *path, bool append);

    DataBuffer *m_data;
    bool m_utf8 = false;
    DataBuffer *m_scratch = nullptr;
};

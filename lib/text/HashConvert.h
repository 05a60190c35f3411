// One code-page mapping table: 2-byte keys to 1- or 2-byte values (a UTF-16
// unit to the bytes of a code page, or a double-byte code to a unit), held in
// a primary table of 5-byte slots with prime count and per-bucket overflow
// lists, plus a 256-entry table of the single-byte values.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/log/LogBase.h"

class HashConvert {
public:
    enum : int { kOneByteValue = 21, kTwoByteValue = 22 };
    enum : int { kFromUtf16 = 1, kToUtf16 = 2 };

    // A new empty table for the page, or null when memory runs out.
    static HashConvert *createNew(int32_t codePage);
    virtual ~HashConvert();
    HashConvert(const HashConvert &) = delete;
    HashConvert &operator=(const HashConvert &) = delete;

    // Drops all content and allocates slotCount zeroed slots and
    // max(slotCount / 2, 283) empty buckets; uninitialised on failure.
    void init(uint32_t slotCount);
    void clearAll();

    // kind 21: 1-byte value, 22: 2-byte value. The first pair stored for a
    // key is the one found. False when uninitialised or out of memory.
    bool insert(const unsigned char *key, const unsigned char *value, int kind, LogBase &log);
    // outLen 0 when absent, else 1 or 2 with the value in out.
    void lookup(const unsigned char *key, unsigned char *out, int &outLen) const;
    void remove(const unsigned char *key);
    // Adds the reverse of every pair to the target: a 1-byte value goes to the
    // target's single-byte table, a 2-byte value becomes a key.
    void addReverseTo(HashConvert &target, LogBase &log) const;

    void setAsciiPassThrough(bool on) { m_asciiPassThrough = on; }
    bool getAsciiPassThrough() const { return m_asciiPassThrough; }
    void setSearchOverflowAlways(bool on) { m_searchOverflowAlways = on; }
    void setTableKind(int kind) { m_tableKind = kind; }
    int tableKind() const { return m_tableKind; }
    int32_t codePage() const { return m_codePage; }
    bool isInitialised() const { return m_bucketCount != 0; }

    int bucketByteSize(int bucket) const;
    int bucketEntryCount(int bucket) const;
    uint32_t bucketCount() const { return m_bucketCount; }

    // The unit (little-endian key) whose value is the single byte b; 0 if none.
    uint16_t singleByteReverse(unsigned char b) const { return m_singleByteReverse[b]; }
    void setSingleByteReverse(unsigned char b, uint16_t key) { m_singleByteReverse[b] = key; }

    // The hot path of the converters: the value of key k (little-endian),
    // 0 when absent; length in len.
    inline uint16_t find(uint32_t k, int &len) const;
    // find for every two-byte key at once, indexed by first byte * 256 +
    // second byte (the text's order, so the pairs of one lead byte share
    // cache lines): the value, 0 when absent. For long texts of a double-byte
    // page; made on first use, dropped by any change; null when memory runs out.
    const uint16_t *denseValues() const;

private:
    explicit HashConvert(int32_t codePage) : m_codePage(codePage) {}
    uint32_t slotOf(uint32_t k) const { return fastMod(k, m_slotMagic, m_slotCount); }
    uint32_t bucketOf(uint32_t k) const { return fastMod(k, m_bucketMagic, m_bucketCount); }
    // k mod d through a precomputed reciprocal (k and d below 2^32).
    static uint32_t fastMod(uint32_t k, uint64_t magic, uint32_t d)
    {
        return static_cast<uint32_t>((static_cast<unsigned __int128>(magic * k) * d) >> 64);
    }
    static uint64_t magicFor(uint32_t d) { return ~uint64_t(0) / d + 1; }
    uint16_t findInBucket(uint32_t k, int &len) const;
    void dropDense();

    bool m_asciiPassThrough = false;
    uint32_t m_bucketCount = 0;
    unsigned char **m_buckets = nullptr;
    uint32_t m_oneByteValueInserts = 0;
    uint32_t m_twoByteValueInserts = 0;
    uint32_t m_slotEntries = 0;
    uint32_t m_slotCount = 0;
    unsigned char *m_slots = nullptr;
    bool m_searchOverflowAlways = false;
    int m_tableKind = 0;
    int32_t m_codePage;
    uint16_t m_singleByteReverse[256] = {};
    uint64_t m_slotMagic = 0;
    uint64_t m_bucketMagic = 0;
    mutable std::atomic<uint16_t *> m_dense{nullptr};
};

inline uint16_t HashConvert::find(uint32_t k, int &len) const
{
    if (m_slotCount == 0) {
        len = 0;
        return 0;
    }
    const unsigned char *slot = m_slots + 5 * slotOf(k);
    const uint32_t held = slot[0] | (slot[1] << 8);
    if (held == k && k != 0) {
        len = slot[4] ? 1 : 2;
        return static_cast<uint16_t>(slot[2] | (slot[3] << 8));
    }
    if (held == 0 && !m_searchOverflowAlways) {
        len = 0;
        return 0;
    }
    return findInBucket(k, len);
}

// 256 UTF-16 units indexed by byte (0: no mapping), for the single-byte pages.
class UnicodeLookup {
public:
    static UnicodeLookup *createNew();
    virtual ~UnicodeLookup() = default;

    uint16_t units[256] = {};

private:
    UnicodeLookup() = default;
};

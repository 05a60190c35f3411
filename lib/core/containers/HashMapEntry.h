// One entry of the hash map in a single block: the links, the value and the
// key's hash, then the key text. A chain walk reads this block only.
#pragma once

#include <cstdint>

class ZandrelObject;

class HashMapEntry {
public:
    HashMapEntry(const HashMapEntry &) = delete;
    HashMapEntry &operator=(const HashMapEntry &) = delete;

    // A new entry without a value holding a copy of the key's first keyLength
    // bytes and hash djb2Hash(key); null when out of memory.
    static HashMapEntry *create(const char *key, uint32_t keyLength, uint32_t hash);
    // Frees the block; the owner has disposed of the value.
    static void free(HashMapEntry *entry);

    const char *key() const { return reinterpret_cast<const char *>(this + 1); }
    uint32_t hash() const { return m_hash; }
    ZandrelObject *value() const { return m_value; }
    // Whether the value came from the map's text pool rather than the heap.
    bool valueIsPooled() const { return m_pooled; }
    // Stores value; the old one is the owner's to dispose of first.
    void holdValue(ZandrelObject *value, bool pooled)
    {
        m_value = value;
        m_pooled = pooled;
    }

    // The next (older) entry of the same bucket.
    HashMapEntry *next;
    // Every entry of the map, so that clearing walks them in allocation
    // order rather than hopping between buckets.
    HashMapEntry *newer;
    HashMapEntry *older;

private:
    explicit HashMapEntry(uint32_t hash) : next(nullptr), newer(nullptr), older(nullptr), m_value(nullptr), m_hash(hash), m_pooled(false) {}
    ~HashMapEntry() = default;

    ZandrelObject *m_value;
    uint32_t m_hash;
    bool m_pooled;
};

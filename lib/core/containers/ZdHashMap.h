// The library's string-keyed dictionary of owned objects: separate chaining
// over a bucket array whose size is fixed when the map is made (no rehashing).
// Keys are C strings compared byte for byte; a key ends at its first NUL.
// Within a bucket the newest key comes first. No lock of its own: owners that
// share a map hold theirs around each call.
#pragma once

#include <cstdint>

#include "core/objects/ZandrelObject.h"
#include "core/containers/HashMapEntry.h"
#include "core/containers/HashMapTextPool.h"

namespace zandrel { class StringBuffer; }
using zandrel::StringBuffer;
class ExtPtrArray;
class LogBase;
class XString;
class _zdStringTable;

class _zdHashMap : public NonRefCountedObj {
public:
    static constexpr uint32_t kMapTag = 0x6119A407;
    static constexpr uint32_t kDefaultBuckets = 521;
    static constexpr uint32_t kSmallBuckets = 101;

    _zdHashMap();
    // 0 gives 521 buckets, 1 to 100 give 101, larger counts are taken as given.
    explicit _zdHashMap(uint32_t bucketCount);
    ~_zdHashMap() override;
    _zdHashMap(const _zdHashMap &) = delete;
    _zdHashMap &operator=(const _zdHashMap &) = delete;

    // A new map, or null when it or its bucket array cannot be allocated.
    static _zdHashMap *createNew(uint32_t bucketCount);
    static uint32_t normalizedBucketCount(uint32_t requested);

    uint32_t bucketCount() const { return m_bucketCount; }
    // The bucket a key lands in (djb2 over signed bytes, modulo the count).
    uint32_t bucketIndex(const char *key) const;

    // Deletes every item; the bucket lists stay allocated.
    void clear();

    // Replaces the value of an existing key (the old value deleted unless it is
    // the same object) or puts a new item at the front of its bucket. False
    // only when the map is unusable or memory runs out; the value then stays
    // the caller's.
    bool insertSb(const StringBuffer &key, ZandrelObject *value);
    bool insertObj(const char *key, ZandrelObject *value);
    // Stores a new StringBuffer holding the value (empty for null).
    bool insertStr(const char *key, const char *value);
    // Stores the key without a value; true whatever the insertion reported.
    bool insertKey(const char *key);

    // The key's value, null when absent or stored without one; the map keeps it.
    ZandrelObject *lookupSb(const StringBuffer &key) const;
    ZandrelObject *lookupKey(const char *key) const;
    // Empties out, then appends the key's StringBuffer value; false when there is none.
    bool lookupStr(const char *key, StringBuffer &out) const;
    bool containsSb(const StringBuffer &key) const;
    // A null key is looked up as the empty key.
    bool containsKey(const char *key) const;
    bool removeSb(const StringBuffer &key);
    bool removeKey(const char *key);

    // Enumeration runs over the buckets from 0 upwards, newest key first within each.
    // Appends every key; false at the first key the table refuses (an empty one)
    // or cannot copy, the keys before it already appended.
    bool appendKeysToTable(_zdStringTable &table) const;
    // Appends a new key StringBuffer and a copy of the value per item; false at
    // the first item without a StringBuffer value or when memory runs out.
    bool getKeysAndValues(ExtPtrArray &keys, ExtPtrArray &values) const;
    // Appends one StringPair (key, value text) per item; false as above.
    bool toStringPairs(ExtPtrArray &pairs) const;
    // Calls fn(key, value) once per item.
    template <typename Fn> void forEach(Fn &&fn) const
    {
        if (!m_buckets)
            return;
        for (uint32_t i = 0; i < m_bucketCount; ++i)
            for (const HashMapEntry *entry = m_buckets[i]; entry; entry = entry->next)
                fn(entry->key(), entry->value());
    }

    // Appends the XML form (declaration, <hashtable>, one <e><k/><v/></e> line
    // per item) as UTF-8. Only & < > " ' are escaped, so UTF-8 text passes as
    // it is. False for an unusable map.
    bool toXml(XString &out, LogBase &log) const;
    // Inserts one entry per child of the document's root: its first child's
    // content is the key, its second child's the value. Text that is not XML
    // adds nothing and still succeeds. Defined with the XML layer it reads through.
    bool addFromXml(XString &xml, LogBase &log);

private:
    bool isUsable() const { return m_mapTag == kMapTag && m_buckets; }
    // The C-string forms behind both key kinds (a StringBuffer key ends at its first NUL too).
    bool insertText(const char *key, ZandrelObject *value);
    HashMapEntry *findText(const char *key) const;
    // The link (a bucket head or an entry's next) that holds key's entry, or
    // the null link that ends the chain of key's djb2 hash.
    HashMapEntry **findLink(uint32_t hash, const char *key) const;
    uint32_t bucketOf(uint32_t hash) const;
    // Puts a new entry at the front of its bucket and of the list of all entries.
    void link(HashMapEntry *entry);
    // A new entry for key holding value, linked in; false when out of memory.
    bool addEntry(const char *key, uint32_t hash, ZandrelObject *value, bool pooled);
    // Stores value in the entry, disposing of the old one unless it is the same object.
    void setValue(HashMapEntry *entry, ZandrelObject *value, bool pooled);
    void destroy(HashMapEntry *entry);

    uint32_t m_mapTag;
    uint32_t m_bucketCount;
    uint64_t m_bucketMagic; // 2^64 / m_bucketCount, rounded up, for bucketOf
    // The bucket chains themselves, one head pointer each in one block.
    HashMapEntry **m_buckets;
    HashMapEntry *m_newest;
    HashMapTextPool m_texts;
};

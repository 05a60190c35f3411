// The implementation class behind the library's public hash table: a
// string-to-string dictionary (UTF-8 keys and values) with integer accessors,
// a query-string loader and an XML form. The map is made on first need with
// the configured bucket count. Every method holds the object's lock.
#pragma once

#include <cstdint>

#include "core/objects/ClsBase.h"

class ClsStringBuilder;
class ClsStringTable;
class _zdHashMap;

class ClsHashtable : public ClsBase {
public:
    static constexpr int32_t kDefaultCapacity = 521;

    ~ClsHashtable() override;
    // A new table (one reference, capacity 521, no map yet), or null.
    static ClsHashtable *createNewCls();

    bool AddStr(XString &key, XString &value);
    bool AddInt(XString &key, int32_t value);
    // Adds each name=value of a URL query string, percent-decoded; a later
    // duplicate replaces the earlier value, a piece without '=' stores an empty value.
    bool AddQueryParams(XString &query);
    // Adds the entries of the XML form held by the builder's text (defined
    // with the XML layer that parses it).
    bool AddFromXmlSb(ClsStringBuilder &sb);
    // Appends the XML form of all entries to the builder's text.
    bool ToXmlSb(ClsStringBuilder &sb);
    bool Contains(XString &key);
    bool ContainsIntKey(int32_t key);
    bool Remove(XString &key);
    // Out is emptied first; false when absent.
    bool LookupStr(XString &key, XString &out);
    // 0 when absent.
    int32_t LookupInt(XString &key);
    // Appends every key in the map's enumeration order; false while there is no map.
    bool GetKeys(ClsStringTable &table);
    void Clear();
    // 0 gives 521 buckets, anything below 101 gives 101.
    bool ClearWithNewCapacity(int32_t capacity);

    // Unlogged entry points used inside the library.
    bool insertUtf8(const char *key, const char *value);
    bool lookupUtf8(const char *key, StringBuffer &out);

    // The bucket count of the current map (0 while there is none).
    uint32_t bucketCount();
    // The map itself, null until something was stored; read under the table's lock.
    _zdHashMap *map() const { return m_map; }

private:
    ClsHashtable() = default;
    bool ensureMap();
    bool addQueryPiece(const StringBuffer &piece);

    int32_t m_capacity = kDefaultCapacity;
    _zdHashMap *m_map = nullptr;
};

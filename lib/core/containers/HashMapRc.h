// A string-keyed map of references to reference-counted objects: each value is
// a holder that owns one reference, released when the entry is replaced,
// removed, cleared or destroyed.
#pragma once

#include "core/containers/ZdHashMap.h"

class RefCountedObject;

class HashMapRc : public ZandrelObject {
public:
    HashMapRc() = default;
    HashMapRc(const HashMapRc &) = delete;
    HashMapRc &operator=(const HashMapRc &) = delete;

    // Store obj under the key, taking over the caller's reference; on false the
    // caller still owns it.
    bool insertRef(const char *key, RefCountedObject *obj);
    bool insertRefSb(const StringBuffer &key, RefCountedObject *obj);
    // The object under the key (no reference added), or null.
    RefCountedObject *lookupRef(const StringBuffer &key) const;
    bool containsKey(const char *key) const { return m_map.containsKey(key); }
    bool removeSb(const StringBuffer &key) { return m_map.removeSb(key); }
    void clear() { m_map.clear(); }

private:
    _zdHashMap m_map;
};

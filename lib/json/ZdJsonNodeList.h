// The members of an object or the elements of an array, in document order:
// an array of node pointers whose storage comes from the document's pool.
#pragma once

#include <cstdint>

class _zdJsonBase;
class _zdJsonPool;

class _zdJsonNodeList {
public:
    // A new empty list in the pool (or on the heap without one); null when memory runs out.
    static _zdJsonNodeList *createNew(_zdJsonPool *pool);
    // Frees the list; the nodes it still holds are the caller's.
    static void destroy(_zdJsonNodeList *list);

    int32_t getSize() const { return m_count; }
    // Null when i is out of range.
    _zdJsonBase *elementAt(int32_t i) const { return i >= 0 && i < m_count ? m_slots[i] : nullptr; }
    bool append(_zdJsonBase *node) { return insertAt(m_count, node); }
    // Before i (0..count).
    bool insertAt(int32_t i, _zdJsonBase *node);
    // Null when i is out of range; the node is not deleted.
    _zdJsonBase *removeAt(int32_t i);

private:
    explicit _zdJsonNodeList(_zdJsonPool *pool) : m_pool(pool) {}
    ~_zdJsonNodeList();
    bool grow();

    _zdJsonPool *m_pool;
    _zdJsonBase **m_slots = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};

// The members of an object or the elements of an array, in document order:
// an array of node pointers held inside the owning node, its storage taken
// from the document's pool (the heap without one). A list of one holds its
// node in place of the array pointer. Plain data, so that it can share a
// value's storage with the other kinds of content.
#pragma once

#include <cstdint>

class _zdJsonBase;
class _zdJsonPool;

class _zdJsonNodeList {
public:
    // The empty list; the list starts undefined until this is called.
    void reset()
    {
        m_one = nullptr;
        m_count = 0;
        m_capacity = 0;
    }
    // Frees the storage; the nodes are the caller's. The list is left empty.
    void release(_zdJsonPool *pool);

    int32_t getSize() const { return m_count; }
    // Null when i is out of range.
    _zdJsonBase *elementAt(int32_t i) const { return i >= 0 && i < m_count ? slots()[i] : nullptr; }
    bool append(_zdJsonPool *pool, _zdJsonBase *node) { return insertAt(pool, m_count, node); }
    // Before i (0..count).
    bool insertAt(_zdJsonPool *pool, int32_t i, _zdJsonBase *node);
    // Appends n nodes at once, growing the storage to exactly the new count.
    bool appendAll(_zdJsonPool *pool, _zdJsonBase *const *nodes, uint32_t n);
    // Null when i is out of range; the node is not deleted.
    _zdJsonBase *removeAt(int32_t i);
    // Drops the nodes from position n on (not deleted).
    void truncate(int32_t n)
    {
        if (n >= 0 && n < m_count)
            m_count = n;
    }

private:
    _zdJsonBase *const *slots() const { return m_capacity <= 1 ? &m_one : m_slots; }
    _zdJsonBase **slots() { return m_capacity <= 1 ? &m_one : m_slots; }
    bool grow(_zdJsonPool *pool);
    bool resize(_zdJsonPool *pool, int64_t capacity);

    union {
        _zdJsonBase **m_slots; // capacity 2 and more
        _zdJsonBase *m_one;    // capacity 0 or 1
    };
    int32_t m_count;
    int32_t m_capacity;
};

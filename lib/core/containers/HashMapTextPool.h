// The StringBuffer values that a hash map makes for text it is given, kept
// in blocks of the map's own so that they do not sit between the map's
// entries in the heap: a chain walk then strides over entries only. Freed
// slots are reused; the blocks go when the pool is emptied.
#pragma once

#include <cstdint>

namespace zandrel { class StringBuffer; }

class HashMapTextPool {
public:
    HashMapTextPool() = default;
    ~HashMapTextPool() { freeBlocks(); }
    HashMapTextPool(const HashMapTextPool &) = delete;
    HashMapTextPool &operator=(const HashMapTextPool &) = delete;

    // A new StringBuffer holding text, or null when memory runs out.
    zandrel::StringBuffer *make(const char *text);
    // Destroys a StringBuffer that make returned and keeps its slot.
    void release(zandrel::StringBuffer *sb);
    // Frees every block; every value made must have been released.
    void freeBlocks();

private:
    struct Block;
    union Slot;
    bool grow();

    Block *m_blocks = nullptr;
    Slot *m_free = nullptr;
    uint32_t m_nextBlockSlots = 4;
};

#include "core/containers/HashMapTextPool.h"

#include <new>

#include "core/strings/StringBuffer.h"

union HashMapTextPool::Slot {
    Slot *nextFree;
    alignas(StringBuffer) unsigned char storage[sizeof(StringBuffer)];
};

struct HashMapTextPool::Block {
    Block *next;
    uint32_t slotCount;
    Slot *slots() { return reinterpret_cast<Slot *>(this + 1); }
};

namespace {

// Blocks double up to this many slots (about 35 KiB), so small maps stay small.
constexpr uint32_t kMaxBlockSlots = 256;

} // namespace

bool HashMapTextPool::grow()
{
    static_assert(sizeof(HashMapTextPool::Block) % alignof(HashMapTextPool::Slot) == 0);
    const uint32_t count = m_nextBlockSlots;
    void *memory = ::operator new(sizeof(Block) + sizeof(Slot) * count, std::nothrow);
    if (!memory)
        return false;
    Block *block = new (memory) Block{m_blocks, count};
    m_blocks = block;
    Slot *slots = block->slots();
    // Threaded so that the first slot is handed out first: values made one
    // after another lie in address order.
    for (uint32_t i = count; i-- > 0;) {
        slots[i].nextFree = m_free;
        m_free = &slots[i];
    }
    if (m_nextBlockSlots < kMaxBlockSlots)
        m_nextBlockSlots *= 2;
    return true;
}

StringBuffer *HashMapTextPool::make(const char *text)
{
    if (!m_free && !grow())
        return nullptr;
    Slot *slot = m_free;
    m_free = slot->nextFree;
    StringBuffer *sb = new (slot->storage) StringBuffer();
    if (sb->append(text))
        return sb;
    release(sb);
    return nullptr;
}

void HashMapTextPool::release(StringBuffer *sb)
{
    sb->~StringBuffer();
    Slot *slot = reinterpret_cast<Slot *>(sb);
    slot->nextFree = m_free;
    m_free = slot;
}

void HashMapTextPool::freeBlocks()
{
    while (m_blocks) {
        Block *next = m_blocks->next;
        ::operator delete(m_blocks);
        m_blocks = next;
    }
    m_free = nullptr;
    m_nextBlockSlots = 4;
}

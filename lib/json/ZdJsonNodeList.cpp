#include "json/ZdJsonNodeList.h"

#include <cstdlib>
#include <cstring>

#include "json/ZdJsonPool.h"

namespace {

void *allocFrom(_zdJsonPool *pool, size_t n) { return pool ? pool->allocate(n) : std::malloc(n); }

void freeTo(_zdJsonPool *pool, void *block, size_t n)
{
    if (pool)
        pool->release(block, n);
    else
        std::free(block);
}

} // namespace

void _zdJsonNodeList::release(_zdJsonPool *pool)
{
    if (m_capacity > 1)
        freeTo(pool, m_slots, size_t(m_capacity) * sizeof(_zdJsonBase *));
    reset();
}

bool _zdJsonNodeList::grow(_zdJsonPool *pool) { return resize(pool, m_capacity ? int64_t(m_capacity) * 2 : 1); }

bool _zdJsonNodeList::resize(_zdJsonPool *pool, int64_t capacity)
{
    if (capacity > INT32_MAX / int64_t(sizeof(_zdJsonBase *)))
        return false;
    // Called only to grow, so a capacity of one finds the list empty.
    if (capacity == 1) {
        m_capacity = 1;
        return true;
    }
    auto *slots = static_cast<_zdJsonBase **>(allocFrom(pool, size_t(capacity) * sizeof(_zdJsonBase *)));
    if (!slots)
        return false;
    if (m_count)
        std::memcpy(slots, this->slots(), size_t(m_count) * sizeof(_zdJsonBase *));
    if (m_capacity > 1)
        freeTo(pool, m_slots, size_t(m_capacity) * sizeof(_zdJsonBase *));
    m_slots = slots;
    m_capacity = int32_t(capacity);
    return true;
}

bool _zdJsonNodeList::insertAt(_zdJsonPool *pool, int32_t i, _zdJsonBase *node)
{
    if (!node || i < 0 || i > m_count)
        return false;
    if (m_count == m_capacity && !grow(pool))
        return false;
    _zdJsonBase **slots = this->slots();
    if (i < m_count)
        std::memmove(slots + i + 1, slots + i, size_t(m_count - i) * sizeof(_zdJsonBase *));
    slots[i] = node;
    ++m_count;
    return true;
}

bool _zdJsonNodeList::appendAll(_zdJsonPool *pool, _zdJsonBase *const *nodes, uint32_t n)
{
    if (n == 0)
        return true;
    const int64_t count = int64_t(m_count) + n;
    if (count > m_capacity && !resize(pool, count))
        return false;
    _zdJsonBase **to = slots() + m_count;
    // Most arrays hold one element, where the call to memcpy costs more than the copy.
    if (n == 1)
        *to = *nodes;
    else
        std::memcpy(to, nodes, size_t(n) * sizeof(_zdJsonBase *));
    m_count = int32_t(count);
    return true;
}

_zdJsonBase *_zdJsonNodeList::removeAt(int32_t i)
{
    _zdJsonBase *node = elementAt(i);
    if (!node)
        return nullptr;
    _zdJsonBase **slots = this->slots();
    std::memmove(slots + i, slots + i + 1, size_t(m_count - i - 1) * sizeof(_zdJsonBase *));
    --m_count;
    return node;
}

// The stack behind every walk over a JSON document. Documents nest without
// limit, so no walk descends one call per level; pushes fail (false) instead
// of throwing when memory runs out.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <type_traits>

template <typename T>
class JsonStack {
    static_assert(std::is_trivially_copyable_v<T>, "stack items are copied as bytes");

public:
    JsonStack() = default;
    ~JsonStack() { std::free(m_items); }
    JsonStack(const JsonStack &) = delete;
    JsonStack &operator=(const JsonStack &) = delete;

    bool push(const T &item)
    {
        if (m_count == m_capacity && !grow())
            return false;
        m_items[m_count++] = item;
        return true;
    }
    T pop() { return m_items[--m_count]; }
    T &top() { return m_items[m_count - 1]; }
    bool empty() const { return m_count == 0; }
    uint32_t size() const { return m_count; }
    // The items from position i on, in push order.
    const T *from(uint32_t i) const { return m_items + i; }
    // Drops the items above the first n.
    void truncate(uint32_t n) { m_count = n; }

private:
    bool grow()
    {
        const size_t capacity = m_capacity ? size_t(m_capacity) * 2 : 32;
        if (capacity > UINT32_MAX)
            return false;
        T *items = static_cast<T *>(std::realloc(m_items, capacity * sizeof(T)));
        if (!items)
            return false;
        m_items = items;
        m_capacity = uint32_t(capacity);
        return true;
    }

    T *m_items = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
};

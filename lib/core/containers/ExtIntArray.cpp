#include "core/containers/ExtIntArray.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {
const int32_t kMaxGrowBy = 500000;
}

ExtIntArray::~ExtIntArray() { std::free(m_values); }

ExtIntArray *ExtIntArray::createNew() { return new (std::nothrow) ExtIntArray(); }

bool ExtIntArray::init(int32_t initialCapacity, int32_t growthStep)
{
    m_growBy = growthStep;
    if (m_values)
        return true;
    int32_t capacity = initialCapacity > 0 ? initialCapacity : 2;
    m_values = static_cast<int32_t *>(std::malloc(size_t(capacity) * sizeof(int32_t)));
    m_capacity = m_values ? capacity : 0;
    return m_values != nullptr;
}

// Room for one more value: storage doubles until the step reaches 500000; a
// large step that cannot be had falls back to 20.
bool ExtIntArray::growByOne()
{
    if (m_values && m_count < m_capacity)
        return true;
    int32_t step = m_growBy < 4 ? 4 : m_growBy;
    int32_t *values = nullptr;
    if (int64_t(m_capacity) + step <= INT32_MAX)
        values = static_cast<int32_t *>(std::malloc((size_t(m_capacity) + size_t(step)) * sizeof(int32_t)));
    if (!values && step > 1000) {
        step = 20;
        values = static_cast<int32_t *>(std::malloc((size_t(m_capacity) + size_t(step)) * sizeof(int32_t)));
    }
    if (!values)
        return false;
    if (m_count)
        std::memcpy(values, m_values, size_t(m_count) * sizeof(int32_t));
    std::free(m_values);
    m_values = values;
    m_capacity += step;
    m_growBy = step;
    if (m_growBy < kMaxGrowBy)
        m_growBy = m_capacity < kMaxGrowBy ? m_capacity : kMaxGrowBy;
    return true;
}

int32_t ExtIntArray::elementAt(int32_t index) const
{
    return (m_values && index >= 0 && index < m_count) ? m_values[index] : 0;
}

int32_t ExtIntArray::lastElement() const { return m_count > 0 ? m_values[m_count - 1] : 0; }

bool ExtIntArray::append(int32_t value)
{
    if (!growByOne())
        return false;
    m_values[m_count++] = value;
    return true;
}

bool ExtIntArray::insertAt(int32_t index, int32_t value)
{
    if (index < 0)
        index = 0;
    if (index > m_count)
        index = m_count;
    if (!growByOne())
        return false;
    std::memmove(m_values + index + 1, m_values + index, size_t(m_count - index) * sizeof(int32_t));
    m_values[index] = value;
    ++m_count;
    return true;
}

// The slot at index, appending zeros up to it first; null for a negative index
// or when an append fails.
int32_t *ExtIntArray::slotAt(int32_t index)
{
    if (index < 0)
        return nullptr;
    while (index >= m_count)
        if (!append(0))
            return nullptr;
    return m_values + index;
}

bool ExtIntArray::setAt(int32_t index, int32_t value)
{
    int32_t *slot = slotAt(index);
    if (slot)
        *slot = value;
    return slot != nullptr;
}

bool ExtIntArray::addAt(int32_t index, int32_t delta)
{
    int32_t *slot = slotAt(index);
    if (slot)
        *slot = int32_t(uint32_t(*slot) + uint32_t(delta));
    return slot != nullptr;
}

void ExtIntArray::removeAt(int32_t index)
{
    if (!m_values || index < 0 || index >= m_count)
        return;
    std::memmove(m_values + index, m_values + index + 1, size_t(m_count - index - 1) * sizeof(int32_t));
    --m_count;
}

int32_t ExtIntArray::pop()
{
    if (m_count <= 0)
        return 0;
    int32_t value = m_values[m_count - 1];
    removeAt(m_count - 1);
    return value;
}

void ExtIntArray::removeValue(int32_t value)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < m_count; ++i)
        if (m_values[i] != value)
            m_values[kept++] = m_values[i];
    m_count = kept;
}

int32_t ExtIntArray::indexOfFrom(int32_t value, int32_t start) const
{
    if (!m_values)
        return -1;
    for (int32_t i = start < 0 ? 0 : start; i < m_count; ++i)
        if (m_values[i] == value)
            return i;
    return -1;
}

int32_t ExtIntArray::countGreaterThan(int32_t value) const
{
    int32_t n = 0;
    for (int32_t i = 0; i < m_count; ++i)
        if (m_values[i] > value)
            ++n;
    return n;
}

bool ExtIntArray::copyFrom(const ExtIntArray &other)
{
    if (this == &other)
        return true;
    if (m_capacity < other.m_capacity) {
        int32_t *values = static_cast<int32_t *>(std::malloc(size_t(other.m_capacity) * sizeof(int32_t)));
        if (!values)
            return false;
        std::free(m_values);
        m_values = values;
    }
    m_growBy = other.m_growBy;
    m_capacity = m_values ? (m_capacity > other.m_capacity ? m_capacity : other.m_capacity) : 0;
    m_count = other.m_count;
    if (m_count)
        std::memcpy(m_values, other.m_values, size_t(m_count) * sizeof(int32_t));
    return true;
}

void ExtIntArray::copyTo(int32_t *destination) const
{
    if (destination && m_count)
        std::memcpy(destination, m_values, size_t(m_count) * sizeof(int32_t));
}

#include "core/containers/ExtPtrArray.h"

#include <cstring>
#include <new>

#include "core/platform/Psdk.h"
#include "core/containers/QuickSort.h"
#include "core/strings/StringBuffer.h"
#include "core/containers/ZandrelQSorter.h"
#include "core/strings/StringPair.h"

namespace {

constexpr int32_t kDefaultStep = 5;
constexpr int32_t kMaxStep = 100000;

ZandrelObject **allocSlots(int32_t n)
{
    return new (std::nothrow) ZandrelObject *[static_cast<size_t>(n)]();
}

} // namespace

ExtPtrArray::ExtPtrArray() = default;

ExtPtrArray::ExtPtrArray(int32_t initialCapacity, int32_t growBy)
    : m_growBy(growBy > 0 ? growBy : kDefaultStep)
{
    const int32_t cap = initialCapacity > 0 ? initialCapacity : kDefaultStep;
    m_slots = allocSlots(cap);
    m_capacity = m_slots ? cap : 0;
}

ExtPtrArray::~ExtPtrArray()
{
    if (m_ownsItems && !m_keepsItems)
        removeAllObjects();
    delete[] m_slots;
    m_slots = nullptr;
    m_capacity = m_count = m_growBy = 0;
}

ExtPtrArray *ExtPtrArray::createNew()
{
    return new (std::nothrow) ExtPtrArray();
}

bool ExtPtrArray::isValidItem(const ZandrelObject *item)
{
    return item->hasValidObjectTag();
}

bool ExtPtrArray::isValidSb(const ZandrelObject *item)
{
    return item->hasValidObjectTag() && static_cast<const StringBuffer *>(item)->isValidObject();
}

bool ExtPtrArray::ensureSlots()
{
    if (m_slots)
        return true;
    m_slots = allocSlots(kDefaultStep);
    m_capacity = m_slots ? kDefaultStep : 0;
    return m_slots != nullptr;
}

bool ExtPtrArray::growByOne()
{
    if (!ensureSlots())
        return false;
    const int32_t newCount = m_count + 1;
    if (newCount <= m_capacity) {
        m_count = newCount;
        return true;
    }
    int32_t newCap = m_capacity + m_growBy;
    if (newCap <= newCount)
        newCap = newCount + 1;
    ZandrelObject **slots = allocSlots(newCap);
    if (!slots)
        return false;
    std::memcpy(slots, m_slots, sizeof(ZandrelObject *) * static_cast<size_t>(m_count));
    delete[] m_slots;
    m_slots = slots;
    m_capacity = newCap;
    m_count = newCount;
    if (m_growBy < kMaxStep)
        m_growBy = newCap < kMaxStep ? newCap : kMaxStep;
    return true;
}

ZandrelObject *ExtPtrArray::elementAt(int32_t index) const
{
    if (index < 0 || index >= m_count || !m_slots)
        return nullptr;
    ZandrelObject *item = m_slots[index];
    return item && !isValidItem(item) ? nullptr : item;
}

ZandrelObject *ExtPtrArray::lastElement() const
{
    return m_count > 0 ? elementAt(m_count - 1) : nullptr;
}

StringBuffer *ExtPtrArray::sbAt(int32_t index) const
{
    if (index < 0 || index >= m_count || !m_slots)
        return nullptr;
    ZandrelObject *item = m_slots[index];
    return item && isValidSb(item) ? static_cast<StringBuffer *>(item) : nullptr;
}

bool ExtPtrArray::appendObject(ZandrelObject *item)
{
    if (item && !isValidItem(item))
        return false;
    if (!growByOne())
        return false;
    m_slots[m_count - 1] = item;
    return true;
}

bool ExtPtrArray::appendSb(StringBuffer *sb)
{
    if (sb && !isValidSb(sb))
        return false;
    return appendObject(sb);
}

bool ExtPtrArray::appendNew(ZandrelObject *item)
{
    if (!item)
        return false;
    if (!appendObject(item)) {
        ZandrelObject::deleteObject(item);
        return false;
    }
    return true;
}

bool ExtPtrArray::appendNewSb(const char *text)
{
    return appendNew(StringBuffer::createWithString(text));
}

bool ExtPtrArray::appendStringPair(const char *name, const char *value)
{
    return appendNew(StringPair::createNewObject(name, value));
}

bool ExtPtrArray::insertAt(int32_t index, ZandrelObject *item)
{
    if (item && !isValidItem(item))
        return false;
    if (index < 0)
        index = 0;
    if (index > m_count)
        index = m_count;
    if (!growByOne())
        return false;
    std::memmove(m_slots + index + 1, m_slots + index,
                 sizeof(ZandrelObject *) * static_cast<size_t>(m_count - 1 - index));
    m_slots[index] = item;
    return true;
}

bool ExtPtrArray::setAt(int32_t index, ZandrelObject *item)
{
    if ((item && !isValidItem(item)) || index < 0)
        return false;
    while (m_count < index + 1) {
        if (!growByOne())
            return false;
        m_slots[m_count - 1] = nullptr;
    }
    m_slots[index] = item;
    return true;
}

ZandrelObject *ExtPtrArray::removeAt(int32_t index)
{
    if (m_count == 0 || index < 0 || index >= m_count || !m_slots)
        return nullptr;
    ZandrelObject *item = m_slots[index];
    if (item && !isValidItem(item)) {
        Psdk::corruptObjectHook(0);
        item = nullptr;
    }
    std::memmove(m_slots + index, m_slots + index + 1,
                 sizeof(ZandrelObject *) * static_cast<size_t>(m_count - 1 - index));
    --m_count;
    m_slots[m_count] = nullptr;
    return item;
}

ZandrelObject *ExtPtrArray::pop()
{
    return removeAt(m_count - 1);
}

void ExtPtrArray::removeFirstN(int32_t n)
{
    if (n <= 0 || !m_slots)
        return;
    if (n >= m_count) {
        m_count = 0;
        return;
    }
    std::memmove(m_slots, m_slots + n, sizeof(ZandrelObject *) * static_cast<size_t>(m_count - n));
    m_count -= n;
}

void ExtPtrArray::clearSlot(int32_t index)
{
    if (index >= 0 && index < m_count && m_slots)
        m_slots[index] = nullptr;
}

void ExtPtrArray::swapItems(int32_t i, int32_t j)
{
    if (i == j || i < 0 || j < 0 || i >= m_count || j >= m_count || !m_slots)
        return;
    ZandrelObject *t = m_slots[i];
    m_slots[i] = m_slots[j];
    m_slots[j] = t;
}

void ExtPtrArray::trimTrailingNulls()
{
    while (m_count > 0 && m_slots && !m_slots[m_count - 1])
        --m_count;
}

void ExtPtrArray::removeAllObjects()
{
    if (!m_keepsItems && m_slots) {
        for (int32_t i = 0; i < m_count; ++i) {
            ZandrelObject::deleteObject(m_slots[i]);
            m_slots[i] = nullptr;
        }
    }
    m_count = 0;
}

void ExtPtrArray::removeAllSbs()
{
    for (int32_t i = 0; m_slots && i < m_count; ++i) {
        if (m_slots[i] && isValidSb(m_slots[i]))
            ZandrelObject::deleteObject(m_slots[i]);
        m_slots[i] = nullptr;
    }
    m_count = 0;
}

bool ExtPtrArray::transferFrom(ExtPtrArray &other)
{
    if (&other == this)
        return true;
    for (int32_t i = 0; i < other.m_count; ++i) {
        ZandrelObject *item = other.m_slots[i];
        if (!item || !isValidItem(item))
            continue;
        if (!appendObject(item))
            return false;
    }
    m_keepsItems = other.m_keepsItems;
    other.m_count = 0;
    return true;
}

void ExtPtrArray::copySlotsTo(ZandrelObject **dst) const
{
    if (dst && m_slots && m_count > 0)
        std::memcpy(dst, m_slots, sizeof(ZandrelObject *) * static_cast<size_t>(m_count));
}

void ExtPtrArray::sortSb(bool ascending)
{
    ZandrelQSorter sorter;
    sortWith(ascending ? 1 : 2, sorter);
}

void ExtPtrArray::sortWith(int mode, ZandrelQSorter &sorter)
{
    if (m_count == 0 || !m_slots)
        return;
    quickSort(m_slots, static_cast<uint32_t>(m_count), sizeof(ZandrelObject *), mode, sorter);
}

/*
 * Bounds-checked access over one vector: a read that misses returns a shared empty string, and
 * insertions and removals are clamped to the current size.
 */
#include "platform/mfc/CStringArray.h"

namespace {
// GetAt returns a reference, so its fallback needs storage that outlives the call.
const CString kEmpty;
}

const CString &CStringArray::GetAt(int index) const
{
    return index >= 0 && index < GetSize() ? m_items[static_cast<size_t>(index)] : kEmpty;
}

void CStringArray::SetAt(int index, const CString &value)
{
    if (index >= 0 && index < GetSize())
        m_items[static_cast<size_t>(index)] = value;
}

int CStringArray::Add(const CString &value)
{
    m_items.push_back(value);
    return GetUpperBound();
}

int CStringArray::Append(const CStringArray &other)
{
    int first = GetSize();
    m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
    return first;
}

void CStringArray::InsertAt(int index, const CString &value)
{
    // With 3 items, index -2 inserts at 0 and index 9 appends at 3.
    size_t at = index <= 0 ? 0 : index >= GetSize() ? m_items.size() : static_cast<size_t>(index);
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), value);
}

void CStringArray::RemoveAt(int index, int count)
{
    if (index < 0 || index >= GetSize() || count <= 0)
        return;
    // Comparing with the remaining count keeps index + count from overflowing.
    int end = count > GetSize() - index ? GetSize() : index + count;
    m_items.erase(m_items.begin() + index, m_items.begin() + end);
}

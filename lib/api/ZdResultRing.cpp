#include "api/ZdResultRing.h"

#include "api/ZdString.h"

ZdString *_zdResultRing::next()
{
    m_index = (m_index + 1) % kSlots;
    if (!m_slots[m_index])
        m_slots[m_index] = ZdString::createNew();
    ZdString *slot = m_slots[m_index];
    if (slot)
        slot->clear();
    return slot;
}

void _zdResultRing::clear()
{
    for (ZdString *&slot : m_slots) {
        delete slot;
        slot = nullptr;
    }
    m_index = 0;
}

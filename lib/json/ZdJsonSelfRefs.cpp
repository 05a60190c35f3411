/*
 * Maps a node's address to its self reference through an open-addressed hash table with linear
 * probing. Lookup, insertion and removal share one probe, which stops at the node or at the first
 * empty slot; it terminates because insert keeps at least half the slots empty. The destructor
 * frees the slot array but not the references in it.
 */
#include "json/ZdJsonSelfRefs.h"

#include <cstdlib>

_zdJsonSelfRefs::~_zdJsonSelfRefs() { std::free(m_slots); }

uint32_t _zdJsonSelfRefs::home(const _zdJsonBase *node) const
{
    const uint64_t key = reinterpret_cast<uintptr_t>(node) >> 3;
    return uint32_t((key * 0x9E3779B97F4A7C15ull) >> 32) & m_mask;
}

uint32_t _zdJsonSelfRefs::probe(const _zdJsonBase *node) const
{
    uint32_t i = home(node);
    while (m_slots[i].node && m_slots[i].node != node)
        i = (i + 1) & m_mask;
    return i;
}

_zdWeakPtr *_zdJsonSelfRefs::find(const _zdJsonBase *node) const
{
    return m_slots ? m_slots[probe(node)].ref : nullptr;
}

bool _zdJsonSelfRefs::grow()
{
    const uint64_t capacity = m_slots ? (uint64_t(m_mask) + 1) * 2 : 16;
    if (capacity > (uint64_t(1) << 31))
        return false;
    Slot *slots = static_cast<Slot *>(std::calloc(size_t(capacity), sizeof(Slot)));
    if (!slots)
        return false;
    Slot *old = m_slots;
    const uint64_t oldCapacity = old ? uint64_t(m_mask) + 1 : 0;
    m_slots = slots;
    m_mask = uint32_t(capacity - 1);
    // probe reads m_slots and m_mask, so both must describe the new table before entries move.
    for (uint64_t i = 0; i < oldCapacity; ++i) {
        if (old[i].node)
            m_slots[probe(old[i].node)] = old[i];
    }
    std::free(old);
    return true;
}

// Growing precedes the probe because it moves slots: with 8 of 16 used, the ninth insert doubles
// the table to 32.
bool _zdJsonSelfRefs::insert(const _zdJsonBase *node, _zdWeakPtr *ref)
{
    // At most half full, so probes stay short.
    if ((!m_slots || uint64_t(m_count + 1) * 2 > uint64_t(m_mask) + 1) && !grow())
        return false;
    m_slots[probe(node)] = {node, ref};
    ++m_count;
    return true;
}

_zdWeakPtr *_zdJsonSelfRefs::remove(const _zdJsonBase *node)
{
    if (!m_slots)
        return nullptr;
    uint32_t hole = probe(node);
    _zdWeakPtr *ref = m_slots[hole].ref;
    if (!m_slots[hole].node)
        return nullptr;
    --m_count;
    // Moves back the entries after the hole that would no longer be found
    // past it (linear probing without tombstones).
    for (uint32_t i = (hole + 1) & m_mask; m_slots[i].node; i = (i + 1) & m_mask) {
        const uint32_t want = home(m_slots[i].node);
        // An entry stays if its home lies cyclically after the hole and up to i. With 16 slots,
        // hole 14 and i 1, home 15 stays but home 14 moves.
        const bool reachable = hole <= i ? (want > hole && want <= i) : (want > hole || want <= i);
        if (!reachable) {
            m_slots[hole] = m_slots[i];
            hole = i;
        }
    }
    m_slots[hole] = {nullptr, nullptr};
    return ref;
}

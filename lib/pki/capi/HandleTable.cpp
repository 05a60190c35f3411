#include "pki/capi/HandleTable.h"

#include <limits>

namespace capi {

namespace {

// A handle: the slot's index plus one in the low half, its generation in the high half.
constexpr unsigned kIndexBits = 32;
constexpr uint32_t kMaxSlots = std::numeric_limits<int32_t>::max();
constexpr uint32_t kLastGeneration = std::numeric_limits<uint32_t>::max();
static_assert(sizeof(uintptr_t) >= 8, "a handle holds a 32-bit index and a 32-bit generation");

uintptr_t handleOf(uint32_t index, uint32_t generation)
{
    return (uintptr_t(generation) << kIndexBits) | (uintptr_t(index) + 1);
}

} // namespace

HandleTable &HandleTable::shared()
{
    // Never destroyed: a handle closed while the process exits still finds its table.
    static HandleTable *const table = new HandleTable();
    return *table;
}

size_t HandleTable::liveSlot(uintptr_t handle, HandleKind kind) const
{
    const uint64_t low = uint64_t(handle) & 0xFFFFFFFFu;
    if (low == 0 || low > m_slots.size())
        return kNone;
    const Slot &s = m_slots[low - 1];
    const bool live = s.refs != 0 && s.kind == kind && uint64_t(handle) >> kIndexBits == s.generation;
    return live ? size_t(low - 1) : kNone;
}

uintptr_t HandleTable::add(HandleKind kind, std::shared_ptr<void> object)
{
    std::lock_guard<std::mutex> g(m_lock);
    uint32_t index = 0;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else if (m_slots.size() < kMaxSlots) {
        index = uint32_t(m_slots.size());
        m_slots.emplace_back();
    } else {
        return 0;
    }
    Slot &s = m_slots[index];
    s.kind = kind;
    s.refs = 1;
    s.object = std::move(object);
    return handleOf(index, s.generation);
}

std::shared_ptr<void> HandleTable::find(uintptr_t handle, HandleKind kind) const
{
    std::lock_guard<std::mutex> g(m_lock);
    const size_t i = liveSlot(handle, kind);
    return i == kNone ? nullptr : m_slots[i].object;
}

bool HandleTable::retain(uintptr_t handle, HandleKind kind)
{
    std::lock_guard<std::mutex> g(m_lock);
    const size_t i = liveSlot(handle, kind);
    if (i == kNone || m_slots[i].refs == std::numeric_limits<uint32_t>::max())
        return false;
    ++m_slots[i].refs;
    return true;
}

bool HandleTable::release(uintptr_t handle, HandleKind kind)
{
    std::shared_ptr<void> gone;
    {
        std::lock_guard<std::mutex> g(m_lock);
        const size_t i = liveSlot(handle, kind);
        if (i == kNone)
            return false;
        Slot &s = m_slots[i];
        if (--s.refs != 0)
            return true;
        gone = std::move(s.object);
        // A slot whose generations are used up is never handed out again, so no
        // later handle can repeat one of its old values.
        if (s.generation != kLastGeneration) {
            ++s.generation;
            m_free.push_back(uint32_t(i));
        }
    }
    return true;
}

} // namespace capi

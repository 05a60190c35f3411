// The handles of the CryptoAPI stand-in (provider contexts, keys, hashes,
// stores, messages): ids that name a slot of one table and that slot's
// generation, never addresses. A slot's generation moves on when its handle
// ends, so a stale handle is refused even once the slot holds a new object,
// and a forged value names no live slot or one of another kind.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace capi {

enum class HandleKind : uint8_t { Provider = 1, Key, Hash, Store, Message };

class HandleTable {
public:
    // The one table every kind of handle lives in.
    static HandleTable &shared();

    // A new handle, holding one reference, for the object; 0 when the table is full.
    uintptr_t add(HandleKind kind, std::shared_ptr<void> object);

    // The object of a live handle of that kind, kept alive for the caller; null otherwise.
    std::shared_ptr<void> find(uintptr_t handle, HandleKind kind) const;
    template <class T> std::shared_ptr<T> find(uintptr_t handle) const
    {
        return std::static_pointer_cast<T>(find(handle, T::kHandleKind));
    }

    // One more reference to a live handle (duplicated stores); false for one that is not live.
    bool retain(uintptr_t handle, HandleKind kind);

    // Drops one reference; the last one ends the handle and lets go of the object
    // (outside the table's lock). False for a handle that is not live.
    bool release(uintptr_t handle, HandleKind kind);

private:
    struct Slot {
        uint32_t generation = 1;
        uint32_t refs = 0;
        HandleKind kind{};
        std::shared_ptr<void> object;
    };

    // The index of the live slot a handle names, or kNone; under the lock.
    static constexpr size_t kNone = SIZE_MAX;
    size_t liveSlot(uintptr_t handle, HandleKind kind) const;

    mutable std::mutex m_lock;
    std::vector<Slot> m_slots;
    std::vector<uint32_t> m_free;
};

} // namespace capi

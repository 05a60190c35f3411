#include "core/strings/XStringBlockCache.h"

#include <cstdlib>
#include <cstring>

#include "core/buffers/DataBuffer.h"

namespace {

// Enough for the forms of two strings converted one into the other.
constexpr int kSlots = 4;
constexpr uint64_t kMaxKeptBytes = 32u << 20;

struct Kept {
    void *block = nullptr;
    uint32_t capacity = 0;
};

// Set once this thread's blocks are gone: strings destroyed later in the
// thread's exit (static ones among them) free their blocks themselves.
thread_local bool t_blocksGone = false;

struct ThreadBlocks {
    ~ThreadBlocks()
    {
        for (Kept &k : slots)
            std::free(k.block);
        t_blocksGone = true;
    }
    uint64_t keptBytes() const
    {
        uint64_t n = 0;
        for (const Kept &k : slots)
            n += k.capacity;
        return n;
    }
    Kept slots[kSlots];
};

ThreadBlocks &blocks()
{
    thread_local ThreadBlocks t;
    return t;
}

} // namespace

namespace XStringBlockCache {

void giveBack(void *block, uint32_t capacity)
{
    if (!block)
        return;
    if (capacity >= kMinBytes && !t_blocksGone) {
        ThreadBlocks &t = blocks();
        if (t.keptBytes() + capacity <= kMaxKeptBytes)
            for (Kept &k : t.slots)
                if (!k.block) {
                    k = {block, capacity};
                    return;
                }
    }
    std::free(block);
}

void roomFor(DataBuffer &db, uint32_t bytes, uint32_t atLeast)
{
    if (atLeast < kMinBytes || db.getCapacity() >= atLeast || db.isBorrowed() || db.isSecure() || t_blocksGone)
        return;
    ThreadBlocks &t = blocks();
    // The smallest that fits, and not one far larger than the text needs;
    // else the largest that reaches atLeast.
    Kept *best = nullptr;
    Kept *largest = nullptr;
    for (Kept &k : t.slots) {
        if (!k.block || k.capacity < atLeast || k.capacity / 4 > bytes)
            continue;
        if (k.capacity >= bytes && (!best || k.capacity < best->capacity))
            best = &k;
        if (!largest || k.capacity > largest->capacity)
            largest = &k;
    }
    if (!best)
        best = largest;
    if (!best || best->capacity <= db.getCapacity())
        return;
    const uint32_t size = db.getSize();
    if (size > 0)
        std::memcpy(best->block, db.getData(), size);
    db.takeDataCap(best->block, size, best->capacity);
    *best = Kept{};
}

} // namespace XStringBlockCache

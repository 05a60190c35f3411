// The memory of one document's nodes and node lists: blocks of up to 256
// bytes are cut from large chunks and recycled by size, so that loading a
// document costs few calls to the system allocator. Larger blocks come from
// malloc. Chunks grow to huge-page size, where a page fault costs least per
// node. A document and its pool are used by one thread at a time.
//
// Chunks are aligned to 16 KB regions, and each region starts with the
// pool's owner, so that a node finds its document from its own address and
// needs no pointer field for it. A small document's pool is one region.
#pragma once

#include <cstddef>
#include <cstdint>

class _zdJsonPool {
public:
    explicit _zdJsonPool(void *owner) : m_owner(owner) {}
    ~_zdJsonPool();
    _zdJsonPool(const _zdJsonPool &) = delete;
    _zdJsonPool &operator=(const _zdJsonPool &) = delete;

    // Null when memory runs out.
    void *allocate(size_t n)
    {
        if (n == 0)
            n = 1;
        if (n > kMaxSmall)
            return allocateLarge(n);
        const size_t cls = (n - 1) / kGrain;
        if (FreeBlock *block = m_free[cls]) {
            m_free[cls] = block->next;
            return block;
        }
        const size_t size = (cls + 1) * kGrain;
        if (size_t(m_end - m_cursor) < size && !nextRegion())
            return nullptr;
        void *block = m_cursor;
        m_cursor += size;
        return block;
    }
    // n must be the size the block was allocated with.
    void release(void *block, size_t n);
    // Makes the next chunk at least n bytes (pages are touched only when
    // used); a hint taken from the size of a document about to be parsed.
    void reserve(size_t n);
    // The bytes cut from chunks so far, for the tests' measure of node sizes.
    size_t bytesCut() const { return m_cutBefore + size_t(m_cursor - m_regionStart); }
    // The owner of the pool that gave out a block of at most 256 bytes.
    static void *ownerOf(const void *block)
    {
        return reinterpret_cast<const Region *>(reinterpret_cast<uintptr_t>(block) & ~uintptr_t(kRegion - 1))->owner;
    }

private:
    static constexpr size_t kGrain = 8;
    static constexpr size_t kClasses = 32;
    static constexpr size_t kMaxSmall = kGrain * kClasses;
    static constexpr size_t kRegion = 16 * 1024;

    struct FreeBlock {
        FreeBlock *next;
    };
    // The start of every region; next links the chunks (in a chunk's first region).
    struct Region {
        void *owner;
        Region *next;
    };
    static void *allocateLarge(size_t n);
    // Starts the next region of the chunk, or a new chunk.
    bool nextRegion();
    bool newChunk();
    void startRegion(char *region);

    void *m_owner;
    FreeBlock *m_free[kClasses] = {};
    char *m_regionStart = nullptr;
    char *m_cursor = nullptr;
    char *m_end = nullptr;
    char *m_chunkEnd = nullptr;
    Region *m_chunks = nullptr;
    size_t m_chunkSize = kRegion;
    size_t m_cutBefore = 0; // in the regions before the current one
};

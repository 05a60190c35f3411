// The memory of one document's nodes and node lists: blocks of up to 256
// bytes are cut from large chunks and recycled by size, so that loading a
// document costs few calls to the system allocator. Larger blocks come from
// malloc. Chunks grow to huge-page size, where a page fault costs least per
// node. A document and its pool are used by one thread at a time.
#pragma once

#include <cstddef>

class _zdJsonPool {
public:
    _zdJsonPool() = default;
    ~_zdJsonPool();
    _zdJsonPool(const _zdJsonPool &) = delete;
    _zdJsonPool &operator=(const _zdJsonPool &) = delete;

    // Null when memory runs out.
    void *allocate(size_t n);
    // n must be the size the block was allocated with.
    void release(void *block, size_t n);
    // Makes the next chunk at least n bytes (pages are touched only when
    // used); a hint taken from the size of a document about to be parsed.
    void reserve(size_t n);

private:
    static constexpr size_t kGrain = 8;
    static constexpr size_t kClasses = 32;
    static constexpr size_t kMaxSmall = kGrain * kClasses;

    struct FreeBlock {
        FreeBlock *next;
    };
    struct Chunk {
        Chunk *next;
    };
    bool newChunk(size_t needed);

    FreeBlock *m_free[kClasses] = {};
    char *m_cursor = nullptr;
    char *m_end = nullptr;
    Chunk *m_chunks = nullptr;
    size_t m_chunkSize = 16 * 1024;
};

#include "json/ZdJsonPool.h"

#include <cstdlib>

#include <sys/mman.h>

namespace {

constexpr size_t kHugePage = 2u << 20;
constexpr size_t kMaxChunk = 64u << 20;

size_t roundUp(size_t n, size_t grain) { return (n + grain - 1) / grain * grain; }

// Chunks of huge-page size and more are aligned to it and offered to the
// kernel's huge pages, which cut the page faults of a large load 512-fold.
void *allocChunk(size_t &size)
{
    if (size < kHugePage)
        return std::malloc(size);
    size = roundUp(size, kHugePage);
    void *chunk = std::aligned_alloc(kHugePage, size);
#ifdef MADV_HUGEPAGE
    if (chunk)
        madvise(chunk, size, MADV_HUGEPAGE);
#endif
    return chunk;
}

} // namespace

_zdJsonPool::~_zdJsonPool()
{
    while (m_chunks) {
        Chunk *next = m_chunks->next;
        std::free(m_chunks);
        m_chunks = next;
    }
}

bool _zdJsonPool::newChunk(size_t needed)
{
    const size_t header = roundUp(sizeof(Chunk), kGrain);
    size_t size = m_chunkSize;
    if (size < header + needed)
        size = header + needed;
    Chunk *chunk = static_cast<Chunk *>(allocChunk(size));
    if (!chunk)
        return false;
    chunk->next = m_chunks;
    m_chunks = chunk;
    m_cursor = reinterpret_cast<char *>(chunk) + header;
    m_end = reinterpret_cast<char *>(chunk) + size;
    if (m_chunkSize < kMaxChunk)
        m_chunkSize *= 2;
    return true;
}

void _zdJsonPool::reserve(size_t n)
{
    if (n > m_chunkSize)
        m_chunkSize = n < kMaxChunk ? n : kMaxChunk;
}

void *_zdJsonPool::allocate(size_t n)
{
    if (n == 0)
        n = 1;
    if (n > kMaxSmall)
        return std::malloc(n);
    const size_t cls = (n - 1) / kGrain;
    if (FreeBlock *block = m_free[cls]) {
        m_free[cls] = block->next;
        return block;
    }
    const size_t size = (cls + 1) * kGrain;
    if (size_t(m_end - m_cursor) < size && !newChunk(size))
        return nullptr;
    void *block = m_cursor;
    m_cursor += size;
    return block;
}

void _zdJsonPool::release(void *block, size_t n)
{
    if (!block)
        return;
    if (n == 0)
        n = 1;
    if (n > kMaxSmall) {
        std::free(block);
        return;
    }
    const size_t cls = (n - 1) / kGrain;
    FreeBlock *free = static_cast<FreeBlock *>(block);
    free->next = m_free[cls];
    m_free[cls] = free;
}

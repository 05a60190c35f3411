#include "json/ZdJsonPool.h"

#include <cstdlib>

namespace {

constexpr size_t kMaxChunk = 64u << 10;

size_t roundUp(size_t n, size_t grain) { return (n + grain - 1) / grain * grain; }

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
    Chunk *chunk = static_cast<Chunk *>(std::malloc(size));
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

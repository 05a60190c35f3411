#include "json/ZdJsonPool.h"

#include <cstdlib>

#include <sys/mman.h>

namespace {

constexpr size_t kHugePage = 2u << 20;
constexpr size_t kMaxChunk = 64u << 20;

size_t roundUp(size_t n, size_t grain) { return (n + grain - 1) / grain * grain; }

// Chunks of huge-page size and more are aligned to it and offered to the
// kernel's huge pages, which cut the page faults of a large load 512-fold.
void *allocChunk(size_t size, size_t alignment)
{
    if (size < kHugePage)
        return std::aligned_alloc(alignment, size);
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
        Region *next = m_chunks->next;
        std::free(m_chunks);
        m_chunks = next;
    }
}

void *_zdJsonPool::allocateLarge(size_t n) { return std::malloc(n); }

void _zdJsonPool::startRegion(char *region)
{
    reinterpret_cast<Region *>(region)->owner = m_owner;
    m_cutBefore += size_t(m_cursor - m_regionStart);
    m_regionStart = region + roundUp(sizeof(Region), kGrain);
    m_cursor = m_regionStart;
    m_end = region + kRegion < m_chunkEnd ? region + kRegion : m_chunkEnd;
}

bool _zdJsonPool::nextRegion()
{
    // The cursor stays inside the region it is in, so its end starts the next.
    if (m_end && m_end < m_chunkEnd) {
        startRegion(m_end);
        return true;
    }
    return newChunk();
}

bool _zdJsonPool::newChunk()
{
    size_t size = roundUp(m_chunkSize, m_chunkSize >= kHugePage ? kHugePage : kRegion);
    char *chunk = static_cast<char *>(allocChunk(size, kRegion));
    if (!chunk)
        return false;
    m_chunkEnd = chunk + size;
    startRegion(chunk);
    reinterpret_cast<Region *>(chunk)->next = m_chunks;
    m_chunks = reinterpret_cast<Region *>(chunk);
    if (m_chunkSize < kMaxChunk)
        m_chunkSize *= 2;
    return true;
}

void _zdJsonPool::reserve(size_t n)
{
    if (n > m_chunkSize)
        m_chunkSize = n < kMaxChunk ? n : kMaxChunk;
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

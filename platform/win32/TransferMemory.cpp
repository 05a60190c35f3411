#include "platform/win32/TransferMemory.h"

#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>

namespace win32 {

namespace {

constexpr size_t PageBytes = 4096;

size_t roundUp(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }

} // namespace

void *allocateTransferMemory(size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    if (bytes < TransferHugePage)
        return std::aligned_alloc(PageBytes, roundUp(bytes, PageBytes));
    // A mapping one huge page longer than asked, cut down to the aligned part.
    const size_t whole = roundUp(bytes, TransferHugePage);
    void *mapped = mmap(nullptr, whole + TransferHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = roundUp(start, TransferHugePage);
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (const size_t tail = start + TransferHugePage - aligned)
        munmap(reinterpret_cast<void *>(aligned + whole), tail);
    madvise(reinterpret_cast<void *>(aligned), whole, MADV_HUGEPAGE);
    return reinterpret_cast<void *>(aligned);
}

void freeTransferMemory(void *block, size_t bytes)
{
    if (!block)
        return;
    if (bytes < TransferHugePage)
        std::free(block);
    else
        munmap(block, roundUp(bytes, TransferHugePage));
}

} // namespace win32

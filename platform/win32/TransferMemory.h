#pragma once
// Memory for reads that bypass the page cache. A direct read lands in the
// caller's pages one scatter entry per physically separate page, and a
// device takes a bounded number of entries per request (254 on virtio
// disks): 2 MiB in 4 KiB pages goes out as three requests and arrives at a
// third of the speed of a read into one huge page. Blocks of 2 MiB and more
// are therefore whole huge pages where the kernel has them to give (plain
// pages otherwise, as correct and slower); smaller ones are page aligned.
#include <cstddef>

namespace win32 {

inline constexpr size_t TransferHugePage = size_t(2) << 20;

// A block of at least `bytes`, or null (0 bytes, or no memory).
void *allocateTransferMemory(size_t bytes);
// Gives back a block of allocateTransferMemory with the same `bytes`; null is ignored.
void freeTransferMemory(void *block, size_t bytes);

} // namespace win32

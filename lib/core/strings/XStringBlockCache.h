// Large text blocks that strings on this thread gave back when they were
// destroyed, for the next string's text or conversion to fill instead of
// fresh heap memory. A fresh large block costs a page fault per 4 KiB the
// first time it is written, and glibc hands a freed heap top back to the
// system, so every new large string paid that again. A few blocks are kept
// per thread (freed with it); small, secure and surplus blocks are freed.
#pragma once

#include <cstdint>

class DataBuffer;

namespace XStringBlockCache {

// Blocks from this size on are worth keeping.
inline constexpr uint32_t kMinBytes = 256 * 1024;

// Keeps a heap block (from malloc) of that capacity, or frees it.
void giveBack(void *block, uint32_t capacity);
// Gives db at least `bytes` of capacity from a kept block, its bytes copied
// over, when it has less and such a block is kept; db is left as it was
// otherwise (the caller's own allocation then follows as before). When only
// a bound of the need is known, the largest kept block of at least atLeast
// bytes serves where none reaches `bytes`: a writer that sizes its output
// exactly grows it only when the text needs more.
void roomFor(DataBuffer &db, uint32_t bytes, uint32_t atLeast);
inline void roomFor(DataBuffer &db, uint32_t bytes) { roomFor(db, bytes, bytes); }

} // namespace XStringBlockCache

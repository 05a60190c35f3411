// glibc's malloc in one state for every row and both sides of a pair, so
// that a time shows the code and not what the checks and rows before it left
// in the heap.
#pragma once

#include <malloc.h>

#include <climits>

namespace benchcheck {

// By default glibc raises its mmap threshold whenever a large mapped block is
// freed, so that a large buffer would come from the heap or be mapped anew,
// and fault its pages or not, depending on what was freed before. The
// threshold is fixed at glibc's own starting value, as a fresh process has
// it, which also switches that adjustment off: every block from 128 KiB on is
// mapped anew, smaller ones come from a heap whose top is never trimmed.
// Once, before any row.
inline void fixAllocatorThresholds()
{
    mallopt(M_MMAP_THRESHOLD, 128 << 10);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
}

// Gives every free page back, so that a row starts from the heap a fresh
// process would have, whatever the rows before it left there.
inline void releaseFreeMemory() { malloc_trim(0); }

// Merges the blocks freed since the last call, untimed: glibc keeps freed
// small blocks apart (its fast bins) until a later large request merges them,
// which would charge the merging of one side's freed tree to the other side's
// next timed call. Every mallopt call merges them first; setting the trim
// threshold again changes nothing else. The pages stay resident.
inline void mergeFreedBlocks() { mallopt(M_TRIM_THRESHOLD, INT_MAX); }

} // namespace benchcheck

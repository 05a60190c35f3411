// glibc's malloc in one state for every row and both sides of a pair, so
// that a time shows the code and not what the checks and rows before it left
// in the heap, nor what the kernel charges for fresh pages at the moment.
#pragma once

#include <malloc.h>

#include <climits>

namespace benchcheck {

// For the programs whose rows parse, build and write large data in memory.
// By default glibc maps large blocks anew (faulting their pages in every
// call, at a cost that varies with the machine's memory state) or takes them
// from the heap, depending on its mmap threshold, which it raises whenever a
// mapped block is freed, and gives the heap's top back past a threshold that
// moves with it. Here every block comes from one heap whose top is never
// given back by itself, so that what a pair frees is resident for the next
// and every call after a row's first runs on resident memory. Threads' own
// arenas still map what does not fit them. The other programs keep glibc's
// way, under which a buffer of hundreds of megabytes grows by remapping, as
// in a user's program. Once, before any row.
inline void useResidentHeap()
{
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
}

// Gives every free page back, so that a row starts from the heap a fresh
// process would have, whatever the rows before it left there.
inline void releaseFreeMemory() { malloc_trim(0); }

// Merges the blocks freed since the last call, untimed: glibc keeps freed
// small blocks apart (its fast bins) until a later large request merges them,
// which would charge the merging of one side's freed tree to the other side's
// next timed call. Every mallopt call merges them first; the fast-bin limit
// is set to glibc's own default, which it already has, so nothing else
// changes, in the resident heap or in glibc's way. The pages stay resident.
inline void mergeFreedBlocks() { mallopt(M_MXFAST, 64 * int(sizeof(size_t)) / 4); }

} // namespace benchcheck

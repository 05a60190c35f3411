// The library's in-place quicksort over fixed-size elements (three-way
// partitioning after Bentley and McIlroy). The comparator receives pointers
// to the elements; for pointer arrays, pointers to the slots.
#pragma once

#include <cstddef>
#include <cstdint>

class ZandrelQSorter;

void quickSort(void *base, uint32_t count, size_t elementSize, int mode, ZandrelQSorter &sorter);

// Exchanges n bytes: kind 0 one word, kind 1 words, kind 2 bytes.
void quickSortSwap(unsigned char *a, unsigned char *b, size_t n, int kind);

// The median of three elements under the comparator.
unsigned char *quickSortMedian3(unsigned char *a, unsigned char *b, unsigned char *c, int mode,
                                ZandrelQSorter &sorter);

#include "core/containers/QuickSort.h"

#include <cstring>

#include "core/containers/ZandrelQSorter.h"

namespace {

// The word exchanged by kinds 0 and 1: the natural width of the slots.
using SwapWord = uintptr_t;

int swapKindFor(const void *base, size_t size)
{
    const bool aligned = reinterpret_cast<uintptr_t>(base) % sizeof(SwapWord) == 0 &&
                         size % sizeof(SwapWord) == 0;
    if (!aligned)
        return 2;
    return size == sizeof(SwapWord) ? 0 : 1;
}

void swapRange(unsigned char *a, unsigned char *b, size_t n, int kind, size_t elementSize)
{
    if (n > 0)
        quickSortSwap(a, b, n, kind == 0 && n != elementSize ? 1 : kind);
}

void insertionSort(unsigned char *lo, size_t count, size_t es, int mode, ZandrelQSorter &sorter,
                   int kind)
{
    if (count < 2)
        return; // also keeps an empty array's null base out of pointer arithmetic
    unsigned char *end = lo + count * es;
    for (unsigned char *pm = lo + es; pm < end; pm += es)
        for (unsigned char *pl = pm; pl > lo && sorter.compare(mode, pl - es, pl) > 0; pl -= es)
            quickSortSwap(pl, pl - es, es, kind);
}

unsigned char *choosePivot(unsigned char *a, size_t n, size_t es, int mode, ZandrelQSorter &sorter)
{
    unsigned char *pm = a + (n / 2) * es;
    if (n <= 7)
        return pm;
    unsigned char *pl = a;
    unsigned char *pn = a + (n - 1) * es;
    if (n > 40) {
        const size_t d = (n / 8) * es;
        pl = quickSortMedian3(pl, pl + d, pl + 2 * d, mode, sorter);
        pm = quickSortMedian3(pm - d, pm, pm + d, mode, sorter);
        pn = quickSortMedian3(pn - 2 * d, pn - d, pn, mode, sorter);
    }
    return quickSortMedian3(pl, pm, pn, mode, sorter);
}

} // namespace

void quickSortSwap(unsigned char *a, unsigned char *b, size_t n, int kind)
{
    if (kind == 2) {
        for (size_t i = 0; i < n; ++i) {
            const unsigned char t = a[i];
            a[i] = b[i];
            b[i] = t;
        }
        return;
    }
    for (size_t i = 0; i < n; i += sizeof(SwapWord)) {
        SwapWord x, y;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        std::memcpy(a + i, &y, sizeof y);
        std::memcpy(b + i, &x, sizeof x);
    }
}

unsigned char *quickSortMedian3(unsigned char *a, unsigned char *b, unsigned char *c, int mode,
                                ZandrelQSorter &sorter)
{
    if (sorter.compare(mode, a, b) < 0) {
        if (sorter.compare(mode, b, c) < 0)
            return b;
        return sorter.compare(mode, a, c) < 0 ? c : a;
    }
    if (sorter.compare(mode, b, c) > 0)
        return b;
    return sorter.compare(mode, a, c) < 0 ? a : c;
}

void quickSort(void *base, uint32_t count, size_t es, int mode, ZandrelQSorter &sorter)
{
    unsigned char *a = static_cast<unsigned char *>(base);
    size_t n = count;
    const int kind = swapKindFor(base, es);
    for (;;) {
        if (n < 7) {
            insertionSort(a, n, es, mode, sorter, kind);
            return;
        }
        quickSortSwap(a, choosePivot(a, n, es, mode, sorter), es, kind);

        bool swapped = false;
        unsigned char *pa = a + es, *pb = a + es;
        unsigned char *pc = a + (n - 1) * es, *pd = pc;
        for (;;) {
            int r;
            while (pb <= pc && (r = sorter.compare(mode, pb, a)) <= 0) {
                if (r == 0) {
                    swapped = true;
                    quickSortSwap(pa, pb, es, kind);
                    pa += es;
                }
                pb += es;
            }
            while (pb <= pc && (r = sorter.compare(mode, pc, a)) >= 0) {
                if (r == 0) {
                    swapped = true;
                    quickSortSwap(pc, pd, es, kind);
                    pd -= es;
                }
                pc -= es;
            }
            if (pb > pc)
                break;
            quickSortSwap(pb, pc, es, kind);
            swapped = true;
            pb += es;
            pc -= es;
        }
        if (!swapped) {
            insertionSort(a, n, es, mode, sorter, kind);
            return;
        }

        unsigned char *pn = a + n * es;
        size_t r = static_cast<size_t>(pa - a) < static_cast<size_t>(pb - pa)
                       ? static_cast<size_t>(pa - a) : static_cast<size_t>(pb - pa);
        swapRange(a, pb - r, r, kind, es);
        const size_t rightEq = static_cast<size_t>(pd - pc);
        const size_t rightTail = static_cast<size_t>(pn - pd) - es;
        r = rightEq < rightTail ? rightEq : rightTail;
        swapRange(pb, pn - r, r, kind, es);

        const size_t smaller = static_cast<size_t>(pb - pa);
        const size_t larger = static_cast<size_t>(pd - pc);
        if (smaller > es)
            quickSort(a, static_cast<uint32_t>(smaller / es), es, mode, sorter);
        if (larger <= es)
            return;
        a = pn - larger;
        n = larger / es;
    }
}

// Burrows-Wheeler block sort of the bzip2 compressor: a main sort over
// two-byte buckets with a work budget, and a doubling fallback sort for short
// or highly repetitive blocks. Equal rotations must come out in the same
// order as the published compressor's, or the transform origin (and so the
// compressed bytes) would differ, so the procedures are followed exactly.
#include <cstdint>

#include "compress/Bzip2EncodeState.h"

namespace bz2 {
namespace {

// Shares an ftab entry with a bucket's start offset: bzip2 blocks hold at most 900000 bytes, below
// 2097152, so the bit is free. Once marking has begun, offsets must be read with the bit masked
// off.
constexpr uint32_t kSortedMark = 1u << 21;
constexpr int32_t kStackSize = 100;

// ---- Fallback sort --------------------------------------------------------

struct HeadBits {
    // One bit per position in fmap, set where a bucket of still equal rotations begins.
    uint32_t *words;
    void set(int32_t i) { words[i >> 5] |= 1u << (i & 31); }
    void clear(int32_t i) { words[i >> 5] &= ~(1u << (i & 31)); }
    bool isSet(int32_t i) const { return words[i >> 5] & (1u << (i & 31)); }
    uint32_t word(int32_t i) const { return words[i >> 5]; }
};

// Insertion sort of fmap[lo..hi] by eclass, built up from the high end, with a stride of 4 before
// the stride of 1 so that distant entries move in fewer steps.
void fallbackSimpleSort(uint32_t *fmap, const uint32_t *eclass, int32_t lo, int32_t hi)
{
    // An empty range with hi = lo - 1, which partition3 can produce, passes through both loops
    // untouched.
    if (lo == hi)
        return;
    if (hi - lo > 3) {
        for (int32_t i = hi - 4; i >= lo; --i) {
            uint32_t tmp = fmap[i];
            uint32_t key = eclass[tmp];
            int32_t j = i + 4;
            for (; j <= hi && key > eclass[fmap[j]]; j += 4)
                fmap[j - 4] = fmap[j];
            fmap[j - 4] = tmp;
        }
    }
    for (int32_t i = hi - 1; i >= lo; --i) {
        uint32_t tmp = fmap[i];
        uint32_t key = eclass[tmp];
        int32_t j = i + 1;
        for (; j <= hi && key > eclass[fmap[j]]; ++j)
            fmap[j - 1] = fmap[j];
        fmap[j - 1] = tmp;
    }
}

template <class T> inline void swapRange(T *a, int32_t p1, int32_t p2, int32_t n)
{
    for (; n > 0; --n, ++p1, ++p2) {
        T t = a[p1];
        a[p1] = a[p2];
        a[p2] = t;
    }
}

template <class T> inline void swap2(T &a, T &b)
{
    T t = a;
    a = b;
    b = t;
}

// Three-way partition of [lo, hi] around med by key(i); returns the bounds
// of the smaller and greater parts, or false when every key equals med.
template <class Key>
inline bool partition3(uint32_t *a, int32_t lo, int32_t hi, int32_t med, Key key, int32_t &ltEnd, int32_t &gtStart)
{
    // Entries equal to med are parked at the two ends, before ltLo and after gtHi, while unLo and
    // unHi close in on each other. The smaller part gathers behind unLo and the greater one behind
    // unHi.
    int32_t unLo = lo, ltLo = lo, unHi = hi, gtHi = hi;
    for (;;) {
        while (unLo <= unHi) {
            int32_t n = key(a[unLo]) - med;
            if (n == 0) {
                swap2(a[unLo], a[ltLo]);
                ++ltLo;
                ++unLo;
                continue;
            }
            if (n > 0)
                break;
            ++unLo;
        }
        while (unLo <= unHi) {
            int32_t n = key(a[unHi]) - med;
            if (n == 0) {
                swap2(a[unHi], a[gtHi]);
                --gtHi;
                --unHi;
                continue;
            }
            if (n < 0)
                break;
            --unHi;
        }
        if (unLo > unHi)
            break;
        swap2(a[unLo], a[unHi]);
        ++unLo;
        --unHi;
    }
    // The parked ends have met, so there is nothing to split.
    if (gtHi < ltLo)
        return false;
    // Brings the parked entries to the middle, swapping only as many as the shorter stretch holds.
    // Keys 5, 3, 5 with med 5 end as 3, 5, 5 with ltEnd = lo and gtStart = hi + 1, so the greater
    // part is empty; callers must accept empty parts.
    int32_t n = ltLo - lo < unLo - ltLo ? ltLo - lo : unLo - ltLo;
    swapRange(a, lo, unLo - n, n);
    int32_t m = hi - gtHi < gtHi - unHi ? hi - gtHi : gtHi - unHi;
    swapRange(a, unLo, hi - m + 1, m);
    ltEnd = lo + unLo - ltLo - 1;
    gtStart = hi - (gtHi - unHi) + 1;
    return true;
}

void fallbackQSort3(uint32_t *fmap, const uint32_t *eclass, int32_t loSt, int32_t hiSt)
{
    int32_t stackLo[kStackSize], stackHi[kStackSize];
    int32_t sp = 0;
    // Restarts at 0 for every call, so the same input gets the same pivots and the same order
    // among equal keys. The first draw is 1, which picks the middle entry.
    uint32_t r = 0;
    stackLo[sp] = loSt;
    stackHi[sp++] = hiSt;
    auto key = [eclass](uint32_t p) { return static_cast<int32_t>(eclass[p]); };
    while (sp > 0) {
        --sp;
        int32_t lo = stackLo[sp], hi = stackHi[sp];
        if (hi - lo < 10) {
            fallbackSimpleSort(fmap, eclass, lo, hi);
            continue;
        }
        // A pseudo-random pivot guards against the inputs that defeat a median of three.
        r = (r * 7621 + 1) % 32768;
        uint32_t r3 = r % 3;
        uint32_t med = r3 == 0 ? eclass[fmap[lo]] : r3 == 1 ? eclass[fmap[(lo + hi) >> 1]] : eclass[fmap[hi]];
        int32_t n, m;
        if (!partition3(fmap, lo, hi, static_cast<int32_t>(med), key, n, m))
            continue;
        // The larger part is pushed first and the smaller is taken next, which keeps few ranges
        // waiting on the fixed-size stack. Entries equal to the pivot are done and not pushed.
        if (n - lo > hi - m) {
            stackLo[sp] = lo, stackHi[sp++] = n;
            stackLo[sp] = m, stackHi[sp++] = hi;
        } else {
            stackLo[sp] = m, stackHi[sp++] = hi;
            stackLo[sp] = lo, stackHi[sp++] = n;
        }
    }
}

// Doubling sort: eclass doubles as the block's bytes on entry and exit.
void fallbackSort(uint32_t *fmap, uint32_t *eclass, uint32_t *bhtab, int32_t nblock)
{
    int32_t ftab[257] = {};
    int32_t ftabCopy[256];
    uint8_t *bytes = reinterpret_cast<uint8_t *>(eclass);
    HeadBits bh{bhtab};

    for (int32_t i = 0; i < nblock; ++i)
        ++ftab[bytes[i]];
    // Kept because eclass overwrites the block's bytes below; these counts are what allows them to
    // be restored at the end.
    for (int32_t i = 0; i < 256; ++i)
        ftabCopy[i] = ftab[i];
    for (int32_t i = 1; i < 257; ++i)
        ftab[i] += ftab[i - 1];
    // Counting sort on the first byte. Afterwards ftab[b] is the start of bucket b, which is why
    // those positions become bucket heads.
    for (int32_t i = 0; i < nblock; ++i) {
        int32_t k = --ftab[bytes[i]];
        fmap[k] = static_cast<uint32_t>(i);
    }

    int32_t nBhtab = 2 + nblock / 32;
    for (int32_t i = 0; i < nBhtab; ++i)
        bhtab[i] = 0;
    for (int32_t i = 0; i < 256; ++i)
        bh.set(ftab[i]);
    // Sentinels so that the bucket scan stops past the end.
    for (int32_t i = 0; i < 32; ++i) {
        // One scan below looks for a clear bit and another for a set bit; alternating the two past
        // the end stops both.
        bh.set(nblock + 2 * i);
        bh.clear(nblock + 2 * i + 1);
    }

    // At the top of each round fmap is ordered by the first h bytes. Sorting each bucket by the
    // rank of the rotation h bytes further on extends that to 2h bytes.
    for (int32_t h = 1;; h *= 2) {
        int32_t j = 0;
        for (int32_t i = 0; i < nblock; ++i) {
            if (bh.isSet(i))
                j = i;
            // The bucket of rotation fmap[i] becomes the key of the rotation h places before it.
            // With nblock = 8, h = 2 and fmap[i] = 1, k wraps from -1 to 7.
            int32_t k = static_cast<int32_t>(fmap[i]) - h;
            if (k < 0)
                k += nblock;
            eclass[k] = static_cast<uint32_t>(j);
        }

        int32_t notDone = 0;
        int32_t r = -1;
        for (;;) {
            // A bucket still to be split shows as a set bit followed by clear ones, and a settled
            // entry as a set bit followed by another. From heads 1, 1, 0, 0, 1 the scan gets l = 1
            // and r = 3. Whole words are skipped 32 positions at a time.
            int32_t k = r + 1;
            while (bh.isSet(k) && (k & 31))
                ++k;
            if (bh.isSet(k)) {
                while (bh.word(k) == 0xFFFFFFFFu)
                    k += 32;
                while (bh.isSet(k))
                    ++k;
            }
            int32_t l = k - 1;
            if (l >= nblock)
                break;
            while (!bh.isSet(k) && (k & 31))
                ++k;
            if (!bh.isSet(k)) {
                while (bh.word(k) == 0)
                    k += 32;
                while (!bh.isSet(k))
                    ++k;
            }
            r = k - 1;
            if (r >= nblock)
                break;
            if (r > l) {
                notDone += r - l + 1;
                fallbackQSort3(fmap, eclass, l, r);
                // Every change of key starts a new bucket. The 64-bit -1 equals no 32-bit key, so
                // the first entry is marked as well.
                int64_t cc = -1;
                for (int32_t i = l; i <= r; ++i) {
                    uint32_t cc1 = eclass[fmap[i]];
                    if (cc != cc1) {
                        bh.set(i);
                        cc = cc1;
                    }
                }
            }
        }
        // Stops once no bucket holds more than one entry, or once whole rotations have been
        // compared; entries still together then are identical rotations.
        if (h * 2 > nblock || notDone == 0)
            break;
    }

    // Rebuilds the block's bytes over eclass: in sorted order the first bytes ascend, so the saved
    // counts tell which byte each rotation starts with.
    int32_t j = 0;
    for (int32_t i = 0; i < nblock; ++i) {
        while (ftabCopy[j] == 0)
            ++j;
        --ftabCopy[j];
        bytes[fmap[i]] = static_cast<uint8_t>(j);
    }
}

// ---- Main sort ------------------------------------------------------------

struct MainSorter {
    uint32_t *ptr;
    const uint8_t *block;
    // Rank of a position's rotation within its finished big bucket, or 0 while that bucket is
    // unfinished; it lets comparisons end early.
    uint16_t *quadrant;
    uint32_t *ftab;
    int32_t nblock;
    // Work left to spend. Below zero the main sort gives up, and sortBlock falls back to the other
    // method.
    int32_t budget;

    // Tells whether rotation i1 sorts after i2; identical rotations give false. The first 12 bytes
    // are compared without looking at quadrants or charging the budget, which settles the easy
    // cases cheaply.
    bool greater(uint32_t i1, uint32_t i2)
    {
        for (int k = 0; k < 12; ++k, ++i1, ++i2)
            if (block[i1] != block[i2])
                return block[i1] > block[i2];
        // Goes on 8 positions at a time until the whole block is covered. Wrapping is checked only
        // after each step, which relies on the bytes and quadrants mirrored past the block's end.
        for (int32_t k = nblock + 8; k >= 0; k -= 8) {
            for (int q = 0; q < 8; ++q, ++i1, ++i2) {
                if (block[i1] != block[i2])
                    return block[i1] > block[i2];
                // After equal bytes, differing ranks decide at once; equal ranks prove nothing, so
                // the comparison moves on.
                if (quadrant[i1] != quadrant[i2])
                    return quadrant[i1] > quadrant[i2];
            }
            if (i1 >= static_cast<uint32_t>(nblock))
                i1 -= nblock;
            if (i2 >= static_cast<uint32_t>(nblock))
                i2 -= nblock;
            // One unit per 8 positions, so long repeats are what drain the budget.
            --budget;
        }
        return false;
    }

    // Shell sort of ptr[lo..hi] for rotations already known to agree in their first d bytes, so
    // comparing starts at d.
    void simpleSort(int32_t lo, int32_t hi, int32_t d)
    {
        static const int32_t incs[14] = {1,    4,     13,    40,     121,    364,    1093,
                                         3280, 9841, 29524, 88573, 265720, 797161, 2391484};
        int32_t bigN = hi - lo + 1;
        if (bigN < 2)
            return;
        int32_t hp = 0;
        // Starts with the largest increment below the range size: 50 entries are sorted with 40,
        // 13, 4 and 1.
        while (incs[hp] < bigN)
            ++hp;
        for (--hp; hp >= 0; --hp) {
            int32_t h = incs[hp];
            int32_t i = lo + h;
            // Three insertions per budget check.
            for (bool passDone = false; !passDone;) {
                for (int copy = 0; copy < 3; ++copy, ++i) {
                    if (i > hi) {
                        passDone = true;
                        break;
                    }
                    insert(i, h, lo, d);
                }
                // Leaves the range only partly ordered; callers see the negative budget and
                // abandon the whole main sort.
                if (!passDone && budget < 0)
                    return;
            }
        }
    }

    void insert(int32_t i, int32_t h, int32_t lo, int32_t d)
    {
        uint32_t v = ptr[i];
        int32_t j = i;
        // The first look at ptr[j - h] is in range because i is at least lo + h; the test after
        // each step keeps later ones from going below lo.
        while (greater(ptr[j - h] + d, v + d)) {
            ptr[j] = ptr[j - h];
            j -= h;
            if (j <= lo + h - 1)
                break;
        }
        ptr[j] = v;
    }

    static uint8_t median3(uint8_t a, uint8_t b, uint8_t c)
    {
        if (a > b)
            swap2(a, b);
        if (b > c) {
            b = c;
            if (a > b)
                b = a;
        }
        return b;
    }

    // Radix quicksort: splits a range by the byte at depth d, and only the part equal to the pivot
    // moves on to d + 1.
    void quickSort3(int32_t loSt, int32_t hiSt, int32_t dSt)
    {
        int32_t stackLo[kStackSize], stackHi[kStackSize], stackD[kStackSize];
        int32_t sp = 0;
        auto push = [&](int32_t lo, int32_t hi, int32_t d) {
            stackLo[sp] = lo;
            stackHi[sp] = hi;
            stackD[sp] = d;
            ++sp;
        };
        push(loSt, hiSt, dSt);
        while (sp > 0) {
            --sp;
            int32_t lo = stackLo[sp], hi = stackHi[sp], d = stackD[sp];
            // Small ranges, and those agreeing in 15 or more bytes, go to simpleSort. The depth
            // limit also bounds how far the byte reads run past the block's end.
            if (hi - lo < 20 || d > 14) {
                simpleSort(lo, hi, d);
                if (budget < 0)
                    return;
                continue;
            }
            int32_t med = median3(block[ptr[lo] + d], block[ptr[hi] + d], block[ptr[(lo + hi) >> 1] + d]);
            const uint8_t *at = block + d;
            auto key = [at](uint32_t p) { return static_cast<int32_t>(at[p]); };
            int32_t n, m;
            if (!partition3(ptr, lo, hi, med, key, n, m)) {
                // Every entry has the same byte here, so the range is tried again one byte deeper.
                push(lo, hi, d + 1);
                continue;
            }
            int32_t nextLo[3] = {lo, m, n + 1}, nextHi[3] = {n, hi, m - 1}, nextD[3] = {d, d, d + 1};
            auto size = [&](int i) { return nextHi[i] - nextLo[i]; };
            auto swapNext = [&](int a, int b) {
                swap2(nextLo[a], nextLo[b]);
                swap2(nextHi[a], nextHi[b]);
                swap2(nextD[a], nextD[b]);
            };
            // Three exchanges order the parts from largest to smallest. The smallest ends on top
            // of the stack and is handled first, which limits stack growth. Empty parts are
            // harmless, as simpleSort returns at once for them.
            if (size(0) < size(1))
                swapNext(0, 1);
            if (size(1) < size(2))
                swapNext(1, 2);
            if (size(0) < size(1))
                swapNext(0, 1);
            for (int i = 0; i < 3; ++i)
                push(nextLo[i], nextHi[i], nextD[i]);
        }
    }

    // Number of rotations starting with byte b. The entries are read unmasked, so it is valid only
    // before run starts setting kSortedMark.
    int32_t bigFreq(int32_t b) const
    {
        return static_cast<int32_t>(ftab[(b + 1) << 8]) - static_cast<int32_t>(ftab[b << 8]);
    }

    void countBuckets()
    {
        uint8_t *blk = const_cast<uint8_t *>(block);
        for (int32_t i = 65536; i >= 0; --i)
            ftab[i] = 0;
        // Going backwards, the previous byte slides into the low half, so j is always the pair at
        // i and i + 1. Seeding with block[0] pairs the last byte with the first.
        uint32_t j = static_cast<uint32_t>(block[0]) << 8;
        for (int32_t i = nblock - 1; i >= 0; --i) {
            quadrant[i] = 0;
            j = (j >> 8) | (static_cast<uint32_t>(block[i]) << 8);
            ++ftab[j];
        }
        // Comparisons read past the block's end without wrapping, so its beginning is repeated
        // there.
        for (int32_t i = 0; i < kOvershoot; ++i) {
            blk[nblock + i] = block[i];
            quadrant[nblock + i] = 0;
        }
        for (int32_t i = 1; i <= 65536; ++i)
            ftab[i] += ftab[i - 1];
        uint32_t s = static_cast<uint32_t>(block[0]) << 8;
        for (int32_t i = nblock - 1; i >= 0; --i) {
            s = ((s >> 8) | (static_cast<uint32_t>(block[i]) << 8)) & 0xFFFF;
            // Leaves ftab[s] at the start of bucket s. Entry 65536 is never decremented and keeps
            // nblock, the end of the last bucket.
            uint32_t k = --ftab[s];
            ptr[k] = static_cast<uint32_t>(i);
        }
    }

    // Shell sort of the 256 byte values by bucket size, smallest first, so the largest buckets are
    // reached when most of their small buckets have already been placed by scans.
    void orderBigBuckets(int32_t *runningOrder) const
    {
        for (int32_t i = 0; i < 256; ++i)
            runningOrder[i] = i;
        int32_t h = 1;
        do
            h = 3 * h + 1;
        while (h <= 256);
        do {
            h /= 3;
            for (int32_t i = h; i <= 255; ++i) {
                int32_t vv = runningOrder[i];
                int32_t j = i;
                while (bigFreq(runningOrder[j - h]) > bigFreq(vv)) {
                    runningOrder[j] = runningOrder[j - h];
                    j -= h;
                    if (j <= h - 1)
                        break;
                }
                runningOrder[j] = vv;
            }
        } while (h != 1);
    }

    // Returns false when the budget ran out.
    bool run()
    {
        int32_t runningOrder[256];
        bool bigDone[256] = {};
        int32_t copyStart[256], copyEnd[256];
        countBuckets();
        orderBigBuckets(runningOrder);

        for (int32_t i = 0; i <= 255; ++i) {
            int32_t ss = runningOrder[i];
            // Sort the small buckets (ss, j) that earlier scans left unsorted.
            for (int32_t j = 0; j <= 255; ++j) {
                // Bucket (ss, ss) is left out because the two scans below fill it.
                if (j == ss)
                    continue;
                int32_t sb = (ss << 8) + j;
                if (!(ftab[sb] & kSortedMark)) {
                    int32_t lo = static_cast<int32_t>(ftab[sb] & ~kSortedMark);
                    int32_t hi = static_cast<int32_t>(ftab[sb + 1] & ~kSortedMark) - 1;
                    if (hi > lo) {
                        // Both bytes of the bucket are known to agree, so sorting starts at depth
                        // 2.
                        quickSort3(lo, hi, 2);
                        if (budget < 0)
                            return false;
                    }
                }
                ftab[sb] |= kSortedMark;
            }
            // The sorted big bucket ss orders the small buckets (t, ss) for every t.
            for (int32_t j = 0; j <= 255; ++j) {
                copyStart[j] = static_cast<int32_t>(ftab[(j << 8) + ss] & ~kSortedMark);
                copyEnd[j] = static_cast<int32_t>(ftab[(j << 8) + ss + 1] & ~kSortedMark) - 1;
            }
            // Stepping back one byte from each rotation in sorted order gives rotations starting
            // with c1 then ss, already in order, so each takes the next free slot of bucket (c1,
            // ss). copyStart[ss] moves as entries of (ss, ss) are placed, and the loop then reads
            // those too.
            for (int32_t j = static_cast<int32_t>(ftab[ss << 8] & ~kSortedMark); j < copyStart[ss]; ++j) {
                int32_t k = static_cast<int32_t>(ptr[j]) - 1;
                if (k < 0)
                    k += nblock;
                uint8_t c1 = block[k];
                // A finished big bucket already holds its rotations in place and must not be
                // written again.
                if (!bigDone[c1])
                    ptr[copyStart[c1]++] = static_cast<uint32_t>(k);
            }
            // The mirror of the scan above: from the top of the big bucket downwards, filling each
            // bucket from its end.
            for (int32_t j = static_cast<int32_t>(ftab[(ss + 1) << 8] & ~kSortedMark) - 1; j > copyEnd[ss]; --j) {
                int32_t k = static_cast<int32_t>(ptr[j]) - 1;
                if (k < 0)
                    k += nblock;
                uint8_t c1 = block[k];
                if (!bigDone[c1])
                    ptr[copyEnd[c1]--] = static_cast<uint32_t>(k);
            }
            for (int32_t j = 0; j <= 255; ++j)
                ftab[(j << 8) + ss] |= kSortedMark;
            bigDone[ss] = true;
            // After the last big bucket no comparisons follow, so ranks would serve no purpose.
            if (i < 255)
                setQuadrants(ss);
        }
        return true;
    }

    // Ranks within the finished big bucket speed up later comparisons.
    void setQuadrants(int32_t ss)
    {
        int32_t bbStart = static_cast<int32_t>(ftab[ss << 8] & ~kSortedMark);
        int32_t bbSize = static_cast<int32_t>(ftab[(ss + 1) << 8] & ~kSortedMark) - bbStart;
        int32_t shifts = 0;
        // Ranks must fit in 16 bits. A bucket of 200000 is shifted by 2, so ranks 0 to 199999
        // become 0 to 49999, and neighbours may share a value.
        while ((bbSize >> shifts) > 65534)
            ++shifts;
        for (int32_t j = bbSize - 1; j >= 0; --j) {
            uint32_t pos = ptr[bbStart + j];
            uint16_t q = static_cast<uint16_t>(j >> shifts);
            quadrant[pos] = q;
            // Keeps the mirrored quadrants in step with the mirrored bytes.
            if (pos < static_cast<uint32_t>(kOvershoot))
                quadrant[pos + nblock] = q;
        }
    }
};

} // namespace

// Leaves the sorted rotation starts in ptr and the row of the unrotated block in origPtr, which a
// decoder needs as its starting point.
void sortBlock(EncodeState &s)
{
    int32_t nblock = s.nblock;
    if (nblock < 10000) {
        fallbackSort(s.arr1, s.arr2, s.ftab, nblock);
    } else {
        // The quadrants lie in the same memory behind the block and its mirrored bytes; rounding
        // to an even offset aligns them for 16-bit access.
        int32_t q = nblock + kOvershoot;
        if (q & 1)
            ++q;
        // The budget is whole units per byte: a factor of 30 gives 29 / 3 = 9, while 1 to 3 give
        // 0, so the first charge already forces the fallback.
        int32_t wf = s.workFactor < 1 ? 1 : s.workFactor > 100 ? 100 : s.workFactor;
        MainSorter sorter{s.ptr, s.block, reinterpret_cast<uint16_t *>(s.block + q), s.ftab, nblock,
                          nblock * ((wf - 1) / 3)};
        // The fallback derives its order anew and resets the bit table it keeps in ftab, so
        // nothing depends on what the abandoned sort left there.
        if (!sorter.run() || sorter.budget < 0)
            fallbackSort(s.arr1, s.arr2, s.ftab, nblock);
    }
    s.origPtr = -1;
    for (int32_t i = 0; i < nblock; ++i)
        if (s.ptr[i] == 0) {
            s.origPtr = i;
            break;
        }
}

} // namespace bz2

// The block loop of the hash kernels whose message schedule a vector unit
// computes two blocks at a time (an odd last block is scheduled beside
// itself) into one array, the first block's words before the second's: the
// scalar rounds of each pair run while the next pair is scheduled between
// them, the schedule spreading its steps over the pair's two blocks as suits it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zandrel::crypto {

// Schedule(first, second, words) starts the schedule of two blocks into
// words[0..2 kWords); all() finishes it. rounds(st, words, schedule) runs the
// rounds of one block and steps the schedule between them.
template <class Word, int kWords, class Schedule, class Rounds>
__attribute__((always_inline)) inline void compressPairsPrescheduled(Word *st, const uint8_t *p, size_t nblocks,
                                                                     Rounds &&rounds)
{
    constexpr size_t kBlockBytes = 16 * sizeof(Word);
    if (!nblocks)
        return;
    alignas(64) Word wk[2][2][kWords];
    int cur = 0;
    Schedule(p, nblocks > 1 ? p + kBlockBytes : p, wk[cur][0]).all();
    for (;;) {
        const size_t here = nblocks > 1 ? 2 : 1;
        nblocks -= here;
        const uint8_t *next = p + kBlockBytes * here;
        // After the last pair the schedule runs over that pair again, its
        // words unused, so that no block needs a copy of the rounds of its own.
        const uint8_t *scheduled = nblocks ? next : p;
        const size_t left = nblocks ? nblocks : here;
        Schedule schedule(scheduled, left > 1 ? scheduled + kBlockBytes : scheduled, wk[cur ^ 1][0]);
        rounds(st, wk[cur][0], schedule);
        if (here == 2)
            rounds(st, wk[cur][1], schedule);
        if (!nblocks)
            return;
        p = next;
        cur ^= 1;
    }
}

} // namespace zandrel::crypto

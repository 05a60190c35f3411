// Ours and the peer's call timed one after the other in every iteration, in
// turns, so that a change of clock speed (frequent on shared machines, where
// separate benchmarks seconds apart can differ by 15%) reaches both sides
// alike. The "ratio" counter is the median of our time over the peer's.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <type_traits>
#include <vector>

#include "bench/AllocatorState.h"
#include "bench/BenchCheck.h"

namespace benchcheck {

// One pair, in the given order: our time over the peer's.
template <class Ours, class Peer> double pairRatio(bool oursFirst, Ours &ours, Peer &peer)
{
    using Clock = std::chrono::steady_clock;
    auto timed = [](auto &&call) {
        const auto start = Clock::now();
        call();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    double ourTime, peerTime;
    if (oursFirst) {
        ourTime = timed(ours);
        peerTime = timed(peer);
    } else {
        peerTime = timed(peer);
        ourTime = timed(ours);
    }
    return ourTime / peerTime;
}

inline void reportMedianRatio(benchmark::State &state, std::vector<double> &ratios)
{
    if (ratios.empty())
        return;
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    state.counters["ratio"] = ratios[ratios.size() / 2];
}

// An untimed step a row does without. As a settle step it finds nothing wrong.
struct NoStep {
    const char *operator()() const { return nullptr; }
};

template <class Step> constexpr bool kSkipped = std::is_same_v<std::decay_t<Step>, NoStep>;

// The loop of every paired row. prepare() runs untimed before each pair
// (fresh inputs); settle() runs untimed after it, checks what the pair made
// and frees it, so that neither side's result is in the heap while the next
// pair runs, and returns what is wrong (nullptr when nothing is), which ends
// the row with that error. What an untimed step freed is merged before the
// next timed call (mergeFreedBlocks). A side that fails (state.SkipWithError)
// ends the loop too: the library allows no further pause or resume of a
// failed benchmark, so errors are raised only while the timer runs.
template <class Prepare, class Ours, class Peer, class Settle>
void timePairedSteps(benchmark::State &state, Prepare &&prepare, Ours &&ours, Peer &&peer, Settle &&settle)
{
    // The row starts from a heap without the free pages earlier rows left,
    // and the ratios are reserved so that no block of the loop's own stands
    // above the pairs' blocks, which would keep those from merging back.
    std::vector<double> ratios;
    ratios.reserve(size_t(std::min<benchmark::IterationCount>(state.max_iterations, 1 << 16)));
    releaseFreeMemory();
    bool oursFirst = true;
    for (auto _ : state) {
        if constexpr (!kSkipped<Prepare>) {
            state.PauseTiming();
            prepare();
            mergeFreedBlocks();
            state.ResumeTiming();
        }
        ratios.push_back(pairRatio(oursFirst, ours, peer));
        if (state.error_occurred())
            break;
        if constexpr (!kSkipped<Settle>) {
            state.PauseTiming();
            const char *fault = settle();
            mergeFreedBlocks();
            state.ResumeTiming();
            if (fault) {
                check(state, false, fault);
                break;
            }
        }
        oursFirst = !oursFirst;
    }
    reportMedianRatio(state, ratios);
}

template <class Ours, class Peer> void timePaired(benchmark::State &state, Ours &&ours, Peer &&peer)
{
    timePairedSteps(state, NoStep{}, ours, peer, NoStep{});
}

template <class Prepare, class Ours, class Peer>
void timePairedPrepared(benchmark::State &state, Prepare &&prepare, Ours &&ours, Peer &&peer)
{
    timePairedSteps(state, prepare, ours, peer, NoStep{});
}

// As timePaired, with settle() after every pair (see timePairedSteps).
template <class Ours, class Peer, class Settle>
void timePairedSettled(benchmark::State &state, Ours &&ours, Peer &&peer, Settle &&settle)
{
    timePairedSteps(state, NoStep{}, ours, peer, settle);
}

} // namespace benchcheck

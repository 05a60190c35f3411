// Ours and the peer's call timed one after the other in every iteration, in
// turns, so that a change of clock speed (frequent on shared machines, where
// separate benchmarks seconds apart can differ by 15%) reaches both sides
// alike. The "ratio" counter is the median of our time over the peer's.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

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

// A side that fails (state.SkipWithError) ends the loop: the library allows
// no further pause or resume of a failed benchmark.
template <class Ours, class Peer> void timePaired(benchmark::State &state, Ours &&ours, Peer &&peer)
{
    std::vector<double> ratios;
    bool oursFirst = true;
    for (auto _ : state) {
        ratios.push_back(pairRatio(oursFirst, ours, peer));
        if (state.error_occurred())
            break;
        oursFirst = !oursFirst;
    }
    reportMedianRatio(state, ratios);
}

// As timePaired, with prepare() run untimed before every pair (fresh inputs,
// freeing what the previous pair built).
template <class Prepare, class Ours, class Peer>
void timePairedPrepared(benchmark::State &state, Prepare &&prepare, Ours &&ours, Peer &&peer)
{
    std::vector<double> ratios;
    bool oursFirst = true;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        ratios.push_back(pairRatio(oursFirst, ours, peer));
        if (state.error_occurred())
            break;
        oursFirst = !oursFirst;
    }
    reportMedianRatio(state, ratios);
}

} // namespace benchcheck

// Rows that time writing a whole output (a serialization, an emit) into a
// fresh buffer in every iteration. A side is an object with
// write(Output &) -> bool, timed, and sameAsFirst(const Output &) -> bool,
// the untimed check against its first output (which was checked whole). A
// failed write or another output ends the row with an error.
#pragma once

#include <benchmark/benchmark.h>

#include <optional>

#include "bench/BenchCheck.h"
#include "bench/PairedTiming.h"

namespace benchcheck {

// One side; the output is freed within the timed part, as a caller's would be.
template <class Output, class Side> void timeOutputs(benchmark::State &state, Side &side, const char *differs)
{
    for (auto _ : state) {
        Output out;
        const bool written = side.write(out);
        state.PauseTiming();
        const bool same = written && side.sameAsFirst(out);
        state.ResumeTiming();
        if (!check(state, same, differs))
            break;
    }
}

// Both sides in turns (timePairedSettled); each pair's outputs are compared
// and freed untimed.
template <class OurOutput, class PeerOutput, class Ours, class Peer>
void timePairedOutputs(benchmark::State &state, Ours &ours, Peer &peer, const char *oursDiffer,
                       const char *peersDiffer)
{
    std::optional<OurOutput> ourOut;
    std::optional<PeerOutput> peerOut;
    bool oursWritten = false, peersWritten = false;
    timePairedSettled(
        state,
        [&] {
            ourOut.emplace();
            oursWritten = ours.write(*ourOut);
        },
        [&] {
            peerOut.emplace();
            peersWritten = peer.write(*peerOut);
        },
        [&]() -> const char * {
            const bool oursSame = oursWritten && ours.sameAsFirst(*ourOut);
            const bool peersSame = peersWritten && peer.sameAsFirst(*peerOut);
            ourOut.reset();
            peerOut.reset();
            return !oursSame ? oursDiffer : !peersSame ? peersDiffer : nullptr;
        });
}

} // namespace benchcheck

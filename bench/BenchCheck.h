// A benchmark pair counts only when both sides produced the same output: each
// side checks its result against the reference before its timed loop, and a
// mismatch skips the benchmark with an error, prints a FAILED line and makes
// the program exit non-zero, as any other benchmark that ends with an error does.
// Every benchmark program runs through start and runRegistered (or runAll),
// so its peers read the tests' own policies, its files go to its scratch
// folder (bench/BenchScratch.h) and its errors set its exit code.
#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "bench/BenchScratch.h"
#include "core/platform/CpuFeatures.h"
#include "tests/support/PeerPolicy.h"

namespace benchcheck {

inline std::atomic<int> &failures()
{
    static std::atomic<int> count{0};
    return count;
}

// False (and the benchmark marked failed) unless ok. Cheap when ok, for
// checks inside the timed loop.
inline bool check(benchmark::State &state, bool ok, const char *what)
{
    if (ok)
        return true;
    failures().fetch_add(1);
    std::fprintf(stderr, "FAILED: %s\n", what);
    state.SkipWithError(what);
    return false;
}

inline bool check(benchmark::State &state, bool ok, const std::string &what) { return check(state, ok, what.c_str()); }

inline bool sameBytes(const void *a, size_t aSize, const void *b, size_t bSize)
{
    return aSize == bSize && (aSize == 0 || std::memcmp(a, b, aSize) == 0);
}

// A file that a timed run wrote is there with the size it must have: cheap
// enough after every run whose content was compared once before the timing.
inline bool fileHasSize(const std::string &path, uint64_t size)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) == size;
}

// The report in the format the flags chose (--benchmark_format), counting the
// runs that ended with an error (a check that failed, a peer that did not run),
// so the program can fail for them. Made after benchmark::Initialize, which
// reads the flags.
class ErrorCountingReporter : public benchmark::BenchmarkReporter {
public:
    ErrorCountingReporter() : display(benchmark::CreateDefaultDisplayReporter()) {}
    bool ReportContext(const Context &context) override { return display->ReportContext(context); }
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.error_occurred)
                ++errors;
        display->ReportRuns(runs);
    }
    void Finalize() override { display->Finalize(); }
    int errors = 0;

private:
    benchmark::BenchmarkReporter *display;  // the library's own, which it keeps
};

// Before any benchmark is registered or run: the peers' own policies (a
// machine's crypto policy would decide which rows run), the CPU features of
// our kernels, the flags and the scratch folder. False when a flag is not
// known or TMPDIR names no folder.
// ZD_BENCH_CPU_FEATURES (a number, e.g. 0 or 0x440) keeps only those of our
// kernels' CPU features (core/platform/CpuFeatures.h): 0 runs the portable code,
// 0x440 the MULX/ADX big-integer kernels without AVX-512.
inline bool start(int &argc, char **argv)
{
    zdtest::usePeerPolicies();
    if (const char *keep = std::getenv("ZD_BENCH_CPU_FEATURES"); keep && *keep) {
        zandrel::crypto::setCpuFeatureMask(uint32_t(std::strtoul(keep, nullptr, 0)));
        std::fprintf(stderr, "CPU features of our kernels masked to %s\n", keep);
    }
    benchmark::Initialize(&argc, argv);
    return !benchmark::ReportUnrecognizedArguments(argc, argv) && makeScratch();
}

// Runs the registered benchmarks; 1 when any pair's outputs differed or any
// benchmark ended with an error.
inline int runRegistered()
{
    ErrorCountingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (failures() != 0) {
        std::fprintf(stderr, "FAILED: %d benchmark(s) produced output that differs from the peer's\n",
                     failures().load());
        return 1;
    }
    if (reporter.errors != 0) {
        std::fprintf(stderr, "FAILED: %d benchmark run(s) ended with an error\n", reporter.errors);
        return 1;
    }
    return 0;
}

inline int runAll(int argc, char **argv) { return start(argc, argv) ? runRegistered() : 1; }

} // namespace benchcheck

#define BENCHCHECK_MAIN()                                                                                              \
    int main(int argc, char **argv) { return benchcheck::runAll(argc, argv); }

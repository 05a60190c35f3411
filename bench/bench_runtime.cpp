// The runtime's containers and thread pool beside the standard peers, in the
// same run: _zdHashMap insert and lookup of 10k and 100k keys against
// std::unordered_map, and the pool draining 10,000 trivial tasks or a burst
// of 50, and its first-task latency, against std::async.
#include <benchmark/benchmark.h>

#include <atomic>
#include <future>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/objects/ClsBase.h"
#include "core/tasks/ClsTask.h"
#include "core/strings/StringBuffer.h"
#include "core/containers/ZdHashMap.h"
#include "core/tasks/ZdThreadPool.h"

namespace {

const std::vector<std::string> &keysOf(size_t n)
{
    static std::vector<std::string> keys;
    if (keys.size() < n)
        for (size_t i = keys.size(); i < n; ++i)
            keys.push_back("header-name-" + std::to_string(i * 2654435761u));
    return keys;
}

// The map sized for the keys, as the library's callers size theirs.
uint32_t bucketsFor(size_t n) { return uint32_t(n); }

void HashMapInsert(benchmark::State &state)
{
    const size_t n = size_t(state.range(0));
    const auto &keys = keysOf(n);
    for (auto _ : state) {
        _zdHashMap map(bucketsFor(n));
        for (size_t i = 0; i < n; ++i)
            map.insertStr(keys[i].c_str(), "value");
        benchmark::DoNotOptimize(&map);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}

void UnorderedMapInsert(benchmark::State &state)
{
    const size_t n = size_t(state.range(0));
    const auto &keys = keysOf(n);
    for (auto _ : state) {
        std::unordered_map<std::string, std::string> map;
        map.reserve(n);
        for (size_t i = 0; i < n; ++i)
            map[keys[i]] = "value";
        benchmark::DoNotOptimize(&map);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}

void HashMapLookup(benchmark::State &state)
{
    const size_t n = size_t(state.range(0));
    const auto &keys = keysOf(n);
    _zdHashMap map(bucketsFor(n));
    for (size_t i = 0; i < n; ++i)
        map.insertStr(keys[i].c_str(), "value");
    for (auto _ : state)
        for (size_t i = 0; i < n; ++i)
            benchmark::DoNotOptimize(map.lookupKey(keys[i].c_str()));
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}

void UnorderedMapLookup(benchmark::State &state)
{
    const size_t n = size_t(state.range(0));
    const auto &keys = keysOf(n);
    std::unordered_map<std::string, std::string> map;
    for (size_t i = 0; i < n; ++i)
        map[keys[i]] = "value";
    for (auto _ : state)
        for (size_t i = 0; i < n; ++i)
            benchmark::DoNotOptimize(map.find(keys[i]));
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}

BENCHMARK(HashMapInsert)->Arg(10000)->Arg(100000);
BENCHMARK(UnorderedMapInsert)->Arg(10000)->Arg(100000);
BENCHMARK(HashMapLookup)->Arg(10000)->Arg(100000);
BENCHMARK(UnorderedMapLookup)->Arg(10000)->Arg(100000);

class Counter : public ClsBase {
public:
    std::atomic<int> done{0};
};

bool countTask(ClsBase *target, ClsTask *)
{
    static_cast<Counter *>(target)->done.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// Queues n tasks, then waits for all of them.
void runOnPool(Counter &counter, int n)
{
    std::vector<ClsTask *> tasks(static_cast<size_t>(n));
    for (auto &t : tasks) {
        t = ClsTask::createNew();
        t->setTaskFunction(&counter, countTask);
        t->Run();
    }
    for (ClsTask *t : tasks) {
        t->Wait(0);
        t->release();
    }
}

void PoolDrain(benchmark::State &state)
{
    Counter *counter = new Counter();
    for (auto _ : state)
        runOnPool(*counter, int(state.range(0)));
    state.SetItemsProcessed(int64_t(state.iterations() * state.range(0)));
    _zdThreadPool::finalize();
    counter->release();
}

void AsyncDrain(benchmark::State &state)
{
    std::atomic<int> done{0};
    for (auto _ : state) {
        std::vector<std::future<void>> futures;
        futures.reserve(size_t(state.range(0)));
        for (int i = 0; i < state.range(0); ++i)
            futures.push_back(std::async(std::launch::async, [&] { done.fetch_add(1, std::memory_order_relaxed); }));
        for (auto &f : futures)
            f.wait();
    }
    state.SetItemsProcessed(int64_t(state.iterations() * state.range(0)));
}

BENCHMARK(PoolDrain)->Arg(50)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(AsyncDrain)->Arg(50)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

// From Run to the task's end, with the pool already warm.
void PoolFirstTaskLatency(benchmark::State &state)
{
    Counter *counter = new Counter();
    runOnPool(*counter, 1);
    for (auto _ : state)
        runOnPool(*counter, 1);
    _zdThreadPool::finalize();
    counter->release();
}

void AsyncFirstTaskLatency(benchmark::State &state)
{
    std::atomic<int> done{0};
    for (auto _ : state)
        std::async(std::launch::async, [&] { done.fetch_add(1); }).wait();
}

BENCHMARK(PoolFirstTaskLatency)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(AsyncFirstTaskLatency)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

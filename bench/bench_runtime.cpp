// The runtime's containers and thread pool beside the standard peers, in the
// same run: _zdHashMap insert and lookup of 10k and 100k keys against
// std::unordered_map, and the pool draining 10,000 trivial tasks or a burst
// of 50, and its first-task latency, against a plain fixed-size pool of the
// same worker count and std::async (one thread per task). Each side's map
// content and task count is checked before timing. The pool's latency is
// bounded below by the 2 ms poll of ClsTask::Wait.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "bench/BenchCheck.h"
#include "bench/PairedTiming.h"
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

// A key that none of the maps holds.
constexpr const char *kAbsentKey = "header-name-absent";

// Every key with its value, found by the lookup the benchmarks time as well,
// and nothing else.
bool mapHolds(const _zdHashMap &map, size_t n)
{
    const auto &keys = keysOf(n);
    StringBuffer value;
    size_t count = 0;
    map.forEach([&](const char *, ZandrelObject *) { ++count; });
    for (size_t i = 0; i < n; ++i)
        if (!map.lookupStr(keys[i].c_str(), value) || !value.equals("value") || !map.lookupKey(keys[i].c_str()))
            return false;
    return count == n && !map.lookupKey(kAbsentKey);
}

bool mapHolds(const std::unordered_map<std::string, std::string> &map, size_t n)
{
    const auto &keys = keysOf(n);
    for (size_t i = 0; i < n; ++i) {
        auto it = map.find(keys[i]);
        if (it == map.end() || it->second != "value")
            return false;
    }
    return map.size() == n && map.find(kAbsentKey) == map.end();
}

void fill(_zdHashMap &map, size_t n)
{
    const auto &keys = keysOf(n);
    for (size_t i = 0; i < n; ++i)
        map.insertStr(keys[i].c_str(), "value");
}

void fill(std::unordered_map<std::string, std::string> &map, size_t n)
{
    const auto &keys = keysOf(n);
    map.reserve(n);
    for (size_t i = 0; i < n; ++i)
        map[keys[i]] = "value";
}

// A map filled as the insert benchmarks fill theirs holds every key; else the row fails.
template <class Map> bool fillHolds(benchmark::State &state, Map &&map, size_t n)
{
    fill(map, n);
    return benchcheck::check(state, mapHolds(map, n), "the map does not hold every key with its value");
}

void HashMapInsert(benchmark::State &state)
{
    const size_t n = size_t(state.range(0));
    if (!fillHolds(state, _zdHashMap(bucketsFor(n)), n))
        return;
    for (auto _ : state) {
        _zdHashMap map(bucketsFor(n));
        fill(map, n);
        benchmark::DoNotOptimize(&map);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}

void UnorderedMapInsert(benchmark::State &state)
{
    const size_t n = size_t(state.range(0));
    if (!fillHolds(state, std::unordered_map<std::string, std::string>(), n))
        return;
    for (auto _ : state) {
        std::unordered_map<std::string, std::string> map;
        fill(map, n);
        benchmark::DoNotOptimize(&map);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}

void HashMapLookup(benchmark::State &state)
{
    const size_t n = size_t(state.range(0));
    const auto &keys = keysOf(n);
    _zdHashMap map(bucketsFor(n));
    fill(map, n);
    if (!benchcheck::check(state, mapHolds(map, n), "the map does not hold every key with its value"))
        return;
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
    fill(map, n);
    if (!benchcheck::check(state, mapHolds(map, n), "the map does not hold every key with its value"))
        return;
    for (auto _ : state)
        for (size_t i = 0; i < n; ++i)
            benchmark::DoNotOptimize(map.find(keys[i]));
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}

// Both maps in each iteration, in turns: the "ratio" counter is ours over
// std::unordered_map's, unmoved by the clock drifting between benchmarks.
void PairedMapInsert(benchmark::State &state)
{
    const size_t n = size_t(state.range(0));
    if (!fillHolds(state, _zdHashMap(bucketsFor(n)), n) ||
        !fillHolds(state, std::unordered_map<std::string, std::string>(), n))
        return;
    benchcheck::timePaired(
        state,
        [&] {
            _zdHashMap map(bucketsFor(n));
            fill(map, n);
            benchmark::DoNotOptimize(&map);
        },
        [&] {
            std::unordered_map<std::string, std::string> map;
            fill(map, n);
            benchmark::DoNotOptimize(&map);
        });
}

void PairedMapLookup(benchmark::State &state)
{
    const size_t n = size_t(state.range(0));
    const auto &keys = keysOf(n);
    _zdHashMap ours(bucketsFor(n));
    std::unordered_map<std::string, std::string> peer;
    fill(ours, n);
    fill(peer, n);
    if (!benchcheck::check(state, mapHolds(ours, n) && mapHolds(peer, n),
                           "a map does not hold every key with its value"))
        return;
    benchcheck::timePaired(
        state,
        [&] {
            for (size_t i = 0; i < n; ++i)
                benchmark::DoNotOptimize(ours.lookupKey(keys[i].c_str()));
        },
        [&] {
            for (size_t i = 0; i < n; ++i)
                benchmark::DoNotOptimize(peer.find(keys[i]));
        });
}

BENCHMARK(HashMapInsert)->Arg(10000)->Arg(100000);
BENCHMARK(UnorderedMapInsert)->Arg(10000)->Arg(100000);
BENCHMARK(HashMapLookup)->Arg(10000)->Arg(100000);
BENCHMARK(UnorderedMapLookup)->Arg(10000)->Arg(100000);
BENCHMARK(PairedMapInsert)->Arg(10000)->Arg(100000);
BENCHMARK(PairedMapLookup)->Arg(10000)->Arg(100000);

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

// A plain pool of a fixed number of workers over one locked queue.
class FixedPool {
public:
    // Throws std::system_error, with the workers made so far stopped, when a thread cannot start.
    explicit FixedPool(int workers)
    {
        try {
            for (int i = 0; i < workers; ++i)
                m_threads.emplace_back([this] { work(); });
        } catch (const std::system_error &) {
            stop();
            throw;
        }
    }
    ~FixedPool() { stop(); }
    std::future<void> submit(std::function<void()> fn)
    {
        std::packaged_task<void()> task(std::move(fn));
        std::future<void> done = task.get_future();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.push_back(std::move(task));
        }
        m_ready.notify_one();
        return done;
    }

private:
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_ready.notify_all();
        for (auto &t : m_threads)
            t.join();
    }
    void work()
    {
        for (;;) {
            std::packaged_task<void()> task;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_ready.wait(lock, [this] { return m_stop || !m_queue.empty(); });
                if (m_queue.empty())
                    return;
                task = std::move(m_queue.front());
                m_queue.pop_front();
            }
            task();
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::packaged_task<void()>> m_queue;
    std::vector<std::thread> m_threads;
    bool m_stop = false;
};

// The number of workers our pool grows to for a burst of n tasks.
int poolWorkersFor(int n)
{
    Counter *counter = new Counter();
    runOnPool(*counter, n);
    runOnPool(*counter, n);
    const int workers = _zdThreadPool::currentWorkerCount();
    _zdThreadPool::finalize();
    counter->release();
    return workers > 0 ? workers : 1;
}

// Runs a row whose threads may fail to start (std::system_error), which fails the row.
template <class Row> void startingThreads(benchmark::State &state, Row &&row)
{
    try {
        row();
    } catch (const std::system_error &e) {
        benchcheck::check(state, false, std::string("a thread could not start: ") + e.what());
    }
}

bool allRan(benchmark::State &state, int64_t done, int64_t tasksPerIteration)
{
    return benchcheck::check(state, done == int64_t(state.iterations()) * tasksPerIteration,
                             "not every task ran once");
}

void PoolDrain(benchmark::State &state)
{
    Counter *counter = new Counter();
    for (auto _ : state)
        runOnPool(*counter, int(state.range(0)));
    allRan(state, counter->done, state.range(0));
    state.SetItemsProcessed(int64_t(state.iterations() * state.range(0)));
    state.counters["workers"] = _zdThreadPool::currentWorkerCount();
    _zdThreadPool::finalize();
    counter->release();
}

void runOnFixedPool(FixedPool &pool, std::atomic<int> &done, int n)
{
    std::vector<std::future<void>> futures;
    futures.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        futures.push_back(pool.submit([&] { done.fetch_add(1, std::memory_order_relaxed); }));
    for (auto &f : futures)
        f.wait();
}

void FixedPoolDrain(benchmark::State &state)
{
    const int workers = poolWorkersFor(int(state.range(0)));
    startingThreads(state, [&] {
        FixedPool pool(workers);
        std::atomic<int> done{0};
        for (auto _ : state)
            runOnFixedPool(pool, done, int(state.range(0)));
        allRan(state, done, state.range(0));
    });
    state.SetItemsProcessed(int64_t(state.iterations() * state.range(0)));
    state.counters["workers"] = workers;
}

void AsyncDrain(benchmark::State &state)
{
    std::atomic<int> done{0};
    startingThreads(state, [&] {
        for (auto _ : state) {
            std::vector<std::future<void>> futures;
            futures.reserve(size_t(state.range(0)));
            for (int i = 0; i < state.range(0); ++i)
                futures.push_back(
                    std::async(std::launch::async, [&] { done.fetch_add(1, std::memory_order_relaxed); }));
            for (auto &f : futures)
                f.wait();
        }
        allRan(state, done, state.range(0));
    });
    state.SetItemsProcessed(int64_t(state.iterations() * state.range(0)));
}

BENCHMARK(PoolDrain)->Arg(50)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FixedPoolDrain)->Arg(50)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(AsyncDrain)->Arg(50)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

// From Run to the task's end, with the pool already warm; ClsTask::Wait
// polls every 2 ms, which bounds this from below.
void PoolFirstTaskLatency(benchmark::State &state)
{
    Counter *counter = new Counter();
    runOnPool(*counter, 1);
    for (auto _ : state)
        runOnPool(*counter, 1);
    allRan(state, counter->done - 1, 1);
    _zdThreadPool::finalize();
    counter->release();
}

void FixedPoolFirstTaskLatency(benchmark::State &state)
{
    const int workers = poolWorkersFor(1);
    startingThreads(state, [&] {
        FixedPool pool(workers);
        std::atomic<int> done{0};
        runOnFixedPool(pool, done, 1);
        for (auto _ : state)
            runOnFixedPool(pool, done, 1);
        allRan(state, done - 1, 1);
    });
}

void AsyncFirstTaskLatency(benchmark::State &state)
{
    std::atomic<int> done{0};
    startingThreads(state, [&] {
        for (auto _ : state)
            std::async(std::launch::async, [&] { done.fetch_add(1); }).wait();
        allRan(state, done, 1);
    });
}

BENCHMARK(PoolFirstTaskLatency)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(FixedPoolFirstTaskLatency)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(AsyncFirstTaskLatency)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHCHECK_MAIN()

// StringBuffer and DataBuffer appends beside the standard containers a user
// would reach for, in the same run: 1-byte, 64-byte and 16 KiB appends up to
// 1 MiB of content per iteration. Each side's content is checked before timing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/BenchCheck.h"
#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"

namespace {

const size_t kTotal = 1 << 20;

const std::string &chunkOf(size_t n)
{
    static std::string chunks[3] = {std::string(1, 'a'), std::string(64, 'b'), std::string(16384, 'c')};
    return n == 1 ? chunks[0] : n == 64 ? chunks[1] : chunks[2];
}

// Each buffer kind behind the same three calls, so one loop measures them all.
struct SbAppender {
    StringBuffer b;
    void one() { b.appendChar('a'); }
    void chunk(const std::string &c) { b.appendN(c.data(), uint32_t(c.size())); }
    const void *data() const { return b.getString(); }
    size_t size() const { return b.getSize(); }
};

struct StringAppender {
    std::string b;
    void one() { b.push_back('a'); }
    void chunk(const std::string &c) { b.append(c.data(), c.size()); }
    const void *data() const { return b.data(); }
    size_t size() const { return b.size(); }
};

struct DbAppender {
    DataBuffer b;
    void one() { b.appendChar('a'); }
    void chunk(const std::string &c) { b.append(c.data(), uint32_t(c.size())); }
    const void *data() const { return b.getData(); }
    size_t size() const { return b.getSize(); }
};

struct VectorAppender {
    std::vector<uint8_t> b;
    void one() { b.push_back('a'); }
    void chunk(const std::string &c)
    {
        const auto *bytes = reinterpret_cast<const uint8_t *>(c.data());
        b.insert(b.end(), bytes, bytes + c.size());
    }
    const void *data() const { return b.data(); }
    size_t size() const { return b.size(); }
};

// 1 MiB appended byte by byte (n 1) or in chunks of n bytes.
template <typename Appender> void fill(Appender &a, size_t n, const std::string &chunk)
{
    if (n == 1)
        for (size_t i = 0; i < kTotal; ++i)
            a.one();
    else
        for (size_t i = 0; i < kTotal / n; ++i)
            a.chunk(chunk);
}

template <typename Appender> void appendRun(benchmark::State &state)
{
    const size_t n = size_t(state.range(0));
    const std::string &chunk = chunkOf(n);
    {
        Appender a;
        fill(a, n, chunk);
        const std::string expected(kTotal, chunk[0]);
        if (!benchcheck::check(state, benchcheck::sameBytes(a.data(), a.size(), expected.data(), expected.size()),
                               "appended content differs"))
            return;
    }
    for (auto _ : state) {
        Appender a;
        fill(a, n, chunk);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}

void StringBufferAppend(benchmark::State &state) { appendRun<SbAppender>(state); }
void StdStringAppend(benchmark::State &state) { appendRun<StringAppender>(state); }
void DataBufferAppend(benchmark::State &state) { appendRun<DbAppender>(state); }
void StdVectorAppend(benchmark::State &state) { appendRun<VectorAppender>(state); }

} // namespace

BENCHMARK(StringBufferAppend)->Arg(1)->Arg(64)->Arg(16384);
BENCHMARK(StdStringAppend)->Arg(1)->Arg(64)->Arg(16384);
BENCHMARK(DataBufferAppend)->Arg(1)->Arg(64)->Arg(16384);
BENCHMARK(StdVectorAppend)->Arg(1)->Arg(64)->Arg(16384);

BENCHCHECK_MAIN()

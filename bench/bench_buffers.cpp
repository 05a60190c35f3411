// StringBuffer and DataBuffer appends beside the standard containers a user
// would reach for, in the same run: 1-byte, 64-byte and 16 KiB appends up to
// 1 MiB of content per iteration.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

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
};

struct StringAppender {
    std::string b;
    void one() { b.push_back('a'); }
    void chunk(const std::string &c) { b.append(c.data(), c.size()); }
    const void *data() const { return b.data(); }
};

struct DbAppender {
    DataBuffer b;
    void one() { b.appendChar('a'); }
    void chunk(const std::string &c) { b.append(c.data(), uint32_t(c.size())); }
    const void *data() const { return b.getData(); }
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
};

// 1 MiB appended byte by byte (range 1) or in chunks of the range's size.
template <typename Appender> void appendRun(benchmark::State &state)
{
    const size_t n = size_t(state.range(0));
    const std::string &chunk = chunkOf(n);
    for (auto _ : state) {
        Appender a;
        if (n == 1)
            for (size_t i = 0; i < kTotal; ++i)
                a.one();
        else
            for (size_t i = 0; i < kTotal / n; ++i)
                a.chunk(chunk);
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

BENCHMARK_MAIN();

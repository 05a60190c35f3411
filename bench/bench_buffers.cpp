// StringBuffer and DataBuffer appends beside the standard containers a user
// would reach for, in the same run: 1-byte, 64-byte and 16 KiB appends up to
// 1 MiB of content per iteration.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/DataBuffer.h"
#include "core/StringBuffer.h"

namespace {

const size_t kTotal = 1 << 20;

const std::string &chunkOf(size_t n)
{
    static std::string chunks[3] = {std::string(1, 'a'), std::string(64, 'b'), std::string(16384, 'c')};
    return n == 1 ? chunks[0] : n == 64 ? chunks[1] : chunks[2];
}

void StringBufferAppend(benchmark::State &state)
{
    const size_t n = size_t(state.range(0));
    const std::string &chunk = chunkOf(n);
    for (auto _ : state) {
        StringBuffer sb;
        if (n == 1)
            for (size_t i = 0; i < kTotal; ++i)
                sb.appendChar('a');
        else
            for (size_t i = 0; i < kTotal / n; ++i)
                sb.appendN(chunk.data(), uint32_t(n));
        benchmark::DoNotOptimize(sb.getString());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}

void StdStringAppend(benchmark::State &state)
{
    const size_t n = size_t(state.range(0));
    const std::string &chunk = chunkOf(n);
    for (auto _ : state) {
        std::string s;
        if (n == 1)
            for (size_t i = 0; i < kTotal; ++i)
                s.push_back('a');
        else
            for (size_t i = 0; i < kTotal / n; ++i)
                s.append(chunk.data(), n);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}

void DataBufferAppend(benchmark::State &state)
{
    const size_t n = size_t(state.range(0));
    const std::string &chunk = chunkOf(n);
    for (auto _ : state) {
        DataBuffer db;
        if (n == 1)
            for (size_t i = 0; i < kTotal; ++i)
                db.appendChar('a');
        else
            for (size_t i = 0; i < kTotal / n; ++i)
                db.append(chunk.data(), uint32_t(n));
        benchmark::DoNotOptimize(db.getData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}

void StdVectorAppend(benchmark::State &state)
{
    const size_t n = size_t(state.range(0));
    const std::string &chunk = chunkOf(n);
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(chunk.data());
    for (auto _ : state) {
        std::vector<uint8_t> v;
        if (n == 1)
            for (size_t i = 0; i < kTotal; ++i)
                v.push_back('a');
        else
            for (size_t i = 0; i < kTotal / n; ++i)
                v.insert(v.end(), bytes, bytes + n);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}

} // namespace

BENCHMARK(StringBufferAppend)->Arg(1)->Arg(64)->Arg(16384);
BENCHMARK(StdStringAppend)->Arg(1)->Arg(64)->Arg(16384);
BENCHMARK(DataBufferAppend)->Arg(1)->Arg(64)->Arg(16384);
BENCHMARK(StdVectorAppend)->Arg(1)->Arg(64)->Arg(16384);

BENCHMARK_MAIN();

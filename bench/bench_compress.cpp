// CRC-32, inflate, deflate (levels 1, 6, 9) and bzip2 beside zlib and libbz2,
// in the same run, on a text-like and a binary-like corpus. Deflate and
// bzip2 also report the compressed size ("ratio" = compressed / input).
#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "compress/ZandrelBzip2.h"
#include "compress/ZandrelDeflate.h"
#include "os/checksum/ZipCRC.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kInflateSize = 64u << 20;
constexpr size_t kDeflateSize = 8u << 20;
constexpr size_t kBzip2Size = 4u << 20;

// Words of a small vocabulary with Zipf-like frequencies, lines and numbers.
Bytes makeText(size_t n)
{
    static const char *const words[] = {"the",   "hole",  "green", "yardage", "fairway", "par",   "course",
                                        "tee",   "bunker", "device", "score",  "round",   "flag",  "water",
                                        "left",  "right", "shot",  "distance", "update", "golf"};
    std::mt19937 rng(1);
    Bytes out;
    out.reserve(n + 32);
    while (out.size() < n) {
        uint32_t r = rng();
        const char *w = words[(r % 20) * ((r >> 8) % 20) / 20];
        out.insert(out.end(), w, w + std::strlen(w));
        if ((r >> 16) % 11 == 0) {
            std::string num = std::to_string(r % 100000);
            out.push_back(' ');
            out.insert(out.end(), num.begin(), num.end());
        }
        out.push_back((r >> 24) % 13 == 0 ? '\n' : ' ');
    }
    out.resize(n);
    return out;
}

// Records of slowly changing integers and some noise, as in a track log.
Bytes makeBinary(size_t n)
{
    std::mt19937 rng(2);
    Bytes out;
    out.reserve(n + 16);
    uint32_t lat = 0x12345678, lon = 0x0ABCDEF0, t = 0;
    while (out.size() < n) {
        lat += rng() % 64;
        lon -= rng() % 64;
        t += 1;
        uint32_t fields[4] = {lat, lon, t, rng() % 7 == 0 ? static_cast<uint32_t>(rng()) : 0};
        const uint8_t *p = reinterpret_cast<const uint8_t *>(fields);
        out.insert(out.end(), p, p + sizeof fields);
    }
    out.resize(n);
    return out;
}

const Bytes &corpus(int kind, size_t n)
{
    static Bytes cache[2][3];
    int slot = n == kInflateSize ? 0 : n == kDeflateSize ? 1 : 2;
    Bytes &c = cache[kind][slot];
    if (c.empty())
        c = kind == 0 ? makeText(n) : makeBinary(n);
    return c;
}

DataBuffer toDb(const Bytes &b)
{
    DataBuffer db;
    db.append(b.data(), static_cast<uint32_t>(b.size()));
    return db;
}

Bytes zlibRawDeflate(const Bytes &in, int level)
{
    z_stream zs{};
    deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&zs, in.size()));
    zs.next_in = const_cast<Bytef *>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// The inflate corpus deflated by zlib at level 6, made once per kind.
const Bytes &packedCorpus(int kind)
{
    static Bytes cache[2];
    if (cache[kind].empty())
        cache[kind] = zlibRawDeflate(corpus(kind, kInflateSize), 6);
    return cache[kind];
}

void setCounters(benchmark::State &state, size_t in, size_t compressed)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in));
    state.counters["ratio"] = static_cast<double>(compressed) / static_cast<double>(in);
}

// --- CRC-32

void Crc32Ours(benchmark::State &state)
{
    const Bytes &data = corpus(1, kInflateSize);
    for (auto _ : state) {
        ZipCRC crc;
        crc.updateCrc(data.data(), static_cast<uint32_t>(data.size()));
        benchmark::DoNotOptimize(crc.getCrc());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void Crc32Zlib(benchmark::State &state)
{
    const Bytes &data = corpus(1, kInflateSize);
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, data.data(), static_cast<uInt>(data.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

// --- Inflate (range 0: text, 1: binary)

void InflateOurs(benchmark::State &state)
{
    const Bytes &data = corpus(static_cast<int>(state.range(0)), kInflateSize);
    DataBuffer packed = toDb(packedCorpus(static_cast<int>(state.range(0))));
    LogNull log;
    for (auto _ : state) {
        DataBuffer out;
        out.ensureBuffer(static_cast<uint32_t>(data.size()));
        if (!ZandrelDeflate::inflateData(false, packed, out, false, nullptr, 0, log) || out.getSize() != data.size())
            state.SkipWithError("inflate failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void InflateZlib(benchmark::State &state)
{
    const Bytes &data = corpus(static_cast<int>(state.range(0)), kInflateSize);
    const Bytes &packed = packedCorpus(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Bytes out(data.size());
        z_stream zs{};
        inflateInit2(&zs, -15);
        zs.next_in = const_cast<Bytef *>(packed.data());
        zs.avail_in = static_cast<uInt>(packed.size());
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        if (inflate(&zs, Z_FINISH) != Z_STREAM_END)
            state.SkipWithError("zlib inflate failed");
        inflateEnd(&zs);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

// --- Deflate (range 0: level, range 1: text or binary)

void DeflateOurs(benchmark::State &state)
{
    const Bytes &data = corpus(static_cast<int>(state.range(1)), kDeflateSize);
    DataBuffer in = toDb(data);
    LogNull log;
    size_t size = 0;
    for (auto _ : state) {
        DataBuffer out;
        if (!ZandrelDeflate::deflateFromSource(false, in, out, static_cast<int32_t>(state.range(0)), false, nullptr,
                                               log))
            state.SkipWithError("deflate failed");
        size = out.getSize();
    }
    setCounters(state, data.size(), size);
}

void DeflateZlib(benchmark::State &state)
{
    const Bytes &data = corpus(static_cast<int>(state.range(1)), kDeflateSize);
    size_t size = 0;
    for (auto _ : state)
        size = zlibRawDeflate(data, static_cast<int>(state.range(0))).size();
    setCounters(state, data.size(), size);
}

// --- bzip2 at block size 9 (range 0: text or binary)

Bytes libbz2Compress(const Bytes &in, int blockSize)
{
    unsigned int n = static_cast<unsigned int>(in.size() + in.size() / 100 + 600);
    Bytes out(n);
    BZ2_bzBuffToBuffCompress(reinterpret_cast<char *>(out.data()), &n,
                             const_cast<char *>(reinterpret_cast<const char *>(in.data())),
                             static_cast<unsigned int>(in.size()), blockSize, 0, 30);
    out.resize(n);
    return out;
}

void Bzip2CompressOurs(benchmark::State &state)
{
    const Bytes &data = corpus(static_cast<int>(state.range(0)), kBzip2Size);
    Bytes out(data.size() + data.size() / 100 + 600);
    size_t size = 0;
    for (auto _ : state) {
        ZandrelBzip2 bz;
        uint32_t n = static_cast<uint32_t>(out.size());
        if (!bz.compressMemory(out.data(), &n, data.data(), static_cast<uint32_t>(data.size()), 9))
            state.SkipWithError("bzip2 compress failed");
        size = n;
    }
    setCounters(state, data.size(), size);
}

void Bzip2CompressLibbz2(benchmark::State &state)
{
    const Bytes &data = corpus(static_cast<int>(state.range(0)), kBzip2Size);
    size_t size = 0;
    for (auto _ : state)
        size = libbz2Compress(data, 9).size();
    setCounters(state, data.size(), size);
}

void Bzip2DecompressOurs(benchmark::State &state)
{
    const Bytes &data = corpus(static_cast<int>(state.range(0)), kBzip2Size);
    Bytes packed = libbz2Compress(data, 9);
    Bytes out(data.size());
    for (auto _ : state) {
        ZandrelBzip2 bz;
        uint32_t n = static_cast<uint32_t>(out.size());
        if (!bz.decompressMemory(out.data(), &n, packed.data(), static_cast<uint32_t>(packed.size())) ||
            n != data.size())
            state.SkipWithError("bzip2 decompress failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void Bzip2DecompressLibbz2(benchmark::State &state)
{
    const Bytes &data = corpus(static_cast<int>(state.range(0)), kBzip2Size);
    Bytes packed = libbz2Compress(data, 9);
    Bytes out(data.size());
    for (auto _ : state) {
        unsigned int n = static_cast<unsigned int>(out.size());
        if (BZ2_bzBuffToBuffDecompress(reinterpret_cast<char *>(out.data()), &n,
                                       reinterpret_cast<char *>(packed.data()),
                                       static_cast<unsigned int>(packed.size()), 0, 0) != BZ_OK)
            state.SkipWithError("libbz2 decompress failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

} // namespace

BENCHMARK(Crc32Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Crc32Zlib)->Unit(benchmark::kMillisecond);
BENCHMARK(InflateOurs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(InflateZlib)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(DeflateOurs)->ArgsProduct({{1, 6, 9}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(DeflateZlib)->ArgsProduct({{1, 6, 9}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(Bzip2CompressOurs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Bzip2CompressLibbz2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Bzip2DecompressOurs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Bzip2DecompressLibbz2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

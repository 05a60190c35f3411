// CRC-32, inflate, deflate (levels 1, 6, 9) and bzip2 beside zlib and libbz2,
// in the same run, on a text-like and a binary-like corpus. Deflate and
// bzip2 also report the compressed size ("ratio" = compressed / input). Every
// side's output is checked before timing: checksums and inflated bytes equal,
// compressed streams that the peer expands back to the input. Both inflate
// sides, and both sides of each compressor, write into an output block
// allocated once.
#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchCheck.h"
#include "bench/PairedTiming.h"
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

// zlib's raw deflate into out, which is sized once for the worst case; the
// stream's size, 0 when zlib did not finish it.
size_t zlibRawDeflateInto(const Bytes &in, int level, Bytes &out)
{
    z_stream zs{};
    if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return 0;
    if (out.size() < deflateBound(&zs, in.size()))
        out.resize(deflateBound(&zs, in.size()));
    zs.next_in = const_cast<Bytef *>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const size_t size = deflate(&zs, Z_FINISH) == Z_STREAM_END ? zs.total_out : 0;
    deflateEnd(&zs);
    return size;
}

Bytes zlibRawDeflate(const Bytes &in, int level)
{
    Bytes out;
    out.resize(zlibRawDeflateInto(in, level, out));
    return out;
}

// zlib's raw inflate of a whole stream; empty when it does not end cleanly.
Bytes zlibRawInflate(const uint8_t *in, size_t n, size_t expected)
{
    Bytes out(expected + 1);
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK)
        return Bytes();
    zs.next_in = const_cast<Bytef *>(in);
    zs.avail_in = static_cast<uInt>(n);
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const bool ended = inflate(&zs, Z_FINISH) == Z_STREAM_END;
    out.resize(ended ? zs.total_out : 0);
    inflateEnd(&zs);
    return out;
}

Bytes libbz2Decompress(const uint8_t *in, size_t n, size_t expected)
{
    Bytes out(expected + 1);
    unsigned int size = static_cast<unsigned int>(out.size());
    const bool ok = BZ2_bzBuffToBuffDecompress(reinterpret_cast<char *>(out.data()), &size,
                                               const_cast<char *>(reinterpret_cast<const char *>(in)),
                                               static_cast<unsigned int>(n), 0, 0) == BZ_OK;
    out.resize(ok ? size : 0);
    return out;
}

bool same(const Bytes &a, const uint8_t *b, size_t n) { return benchcheck::sameBytes(a.data(), a.size(), b, n); }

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
    ZipCRC check;
    check.updateCrc(data.data(), static_cast<uint32_t>(data.size()));
    if (!benchcheck::check(state, check.getCrc() == crc32(0, data.data(), static_cast<uInt>(data.size())),
                           "CRC-32 differs from zlib's"))
        return;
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
    ZipCRC check;
    check.updateCrc(data.data(), static_cast<uint32_t>(data.size()));
    if (!benchcheck::check(state, check.getCrc() == crc32(0, data.data(), static_cast<uInt>(data.size())),
                           "CRC-32 differs from ours"))
        return;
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
    DataBuffer out;
    out.ensureBuffer(static_cast<uint32_t>(data.size()));
    auto expand = [&] {
        out.clearData();
        return ZandrelDeflate::inflateData(false, packed, out, false, nullptr, 0, log);
    };
    if (!benchcheck::check(state, expand() && same(data, out.getData(), out.getSize()),
                           "inflated bytes differ from the input"))
        return;
    for (auto _ : state)
        if (!benchcheck::check(state, expand(), "inflate failed"))
            break;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void InflateZlib(benchmark::State &state)
{
    const Bytes &data = corpus(static_cast<int>(state.range(0)), kInflateSize);
    const Bytes &packed = packedCorpus(static_cast<int>(state.range(0)));
    Bytes out(data.size());
    auto expand = [&] {
        z_stream zs{};
        if (inflateInit2(&zs, -15) != Z_OK)
            return false;
        zs.next_in = const_cast<Bytef *>(packed.data());
        zs.avail_in = static_cast<uInt>(packed.size());
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        const bool ended = inflate(&zs, Z_FINISH) == Z_STREAM_END;
        inflateEnd(&zs);
        return ended;
    };
    if (!benchcheck::check(state, expand() && out == data, "zlib's inflated bytes differ from the input"))
        return;
    for (auto _ : state)
        if (!benchcheck::check(state, expand(), "zlib inflate failed"))
            break;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

// --- Deflate (range 0: level, range 1: text or binary)

bool ourDeflate(const DataBuffer &in, int level, DataBuffer &out, LogBase &log)
{
    out.clearData();
    return ZandrelDeflate::deflateFromSource(false, in, out, level, false, nullptr, log);
}

void DeflateOurs(benchmark::State &state)
{
    const Bytes &data = corpus(static_cast<int>(state.range(1)), kDeflateSize);
    const int level = static_cast<int>(state.range(0));
    DataBuffer in = toDb(data);
    LogNull log;
    DataBuffer out;
    if (!benchcheck::check(state, ourDeflate(in, level, out, log) &&
                                      same(zlibRawInflate(out.getData(), out.getSize(), data.size()), data.data(),
                                           data.size()),
                           "zlib does not inflate our stream to the input"))
        return;
    const size_t size = out.getSize();
    for (auto _ : state)
        if (!benchcheck::check(state, ourDeflate(in, level, out, log) && out.getSize() == size,
                               "deflate failed or made another stream"))
            break;
    setCounters(state, data.size(), size);
}

void DeflateZlib(benchmark::State &state)
{
    const Bytes &data = corpus(static_cast<int>(state.range(1)), kDeflateSize);
    const int level = static_cast<int>(state.range(0));
    const Bytes packed = zlibRawDeflate(data, level);
    if (!benchcheck::check(state, !packed.empty() && zlibRawInflate(packed.data(), packed.size(), data.size()) == data,
                           "zlib does not inflate its own stream to the input"))
        return;
    Bytes out;
    for (auto _ : state)
        if (!benchcheck::check(state, zlibRawDeflateInto(data, level, out) == packed.size(),
                               "zlib's deflate failed or made another stream"))
            break;
    setCounters(state, data.size(), packed.size());
}

// --- bzip2 at block size 9 (range 0: text or binary)

// libbz2's stream of in at the block size, written into out (sized once); its
// size, 0 when libbz2 failed.
unsigned int libbz2CompressInto(const Bytes &in, int blockSize, Bytes &out)
{
    unsigned int n = static_cast<unsigned int>(in.size() + in.size() / 100 + 600);
    if (out.size() < n)
        out.resize(n);
    const int status = BZ2_bzBuffToBuffCompress(reinterpret_cast<char *>(out.data()), &n,
                                                const_cast<char *>(reinterpret_cast<const char *>(in.data())),
                                                static_cast<unsigned int>(in.size()), blockSize, 0, 30);
    return status == BZ_OK ? n : 0;
}

Bytes libbz2Compress(const Bytes &in, int blockSize)
{
    Bytes out;
    out.resize(libbz2CompressInto(in, blockSize, out));
    return out;
}

void Bzip2CompressOurs(benchmark::State &state)
{
    const Bytes &data = corpus(static_cast<int>(state.range(0)), kBzip2Size);
    Bytes out(data.size() + data.size() / 100 + 600);
    auto compress = [&] {
        ZandrelBzip2 bz;
        uint32_t n = static_cast<uint32_t>(out.size());
        return bz.compressMemory(out.data(), &n, data.data(), static_cast<uint32_t>(data.size()), 9) ? n : 0u;
    };
    const uint32_t size = compress();
    if (!benchcheck::check(state, size != 0 && libbz2Decompress(out.data(), size, data.size()) == data,
                           "libbz2 does not expand our stream to the input"))
        return;
    for (auto _ : state)
        if (!benchcheck::check(state, compress() == size, "bzip2 compress failed or made another stream"))
            break;
    setCounters(state, data.size(), size);
}

void Bzip2CompressLibbz2(benchmark::State &state)
{
    const Bytes &data = corpus(static_cast<int>(state.range(0)), kBzip2Size);
    const Bytes packed = libbz2Compress(data, 9);
    if (!benchcheck::check(state, !packed.empty() && libbz2Decompress(packed.data(), packed.size(), data.size()) == data,
                           "libbz2 does not expand its own stream to the input"))
        return;
    Bytes out;
    for (auto _ : state)
        if (!benchcheck::check(state, libbz2CompressInto(data, 9, out) == packed.size(),
                               "libbz2 compress failed or made another stream"))
            break;
    setCounters(state, data.size(), packed.size());
}

// Expands packed into out with our decoder; false unless it gives expected bytes.
bool oursExpand(const Bytes &packed, Bytes &out, size_t expected)
{
    ZandrelBzip2 bz;
    uint32_t n = static_cast<uint32_t>(out.size());
    return bz.decompressMemory(out.data(), &n, packed.data(), static_cast<uint32_t>(packed.size())) && n == expected;
}

bool libbz2Expand(const Bytes &packed, Bytes &out, size_t expected)
{
    unsigned int n = static_cast<unsigned int>(out.size());
    return BZ2_bzBuffToBuffDecompress(reinterpret_cast<char *>(out.data()), &n,
                                      const_cast<char *>(reinterpret_cast<const char *>(packed.data())),
                                      static_cast<unsigned int>(packed.size()), 0, 0) == BZ_OK &&
           n == expected;
}

template <class Expand> void bzip2DecompressRun(benchmark::State &state, const char *what, Expand &&expand)
{
    const Bytes &data = corpus(static_cast<int>(state.range(0)), kBzip2Size);
    const Bytes packed = libbz2Compress(data, 9);
    Bytes out(data.size());
    if (!benchcheck::check(state, expand(packed, out, data.size()) && out == data,
                           std::string(what) + "-expanded bytes differ from the input"))
        return;
    for (auto _ : state)
        if (!benchcheck::check(state, expand(packed, out, data.size()), std::string(what) + " decompress failed"))
            break;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void Bzip2DecompressOurs(benchmark::State &state) { bzip2DecompressRun(state, "bzip2", oursExpand); }

void Bzip2DecompressLibbz2(benchmark::State &state) { bzip2DecompressRun(state, "libbz2", libbz2Expand); }

// Both decoders in turns on the same stream (bench/PairedTiming.h); "ratio" is ours over libbz2's.
void Bzip2DecompressPaired(benchmark::State &state)
{
    const Bytes &data = corpus(static_cast<int>(state.range(0)), kBzip2Size);
    const Bytes packed = libbz2Compress(data, 9);
    Bytes ours(data.size()), theirs(data.size());
    if (!benchcheck::check(state, oursExpand(packed, ours, data.size()) && ours == data,
                           "bzip2-expanded bytes differ from the input") ||
        !benchcheck::check(state, libbz2Expand(packed, theirs, data.size()) && theirs == data,
                           "libbz2-expanded bytes differ from the input"))
        return;
    bool ok = true;
    benchcheck::timePaired(
        state, [&] { ok = oursExpand(packed, ours, data.size()) && ok; },
        [&] { ok = libbz2Expand(packed, theirs, data.size()) && ok; });
    benchcheck::check(state, ok, "a timed decompress failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2 * data.size()));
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
BENCHMARK(Bzip2DecompressPaired)->Arg(0)->Arg(1)->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHCHECK_MAIN()

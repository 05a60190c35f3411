// CRC-32, inflate, deflate (levels 1, 6, 9) and bzip2 beside zlib and libbz2,
// in the same run, on a text-like and a binary-like corpus. The Paired rows
// time both sides in every iteration and report "ratio", ours over the
// peer's; the rows of one side report throughput and, for the compressors,
// the compressed size ("compressed_x_input", as the paired rows do for both
// sides). Every side's output is checked: checksums and inflated bytes
// equal, compressed streams that the peer expands back to the input, and
// every later stream the same as the first. Both inflate sides, and both
// sides of each compressor, write into an output block allocated once.
#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/AllocatorState.h"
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

// zlib's raw inflate of a whole stream into out[0, room); the size, or
// nothing when the stream does not end cleanly within room.
std::optional<size_t> zlibRawInflateInto(const uint8_t *in, size_t n, uint8_t *out, size_t room)
{
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK)
        return std::nullopt;
    zs.next_in = const_cast<Bytef *>(in);
    zs.avail_in = static_cast<uInt>(n);
    zs.next_out = out;
    zs.avail_out = static_cast<uInt>(room);
    const bool ended = inflate(&zs, Z_FINISH) == Z_STREAM_END;
    const size_t size = zs.total_out;
    inflateEnd(&zs);
    return ended ? std::optional<size_t>(size) : std::nullopt;
}

// A whole stream inflated; empty when it does not end cleanly (or is longer than expected).
Bytes zlibRawInflate(const uint8_t *in, size_t n, size_t expected)
{
    Bytes out(expected + 1);
    out.resize(zlibRawInflateInto(in, n, out.data(), out.size()).value_or(0));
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

// The first n bytes of an output block (a stream written into it).
Bytes firstBytes(const Bytes &block, size_t n) { return Bytes(block.begin(), block.begin() + std::ptrdiff_t(n)); }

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
    state.counters["compressed_x_input"] = static_cast<double>(compressed) / static_cast<double>(in);
}

// A paired compressor row: both sides' sizes, and the pair's throughput.
void setPairedCounters(benchmark::State &state, size_t in, size_t ours, size_t peer, const char *peerName)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2 * in));
    state.counters["compressed_x_input_ours"] = static_cast<double>(ours) / static_cast<double>(in);
    state.counters[std::string("compressed_x_input_") + peerName] = static_cast<double>(peer) / static_cast<double>(in);
}

// --- CRC-32

uint32_t ourCrc32(const Bytes &data)
{
    ZipCRC crc;
    crc.updateCrc(data.data(), static_cast<uint32_t>(data.size()));
    return crc.getCrc();
}

uint32_t zlibCrc32(const Bytes &data) { return static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size()))); }

template <class Crc> void crc32Run(benchmark::State &state, Crc &&crc)
{
    const Bytes &data = corpus(1, kInflateSize);
    if (!benchcheck::check(state, ourCrc32(data) == zlibCrc32(data), "CRC-32 differs from zlib's"))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(crc(data));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void Crc32Ours(benchmark::State &state) { crc32Run(state, ourCrc32); }

void Crc32Zlib(benchmark::State &state) { crc32Run(state, zlibCrc32); }

// Both in turns on the same 64 MiB (bench/PairedTiming.h); "ratio" is ours over zlib's.
void PairedCrc32(benchmark::State &state)
{
    const Bytes &data = corpus(1, kInflateSize);
    const uint32_t want = zlibCrc32(data);
    uint32_t ours = 0, theirs = 0;
    benchcheck::timePairedSettled(
        state, [&] { ours = ourCrc32(data); }, [&] { theirs = zlibCrc32(data); },
        [&]() -> const char * {
            return ours != want ? "CRC-32 differs from zlib's" : theirs != want ? "zlib's CRC-32 changed" : nullptr;
        });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2 * data.size()));
}

// --- Inflate (range 0: text, 1: binary), each side into an output block
// allocated once

bool ourInflate(const DataBuffer &packed, DataBuffer &out, LogBase &log)
{
    out.clearData();
    return ZandrelDeflate::inflateData(false, packed, out, false, nullptr, 0, log);
}

// Fills out, which has the inflated size.
bool zlibInflateInto(const Bytes &packed, Bytes &out)
{
    return zlibRawInflateInto(packed.data(), packed.size(), out.data(), out.size()) == out.size();
}

// Both sides' inputs and outputs for one corpus.
struct InflateCase {
    explicit InflateCase(int kind)
        : data(corpus(kind, kInflateSize)), packed(packedCorpus(kind)), ourPacked(toDb(packed)), theirOut(data.size())
    {
        ourOut.ensureBuffer(static_cast<uint32_t>(data.size()));
    }
    bool oursRight() const { return same(data, ourOut.getData(), ourOut.getSize()); }
    bool theirsRight() const { return theirOut == data; }

    const Bytes &data;
    const Bytes &packed;
    DataBuffer ourPacked;
    DataBuffer ourOut;
    Bytes theirOut;
    LogNull log;
};

void InflateOurs(benchmark::State &state)
{
    InflateCase c(static_cast<int>(state.range(0)));
    if (!benchcheck::check(state, ourInflate(c.ourPacked, c.ourOut, c.log) && c.oursRight(),
                           "inflated bytes differ from the input"))
        return;
    for (auto _ : state)
        if (!benchcheck::check(state, ourInflate(c.ourPacked, c.ourOut, c.log), "inflate failed"))
            break;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.data.size()));
}

void InflateZlib(benchmark::State &state)
{
    InflateCase c(static_cast<int>(state.range(0)));
    if (!benchcheck::check(state, zlibInflateInto(c.packed, c.theirOut) && c.theirsRight(),
                           "zlib's inflated bytes differ from the input"))
        return;
    for (auto _ : state)
        if (!benchcheck::check(state, zlibInflateInto(c.packed, c.theirOut), "zlib inflate failed"))
            break;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.data.size()));
}

// Both in turns on the same stream; each pair's outputs are compared with the
// input untimed. "ratio" is ours over zlib's.
void PairedInflate(benchmark::State &state)
{
    InflateCase c(static_cast<int>(state.range(0)));
    bool oursDone = false, theirsDone = false;
    benchcheck::timePairedSettled(
        state, [&] { oursDone = ourInflate(c.ourPacked, c.ourOut, c.log); },
        [&] { theirsDone = zlibInflateInto(c.packed, c.theirOut); },
        [&]() -> const char * {
            return !(oursDone && c.oursRight())       ? "inflated bytes differ from the input"
                   : !(theirsDone && c.theirsRight()) ? "zlib's inflated bytes differ from the input"
                                                      : nullptr;
        });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2 * c.data.size()));
}

// --- Deflate (range 0: level, range 1: text or binary)

bool ourDeflate(const DataBuffer &in, int level, DataBuffer &out, LogBase &log)
{
    out.clearData();
    return ZandrelDeflate::deflateFromSource(false, in, out, level, false, nullptr, log);
}

// One corpus at one level: both sides' output blocks and their first
// streams, which the first runs make (and size the blocks), each inflated
// back to the input by zlib.
struct DeflateCase {
    explicit DeflateCase(benchmark::State &state)
        : data(corpus(static_cast<int>(state.range(1)), kDeflateSize)), level(static_cast<int>(state.range(0))),
          in(toDb(data))
    {
    }
    bool makeOurFirst()
    {
        ourFirst.clearData();
        return ourDeflate(in, level, ourOut, log) && ourFirst.appendDb(ourOut) &&
               inflatesToInput(ourFirst.getData(), ourFirst.getSize());
    }
    bool makeTheirFirst()
    {
        theirFirst = firstBytes(theirOut, zlibRawDeflateInto(data, level, theirOut));
        return !theirFirst.empty() && inflatesToInput(theirFirst.data(), theirFirst.size());
    }
    bool inflatesToInput(const uint8_t *stream, size_t n) const { return zlibRawInflate(stream, n, data.size()) == data; }
    bool oursAsFirst() const { return ourOut.equals(ourFirst); }
    bool theirsAsFirst(size_t n) const { return same(theirFirst, theirOut.data(), n); }

    const Bytes &data;
    const int level;
    DataBuffer in;
    LogNull log;
    DataBuffer ourOut, ourFirst;
    Bytes theirOut, theirFirst;
};

void DeflateOurs(benchmark::State &state)
{
    DeflateCase c(state);
    if (!benchcheck::check(state, c.makeOurFirst(), "zlib does not inflate our stream to the input"))
        return;
    for (auto _ : state)
        if (!benchcheck::check(state, ourDeflate(c.in, c.level, c.ourOut, c.log) && c.ourOut.getSize() == c.ourFirst.getSize(),
                               "deflate failed or made another stream"))
            break;
    setCounters(state, c.data.size(), c.ourFirst.getSize());
}

void DeflateZlib(benchmark::State &state)
{
    DeflateCase c(state);
    if (!benchcheck::check(state, c.makeTheirFirst(), "zlib does not inflate its own stream to the input"))
        return;
    for (auto _ : state)
        if (!benchcheck::check(state, zlibRawDeflateInto(c.data, c.level, c.theirOut) == c.theirFirst.size(),
                               "zlib's deflate failed or made another stream"))
            break;
    setCounters(state, c.data.size(), c.theirFirst.size());
}

// Both in turns at the same level; each pair's streams are compared with the
// first ones untimed. "ratio" is ours over zlib's.
void PairedDeflate(benchmark::State &state)
{
    DeflateCase c(state);
    if (!benchcheck::check(state, c.makeOurFirst(), "zlib does not inflate our stream to the input") ||
        !benchcheck::check(state, c.makeTheirFirst(), "zlib does not inflate its own stream to the input"))
        return;
    bool oursDone = false;
    size_t theirSize = 0;
    benchcheck::timePairedSettled(
        state, [&] { oursDone = ourDeflate(c.in, c.level, c.ourOut, c.log); },
        [&] { theirSize = zlibRawDeflateInto(c.data, c.level, c.theirOut); },
        [&]() -> const char * {
            return !(oursDone && c.oursAsFirst())   ? "deflate failed or made another stream"
                   : !c.theirsAsFirst(theirSize) ? "zlib's deflate failed or made another stream"
                                                 : nullptr;
        });
    setPairedCounters(state, c.data.size(), c.ourFirst.getSize(), c.theirFirst.size(), "zlib");
}

// --- bzip2 at block size 9 (range 0: text or binary)

// Sizes out (once) for the largest bzip2 stream of in.
void makeBzip2Room(const Bytes &in, Bytes &out)
{
    const size_t room = in.size() + in.size() / 100 + 600;
    if (out.size() < room)
        out.resize(room);
}

// libbz2's stream of in at the block size, written into out (sized once); its
// size, 0 when libbz2 failed.
unsigned int libbz2CompressInto(const Bytes &in, int blockSize, Bytes &out)
{
    makeBzip2Room(in, out);
    unsigned int n = static_cast<unsigned int>(out.size());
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

// Our stream of in at block size 9, written into out (sized once); its size,
// 0 when we failed.
uint32_t ourBzip2CompressInto(const Bytes &in, Bytes &out)
{
    makeBzip2Room(in, out);
    ZandrelBzip2 bz;
    uint32_t n = static_cast<uint32_t>(out.size());
    return bz.compressMemory(out.data(), &n, in.data(), static_cast<uint32_t>(in.size()), 9) ? n : 0u;
}

// One corpus: both sides' output blocks and their first streams, which the
// first runs make (and size the blocks), each expanded back to the input by
// libbz2.
struct Bzip2CompressCase {
    explicit Bzip2CompressCase(int kind) : data(corpus(kind, kBzip2Size)) {}
    bool makeOurFirst()
    {
        ourFirst = firstBytes(ourOut, ourBzip2CompressInto(data, ourOut));
        return expandsToInput(ourFirst);
    }
    bool makeTheirFirst()
    {
        theirFirst = firstBytes(theirOut, libbz2CompressInto(data, 9, theirOut));
        return expandsToInput(theirFirst);
    }
    bool expandsToInput(const Bytes &stream) const
    {
        return !stream.empty() && libbz2Decompress(stream.data(), stream.size(), data.size()) == data;
    }

    const Bytes &data;
    Bytes ourOut, ourFirst, theirOut, theirFirst;
};

void Bzip2CompressOurs(benchmark::State &state)
{
    Bzip2CompressCase c(static_cast<int>(state.range(0)));
    if (!benchcheck::check(state, c.makeOurFirst(), "libbz2 does not expand our stream to the input"))
        return;
    for (auto _ : state)
        if (!benchcheck::check(state, ourBzip2CompressInto(c.data, c.ourOut) == c.ourFirst.size(),
                               "bzip2 compress failed or made another stream"))
            break;
    setCounters(state, c.data.size(), c.ourFirst.size());
}

void Bzip2CompressLibbz2(benchmark::State &state)
{
    Bzip2CompressCase c(static_cast<int>(state.range(0)));
    if (!benchcheck::check(state, c.makeTheirFirst(), "libbz2 does not expand its own stream to the input"))
        return;
    for (auto _ : state)
        if (!benchcheck::check(state, libbz2CompressInto(c.data, 9, c.theirOut) == c.theirFirst.size(),
                               "libbz2 compress failed or made another stream"))
            break;
    setCounters(state, c.data.size(), c.theirFirst.size());
}

// Both in turns on the same input; each pair's streams are compared with the
// first ones untimed. "ratio" is ours over libbz2's.
void PairedBzip2Compress(benchmark::State &state)
{
    Bzip2CompressCase c(static_cast<int>(state.range(0)));
    if (!benchcheck::check(state, c.makeOurFirst(), "libbz2 does not expand our stream to the input") ||
        !benchcheck::check(state, c.makeTheirFirst(), "libbz2 does not expand its own stream to the input"))
        return;
    size_t ourSize = 0, theirSize = 0;
    benchcheck::timePairedSettled(
        state, [&] { ourSize = ourBzip2CompressInto(c.data, c.ourOut); },
        [&] { theirSize = libbz2CompressInto(c.data, 9, c.theirOut); },
        [&]() -> const char * {
            return !same(c.ourFirst, c.ourOut.data(), ourSize)       ? "bzip2 compress failed or made another stream"
                   : !same(c.theirFirst, c.theirOut.data(), theirSize) ? "libbz2 compress failed or made another stream"
                                                                       : nullptr;
        });
    setPairedCounters(state, c.data.size(), c.ourFirst.size(), c.theirFirst.size(), "libbz2");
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
BENCHMARK(PairedCrc32)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(InflateOurs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(InflateZlib)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PairedInflate)->Arg(0)->Arg(1)->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(DeflateOurs)->ArgsProduct({{1, 6, 9}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(DeflateZlib)->ArgsProduct({{1, 6, 9}, {0, 1}})->Unit(benchmark::kMillisecond);
// Level 9 takes seconds a call: fewer pairs.
BENCHMARK(PairedDeflate)->ArgsProduct({{1}, {0, 1}})->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(PairedDeflate)->ArgsProduct({{6}, {0, 1}})->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(PairedDeflate)->ArgsProduct({{9}, {0, 1}})->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(Bzip2CompressOurs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Bzip2CompressLibbz2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PairedBzip2Compress)->Arg(0)->Arg(1)->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(Bzip2DecompressOurs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Bzip2DecompressLibbz2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Bzip2DecompressPaired)->Arg(0)->Arg(1)->Iterations(6)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (!benchcheck::start(argc, argv))
        return 1;
    benchcheck::useResidentHeap();
    return benchcheck::runRegistered();
}

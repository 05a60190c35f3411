// The JSON parser and emitter beside RapidJSON's Document::Parse (copying
// its strings, and in situ) and Writer on one 50 MB document (many small
// objects, long strings, deep arrays), and path stores on fresh and on
// existing paths. The Paired rows time both sides in every iteration and
// report "ratio", ours over RapidJSON's; the paired parse also reports each
// parser's peak memory above the input.
#include <benchmark/benchmark.h>

#if !__has_include(<rapidjson/document.h>)
#error "bench_json needs RapidJSON (Debian package rapidjson-dev)"
#endif
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <string>

#include "bench/AllocatorState.h"
#include "bench/BenchCheck.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "json/ClsJsonObject.h"
#include "bench/OutputTiming.h"
#include "bench/PairedTiming.h"
#include "bench/PeakMemory.h"

namespace {

constexpr size_t kDocBytes = 50u << 20;

const std::string &document()
{
    static const std::string doc = [] {
        std::string s = "{\"records\":[";
        s.reserve(kDocBytes + 4096);
        char buf[160];
        for (int i = 0; s.size() < kDocBytes * 6 / 10; ++i) {
            std::snprintf(buf, sizeof buf, "%s{\"id\":%d,\"name\":\"user %d\",\"ok\":%s,\"score\":%d.25,\"tag\":null}",
                          i ? "," : "", i, i, i % 2 ? "true" : "false", i % 1000);
            s += buf;
        }
        s += "],\"texts\":[";
        const std::string text(4000, 'x');
        for (int i = 0; s.size() < kDocBytes * 9 / 10; ++i)
            s += std::string(i ? "," : "") + "\"" + text + "\\n\\\"" + std::to_string(i) + "\\u00e9\"";
        s += "],\"deep\":[";
        for (int i = 0; s.size() < kDocBytes; ++i)
            s += std::string(i ? "," : "") + std::string(200, '[') + "1" + std::string(200, ']');
        s += "]}";
        return s;
    }();
    return doc;
}

// Our emitted text, read back by RapidJSON, equals its own tree of the document.
bool readsBackAsDocument(const StringBuffer &emitted)
{
    const std::string &doc = document();
    rapidjson::Document theirs;
    rapidjson::Document ours;
    theirs.Parse(doc.data(), doc.size());
    ours.Parse(emitted.getString(), emitted.getSize());
    return !theirs.HasParseError() && !ours.HasParseError() && ours == theirs;
}

// Our tree of the document and its first emit, which RapidJSON reads back as
// its own tree of the document (ok false otherwise).
struct OurEmit {
    OurEmit() : obj(ClsJsonObject::createNewCls())
    {
        const std::string &doc = document();
        DataBuffer bytes;
        bytes.append(doc.data(), uint32_t(doc.size()));
        ok = obj->loadJson(bytes, log) && write(first) && readsBackAsDocument(first);
    }
    ~OurEmit() { obj->release(); }
    OurEmit(const OurEmit &) = delete;
    OurEmit &operator=(const OurEmit &) = delete;

    bool write(StringBuffer &out) { return obj->emitToSb(out, log); }
    bool sameAsFirst(const StringBuffer &out) const
    {
        return benchcheck::sameBytes(out.getString(), out.getSize(), first.getString(), first.getSize());
    }

    LogNull log;
    ClsJsonObject *obj;
    StringBuffer first;
    bool ok = false;
};

// Both parsers must build the same document before their times mean anything.
bool sameDocument() { return OurEmit().ok; }

// Each tree is freed untimed and its blocks merged (bench/AllocatorState.h).
void BM_Parse_Ours(benchmark::State &state)
{
    const std::string &doc = document();
    LogNull log;
    for (auto _ : state) {
        state.PauseTiming();
        ClsJsonObject *obj = ClsJsonObject::createNewCls();
        DataBuffer bytes;
        bytes.append(doc.data(), uint32_t(doc.size()));
        state.ResumeTiming();
        const bool ok = obj->loadJson(bytes, log);
        state.PauseTiming();
        obj->release();
        benchcheck::mergeFreedBlocks();
        if (!benchcheck::check(state, ok, "a timed parse of ours failed"))
            break;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * doc.size()));
}

void BM_Parse_RapidJson(benchmark::State &state)
{
    const std::string &doc = document();
    for (auto _ : state) {
        rapidjson::Document *d = new rapidjson::Document();
        d->Parse(doc.data(), doc.size());
        const bool ok = !d->HasParseError();
        state.PauseTiming();
        delete d;
        benchcheck::mergeFreedBlocks();
        if (!benchcheck::check(state, ok, "a timed parse of RapidJSON's failed"))
            break;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * doc.size()));
}

// Each parser's peak resident memory above the input it was given, as a
// multiple of the input's size ("peak_x_input_ours", "peak_x_input_rapidjson"),
// and ours over RapidJSON's ("peak_ratio").
void reportParsePeaks(benchmark::State &state)
{
    const std::string &doc = document();
    LogNull log;
    DataBuffer bytes;
    bytes.append(doc.data(), uint32_t(doc.size()));
    ClsJsonObject *obj = ClsJsonObject::createNewCls();
    const double ours = benchcheck::peakAboveBytes([&] { obj->loadJson(bytes, log); });
    obj->release();
    auto *theirs = new rapidjson::Document();
    const double peer = benchcheck::peakAboveBytes([&] { theirs->Parse(doc.data(), doc.size()); });
    delete theirs;
    state.counters["peak_x_input_ours"] = ours / double(doc.size());
    state.counters["peak_x_input_rapidjson"] = peer / double(doc.size());
    state.counters["peak_ratio"] = peer > 0 ? ours / peer : 0;
}

// The two parsers in turns (bench/PairedTiming.h), each on a fresh copy of
// the document and freeing its tree untimed; "ratio" is ours over RapidJSON's.
// In situ, RapidJSON's strings stay in its own mutable copy of the document,
// as ours stay in our buffer; both copies are made untimed.
void pairedParse(benchmark::State &state, bool insitu)
{
    const std::string &doc = document();
    LogNull log;
    ClsJsonObject *obj = nullptr;
    rapidjson::Document *theirs = nullptr;
    DataBuffer bytes;
    std::string text;
    bool ok = true;
    auto freeBoth = [&] {
        if (obj)
            obj->release();
        delete theirs;
    };
    benchcheck::timePairedPrepared(
        state,
        [&] {
            freeBoth();
            obj = ClsJsonObject::createNewCls();
            theirs = new rapidjson::Document();
            bytes.clearData();
            bytes.append(doc.data(), uint32_t(doc.size()));
            if (insitu)
                text = doc;
        },
        [&] { ok = obj->loadJson(bytes, log) && ok; },
        [&] {
            ok = !(insitu ? theirs->ParseInsitu(text.data()) : theirs->Parse(doc.data(), doc.size())).HasParseError() &&
                 ok;
        });
    freeBoth();
    benchcheck::check(state, ok, "a timed parse failed");
    state.SetBytesProcessed(int64_t(state.iterations() * doc.size()));
}

void BM_Paired_Parse(benchmark::State &state)
{
    reportParsePeaks(state);
    pairedParse(state, false);
}

void BM_Paired_ParseInsitu(benchmark::State &state) { pairedParse(state, true); }

// RapidJSON's tree of the document and its first emit, which it reads back
// as the same tree.
struct RapidJsonEmit {
    RapidJsonEmit()
    {
        const std::string &doc = document();
        tree.Parse(doc.data(), doc.size());
        rapidjson::Document back;
        ok = !tree.HasParseError() && write(first) && !back.Parse(first.GetString(), first.GetSize()).HasParseError() &&
             back == tree;
    }

    bool write(rapidjson::StringBuffer &out) const
    {
        rapidjson::Writer<rapidjson::StringBuffer> writer(out);
        return tree.Accept(writer);
    }
    bool sameAsFirst(const rapidjson::StringBuffer &out) const
    {
        return benchcheck::sameBytes(out.GetString(), out.GetSize(), first.GetString(), first.GetSize());
    }

    rapidjson::Document tree;
    rapidjson::StringBuffer first;
    bool ok = false;
};

// Every output has the first one's bytes, compared untimed (bench/OutputTiming.h).
void BM_Emit_Ours(benchmark::State &state)
{
    OurEmit ours;
    if (benchcheck::check(state, ours.ok, "our emit does not read back as the document"))
        benchcheck::timeOutputs<StringBuffer>(state, ours, "a timed emit of ours differs");
    state.SetBytesProcessed(int64_t(state.iterations() * document().size()));
}

void BM_Emit_RapidJson(benchmark::State &state)
{
    RapidJsonEmit theirs;
    if (benchcheck::check(state, theirs.ok, "RapidJSON's emit does not read back as its tree"))
        benchcheck::timeOutputs<rapidjson::StringBuffer>(state, theirs, "a timed emit of RapidJSON's differs");
    state.SetBytesProcessed(int64_t(state.iterations() * document().size()));
}

// Both emitters in turns; "ratio" is ours over RapidJSON's Writer.
void BM_Paired_Emit(benchmark::State &state)
{
    OurEmit ours;
    RapidJsonEmit theirs;
    if (benchcheck::check(state, ours.ok, "our emit does not read back as the document") &&
        benchcheck::check(state, theirs.ok, "RapidJSON's emit does not read back as its tree"))
        benchcheck::timePairedOutputs<StringBuffer, rapidjson::StringBuffer>(
            state, ours, theirs, "a timed emit of ours differs", "a timed emit of RapidJSON's differs");
    state.SetBytesProcessed(int64_t(state.iterations() * 2 * document().size()));
}

// 100,000 stores on paths of 100 objects with 1,000 members each.
void updateStrings(ClsJsonObject &obj, LogBase &log)
{
    char path[48];
    for (int i = 0; i < 100000; ++i) {
        std::snprintf(path, sizeof path, "group%d.key%d", i / 1000, i % 1000);
        obj.updateString(path, "value", log);
    }
}

void BM_UpdateString_FreshPaths(benchmark::State &state)
{
    LogNull log;
    for (auto _ : state) {
        ClsJsonObject *obj = ClsJsonObject::createNewCls();
        updateStrings(*obj, log);
        state.PauseTiming();
        obj->release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations() * 100000));
}

void BM_UpdateString_ExistingPaths(benchmark::State &state)
{
    LogNull log;
    ClsJsonObject *obj = ClsJsonObject::createNewCls();
    updateStrings(*obj, log);
    for (auto _ : state)
        updateStrings(*obj, log);
    state.SetItemsProcessed(int64_t(state.iterations() * 100000));
    obj->release();
}

} // namespace

BENCHMARK(BM_Parse_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse_RapidJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paired_Parse)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Paired_ParseInsitu)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Emit_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Emit_RapidJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paired_Emit)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_UpdateString_FreshPaths)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateString_ExistingPaths)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (!benchcheck::start(argc, argv))
        return 1;
    benchcheck::useResidentHeap();
    if (!sameDocument()) {
        std::fprintf(stderr, "FAILED: bench_json: the two parsers built different documents\n");
        return 1;
    }
    return benchcheck::runRegistered();
}

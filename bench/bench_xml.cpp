// The XML parser and serializer beside libxml2 (xmlReadMemory, xmlDocDumpMemory)
// on the same generated documents, and the text cursor's meta-tag scan beside
// a plain strcasestr/memchr loop, in one run. Counters report the heap the
// parsed tree holds and the parse's peak resident memory above the input as a
// multiple of its size (peak_x_input, ours and libxml2's on their own rows).
#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/BenchCheck.h"
#include "core/log/LogBase.h"
#include "core/strings/ParseEngine.h"
#include "core/strings/StringBuffer.h"
#include "xml/ClsXml.h"
#include "bench/PeakMemory.h"

namespace {

enum Shape { kFlat, kAttributes, kLargeText };

// Flat: a million small elements (~20 MB); attribute-heavy (~20 MB); large text nodes (~100 MB).
const std::string &document(Shape shape)
{
    static std::string docs[3];
    std::string &s = docs[shape];
    if (!s.empty())
        return s;
    s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>";
    if (shape == kFlat) {
        for (int i = 0; i < 1000000; ++i)
            s += "<item>v" + std::to_string(i) + "</item>\n";
    } else if (shape == kAttributes) {
        for (int i = 0; i < 100000; ++i)
            s += "<rec id=\"" + std::to_string(i) +
                 "\" name=\"name &amp; more\" a=\"1\" b=\"two\" c=\"three\" d=\"four\" e=\"five\" f=\"six\"/>\n"
                 "<rec2 x=\"" + std::to_string(i) + "\" y=\"&lt;y&gt;\" z=\"zzzzzzzzzz\"/>\n";
    } else {
        const std::string chunk(1000, 'x');
        std::string text;
        for (int k = 0; k < 1000; ++k)
            text += chunk + (k % 10 == 0 ? " &amp; " : " ");
        for (int i = 0; i < 100; ++i)
            s += "<t n=\"" + std::to_string(i) + "\">" + text + "</t>\n";
    }
    s += "</root>\n";
    return s;
}

// Heap bytes in use (both parsers allocate through malloc), in KB.
long heapKb()
{
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
}

void setSize(benchmark::State &state, Shape shape)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document(shape).size()));
}

void ZandrelParse(benchmark::State &state)
{
    const Shape shape = Shape(state.range(0));
    StringBuffer text;
    text.appendN(document(shape).data(), uint32_t(document(shape).size()));
    LogNull log;
    ClsXml *probe = ClsXml::create();
    state.counters["peak_x_input"] =
        benchcheck::peakAboveBytes([&] { probe->loadXml(text, true, log); }) / double(text.getSize());
    ClsBase::releaseIfValid(probe);
    long treeKb = 0;
    for (auto _ : state) {
        ClsXml *xml = ClsXml::create();
        const long before = heapKb();
        benchmark::DoNotOptimize(xml->loadXml(text, true, log));
        treeKb = heapKb() - before;
        state.PauseTiming();
        ClsBase::releaseIfValid(xml);
        state.ResumeTiming();
    }
    state.counters["tree_MB"] = double(treeKb) / 1024;
    setSize(state, shape);
}

void LibxmlParse(benchmark::State &state)
{
    const Shape shape = Shape(state.range(0));
    const std::string &doc = document(shape);
    xmlDocPtr probe = nullptr;
    state.counters["peak_x_input"] = benchcheck::peakAboveBytes([&] {
        probe = xmlReadMemory(doc.data(), int(doc.size()), "bench.xml", nullptr, XML_PARSE_HUGE);
    }) / double(doc.size());
    xmlFreeDoc(probe);
    long treeKb = 0;
    for (auto _ : state) {
        const long before = heapKb();
        xmlDocPtr d = xmlReadMemory(doc.data(), int(doc.size()), "bench.xml", nullptr, XML_PARSE_HUGE);
        treeKb = heapKb() - before;
        benchmark::DoNotOptimize(d);
        state.PauseTiming();
        xmlFreeDoc(d);
        state.ResumeTiming();
    }
    state.counters["tree_MB"] = double(treeKb) / 1024;
    setSize(state, shape);
}

void ZandrelSerialize(benchmark::State &state)
{
    const Shape shape = Shape(state.range(0));
    StringBuffer text;
    text.appendN(document(shape).data(), uint32_t(document(shape).size()));
    LogNull log;
    ClsXml *xml = ClsXml::create();
    xml->loadXml(text, true, log);
    for (auto _ : state) {
        StringBuffer out;
        xml->getXml(true, out, log);
        benchmark::DoNotOptimize(out.getSize());
    }
    ClsBase::releaseIfValid(xml);
    setSize(state, shape);
}

void LibxmlSerialize(benchmark::State &state)
{
    const Shape shape = Shape(state.range(0));
    const std::string &doc = document(shape);
    xmlDocPtr d = xmlReadMemory(doc.data(), int(doc.size()), "bench.xml", nullptr, XML_PARSE_HUGE | XML_PARSE_NOBLANKS);
    for (auto _ : state) {
        xmlChar *mem = nullptr;
        int size = 0;
        xmlDocDumpMemory(d, &mem, &size);
        benchmark::DoNotOptimize(size);
        xmlFree(mem);
    }
    xmlFreeDoc(d);
    setSize(state, shape);
}

// A 5 MB HTML body with a meta tag every few kilobytes, as a server might send.
const std::string &htmlBody()
{
    static std::string s;
    if (!s.empty())
        return s;
    s = "<html><head><title>t</title>";
    while (s.size() < (5u << 20)) {
        s += "<META http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">";
        s += "<p class='x'>";
        s += std::string(3000, 'a');
        s += "</p>\n";
    }
    s += "</head></html>";
    return s;
}

void CursorMetaScan(benchmark::State &state)
{
    ParseEngine cursor(htmlBody().c_str());
    StringBuffer tag;
    for (auto _ : state) {
        cursor.setFromSb(cursor.textBuffer());
        size_t found = 0;
        while (cursor.seekTo("<meta")) {
            tag.weakClear();
            cursor.captureToUnquotedChar('>', tag);
            cursor.nextChar();
            ++found;
        }
        benchmark::DoNotOptimize(found);
        state.counters["tags"] = double(found);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(htmlBody().size()));
}

void PlainMetaScan(benchmark::State &state)
{
    const std::string &body = htmlBody();
    std::string tag;
    for (auto _ : state) {
        size_t found = 0;
        for (const char *p = body.c_str(); (p = strcasestr(p, "<meta")) != nullptr;) {
            const char *end = static_cast<const char *>(std::memchr(p, '>', body.c_str() + body.size() - p));
            if (!end)
                break;
            tag.assign(p, end);
            p = end + 1;
            ++found;
        }
        benchmark::DoNotOptimize(found);
        state.counters["tags"] = double(found);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
}

} // namespace

BENCHMARK(ZandrelParse)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LibxmlParse)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ZandrelSerialize)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LibxmlSerialize)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(CursorMetaScan)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainMetaScan)->Unit(benchmark::kMillisecond);

BENCHCHECK_MAIN()

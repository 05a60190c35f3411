// The XML parser and serializer beside libxml2 (xmlReadMemory, xmlDocDumpMemory)
// on the same generated documents, and the text cursor's meta-tag scan beside
// a plain strcasestr/memchr loop, in one run. Every parse must hold all the
// document's elements, every serialization must read back whole and every
// scan must find every tag, or the row ends with an error. Counters report the heap the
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

// The elements under the root of each document.
int32_t expectedChildren(Shape shape) { return shape == kFlat ? 1000000 : shape == kAttributes ? 200000 : 100; }

// Our tree holds every element under its root.
bool oursComplete(ClsXml &xml, Shape shape) { return xml.getNumChildren() == expectedChildren(shape); }

// libxml2's document holds every element under its root.
bool libxmlComplete(xmlDocPtr d, Shape shape)
{
    const xmlNodePtr root = d ? xmlDocGetRootElement(d) : nullptr;
    return root && xmlChildElementCount(root) == static_cast<unsigned long>(expectedChildren(shape));
}

std::string shapeName(Shape shape)
{
    return shape == kFlat ? "flat document" : shape == kAttributes ? "attribute-heavy document" : "large-text document";
}

// Each iteration's tree is checked untimed, where it is freed.
void ZandrelParse(benchmark::State &state)
{
    const Shape shape = Shape(state.range(0));
    StringBuffer text;
    text.appendN(document(shape).data(), uint32_t(document(shape).size()));
    LogNull log;
    ClsXml *probe = ClsXml::create();
    bool ok = false;
    state.counters["peak_x_input"] =
        benchcheck::peakAboveBytes([&] { ok = probe->loadXml(text, true, log); }) / double(text.getSize());
    ok = ok && oursComplete(*probe, shape);
    ClsBase::releaseIfValid(probe);
    if (!benchcheck::check(state, ok, "our parse of the " + shapeName(shape) + " lost elements or failed"))
        return;
    long treeKb = 0;
    for (auto _ : state) {
        ClsXml *xml = ClsXml::create();
        const long before = heapKb();
        ok = xml->loadXml(text, true, log);
        treeKb = heapKb() - before;
        state.PauseTiming();
        ok = ok && oursComplete(*xml, shape);
        ClsBase::releaseIfValid(xml);
        if (!benchcheck::check(state, ok, "a timed parse of ours failed"))
            break;
        state.ResumeTiming();
    }
    state.counters["tree_MB"] = double(treeKb) / 1024;
    setSize(state, shape);
}

xmlDocPtr libxmlRead(const std::string &doc, int options)
{
    return xmlReadMemory(doc.data(), int(doc.size()), "bench.xml", nullptr, options);
}

void LibxmlParse(benchmark::State &state)
{
    const Shape shape = Shape(state.range(0));
    const std::string &doc = document(shape);
    xmlDocPtr probe = nullptr;
    state.counters["peak_x_input"] =
        benchcheck::peakAboveBytes([&] { probe = libxmlRead(doc, XML_PARSE_HUGE); }) / double(doc.size());
    const bool ok = libxmlComplete(probe, shape);
    xmlFreeDoc(probe);
    if (!benchcheck::check(state, ok, "libxml2's parse of the " + shapeName(shape) + " lost elements or failed"))
        return;
    long treeKb = 0;
    for (auto _ : state) {
        const long before = heapKb();
        xmlDocPtr d = libxmlRead(doc, XML_PARSE_HUGE);
        treeKb = heapKb() - before;
        state.PauseTiming();
        const bool complete = libxmlComplete(d, shape);
        xmlFreeDoc(d);
        if (!benchcheck::check(state, complete, "a timed parse of libxml2's failed"))
            break;
        state.ResumeTiming();
    }
    state.counters["tree_MB"] = double(treeKb) / 1024;
    setSize(state, shape);
}

// A serialization holds the whole document when libxml2 reads every element back from it.
bool serializedWhole(const char *text, size_t size, Shape shape)
{
    xmlDocPtr d = xmlReadMemory(text, int(size), "out.xml", nullptr, XML_PARSE_HUGE);
    const bool ok = libxmlComplete(d, shape);
    xmlFreeDoc(d);
    return ok;
}

// The first output is read back whole; every later one has its size.
void ZandrelSerialize(benchmark::State &state)
{
    const Shape shape = Shape(state.range(0));
    StringBuffer text;
    text.appendN(document(shape).data(), uint32_t(document(shape).size()));
    LogNull log;
    ClsXml *xml = ClsXml::create();
    StringBuffer first;
    const bool ok = xml->loadXml(text, true, log) && xml->getXml(true, first, log) &&
                    serializedWhole(first.getString(), first.getSize(), shape);
    if (benchcheck::check(state, ok, "our serialization of the " + shapeName(shape) + " does not read back whole")) {
        for (auto _ : state) {
            StringBuffer out;
            if (!benchcheck::check(state, xml->getXml(true, out, log) && out.getSize() == first.getSize(),
                                   "a timed serialization of ours differs"))
                break;
        }
    }
    ClsBase::releaseIfValid(xml);
    setSize(state, shape);
}

void LibxmlSerialize(benchmark::State &state)
{
    const Shape shape = Shape(state.range(0));
    xmlDocPtr d = libxmlRead(document(shape), XML_PARSE_HUGE | XML_PARSE_NOBLANKS);
    xmlChar *mem = nullptr;
    int first = 0;
    if (d)
        xmlDocDumpMemory(d, &mem, &first);
    const bool ok = mem && serializedWhole(reinterpret_cast<const char *>(mem), size_t(first), shape);
    xmlFree(mem);
    if (benchcheck::check(state, ok, "libxml2's serialization of the " + shapeName(shape) + " does not read back whole")) {
        for (auto _ : state) {
            mem = nullptr;
            int size = 0;
            xmlDocDumpMemory(d, &mem, &size);
            const bool same = mem && size == first;
            xmlFree(mem);
            if (!benchcheck::check(state, same, "a timed serialization of libxml2's differs"))
                break;
        }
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

// The meta tags in the body, as both scans must find them.
size_t metaTags()
{
    static const size_t count = [] {
        size_t n = 0;
        for (size_t at = htmlBody().find("<META"); at != std::string::npos; at = htmlBody().find("<META", at + 1))
            ++n;
        return n;
    }();
    return count;
}

bool foundAll(benchmark::State &state, size_t found, const char *scan)
{
    return found == metaTags() ||
           benchcheck::check(state, false, std::string(scan) + " found " + std::to_string(found) + " meta tags");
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
        if (!foundAll(state, found, "the cursor"))
            break;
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
        if (!foundAll(state, found, "the plain scan"))
            break;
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

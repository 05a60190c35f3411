// The XML parser and serializer beside libxml2 (xmlReadMemory, xmlDocDumpMemory)
// on the same generated documents, and the text cursor's meta-tag scan beside
// a plain strcasestr/memchr loop, in one run. The Paired rows time both sides
// in every iteration and report "ratio", ours over libxml2's; the rows of one
// side report throughput, the heap the parsed tree holds (tree_MB) and the
// parse's peak resident memory above the input as a multiple of its size
// (peak_x_input). Every parse must hold all the document's elements, every
// serialization must read back whole and every scan must find every tag, or
// the row ends with an error.
#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/AllocatorState.h"
#include "bench/BenchCheck.h"
#include "bench/OutputTiming.h"
#include "bench/PairedTiming.h"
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

StringBuffer documentText(Shape shape)
{
    StringBuffer text;
    text.appendN(document(shape).data(), uint32_t(document(shape).size()));
    return text;
}

// Each iteration's tree is checked and freed untimed, its blocks merged as
// between the pairs of the paired rows (bench/AllocatorState.h).
void ZandrelParse(benchmark::State &state)
{
    const Shape shape = Shape(state.range(0));
    const StringBuffer text = documentText(shape);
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
        benchcheck::mergeFreedBlocks();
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
        benchcheck::mergeFreedBlocks();
        if (!benchcheck::check(state, complete, "a timed parse of libxml2's failed"))
            break;
        state.ResumeTiming();
    }
    state.counters["tree_MB"] = double(treeKb) / 1024;
    setSize(state, shape);
}

// Both parsers in turns on the same document (bench/PairedTiming.h); "ratio"
// is ours over libxml2's. Both trees of a pair are checked and freed untimed
// before the next pair.
void PairedParse(benchmark::State &state)
{
    const Shape shape = Shape(state.range(0));
    const std::string &doc = document(shape);
    const StringBuffer text = documentText(shape);
    LogNull log;
    ClsXml *ours = nullptr;
    bool oursParsed = false;
    xmlDocPtr theirs = nullptr;
    auto freeBoth = [&] {
        ClsBase::releaseIfValid(ours);
        xmlFreeDoc(theirs);
        ours = nullptr;
        theirs = nullptr;
    };
    benchcheck::timePairedSettled(
        state,
        [&] {
            ours = ClsXml::create();
            oursParsed = ours->loadXml(text, true, log);
        },
        [&] { theirs = libxmlRead(doc, XML_PARSE_HUGE); },
        [&]() -> const char * {
            const bool oursWhole = oursParsed && oursComplete(*ours, shape);
            const bool theirsWhole = libxmlComplete(theirs, shape);
            freeBoth();
            return !oursWhole     ? "a timed parse of ours lost elements or failed"
                   : !theirsWhole ? "a timed parse of libxml2's lost elements or failed"
                                  : nullptr;
        });
    freeBoth();
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * int64_t(doc.size()));
}

// A serialization holds the whole document when libxml2 reads every element back from it.
bool serializedWhole(const char *text, size_t size, Shape shape)
{
    xmlDocPtr d = xmlReadMemory(text, int(size), "out.xml", nullptr, XML_PARSE_HUGE);
    const bool ok = libxmlComplete(d, shape);
    xmlFreeDoc(d);
    return ok;
}

// Our tree of a document and its first serialization, which reads back whole
// (ok false when either fails).
struct OurSerialization {
    explicit OurSerialization(Shape shape) : xml(ClsXml::create())
    {
        ok = xml->loadXml(documentText(shape), true, log) && write(first) &&
             serializedWhole(first.getString(), first.getSize(), shape);
    }
    ~OurSerialization() { ClsBase::releaseIfValid(xml); }
    OurSerialization(const OurSerialization &) = delete;
    OurSerialization &operator=(const OurSerialization &) = delete;

    bool write(StringBuffer &out) { return xml->getXml(true, out, log); }
    bool sameAsFirst(const StringBuffer &out) const
    {
        return benchcheck::sameBytes(out.getString(), out.getSize(), first.getString(), first.getSize());
    }

    LogNull log;
    ClsXml *xml;
    StringBuffer first;
    bool ok = false;
};

// libxml2's output of xmlDocDumpMemory, made once and freed with it.
struct LibxmlDump {
    LibxmlDump() = default;
    ~LibxmlDump() { xmlFree(mem); }
    LibxmlDump(const LibxmlDump &) = delete;
    LibxmlDump &operator=(const LibxmlDump &) = delete;

    bool dump(xmlDocPtr d)
    {
        xmlDocDumpMemory(d, &mem, &size);
        return mem != nullptr;
    }
    bool same(const LibxmlDump &other) const
    {
        return benchcheck::sameBytes(mem, size_t(size), other.mem, size_t(other.size));
    }

    xmlChar *mem = nullptr;
    int size = 0;
};

// libxml2's tree of a document (without the blank text nodes our compact
// form leaves out) and its first serialization, which reads back whole.
struct LibxmlSerialization {
    explicit LibxmlSerialization(Shape shape) : doc(libxmlRead(document(shape), XML_PARSE_HUGE | XML_PARSE_NOBLANKS))
    {
        ok = doc && first.dump(doc) && serializedWhole(reinterpret_cast<const char *>(first.mem), size_t(first.size), shape);
    }
    ~LibxmlSerialization() { xmlFreeDoc(doc); }
    LibxmlSerialization(const LibxmlSerialization &) = delete;
    LibxmlSerialization &operator=(const LibxmlSerialization &) = delete;

    bool write(LibxmlDump &out) const { return out.dump(doc); }
    bool sameAsFirst(const LibxmlDump &out) const { return out.same(first); }

    xmlDocPtr doc;
    LibxmlDump first;
    bool ok = false;
};

// Every output has the first one's bytes, compared untimed (bench/OutputTiming.h).
void ZandrelSerialize(benchmark::State &state)
{
    const Shape shape = Shape(state.range(0));
    OurSerialization ours(shape);
    if (benchcheck::check(state, ours.ok, "our serialization of the " + shapeName(shape) + " does not read back whole"))
        benchcheck::timeOutputs<StringBuffer>(state, ours, "a timed serialization of ours differs");
    setSize(state, shape);
}

void LibxmlSerialize(benchmark::State &state)
{
    const Shape shape = Shape(state.range(0));
    LibxmlSerialization theirs(shape);
    if (benchcheck::check(state, theirs.ok,
                          "libxml2's serialization of the " + shapeName(shape) + " does not read back whole"))
        benchcheck::timeOutputs<LibxmlDump>(state, theirs, "a timed serialization of libxml2's differs");
    setSize(state, shape);
}

// Both serializers in turns on the same document; "ratio" is ours over libxml2's.
void PairedSerialize(benchmark::State &state)
{
    const Shape shape = Shape(state.range(0));
    OurSerialization ours(shape);
    LibxmlSerialization theirs(shape);
    if (benchcheck::check(state, ours.ok, "our serialization of the " + shapeName(shape) + " does not read back whole") &&
        benchcheck::check(state, theirs.ok,
                          "libxml2's serialization of the " + shapeName(shape) + " does not read back whole"))
        benchcheck::timePairedOutputs<StringBuffer, LibxmlDump>(state, ours, theirs,
                                                                "a timed serialization of ours differs",
                                                                "a timed serialization of libxml2's differs");
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * int64_t(document(shape).size()));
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
BENCHMARK(PairedParse)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(PairedSerialize)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(CursorMetaScan)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainMetaScan)->Unit(benchmark::kMillisecond);

// The documents are made before any row, so that they lie below every row's
// own blocks in the heap.
int main(int argc, char **argv)
{
    if (!benchcheck::start(argc, argv))
        return 1;
    benchcheck::useResidentHeap();
    for (Shape shape : {kFlat, kAttributes, kLargeText})
        document(shape);
    htmlBody();
    return benchcheck::runRegistered();
}

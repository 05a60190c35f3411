// XString's UTF-8 -> UTF-16 -> UTF-8 round trip beside glibc iconv doing the
// same, both in two forms: fresh strings and fresh iconv output blocks of the
// worst-case size (allocated, not zero-filled: only what is written gets
// touched, as with ours) each time, and strings and blocks made once and
// reused, as a caller converting text after text keeps them. Both sides'
// output is checked against the input before timing.
#include <benchmark/benchmark.h>

#include <iconv.h>

#include <cstring>
#include <memory>
#include <string>

#include "bench/BenchCheck.h"
#include "core/strings/XString.h"

namespace {

constexpr size_t kTextBytes = 1 << 20;

std::string repeatToSize(const std::string &unit)
{
    std::string s;
    while (s.size() + unit.size() <= kTextBytes)
        s += unit;
    return s;
}

const std::string &koreanText()
{
    // "대한민국 국민은 " and friends: three-byte characters with blanks between words.
    static const std::string s = repeatToSize("\xEB\x8C\x80\xED\x95\x9C\xEB\xAF\xBC\xEA\xB5\xAD "
                                              "\xEA\xB5\xAD\xEB\xAF\xBC\xEC\x9D\x80 "
                                              "\xED\x85\x8D\xEC\x8A\xA4\xED\x8A\xB8\xEC\x9E\x85\xEB\x8B\x88\xEB\x8B\xA4. ");
    return s;
}

const std::string &asciiText()
{
    static const std::string s = repeatToSize("The quick brown fox jumps over the lazy dog 0123456789. ");
    return s;
}

// One round trip through the two strings given.
void xstringRoundTrip(XString &a, XString &b, const std::string &text)
{
    a.setFromUtf8N(text.data(), static_cast<uint32_t>(text.size()));
    const char16_t *units = a.getUtf16();
    const uint32_t n = a.getSizeUtf16() / 2;
    b.setFromUtf16N(units, n);
    benchmark::DoNotOptimize(b.getUtf8());
}

void xstringRoundTrip(benchmark::State &state, const std::string &text, bool reuse)
{
    XString a, b;
    xstringRoundTrip(a, b, text);
    if (!benchcheck::check(state, std::string(b.getUtf8(), b.getSizeUtf8()) == text,
                           "XString's round trip changed the text"))
        return;
    for (auto _ : state) {
        if (reuse) {
            xstringRoundTrip(a, b, text);
        } else {
            XString freshA, freshB;
            xstringRoundTrip(freshA, freshB, text);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// Converted bytes in a fresh, untouched block of the worst-case size.
struct Converted {
    std::unique_ptr<char[]> bytes;
    size_t size;
};

// False when iconv stopped before the end of the input.
bool iconvPass(iconv_t cd, const char *in, size_t inSize, Converted &out, size_t capacity)
{
    if (!out.bytes)
        out.bytes.reset(new char[capacity]);
    char *src = const_cast<char *>(in);
    size_t srcLeft = inSize;
    char *dst = out.bytes.get();
    size_t dstLeft = capacity;
    const bool whole = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1) && srcLeft == 0;
    out.size = capacity - dstLeft;
    return whole;
}

// The worst cases: two bytes a UTF-8 byte (and a terminator), three a UTF-16 unit.
struct IconvRoundTrip {
    IconvRoundTrip() : toUtf16(iconv_open("UTF-16LE", "UTF-8")), toUtf8(iconv_open("UTF-8", "UTF-16LE")) {}
    ~IconvRoundTrip()
    {
        if (toUtf16 != iconv_t(-1))
            iconv_close(toUtf16);
        if (toUtf8 != iconv_t(-1))
            iconv_close(toUtf8);
    }
    bool opened() const { return toUtf16 != iconv_t(-1) && toUtf8 != iconv_t(-1); }
    bool run(const std::string &text, Converted &utf16, Converted &utf8)
    {
        const bool there = iconvPass(toUtf16, text.data(), text.size(), utf16, (text.size() + 1) * 2);
        return iconvPass(toUtf8, utf16.bytes.get(), utf16.size, utf8, utf16.size / 2 * 3 + 4) && there;
    }
    iconv_t toUtf16, toUtf8;
};

void iconvRoundTrip(benchmark::State &state, const std::string &text, bool reuse)
{
    IconvRoundTrip peer;
    Converted utf16{nullptr, 0}, utf8{nullptr, 0};
    if (!benchcheck::check(state, peer.opened(), "iconv has no UTF-8 to UTF-16LE conversion") ||
        !benchcheck::check(state, peer.run(text, utf16, utf8) &&
                                      benchcheck::sameBytes(utf8.bytes.get(), utf8.size, text.data(), text.size()),
                           "iconv's round trip failed or changed the text"))
        return;
    for (auto _ : state) {
        if (reuse) {
            peer.run(text, utf16, utf8);
        } else {
            Converted freshUtf16{nullptr, 0}, freshUtf8{nullptr, 0};
            peer.run(text, freshUtf16, freshUtf8);
            benchmark::DoNotOptimize(freshUtf8.bytes.get());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_XString_Korean(benchmark::State &state) { xstringRoundTrip(state, koreanText(), false); }
void BM_Iconv_Korean(benchmark::State &state) { iconvRoundTrip(state, koreanText(), false); }
void BM_XString_Korean_Reused(benchmark::State &state) { xstringRoundTrip(state, koreanText(), true); }
void BM_Iconv_Korean_Reused(benchmark::State &state) { iconvRoundTrip(state, koreanText(), true); }
void BM_XString_Ascii(benchmark::State &state) { xstringRoundTrip(state, asciiText(), false); }
void BM_Iconv_Ascii(benchmark::State &state) { iconvRoundTrip(state, asciiText(), false); }
void BM_XString_Ascii_Reused(benchmark::State &state) { xstringRoundTrip(state, asciiText(), true); }
void BM_Iconv_Ascii_Reused(benchmark::State &state) { iconvRoundTrip(state, asciiText(), true); }

} // namespace

BENCHMARK(BM_XString_Korean)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Iconv_Korean)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_XString_Korean_Reused)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Iconv_Korean_Reused)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_XString_Ascii)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Iconv_Ascii)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_XString_Ascii_Reused)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Iconv_Ascii_Reused)->Unit(benchmark::kMicrosecond);

BENCHCHECK_MAIN()

// XString's UTF-8 -> UTF-16 -> UTF-8 round trip beside glibc iconv doing the
// same. Each iconv pass writes into a fresh buffer of the worst-case size that
// XString reserves, allocated and left untouched as ours are, so both sides pay
// the same first-touch page faults for what they write. Both sides' output is
// checked against the input before timing.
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

// The round trip's UTF-8 result, or an empty text when it went wrong.
std::string xstringPass(const std::string &text)
{
    XString a;
    a.setFromUtf8N(text.data(), static_cast<uint32_t>(text.size()));
    const char16_t *units = a.getUtf16();
    const uint32_t n = a.getSizeUtf16() / 2;
    XString b;
    b.setFromUtf16N(units, n);
    return std::string(b.getUtf8(), b.getSizeUtf8());
}

void xstringRoundTrip(benchmark::State &state, const std::string &text)
{
    if (!benchcheck::check(state, xstringPass(text) == text, "XString's round trip changed the text"))
        return;
    for (auto _ : state) {
        XString a;
        a.setFromUtf8N(text.data(), static_cast<uint32_t>(text.size()));
        const char16_t *units = a.getUtf16();
        const uint32_t n = a.getSizeUtf16() / 2;
        XString b;
        b.setFromUtf16N(units, n);
        benchmark::DoNotOptimize(b.getUtf8());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// Converted bytes in a fresh, untouched block of the worst-case size.
struct Converted {
    std::unique_ptr<char[]> bytes;
    size_t size;
};

Converted iconvPass(iconv_t cd, const char *in, size_t inSize, size_t capacity)
{
    Converted out{std::unique_ptr<char[]>(new char[capacity]), 0};
    char *src = const_cast<char *>(in);
    size_t srcLeft = inSize;
    char *dst = out.bytes.get();
    size_t dstLeft = capacity;
    iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.size = capacity - dstLeft;
    return out;
}

// As XString sizes them: two bytes a UTF-8 byte (and the NUL), three a UTF-16 unit.
Converted iconvRoundTripOnce(iconv_t toUtf16, iconv_t toUtf8, const std::string &text)
{
    const Converted utf16 = iconvPass(toUtf16, text.data(), text.size(), (text.size() + 1) * 2);
    return iconvPass(toUtf8, utf16.bytes.get(), utf16.size, utf16.size / 2 * 3 + 4);
}

void iconvRoundTrip(benchmark::State &state, const std::string &text)
{
    iconv_t toUtf16 = iconv_open("UTF-16LE", "UTF-8");
    iconv_t toUtf8 = iconv_open("UTF-8", "UTF-16LE");
    const Converted check = iconvRoundTripOnce(toUtf16, toUtf8, text);
    if (benchcheck::check(state, benchcheck::sameBytes(check.bytes.get(), check.size, text.data(), text.size()),
                          "iconv's round trip changed the text"))
        for (auto _ : state)
            benchmark::DoNotOptimize(iconvRoundTripOnce(toUtf16, toUtf8, text).bytes.get());
    iconv_close(toUtf16);
    iconv_close(toUtf8);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_XString_Korean(benchmark::State &state) { xstringRoundTrip(state, koreanText()); }
void BM_Iconv_Korean(benchmark::State &state) { iconvRoundTrip(state, koreanText()); }
void BM_XString_Ascii(benchmark::State &state) { xstringRoundTrip(state, asciiText()); }
void BM_Iconv_Ascii(benchmark::State &state) { iconvRoundTrip(state, asciiText()); }

} // namespace

BENCHMARK(BM_XString_Korean)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Iconv_Korean)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_XString_Ascii)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Iconv_Ascii)->Unit(benchmark::kMicrosecond);

BENCHCHECK_MAIN()

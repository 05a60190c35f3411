// XString's UTF-8 -> UTF-16 -> UTF-8 round trip beside glibc iconv doing the same.
#include <benchmark/benchmark.h>

#include <iconv.h>

#include <cstring>
#include <string>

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

void xstringRoundTrip(benchmark::State &state, const std::string &text)
{
    for (auto _ : state) {
        XString a;
        a.setFromUtf8N(text.data(), static_cast<uint32_t>(text.size()));
        const char16_t *units = a.getUtf16();
        const uint32_t n = a.getSizeUtf16() / 2;
        XString b;
        b.setFromUtf16N(units, n);
        benchmark::DoNotOptimize(b.getUtf8());
        if (b.getSizeUtf8() != text.size())
            state.SkipWithError("round trip changed the text");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// One iconv pass into a fresh buffer sized for the worst case.
std::string iconvPass(iconv_t cd, const std::string &in, size_t outFactor)
{
    std::string out(in.size() * outFactor + 16, '\0');
    char *src = const_cast<char *>(in.data());
    size_t srcLeft = in.size();
    char *dst = out.data();
    size_t dstLeft = out.size();
    iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.resize(out.size() - dstLeft);
    return out;
}

void iconvRoundTrip(benchmark::State &state, const std::string &text)
{
    iconv_t toUtf16 = iconv_open("UTF-16LE", "UTF-8");
    iconv_t toUtf8 = iconv_open("UTF-8", "UTF-16LE");
    for (auto _ : state) {
        const std::string utf16 = iconvPass(toUtf16, text, 2);
        const std::string utf8 = iconvPass(toUtf8, utf16, 2);
        benchmark::DoNotOptimize(utf8.data());
        if (utf8.size() != text.size())
            state.SkipWithError("round trip changed the text");
    }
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

BENCHMARK_MAIN();

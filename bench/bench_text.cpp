// The library's text conversions beside glibc iconv, and its base64 beside
// OpenSSL's EVP_EncodeBlock/EVP_DecodeBlock, on the same inputs in one run.
// Before timing, each side's output is checked against the other side's.
#include <benchmark/benchmark.h>

#include <iconv.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchCheck.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "text/EncodingConvert.h"
#include "text/coding/ContentCoding.h"

namespace {

// Two hand-written UTF-8 samples are repeated to a fixed size, and iconv turns them into the other
// encodings; base64 starts from seeded random bytes that OpenSSL encodes. Each input is a
// function-local static, built on first use and shared by the rows that need it. A row passes its
// input and a Conversion to ours or peer, or runs its own base64 loop. In each case an agreement
// check comes first and a mismatch returns before any timing. The timed loops reuse one output
// buffer and report throughput in input bytes.
constexpr size_t kTextBytes = 16u << 20;
constexpr size_t kBase64Bytes = 64u << 20;

// Appends whole units only, so the text never ends inside a multi-byte character and stays at or
// just below kTextBytes. The 81-byte Korean unit fits 207126 times, giving 16777206 of 16777216
// bytes. The unit must not be empty, or the loop would not end.
std::string repeatToSize(const std::string &unit)
{
    std::string s;
    s.reserve(kTextBytes);
    while (s.size() + unit.size() <= kTextBytes)
        s += unit;
    return s;
}

// The value iconv returns on error. It cannot be mistaken for a byte count, so iconvInto passes it
// on as its own failure result.
constexpr size_t kIconvFailed = size_t(-1);
// Plain const, because glibc's iconv_t is a pointer and the cast from an integer is not a constant
// expression.
const iconv_t kNoIconv = iconv_t(-1);

// Runs iconv over the whole input into a buffer sized for the worst case; the
// bytes written, or kIconvFailed when it stopped before the end of the input.
size_t iconvInto(iconv_t cd, const std::string &in, std::vector<char> &out)
{
    // Puts the descriptor back in its initial state, since peer runs many passes through the same
    // one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *src = const_cast<char *>(in.data());
    size_t srcLeft = in.size();
    char *dst = out.data();
    size_t dstLeft = out.size();
    // iconv moves src and dst forward and counts both remainders down, so the output length is the
    // buffer size less dstLeft. A positive return value counts irreversible conversions and is not
    // an error here.
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == kIconvFailed || srcLeft != 0)
        return kIconvFailed;
    return out.size() - dstLeft;
}

// The converted text; empty when iconv does not know the code pages or fails.
std::string iconvString(const char *to, const char *from, const std::string &in)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == kNoIconv)
        return std::string();
    // Four output bytes for each input byte covers the widest growth, ASCII to UTF-32. The extra
    // 16 keep the buffer from being empty when the input is.
    std::vector<char> out(in.size() * 4 + 16);
    const size_t n = iconvInto(cd, in, out);
    iconv_close(cd);
    // Built from pointer and length, because UTF-16 and UTF-32 output contains zero bytes.
    return n == kIconvFailed ? std::string() : std::string(out.data(), n);
}

// Korean prose: three-byte syllables, blanks and punctuation.
const std::string &koreanUtf8()
{
    static const std::string s = repeatToSize(
        "\xEB\x8C\x80\xED\x95\x9C\xEB\xAF\xBC\xEA\xB5\xAD \xEA\xB5\xAD\xEB\xAF\xBC\xEC\x9D\x80 "
        "\xEB\xAA\xA8\xEB\x93\xA0 \xEA\xB6\x8C\xEB\xA6\xAC\xEB\xA5\xBC \xEA\xB0\x80\xEC\xA7\x84\xEB\x8B\xA4. "
        "\xED\x85\x8D\xEC\x8A\xA4\xED\x8A\xB8\xEC\x9E\x85\xEB\x8B\x88\xEB\x8B\xA4, 2024\xEB\x85\x84.\r\n");
    return s;
}

// Western European prose: mostly ASCII with accented letters.
const std::string &westernUtf8()
{
    // The literal is split after \xBC and \x9F because the next letters, b and e, are hex digits
    // and would be read as part of the escape.
    static const std::string s = repeatToSize("Les na\xC3\xAFves \xC3\xA9l\xC3\xA8ves du caf\xC3\xA9 "
                                              "\xC3\xA0 c\xC3\xB4t\xC3\xA9 \xE2\x80\x94 M\xC3\xBCller "
                                              "\xC3\xBC" "ber Stra\xC3\x9F" "en, 12,50 \xE2\x82\xAC.\r\n");
    return s;
}

// The same texts in the other forms, made by the peer.
const std::string &koreanUtf16()
{
    // If iconv fails, the empty string stays for the rest of the run, and conversionsAgree rejects
    // it in each row that uses it.
    static const std::string s = iconvString("UTF-16LE", "UTF-8", koreanUtf8());
    return s;
}

const std::string &koreanUtf32()
{
    static const std::string s = iconvString("UTF-32LE", "UTF-8", koreanUtf8());
    return s;
}

const std::string &korean949()
{
    static const std::string s = iconvString("CP949", "UTF-8", koreanUtf8());
    return s;
}

const std::string &western1252()
{
    // Every character of the western text, the long dash and the euro sign included, exists in
    // this code page, so the conversion has nothing to refuse.
    static const std::string s = iconvString("CP1252", "UTF-8", westernUtf8());
    return s;
}

// One conversion and the names iconv knows its code pages by.
struct Conversion {
    // The numbers go to EncConvert and the names to iconv_open, so both pairs must describe the
    // same conversion in the same direction.
    int32_t from, to;
    const char *fromName, *toName;
};

// The log and the converter are created on each call, so their cost is part of the timed work. The
// 32-bit size is enough: the largest input, the Korean text in UTF-32, takes 148 bytes for each
// 81-byte unit, about 30.7 million in all.
bool ourConvert(const Conversion &c, const std::string &in, DataBuffer &out)
{
    LogNull log;
    out.clearData();
    EncodingConvert conv;
    return conv.EncConvert(c.from, c.to, reinterpret_cast<const unsigned char *>(in.data()),
                           static_cast<uint32_t>(in.size()), out, log);
}

// The emptiness tests come first because an encoding iconv lacks gives an empty string, and two
// empty results would otherwise count as agreement. Both rows of a pair run this, so either can be
// run alone.
bool conversionsAgree(benchmark::State &state, const Conversion &c, const std::string &in)
{
    DataBuffer out;
    const std::string expected = iconvString(c.toName, c.fromName, in);
    return benchcheck::check(state, !in.empty() && !expected.empty() && ourConvert(c, in, out) &&
                                        benchcheck::sameBytes(out.getData(), out.getSize(), expected.data(),
                                                              expected.size()),
                             std::string("output differs from iconv's, ") + c.fromName + " to " + c.toName);
}

void ours(benchmark::State &state, Conversion c, const std::string &in)
{
    if (!conversionsAgree(state, c, in))
        return;
    DataBuffer out;
    // Asks for the same room as peer's vector, before the clock starts.
    out.ensureBuffer(static_cast<uint32_t>(in.size() * 4 + 16));
    for (auto _ : state) {
        ourConvert(c, in, out);
        benchmark::DoNotOptimize(out.getData());
    }
    // Counts input bytes, so rates compare within a pair but not across directions: the same 37
    // characters are 81 bytes in UTF-8 and 74 in UTF-16.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void peer(benchmark::State &state, Conversion c, const std::string &in)
{
    if (!conversionsAgree(state, c, in))
        return;
    // Opened once outside the loop, so that finding and loading the conversion is not timed.
    iconv_t cd = iconv_open(c.toName, c.fromName);
    if (!benchcheck::check(state, cd != kNoIconv, std::string("iconv cannot convert ") + c.fromName + " to " + c.toName))
        return;
    std::vector<char> out(in.size() * 4 + 16);
    for (auto _ : state)
        benchmark::DoNotOptimize(iconvInto(cd, in, out));
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

// The iconv names give the byte order explicitly, because glibc's plain "UTF-16" and "UTF-32"
// write a byte order mark first and the outputs would then differ.
const Conversion kUtf8ToUtf16{65001, 1200, "UTF-8", "UTF-16LE"};
const Conversion kUtf16ToUtf8{1200, 65001, "UTF-16LE", "UTF-8"};
const Conversion kUtf8ToUtf32{65001, 12000, "UTF-8", "UTF-32LE"};
const Conversion kUtf32ToUtf8{12000, 65001, "UTF-32LE", "UTF-8"};
const Conversion kCp1252ToUtf8{1252, 65001, "CP1252", "UTF-8"};
const Conversion kCp949ToUtf8{949, 65001, "CP949", "UTF-8"};

// The text is an argument, so it is built before ours or peer starts and never inside a timed
// loop.
void BM_Utf8ToUtf16_Ours(benchmark::State &s) { ours(s, kUtf8ToUtf16, koreanUtf8()); }
void BM_Utf8ToUtf16_Iconv(benchmark::State &s) { peer(s, kUtf8ToUtf16, koreanUtf8()); }
void BM_Utf16ToUtf8_Ours(benchmark::State &s) { ours(s, kUtf16ToUtf8, koreanUtf16()); }
void BM_Utf16ToUtf8_Iconv(benchmark::State &s) { peer(s, kUtf16ToUtf8, koreanUtf16()); }
void BM_WesternUtf8ToUtf16_Ours(benchmark::State &s) { ours(s, kUtf8ToUtf16, westernUtf8()); }
void BM_WesternUtf8ToUtf16_Iconv(benchmark::State &s) { peer(s, kUtf8ToUtf16, westernUtf8()); }
void BM_Utf8ToUtf32_Ours(benchmark::State &s) { ours(s, kUtf8ToUtf32, koreanUtf8()); }
void BM_Utf8ToUtf32_Iconv(benchmark::State &s) { peer(s, kUtf8ToUtf32, koreanUtf8()); }
void BM_Utf32ToUtf8_Ours(benchmark::State &s) { ours(s, kUtf32ToUtf8, koreanUtf32()); }
void BM_Utf32ToUtf8_Iconv(benchmark::State &s) { peer(s, kUtf32ToUtf8, koreanUtf32()); }
void BM_Cp1252ToUtf8_Ours(benchmark::State &s) { ours(s, kCp1252ToUtf8, western1252()); }
void BM_Cp1252ToUtf8_Iconv(benchmark::State &s) { peer(s, kCp1252ToUtf8, western1252()); }
void BM_Cp949ToUtf8_Ours(benchmark::State &s) { ours(s, kCp949ToUtf8, korean949()); }
void BM_Cp949ToUtf8_Iconv(benchmark::State &s) { peer(s, kCp949ToUtf8, korean949()); }

const std::string &randomBytes()
{
    static const std::string s = [] {
        // The fixed seed gives the same bytes in every run.
        std::mt19937_64 rng(7);
        std::string r(kBase64Bytes, '\0');
        for (size_t i = 0; i < r.size(); i += 8) {
            const uint64_t v = rng();
            // Takes each 64-bit value apart from its low byte up, so the bytes do not depend on
            // the machine's byte order. The second condition would cut the last value short if the
            // size were not a multiple of 8.
            for (size_t k = 0; k < 8 && i + k < r.size(); ++k)
                r[i + k] = static_cast<char>(v >> (8 * k));
        }
        return r;
    }();
    return s;
}

const std::string &base64Text()
{
    static const std::string s = [] {
        const std::string &bin = randomBytes();
        // Four characters for each started group of three bytes, plus the terminating zero
        // EVP_EncodeBlock writes. For 67108864 bytes that is 22369622 groups, or 89478488
        // characters and the zero.
        std::string t(4 * ((bin.size() + 2) / 3) + 1, '\0');
        const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(t.data()),
                                      reinterpret_cast<const unsigned char *>(bin.data()),
                                      static_cast<int>(bin.size()));
        // The returned length leaves out the terminating zero, so this trims it. An error leaves
        // the text empty, which base64Agrees then reports.
        t.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return t;
    }();
    return s;
}

// Checks our encoder against OpenSSL's text and our decoder against the original random bytes.
// EVP_DecodeBlock is not covered here; its own row checks it.
bool base64Agrees(benchmark::State &state)
{
    const std::string &bin = randomBytes();
    const std::string &text = base64Text();
    StringBuffer encoded;
    ContentCoding().encodeBase64NoCrlf(bin.data(), static_cast<uint32_t>(bin.size()), encoded);
    DataBuffer decoded;
    ContentCoding::decodeBase64ToDb(text.data(), static_cast<uint32_t>(text.size()), decoded);
    return benchcheck::check(state,
                             benchcheck::sameBytes(encoded.getString(), encoded.getSize(), text.data(), text.size()) &&
                                 benchcheck::sameBytes(decoded.getData(), decoded.getSize(), bin.data(), bin.size()),
                             "base64 differs from OpenSSL's");
}

void BM_Base64Encode_Ours(benchmark::State &state)
{
    if (!base64Agrees(state))
        return;
    const std::string &in = randomBytes();
    StringBuffer out;
    for (auto _ : state) {
        out.weakClear();
        ContentCoding().encodeBase64NoCrlf(in.data(), static_cast<uint32_t>(in.size()), out);
        benchmark::DoNotOptimize(out.getString());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void BM_Base64Encode_OpenSsl(benchmark::State &state)
{
    if (!base64Agrees(state))
        return;
    const std::string &in = randomBytes();
    std::vector<unsigned char> out(4 * ((in.size() + 2) / 3) + 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char *>(in.data()),
                                                 static_cast<int>(in.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void BM_Base64Decode_Ours(benchmark::State &state)
{
    if (!base64Agrees(state))
        return;
    const std::string &in = base64Text();
    DataBuffer out;
    for (auto _ : state) {
        ContentCoding::decodeBase64ToDb(in.data(), static_cast<uint32_t>(in.size()), out);
        benchmark::DoNotOptimize(out.getData());
    }
    // Counts the base64 characters read, not the bytes produced, in both decode rows. The encode
    // rows count binary bytes, so the two directions are on different scales.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void BM_Base64Decode_OpenSsl(benchmark::State &state)
{
    if (!base64Agrees(state))
        return;
    const std::string &in = base64Text();
    const std::string &bin = randomBytes();
    std::vector<unsigned char> out(in.size() / 4 * 3 + 4);
    // EVP_DecodeBlock counts the zero bytes that the padding stands for.
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char *>(in.data()),
                                  static_cast<int>(in.size()));
    // The last group holds one real byte, so n is 22369622 * 3 = 67108866, two more than the
    // input. The comparison therefore stops at bin.size().
    if (!benchcheck::check(state, n == static_cast<int>((bin.size() + 2) / 3 * 3) &&
                                      std::memcmp(out.data(), bin.data(), bin.size()) == 0,
                           "EVP_DecodeBlock's bytes differ from the encoded ones"))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char *>(in.data()),
                                                 static_cast<int>(in.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

} // namespace

// No iteration count is fixed, so the library may call a row's function several times while it
// settles one. The agreement check repeats on each call; the static inputs do not.
BENCHMARK(BM_Utf8ToUtf16_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8ToUtf16_Iconv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf16ToUtf8_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf16ToUtf8_Iconv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WesternUtf8ToUtf16_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WesternUtf8ToUtf16_Iconv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8ToUtf32_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8ToUtf32_Iconv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf32ToUtf8_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf32ToUtf8_Iconv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cp1252ToUtf8_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cp1252ToUtf8_Iconv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cp949ToUtf8_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cp949ToUtf8_Iconv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64Encode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64Encode_OpenSsl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64Decode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64Decode_OpenSsl)->Unit(benchmark::kMillisecond);

BENCHCHECK_MAIN()

// CRC-32 by folding 64 bytes at a time with carry-less multiplication. The
// fold constants are x^(512+32), x^(512-32), x^(128+32) and x^(128-32) modulo
// the CRC polynomial, bit-reflected and shifted left by one. The last 128-bit
// remainder is reduced through the slicing tables instead of a Barrett step.
#include "os/checksum/Crc32Kernels.h"

#include "core/platform/CpuFeatures.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace zandrel::compress {
namespace {

__attribute__((target("pclmul,sse4.1"))) inline __m128i fold(__m128i x, __m128i k, __m128i next)
{
    __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
    __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

__attribute__((target("sse4.1"))) inline __m128i load(const uint8_t *p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

} // namespace

__attribute__((target("pclmul,sse4.1"))) uint32_t crc32Clmul(uint32_t reg, const uint8_t *p, size_t n,
                                                              const uint32_t *tables)
{
    if (n < 64)
        return crc32Slicing(reg, p, n, tables);
    const __m128i by4 = _mm_set_epi64x(0x1c6e41596LL, 0x154442bd4LL);
    const __m128i by1 = _mm_set_epi64x(0x0ccaa009eLL, 0x1751997d0LL);
    __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(reg)));
    __m128i x1 = load(p + 16);
    __m128i x2 = load(p + 32);
    __m128i x3 = load(p + 48);
    p += 64;
    n -= 64;
    while (n >= 64) {
        x0 = fold(x0, by4, load(p));
        x1 = fold(x1, by4, load(p + 16));
        x2 = fold(x2, by4, load(p + 32));
        x3 = fold(x3, by4, load(p + 48));
        p += 64;
        n -= 64;
    }
    x0 = fold(x0, by1, x1);
    x0 = fold(x0, by1, x2);
    x0 = fold(x0, by1, x3);
    while (n >= 16) {
        x0 = fold(x0, by1, load(p));
        p += 16;
        n -= 16;
    }
    alignas(16) uint8_t rest[16];
    _mm_store_si128(reinterpret_cast<__m128i *>(rest), x0);
    reg = crc32Slicing(0, rest, 16, tables);
    return crc32Slicing(reg, p, n, tables);
}

bool crc32ClmulUsable()
{
    using namespace zandrel::crypto;
    return cpuHas(kCpuPclmul | kCpuSse41);
}

} // namespace zandrel::compress

#else

namespace zandrel::compress {

uint32_t crc32Clmul(uint32_t reg, const uint8_t *p, size_t n, const uint32_t *tables)
{
    return crc32Slicing(reg, p, n, tables);
}

bool crc32ClmulUsable() { return false; }

} // namespace zandrel::compress

#endif

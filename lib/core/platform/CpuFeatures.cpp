#include "core/platform/CpuFeatures.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace zandrel::crypto {
namespace {

uint32_t detect()
{
    uint32_t found = 0;
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return 0;
    if (c & bit_SSSE3) found |= kCpuSsse3;
    if (c & bit_SSE4_1) found |= kCpuSse41;
    if (c & bit_AES) found |= kCpuAesNi;
    if (c & bit_PCLMUL) found |= kCpuPclmul;
    // AVX2 also needs the operating system to save the YMM registers.
    bool osYmm = false, osZmm = false;
    if ((c & bit_OSXSAVE) && (c & bit_AVX)) {
        unsigned lo, hi;
        __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        osYmm = (lo & 6) == 6;
        osZmm = (lo & 0xE6) == 0xE6;
    }
    if (__get_cpuid_max(0, nullptr) >= 7) {
        __cpuid_count(7, 0, a, b, c, d);
        if (osYmm && (b & bit_AVX2)) found |= kCpuAvx2;
        if (osYmm && (b & bit_AVX2) && (c & bit_VAES)) found |= kCpuVaes256;
        if (osYmm && (b & bit_AVX2) && (c & bit_VPCLMULQDQ)) found |= kCpuVpclmul256;
        if (b & bit_BMI2) found |= kCpuBmi2;
        if (b & bit_ADX) found |= kCpuAdx;
        if (b & bit_SHA) found |= kCpuShaNi;
        bool avx512 = osZmm && (b & bit_AVX512F) && (b & bit_AVX512BW) && (b & bit_AVX512VL);
        if (avx512) found |= kCpuAvx512;
        if (avx512 && (b & bit_AVX512IFMA)) found |= kCpuIfma512;
        if (avx512 && (c & bit_VAES)) found |= kCpuVaes512;
        if (avx512 && (c & bit_VPCLMULQDQ)) found |= kCpuVpclmul512;
    }
#endif
    return found;
}

std::atomic<uint32_t> g_mask{~0u};

} // namespace

uint32_t cpuDetected()
{
    static const uint32_t detected = detect();
    return detected;
}

bool cpuHas(uint32_t features)
{
    uint32_t usable = cpuDetected() & g_mask.load(std::memory_order_relaxed);
    return (usable & features) == features;
}

uint32_t setCpuFeatureMask(uint32_t mask)
{
    return g_mask.exchange(mask, std::memory_order_relaxed);
}

} // namespace zandrel::crypto

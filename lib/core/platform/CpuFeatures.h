// Run-time choice of the instruction-set variants of the hot crypto kernels.
#pragma once

#include <cstdint>

namespace zandrel::crypto {

enum CpuFeature : uint32_t {
    kCpuAesNi = 1u << 0,
    kCpuPclmul = 1u << 1,
    kCpuSsse3 = 1u << 2,
    kCpuSse41 = 1u << 3,
    kCpuAvx2 = 1u << 4,
    kCpuShaNi = 1u << 5,
    kCpuBmi2 = 1u << 6,
    // AVX-512 (F, BW) with VAES, and the operating system saving the ZMM registers.
    kCpuVaes512 = 1u << 7,
    // AVX-512 (F, BW) with VPCLMULQDQ, and the ZMM registers saved.
    kCpuVpclmul512 = 1u << 8,
    // AVX-512 F, BW and VL with the ZMM registers saved.
    kCpuAvx512 = 1u << 9,
    // ADCX/ADOX (with MULX from BMI2: the big-integer kernels).
    kCpuAdx = 1u << 10,
    // AVX-512 IFMA (52-bit multiply-add) with AVX-512 F and the ZMM registers saved.
    kCpuIfma512 = 1u << 11,
    // VAES on 256-bit registers: AVX2 with VAES, the YMM registers saved.
    kCpuVaes256 = 1u << 12,
    // VPCLMULQDQ on 256-bit registers: AVX2 with VPCLMULQDQ, the YMM registers saved.
    kCpuVpclmul256 = 1u << 13,
};

// True when the processor has every feature in the set and the test mask allows them.
bool cpuHas(uint32_t features);

// The features the processor reports, whatever the mask says.
uint32_t cpuDetected();

// Test hook: only features in the mask are used from now on (0 forces every
// portable path, ~0u restores the detected set). Returns the previous mask.
uint32_t setCpuFeatureMask(uint32_t mask);

} // namespace zandrel::crypto

// The SHA-256 word, round count and sigma functions (FIPS 180-4) that the
// shared round template takes.
#pragma once

#include <cstdint>

#include "core/platform/ByteOrder.h"

namespace zandrel::crypto {

struct Sha256Traits {
    using Word = uint32_t;
    static constexpr int kRounds = 64;
    static uint32_t load(const uint8_t *p) { return load32be(p); }
    static uint32_t S0(uint32_t x) { return rotr32(x, 2) ^ rotr32(x, 13) ^ rotr32(x, 22); }
    static uint32_t S1(uint32_t x) { return rotr32(x, 6) ^ rotr32(x, 11) ^ rotr32(x, 25); }
    static uint32_t s0(uint32_t x) { return rotr32(x, 7) ^ rotr32(x, 18) ^ (x >> 3); }
    static uint32_t s1(uint32_t x) { return rotr32(x, 17) ^ rotr32(x, 19) ^ (x >> 10); }
};

} // namespace zandrel::crypto

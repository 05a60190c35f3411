// The SHA-512 word, round count and sigma functions (FIPS 180-4) that the
// shared round template takes.
#pragma once

#include <cstdint>

#include "core/platform/ByteOrder.h"

namespace zandrel::crypto {

struct Sha512Traits {
    using Word = uint64_t;
    static constexpr int kRounds = 80;
    static uint64_t load(const uint8_t *p) { return load64be(p); }
    static uint64_t S0(uint64_t x) { return rotr64(x, 28) ^ rotr64(x, 34) ^ rotr64(x, 39); }
    static uint64_t S1(uint64_t x) { return rotr64(x, 14) ^ rotr64(x, 18) ^ rotr64(x, 41); }
    static uint64_t s0(uint64_t x) { return rotr64(x, 1) ^ rotr64(x, 8) ^ (x >> 7); }
    static uint64_t s1(uint64_t x) { return rotr64(x, 19) ^ rotr64(x, 61) ^ (x >> 6); }
};

} // namespace zandrel::crypto

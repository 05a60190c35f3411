// Helpers for 64-bit integers: 32-bit halves, range tests and clamps, and
// decimal, octal, hexadecimal and radix text.
#pragma once

#include <cstdint>

#include "core/strings/StringBuffer.h"

class zd64 {
public:
    virtual ~zd64() = default;

    static int64_t joinHalves(uint32_t low, uint32_t high)
    {
        return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
    }
    static void splitHalves(int64_t v, uint32_t &low, uint32_t &high)
    {
        low = lowHalf(v);
        high = highHalf(v);
    }
    static uint32_t lowHalf(int64_t v) { return static_cast<uint32_t>(static_cast<uint64_t>(v)); }
    static uint32_t highHalf(int64_t v) { return static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32); }
    static bool exceeds32Bits(int64_t v) { return highHalf(v) != 0; }
    static bool exceedsInt32(int64_t v) { return highHalf(v) != 0 || (lowHalf(v) & 0x80000000u); }
    static uint32_t toUint32OrMax(int64_t v) { return exceeds32Bits(v) ? 0xFFFFFFFFu : lowHalf(v); }
    static int32_t toInt32OrZero(int64_t v)
    {
        return (v >= -2147483647 && v <= 2147483647) ? static_cast<int32_t>(v) : 0;
    }

    // White space and one sign skipped, digits to the first other byte,
    // clamped to the signed range; 0 without a digit.
    static int64_t decimalToInt64(const char *text);
    static void decimalToHalves(const char *text, uint32_t &low, uint32_t &high);
    static int64_t hexToInt64(const char *text);
    static int64_t octalToInt64(const char *text);
    // out must hold 66 bytes (radix 2), 21 for radix 10.
    static void formatRadix(int64_t v, char *out, uint32_t radix, bool negative);
    static char *toText(int64_t v, char *out, uint32_t radix);
    static bool appendDecimal(int64_t v, StringBuffer &out);
};

// The library's multi-precision integer record: 28-bit digits in 32-bit
// words, least significant first, with a sign. Callers see this record; the
// arithmetic works on 64-bit limbs of its own (MpNat) and converts at the edge.
#pragma once

#include <cstdint>

class mp_int {
public:
    static constexpr int kDigitBits = 28;
    static constexpr uint32_t kDigitMask = (1u << kDigitBits) - 1;

    mp_int() = default;
    // Digits are zeroed before they are freed: values are often key material.
    virtual ~mp_int();
    mp_int(const mp_int &) = delete;
    mp_int &operator=(const mp_int &) = delete;

    // Room for at least n digits (existing digits kept); false when memory runs out.
    bool grow(int n);
    // Drops leading zero digits; zero is never negative.
    void clamp();
    // Value 0; the digit block is kept but zeroed.
    void zero();
    // Exchanges the two values without copying digits.
    void exchange(mp_int &other);

    uint32_t *dp = nullptr;
    int used = 0;
    int alloc = 0;
    int sign = 0; // 0 non-negative, 1 negative
};

// A non-negative big number held as bytes' worth of 32-bit words, for the SSH
// and DH code: m_words points at a count word followed by that many words,
// least significant first; an empty number points at an inline zero count.
#pragma once

#include <cstdint>

#include "crypto/CoreTypes.h"

class mp_int;

class ZandrelBignum {
public:
    ZandrelBignum();
    virtual ~ZandrelBignum();
    ZandrelBignum(const ZandrelBignum &) = delete;
    ZandrelBignum &operator=(const ZandrelBignum &) = delete;

    // Big-endian magnitude; false only when memory runs out.
    bool setFromBytes(const unsigned char *bytes, uint32_t n);
    // Appends the big-endian magnitude, nothing for zero.
    bool toBytes(DataBuffer &out) const;
    bool fromMpInt(const mp_int &mp);
    bool toMpInt(mp_int &out) const;
    // Minimal two's-complement big-endian bytes of a non-negative value: one
    // 00 in front only when the top bit is set, nothing for zero.
    bool toSshMpintBytes(DataBuffer &out) const;
    uint32_t bitCount() const;
    uint32_t byteLength() const { return (bitCount() + 7) / 8; }
    bool isZero() const { return m_words[0] == 0; }
    void clear();

private:
    uint32_t *m_words;
    uint32_t m_zero;
};

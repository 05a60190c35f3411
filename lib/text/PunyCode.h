// Punycode (RFC 3492) over whole strings: no "xn--" prefix, no IDNA mapping.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"

class _zdPunyCode {
public:
    virtual ~_zdPunyCode() = default;

    static bool encodeXs(XString &in, XString &out, LogBase &log);
    // out is emptied first; code points are size / 4 little-endian values.
    static bool encodeUtf32(const DataBuffer &in, DataBuffer &out, LogBase &log);
    // False for an invalid digit, input ending inside a number, or overflow.
    static bool decodeXs(XString &in, XString &out, LogBase &log);

    static int encodeDigit(uint32_t digit, int upperCase);
    static uint32_t decodeDigit(unsigned char c);
    static uint32_t adapt(uint32_t delta, uint32_t numPoints, bool firstTime);
};

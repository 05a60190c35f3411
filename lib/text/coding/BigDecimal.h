// Bytes as one unsigned big-endian number in decimal text, and back. The
// encoders of this layer call them; they are defined with the big-integer
// arithmetic (crypto/bignum/BigDecimalText.cpp), which lies above this layer.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"

// Appends the decimal digits ("0" for no bytes or zero).
bool bigDecimalFromBytes(const unsigned char *p, uint32_t n, StringBuffer &out);
// An optional '-', digits up to the first other byte; the magnitude appended
// big-endian (nothing for zero).
bool bigDecimalToBytes(const char *text, DataBuffer &out);

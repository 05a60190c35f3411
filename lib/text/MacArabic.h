// Mac Arabic (10004) text is stored in visual order: runs of right-to-left
// bytes are put back into logical order, and the Arabic digits and
// punctuation become their ASCII forms, before the table conversion.
#pragma once

#include <cstdint>

class DataBuffer;

bool macArabicToLogicalOrder(const unsigned char *in, uint32_t count, DataBuffer &out);

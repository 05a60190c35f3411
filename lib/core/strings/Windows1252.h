// The Windows-1252 character table: the UTF-8 form of each code.
#pragma once

#include <cstdint>

// Writes the UTF-8 bytes of a Windows-1252 code (one byte below 128; the five
// codes the code page leaves undefined map to U+0081, U+008D, U+008F, U+0090
// and U+009D) and returns their count (1 to 3). out needs room for 3 bytes.
uint32_t windows1252ToUtf8(uint8_t code, char *out);

#pragma once
// Character conversion of the FAT module: the code page (ASCII only) and the
// up-case table used to compare long names.
#include <cstdint>

// 0x00..0x7F convert to themselves in both directions; anything else gives 0
// (not convertible). The direction does not change the result.
uint16_t fatConvertCodePage(uint16_t character, int toUnicode);

// The upper-case partner from the module's table of 239 pairs, or the character itself.
uint16_t fatUpcaseWide(uint16_t character);

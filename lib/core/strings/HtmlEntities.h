// The HTML entity vocabulary of the string layer: names and the Windows-1252
// codes they decode to, the reverse table used for encoding, and the names
// that markup escaping keeps. Names are given without '&' and ';'.
#pragma once

#include <cstdint>

// The Windows-1252 code of a named entity (the blank-like names give 32), or -1.
int32_t htmlEntityCode(const char *name, uint32_t len);
// The Windows-1252 code of a numeric reference above 255 that the decoders
// know (curly quotes, dashes, the euro sign, ...), or -1.
int32_t htmlNumericReferenceCode(uint32_t value);
// "&name;" for a byte that has an entity name when encoding, else null.
const char *htmlEntityForByte(uint8_t b);
// True for the names that escapeMarkupKeepEntities leaves alone.
bool isKeptMarkupEntity(const char *name, uint32_t len);

// Moving text between UTF-8, UTF-16 and UTF-32 one sequence at a time.
// A character that needs two UTF-16 units is returned packed in 32 bits:
// the high surrogate in the low 16 bits, the low surrogate in the high 16
// bits, so that storing the value little-endian gives the units in order.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/log/LogBase.h"

class DataBuffer;

// Process-wide: while false, every writer here puts a character above U+FFFF
// as its surrogate pair, each surrogate a 3-byte sequence (six bytes in all).
// Cleared for good by the language-binding code 13.
extern std::atomic<bool> fourByteUtf8Allowed;

// Whether the length bytes (1 to 4) are one well-formed UTF-8 sequence:
// no overlong form, no encoded surrogate, nothing above U+10FFFF.
bool isLegalUtf8Sequence(const unsigned char *seq, uint32_t length);

// Bytes of the sequence at text: 0 for null text or available <= 0; available
// when the lead byte announces more than is available; 1 when not legal.
int utf8SequenceLength(const unsigned char *text, int available);

// Decodes the character at text[pos] (NUL-terminated text) into UTF-16, one
// unit or two packed, and advances pos. An ill-formed sequence gives U+FFFD
// and advances past its lead byte only; a NUL inside a sequence gives 0 with
// pos on the NUL. Null text gives 0.
uint32_t decodeUtf8Char(const char *text, uint32_t &pos);

// Writes 1 to 4 bytes (6 in the surrogate form) into out, which must hold 6.
// A surrogate value is written as its own 3-byte sequence; a value above
// U+10FFFF as U+FFFD. False with outLen 0 for a null out.
bool encodeUtf8Char(uint32_t codePoint, unsigned char *out, uint32_t &outLen);

// Appends UTF-32 in the chosen byte order; false when a byte was skipped
// or the input ended inside a sequence. Null or empty input: true.
bool utf8ToUtf32(bool bigEndian, const char *utf8, uint32_t byteCount, DataBuffer &out);
bool utf8ToUtf32Db(bool bigEndian, const DataBuffer &in, DataBuffer &out);

// Appends the UTF-8 of unitCount little-endian UTF-32 values (always true).
bool utf32ToUtf8(const unsigned char *utf32le, uint32_t unitCount, DataBuffer &out);
// Empty: true; 1 to 3 bytes: false; trailing partial units are ignored.
bool utf32ToUtf8Db(const DataBuffer &in, DataBuffer &out);

// Rewrites every character above U+FFFF in the six-byte surrogate form;
// converted tells whether anything changed.
bool utf8ToSurrogateForm(StringBuffer &text, bool &converted);

// Copies only well-formed sequences to dst and NUL-terminates it; returns
// the pointer to that NUL (dst itself when there is nothing to copy).
char *copyWellFormedUtf8(const unsigned char *src, uint32_t n, char *dst);

inline uint16_t highWord16(uint32_t v) { return static_cast<uint16_t>(v >> 16); }
inline uint16_t lowWord16(uint32_t v) { return static_cast<uint16_t>(v & 0xFFFF); }

#pragma once
// Decimal digits for the date texts: zero-padded to a minimum width and never
// cut, so that an out-of-range field still shows its whole value.
#include <cstdint>

// Writes at p and returns the end (no NUL); at most 21 bytes.
char *putDecimal(char *p, int64_t value, int minDigits);

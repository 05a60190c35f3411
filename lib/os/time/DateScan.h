#pragma once
// The scanning rules the date parsers read fields with: a blank in the format
// skips blanks, tabs, CR and LF; "%d" reads an optionally signed decimal after
// blanks and tabs, "%02d" / "%04d" at most that many characters; any other byte
// must match. Scanning stops at the first mismatch; the result is the number of
// fields converted.
#include <cstdint>

int scanFields(const char *input, const char *format, int32_t *const *outs, int maxOuts);

#pragma once
// The library's strftime: English names whatever the locale, "?" for
// out-of-range names, no space padding, %+ in the RFC 822 form, %z the current
// local offset and %Z "?".
#include <cstdint>
#include <ctime>

// Writes the text and a NUL; returns its length, or 0 when it filled the whole
// buffer (then no NUL is written). A null format means "%c".
int32_t formatTm(char *buffer, uint32_t size, const char *format, const struct tm &t);

// The formatting loop; never writes at or beyond limit. Returns the new position.
char *formatTmCore(const char *format, const struct tm &t, char *pos, char *limit);
char *fmtAddString(const char *s, char *pos, char *limit);
// minDigits 0 writes the plain number; a width pads with zeros and never cuts.
char *fmtAddNumber(int64_t n, int minDigits, char *pos, char *limit);

// English day and month names shared with the date texts.
extern const char *const kDayAbbrev[7];
extern const char *const kMonthAbbrev[12];

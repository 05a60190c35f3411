#pragma once
// The process's local-time rules, through the C run time (tzset, localtime_r,
// mktime), so that TZ decides them exactly as it does for the C library.
#include <cstdint>
#include <ctime>

// Loads the zone settings on the first call of the process.
void tzsetOnce();

// localtime_r of the seconds; nothing for a null argument.
void toLocalTimeStruct(const int64_t *seconds, struct tm *out);

// mktime after tzsetOnce; -1 when the run time cannot place the fields.
int64_t mktimeOnce(struct tm *t);

// Local wall-clock seconds of a UTC instant (the zone's offset at that instant,
// daylight saving included).
int64_t utcToLocalSeconds(int64_t utcSeconds);

// The zone's offset from UTC now, in seconds east: from the instant, since local
// fields of now would name two instants in the hour that repeats.
int32_t currentUtcOffsetSeconds();

// POSIX seconds of a UTC tm from its year, day of year and time; -1 before 1970.
int64_t tmToUnixPosix(const struct tm *t);

// DOS date and time words read as UTC; the current time for an invalid date.
int64_t dosDateTimeToUnix(uint16_t dosDate, uint16_t dosTime);

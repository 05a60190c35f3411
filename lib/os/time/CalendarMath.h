#pragma once
// Proleptic Gregorian day arithmetic shared by the date types: exact for every
// year the 64-bit day count can hold, with no time zone involved.
#include <cstdint>

namespace calendar {

constexpr bool isLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Days of a month (1..12) of a year; 0 for a month outside 1..12.
int32_t daysInMonth(int64_t year, int32_t month);

// Days of a common year before month m (1..12): 0, 31, 59, ...
int32_t daysBeforeMonth(int32_t month);

// Days from 1970-01-01 to the date (negative before); month 1..12, day 1..31.
int64_t daysFromCivil(int64_t year, int32_t month, int32_t day);

struct CivilDate {
    int64_t year;
    int32_t month;  // 1..12
    int32_t day;    // 1..31
};

CivilDate civilFromDays(int64_t daysSince1970);

// 0 = Sunday.
int32_t weekdayFromDays(int64_t daysSince1970);

// The fields of a DOS date and time word; out-of-range time fields read as 0.
struct DosFields {
    int32_t year, month, day, hour, minute, second;
};

// False (fields untouched) when the date word holds no valid day or month.
bool dosFields(uint16_t dosDate, uint16_t dosTime, DosFields &out);

// Floor division and modulo of seconds into days and seconds of the day.
inline int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
inline int64_t floorMod(int64_t a, int64_t b) { return a - floorDiv(a, b) * b; }

} // namespace calendar

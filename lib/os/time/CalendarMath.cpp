/*
 * Turns calendar dates into a count of days and back with integer arithmetic alone, and unpacks
 * DOS date words. The two conversions are inverses: both shift the count by 719468, the days from
 * the start of era 0 to 1970-01-01.
 */
#include "os/time/CalendarMath.h"

namespace calendar {

namespace {
const int32_t kBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
const int32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
}

int32_t daysInMonth(int64_t year, int32_t month)
{
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && isLeapYear(year) ? 29 : kMonthDays[month - 1];
}

int32_t daysBeforeMonth(int32_t month) { return (month >= 1 && month <= 12) ? kBeforeMonth[month - 1] : 0; }

// Eras of 400 years (146097 days) starting on March 1 make leap days fall last.
int64_t daysFromCivil(int64_t y, int32_t m, int32_t d)
{
    // January and February join the previous year, so 2024-02-29 is the last day of the year that
    // starts in March 2023.
    y -= m <= 2;
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    // March 1 gives day 0 and February 1 day 337, without a month table.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate civilFromDays(int64_t z)
{
    z += 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int32_t d = int32_t(doy - (153 * mp + 2) / 5 + 1);
    const int32_t m = int32_t(mp < 10 ? mp + 3 : mp - 9);
    return CivilDate{yoe + era * 400 + (m <= 2), m, d};
}

// Day 0 is a Thursday, hence the 4; floorMod keeps days before 1970 within 0..6.
int32_t weekdayFromDays(int64_t z) { return int32_t(floorMod(z + 4, 7)); }

bool dosFields(uint16_t dosDate, uint16_t dosTime, DosFields &out)
{
    const int32_t day = dosDate & 0x1F;
    const int32_t month = (dosDate >> 5) & 0x0F;
    if (day == 0 || month < 1 || month > 12)
        return false;
    // Seconds are stored halved: a field of 31 reads as 62 and becomes 0.
    const int32_t hour = dosTime >> 11, minute = (dosTime >> 5) & 0x3F, second = (dosTime & 0x1F) * 2;
    out = DosFields{(dosDate >> 9) + 1980, month, day, hour > 23 ? 0 : hour, minute >= 60 ? 0 : minute,
                    second >= 60 ? 0 : second};
    return true;
}

} // namespace calendar

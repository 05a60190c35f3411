/*
 * Puts the C run time's zone calls behind tzsetOnce and derives zone offsets from what they
 * return, while the two UTC conversions at the end use day arithmetic and no zone at all.
 */
#include "os/time/LocalTime.h"

#include "core/platform/Psdk.h"
#include "os/time/CalendarMath.h"

#include <atomic>

namespace {
std::atomic<bool> g_tzLoaded{false};
}

void tzsetOnce()
{
    // Threads that arrive together may each run tzset; the flag only spares later calls.
    // localtime_r is not required to load the zone by itself.
    if (g_tzLoaded.load(std::memory_order_acquire))
        return;
    ::tzset();
    g_tzLoaded.store(true, std::memory_order_release);
}

void toLocalTimeStruct(const int64_t *seconds, struct tm *out)
{
    if (!seconds || !out)
        return;
    tzsetOnce();
    time_t t = time_t(*seconds);
    ::localtime_r(&t, out);
}

int64_t mktimeOnce(struct tm *t)
{
    tzsetOnce();
    return int64_t(::mktime(t));
}

// tm_gmtoff is the zone's exact offset at that instant, so a daylight-saving
// shift other than one hour (or a changed standard offset) comes out right.
int64_t utcToLocalSeconds(int64_t utcSeconds)
{
    struct tm local = {};
    toLocalTimeStruct(&utcSeconds, &local);
    return utcSeconds + int64_t(local.tm_gmtoff);
}

int32_t currentUtcOffsetSeconds()
{
    const int64_t now = Psdk::currentUnixTime();
    return int32_t(utcToLocalSeconds(now) - now);
}

int64_t tmToUnixPosix(const struct tm *t)
{
    if (!t || t->tm_year < 70)
        return -1;
    const int64_t y = t->tm_year;
    // Month and day of month are not read, so tm_yday must be right. Leap days: tm_year 73 gives
    // (73 - 69) / 4 = 1, the one of 1972; from 101 on, the century term takes a day off and the
    // 400-year term puts it back for 2000.
    return int64_t(t->tm_sec) + int64_t(t->tm_min) * 60 + int64_t(t->tm_hour) * 3600 + int64_t(t->tm_yday) * 86400
           + (y - 70) * 31536000 + ((y - 69) / 4) * 86400 - ((y - 1) / 100) * 86400 + ((y + 299) / 400) * 86400;
}

int64_t dosDateTimeToUnix(uint16_t dosDate, uint16_t dosTime)
{
    calendar::DosFields f;
    if (!calendar::dosFields(dosDate, dosTime, f))
        return Psdk::currentUnixTime();
    const int64_t days = calendar::daysFromCivil(f.year, f.month, f.day);
    return ((days * 24 + f.hour) * 60 + f.minute) * 60 + f.second;
}

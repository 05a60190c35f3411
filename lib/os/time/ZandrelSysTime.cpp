/*
 * Holds a calendar time as separate fields with an isLocal mark and converts it to UTC, local, tm
 * and DOS forms. Local fields become an instant through mktime, UTC ones through plain day
 * arithmetic; toUnixTime64 chooses between the two, and zone changes, offsets and second
 * arithmetic go through it. toLocalTime and toGmtTime rewrite the object in place and do nothing
 * when it already has the wanted form. dstCache keeps the answer of isDst, so code that sets new
 * fields has to put it back to -1.
 */
#include "os/time/ZandrelSysTime.h"

#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "core/strings/StringBuffer.h"
#include "os/time/CalendarMath.h"
#include "os/time/DigitFormat.h"
#include "os/time/LocalTime.h"
#include "os/time/UnixTime64.h"

#include <time.h>

namespace {

// Two digits at most after blanks and tabs; 0 when there are none.
uint16_t parseTwoDigits(const char *p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    uint16_t v = 0;
    for (int i = 0; i < 2 && *p >= '0' && *p <= '9'; ++i, ++p)
        v = uint16_t(v * 10 + (*p - '0'));
    return v;
}

void nowRealtime(int64_t &secs, uint16_t &millis)
{
    const PsdkRealtime now = Psdk::currentRealtime();
    secs = now.sec;
    millis = uint16_t(now.nsec / 1000000);
}

} // namespace

// Leaves month and day 0, which is no valid date: utcFieldSeconds gives -1 for it.
void ZandrelSysTime::clear()
{
    year = month = dayOfWeek = day = hour = minute = second = milliseconds = 0;
    isLocal = false;
    flag1 = flag2 = true;
    noZoneInfo = false;
    dstCache = -1;
}

void ZandrelSysTime::copyFrom(const ZandrelSysTime &o)
{
    // Copies field by field, so a member added to the class needs a line here too.
    year = o.year;
    month = o.month;
    dayOfWeek = o.dayOfWeek;
    day = o.day;
    hour = o.hour;
    minute = o.minute;
    second = o.second;
    milliseconds = o.milliseconds;
    isLocal = o.isLocal;
    flag1 = o.flag1;
    flag2 = o.flag2;
    noZoneInfo = o.noZoneInfo;
    dstCache = o.dstCache;
}

void ZandrelSysTime::setFromSystemTime(const SYSTEMTIME &st, bool local)
{
    year = st.wYear;
    month = st.wMonth;
    dayOfWeek = st.wDayOfWeek;
    day = st.wDay;
    hour = st.wHour;
    minute = st.wMinute;
    second = st.wSecond;
    milliseconds = st.wMilliseconds;
    isLocal = local;
    // The cached summer-time answer belonged to the old fields.
    dstCache = -1;
}

void ZandrelSysTime::toSystemTime(SYSTEMTIME &st) const
{
    st = SYSTEMTIME{year, month, dayOfWeek, day, hour, minute, second, milliseconds};
}

void ZandrelSysTime::setUtcFromSeconds(int64_t secs)
{
    UnixTime64 u;
    u.seconds = secs;
    u.toSysTime(*this);
}

void ZandrelSysTime::setCurrentGmt()
{
    int64_t secs;
    uint16_t millis;
    nowRealtime(secs, millis);
    setUtcFromSeconds(secs);
    // Set last, because the conversion from whole seconds zeroes it.
    milliseconds = millis;
}

void ZandrelSysTime::setCurrentLocal()
{
    int64_t secs;
    uint16_t millis;
    nowRealtime(secs, millis);
    struct tm t = {};
    toLocalTimeStruct(&secs, &t);
    // setFromTm does not touch the flags, so clear has to reset them first.
    clear();
    setFromTm(true, t);
    milliseconds = millis;
}

int64_t ZandrelSysTime::utcFieldSeconds() const
{
    // An invalid date gives -1, the same number as the valid second before 1970, so the result
    // alone does not prove a failure. A leap second of 60 is refused too.
    if (year < 1601 || month < 1 || month > 12 || day < 1 || day > calendar::daysInMonth(year, month) || hour > 23
        || minute > 59 || second > 59 || milliseconds > 999)
        return -1;
    return calendar::daysFromCivil(year, month, day) * 86400 + int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
}

void ZandrelSysTime::toUnixTime64(UnixTime64 &out) const
{
    if (isLocal) {
        struct tm t;
        fillTm(t);
        // mktime normalises fields that are out of range here, where the UTC branch refuses them.
        out.seconds = mktimeOnce(&t);
    } else {
        out.seconds = utcFieldSeconds();
    }
    out.flag1 = flag1;
    out.flag2 = flag2;
    out.noZoneInfo = noZoneInfo;
}

int64_t ZandrelSysTime::getUnixTime64() const
{
    UnixTime64 u;
    toUnixTime64(u);
    return u.seconds;
}

// Keeps the low 32 bits, so a failure value of -1 comes out as 4294967295.
uint32_t ZandrelSysTime::getUnixTime32() const { return uint32_t(getUnixTime64()); }

void ZandrelSysTime::setFromUnix32(bool local, uint32_t seconds) { setFromUnix64(local, int64_t(seconds)); }

void ZandrelSysTime::setFromUnix64(bool local, int64_t seconds)
{
    setUtcFromSeconds(seconds);
    // The fields stay those of UTC; the argument only labels them and shifts nothing.
    isLocal = local;
}

// Converts through the full 64-bit instant, so dates outside 1970..2106 work too.
void ZandrelSysTime::toLocalTime()
{
    if (isLocal)
        return;
    // An invalid UTC value arrives as -1 and turns into the local form of 1969-12-31 23:59:59.
    // Milliseconds are lost, while the flags stay.
    const int64_t t = getUnixTime64();
    struct tm local = {};
    toLocalTimeStruct(&t, &local);
    setFromTm(true, local);
}

void ZandrelSysTime::toGmtTime()
{
    if (!isLocal)
        return;
    // The detour through UnixTime64 carries the flags across but drops the milliseconds.
    UnixTime64 u;
    toUnixTime64(u);
    u.toSysTime(*this);
}

// A UTC value names one instant, so the zone's offset at that instant is exact
// (in the hour that repeats, local fields alone cannot tell the two apart).
int32_t ZandrelSysTime::getUtcOffsetSeconds() const
{
    if (!isLocal) {
        const int64_t t = getUnixTime64();
        return int32_t(utcToLocalSeconds(t) - t);
    }
    // Reads the local fields as if they were UTC and subtracts the true instant: 12:00 in a zone
    // at +02:00 is 10:00 UTC, so the difference is 7200.
    ZandrelSysTime asUtc(*this);
    asUtc.isLocal = false;
    return int32_t(asUtc.getUnixTime64() - getUnixTime64());
}

int32_t ZandrelSysTime::getDstShiftFromNow() const { return currentUtcOffsetSeconds() - getUtcOffsetSeconds(); }

// Whether the zone keeps summer time at this instant: fields held in UTC are
// placed in local time first, since mktime would read them as local fields.
int32_t ZandrelSysTime::isDst()
{
    if (dstCache == -1) {
        struct tm t;
        if (isLocal) {
            fillTm(t);
            // Called only for its side effect: it replaces the -1 that fillTm left in tm_isdst.
            mktimeOnce(&t);
        } else {
            const int64_t seconds = utcFieldSeconds();
            toLocalTimeStruct(&seconds, &t);
        }
        dstCache = t.tm_isdst;
    }
    return dstCache;
}

// Local fields are normalised by mktime, UTC ones as UTC (mktime would shift
// them by the zone's rules, e.g. across the hour skipped in spring).
int64_t ZandrelSysTime::toTm(struct tm &out) const
{
    if (isLocal) {
        fillTm(out);
        return mktimeOnce(&out);
    }
    // Invalid fields give -1, so out then describes 1969-12-31 23:59:59.
    const int64_t seconds = utcFieldSeconds();
    const time_t t = time_t(seconds);
    out = tm{};
    ::gmtime_r(&t, &out);
    return seconds;
}

void ZandrelSysTime::fillTm(struct tm &out) const
{
    out = tm{};
    out.tm_year = int(year) - 1900;
    out.tm_mon = int(month) - 1;
    out.tm_mday = day;
    out.tm_wday = dayOfWeek;
    out.tm_hour = hour;
    out.tm_min = minute;
    out.tm_sec = second;
    out.tm_yday = 0;
    // Minus one makes mktime decide from the zone's rules whether summer time applies.
    out.tm_isdst = -1;
}

void ZandrelSysTime::setFromTm(bool local, const struct tm &t)
{
    // Flags and noZoneInfo keep their values; a caller that wants defaults calls clear first.
    year = uint16_t(t.tm_year + 1900);
    month = uint16_t(t.tm_mon + 1);
    dayOfWeek = uint16_t(t.tm_wday);
    day = uint16_t(t.tm_mday);
    hour = uint16_t(t.tm_hour);
    minute = uint16_t(t.tm_min);
    second = uint16_t(t.tm_sec);
    milliseconds = 0;
    dstCache = -1;
    isLocal = local;
}

void ZandrelSysTime::setFromDosDateTime(uint16_t dosDate, uint16_t dosTime)
{
    clear();
    calendar::DosFields f;
    if (!calendar::dosFields(dosDate, dosTime, f)) {
        // An invalid DOS date becomes the current time, marked as UTC and not as local.
        setCurrentGmt();
        return;
    }
    year = uint16_t(f.year);
    month = uint16_t(f.month);
    day = uint16_t(f.day);
    hour = uint16_t(f.hour);
    minute = uint16_t(f.minute);
    second = uint16_t(f.second);
    isLocal = true;
    // DOS words carry no zone, so the local reading is an assumption, and logTo reports it.
    noZoneInfo = true;
}

void ZandrelSysTime::toDosDateTime(bool toLocalFirst, uint16_t &dosDate, uint16_t &dosTime)
{
    // Converts this object itself, and the year limits below change it as well.
    if (toLocalFirst)
        toLocalTime();
    // The date word counts years from 1980. Only the year is moved: 1975-03-04 is stored as
    // 1980-03-04.
    if (year < 1980)
        year = 1980;
    if (year > 2037)
        year = 2037;
    // Rounding 59 up would give step 30, which stands for second 60. The copy starts the next
    // minute at second 0, so the call nests only once.
    if (second == 59) {
        // An odd second rounds up to the next two-second step, carrying into the minute.
        ZandrelSysTime next(*this);
        next.addOneSecond();
        next.toDosDateTime(toLocalFirst, dosDate, dosTime);
        return;
    }
    const uint16_t s = uint16_t(second / 2 + (second % 2));
    // Day in bits 0 to 4, month in 5 to 8, year in 9 to 15: 2024-05-06 gives 6 + 160 + 44 * 512 =
    // 22694.
    dosDate = uint16_t((day & 0x1F) | ((month & 0x0F) << 5) | (((year - 1980) & 0x7F) << 9));
    dosTime = uint16_t((s & 0x1F) | ((minute & 0x3F) << 5) | ((hour & 0x1F) << 11));
}

int32_t ZandrelSysTime::daysInMonth()
{
    // The limited month is written back to the object, not just used for the lookup.
    if (month == 0)
        month = 1;
    if (month > 12)
        month = 12;
    return calendar::daysInMonth(year, month);
}

void ZandrelSysTime::addOneSecond()
{
    // Carries through the fields alone, without zone rules; dayOfWeek is not advanced, and the DOS
    // words do not hold it.
    if (++second < 60)
        return;
    second = 0;
    if (++minute < 60)
        return;
    minute = 0;
    if (++hour < 24)
        return;
    hour = 0;
    ++day;
    if (day <= daysInMonth())
        return;
    day = 1;
    if (++month <= 12)
        return;
    month = 1;
    ++year;
}

bool ZandrelSysTime::addSeconds(int32_t n)
{
    // Zero returns before the conversion, so the value keeps its zone form and milliseconds; any
    // other count leaves it in UTC without them.
    if (n == 0)
        return true;
    // Works on the unsigned 32-bit seconds, and a sum below zero stops at 1970-01-01 00:00:00.
    int64_t c = int64_t(getUnixTime32()) + n;
    if (c < 0)
        c = 0;
    setFromUnix64(false, c);
    return true;
}

bool ZandrelSysTime::setFromUtcTimeDigits(const char *text)
{
    if (!text)
        return false;
    const uint16_t yy = parseTwoDigits(text);
    // Two-digit years turn over at 50: "49" is 2049 and "50" is 1950.
    year = uint16_t(yy >= 50 ? 1900 + yy : 2000 + yy);
    month = parseTwoDigits(text + 2);
    day = parseTwoDigits(text + 4);
    hour = parseTwoDigits(text + 6);
    minute = parseTwoDigits(text + 8);
    second = parseTwoDigits(text + 10);
    isLocal = false;
    dstCache = -1;
    return true;
}

void ZandrelSysTime::appendCompactUtc(zandrel::StringBuffer &out) const
{
    // Works on a copy so that the value itself keeps its zone form. The text looks like
    // 20240506T070809Z.
    ZandrelSysTime u(*this);
    u.toGmtTime();
    char buf[64];
    char *p = putDecimal(buf, u.year, 4);
    p = putDecimal(p, u.month, 2);
    p = putDecimal(p, u.day, 2);
    *p++ = 'T';
    p = putDecimal(p, u.hour, 2);
    p = putDecimal(p, u.minute, 2);
    p = putDecimal(p, u.second, 2);
    *p++ = 'Z';
    *p = 0;
    out.append(buf);
}

void ZandrelSysTime::logTo(const char *contextName, LogBase &log) const
{
    log.enterContext(contextName, true);
    char buf[96];
    // Month, day and hour are not padded, minute and second are: 5/6/2024 7:08:09.
    char *p = putDecimal(buf, month, 0);
    *p++ = '/';
    p = putDecimal(p, day, 0);
    *p++ = '/';
    p = putDecimal(p, year, 0);
    *p++ = ' ';
    p = putDecimal(p, hour, 0);
    *p++ = ':';
    p = putDecimal(p, minute, 2);
    *p++ = ':';
    p = putDecimal(p, second, 2);
    *p = 0;
    log.logData(isLocal ? "localDateTime" : "gmtDateTime", buf);
    if (noZoneInfo)
        log.logData("fromUnknownTimezone", "1");
    log.leaveContext();
}

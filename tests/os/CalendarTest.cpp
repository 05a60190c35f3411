/*
 * Checks the calendar arithmetic and the conversions between broken-down dates and the counts used
 * elsewhere: day numbers, Unix seconds, FILETIME and tick counts, DOS words and OLE dates. Most
 * tests build a value with utc(), convert or shift it and compare the result through
 * expectFields() or against a table of fixed numbers. The tables concentrate on edges such as leap
 * days, year ends, the first and last supported dates and impossible dates. The last test also
 * reads the running clock and the local zone, so it repeats its measurement if the day changes
 * meanwhile.
 */
#include "os/time/CalendarMath.h"
#include "os/time/DateParser.h"
#include "os/time/UnixTime64.h"
#include "os/time/ZandrelSysTime.h"
#include "tests/support/RealtimeClock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// SYSTEMTIME puts the weekday between month and day, hence the 0 in third place. Nothing is
// validated here: 29 February 2017 can be built, and getUnixTime64() then answers -1 for it.
ZandrelSysTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, bool local = false)
{
    ZandrelSysTime t;
    SYSTEMTIME st{uint16_t(y), uint16_t(mo), 0, uint16_t(d), uint16_t(h), uint16_t(mi), uint16_t(s), 0};
    t.setFromSystemTime(st, local);
    return t;
}

void expectFields(const ZandrelSysTime &t, int y, int mo, int d, int h, int mi, int s)
{
    EXPECT_EQ(t.year, y);
    EXPECT_EQ(t.month, mo);
    EXPECT_EQ(t.day, d);
    EXPECT_EQ(t.hour, h);
    EXPECT_EQ(t.minute, mi);
    EXPECT_EQ(t.second, s);
}

TEST(CalendarMath, DayCountsRoundTripAndNameTheWeekday)
{
    // The step of 997 days shares no factor with 7, so the walk passes through all weekdays. The
    // range starts before year 0, where division that rounds toward zero would give wrong days.
    for (int64_t days = -1000000; days <= 3000000; days += 997) {
        calendar::CivilDate d = calendar::civilFromDays(days);
        ASSERT_EQ(calendar::daysFromCivil(d.year, d.month, d.day), days);
        ASSERT_GE(d.day, 1);
        ASSERT_LE(d.day, calendar::daysInMonth(d.year, d.month));
    }
    EXPECT_EQ(calendar::weekdayFromDays(calendar::daysFromCivil(2017, 8, 30)), 3);
    // Weekdays count from Sunday as 0; day 0 is 1 January 1970, a Thursday, hence 4.
    EXPECT_EQ(calendar::weekdayFromDays(0), 4);
    EXPECT_EQ(calendar::weekdayFromDays(calendar::daysFromCivil(1899, 12, 30)), 6);
    EXPECT_EQ(DateParser::dayOfWeek(2017, 8, 30), 3);
    // Century years are leap years only when divisible by 400, so 2000 is one and 1900 is not.
    EXPECT_TRUE(DateParser::isLeapYear(2000));
    EXPECT_FALSE(DateParser::isLeapYear(1900));
}

TEST(SysTime, NewValueAndEpochConversions)
{
    ZandrelSysTime t;
    EXPECT_EQ(t.year + t.month + t.day + t.hour + t.milliseconds, 0);
    EXPECT_FALSE(t.isLocal);
    EXPECT_TRUE(t.flag1 && t.flag2);
    EXPECT_FALSE(t.noZoneInfo);
    EXPECT_EQ(t.dstCache, -1);

    UnixTime64 u;
    FILETIME ft;
    u.toFileTime(ft);
    // A new UnixTime64 stands at 1970. FILETIME counts units of 100 ns from 1601, which is
    // 11644473600 s times 10^7; ticks count the same units from year 1.
    EXPECT_EQ((uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, 116444736000000000ULL);
    EXPECT_EQ(u.toTicks(), 621355968000000000LL);
    u.setFromFileTime(0, 0);
    EXPECT_EQ(u.seconds, -11644473600LL);

    ZandrelSysTime x = utc(2017, 8, 30, 12, 5, 9);
    EXPECT_EQ(x.getUnixTime64(), 1504094709);
    ZandrelSysTime back;
    back.setFromUnix32(false, 1504094709);
    expectFields(back, 2017, 8, 30, 12, 5, 9);
    EXPECT_EQ(back.dayOfWeek, 3);
    EXPECT_EQ(utc(2017, 2, 29).getUnixTime64(), -1);  // not a date
}

TEST(SysTime, DosDateAndTimeWords)
{
    ZandrelSysTime t;
    // The date word 0x4B1E splits into 37, 8 and 30, and 1980 + 37 is 2017. The time word 0x6235
    // splits into 12, 17 and 21, and seconds are stored halved, so 21 means 42.
    t.setFromDosDateTime(0x4B1E, 0x6235);
    expectFields(t, 2017, 8, 30, 12, 17, 42);
    EXPECT_TRUE(t.isLocal);
    EXPECT_TRUE(t.noZoneInfo);
    // Zero words hold month 0 and day 0, which is no date. The value becomes a recent one instead,
    // so only a lower bound on the year can be checked.
    t.setFromDosDateTime(0, 0);
    EXPECT_FALSE(t.isLocal);
    EXPECT_GE(t.year, 2024);

    struct Case { int y, mo, d, h, mi, s; uint16_t date, time; };
    // Seconds are stored in steps of two and round up: 57 becomes 58, stored as 29, while 59
    // becomes 60 and carries through to 1 January 2018. Years outside the range are clamped with
    // month and day kept: 1975 is stored as 0 (1980) and 2050 as 57 (2037).
    const Case cases[] = {
        {2017, 12, 31, 23, 59, 59, 0x4C21, 0x0000},           // carries into the new year
        {2017, 8, 30, 12, 0, 57, 0x4B1E, 0x6000 | 29},        // odd second rounds up
        {1975, 6, 15, 0, 0, 0, uint16_t((0 << 9) | (6 << 5) | 15), 0},
        {2050, 1, 1, 0, 0, 0, uint16_t((57 << 9) | (1 << 5) | 1), 0},
    };
    for (const Case &c : cases) {
        ZandrelSysTime v = utc(c.y, c.mo, c.d, c.h, c.mi, c.s);
        uint16_t date = 0, time = 0;
        v.toDosDateTime(false, date, time);
        EXPECT_EQ(date, c.date) << c.y << "-" << c.mo << "-" << c.d;
        EXPECT_EQ(time, c.time) << c.h << ":" << c.mi << ":" << c.s;
    }
}

TEST(SysTime, SecondArithmeticAndDigits)
{
    ZandrelSysTime a = utc(2016, 2, 28, 23, 59, 59);
    a.addOneSecond();
    expectFields(a, 2016, 2, 29, 0, 0, 0);
    ZandrelSysTime b = utc(2015, 12, 31, 23, 59, 59);
    b.addOneSecond();
    expectFields(b, 2016, 1, 1, 0, 0, 0);
    ZandrelSysTime c = utc(1970, 1, 1, 0, 0, 30);
    // Thirty seconds after the epoch minus 100 would be negative; the result stops at the epoch.
    c.addSeconds(-100);
    expectFields(c, 1970, 1, 1, 0, 0, 0);

    ZandrelSysTime d;
    // Two-digit years split at 50: 49 means 2049 and 50 means 1950.
    EXPECT_TRUE(d.setFromUtcTimeDigits("491231235959"));
    expectFields(d, 2049, 12, 31, 23, 59, 59);
    EXPECT_TRUE(d.setFromUtcTimeDigits("500101000000"));
    expectFields(d, 1950, 1, 1, 0, 0, 0);
    EXPECT_FALSE(d.setFromUtcTimeDigits(nullptr));
}

TEST(OleDate, FieldsToDateTable)
{
    struct Case { int y, mo, d, h, mi, s; bool ok; double ole; };
    // Day 0 is 30 December 1899. Before it the fraction still counts forward within the day, so
    // -1.25 is the 29th at 06:00, not the 28th at 18:00. An impossible date fails and yields 2.0,
    // but hour 25 does not fail: the date is kept and the time dropped.
    const Case cases[] = {
        {1899, 12, 30, 0, 0, 0, true, 0.0},        {2017, 8, 30, 12, 0, 0, true, 42977.5},
        {1899, 12, 29, 6, 0, 0, true, -1.25},      {100, 1, 1, 0, 0, 0, true, -657434.0},
        {9999, 12, 31, 0, 0, 0, true, 2958465.0},  {2017, 2, 29, 0, 0, 0, false, 2.0},
        {2016, 2, 29, 0, 0, 0, true, 42429.0},     {2016, 2, 29, 25, 0, 0, true, 42429.0},
        {10000, 1, 1, 0, 0, 0, false, 2.0},        {2016, 13, 1, 0, 0, 0, false, 2.0},
    };
    for (const Case &c : cases) {
        // Starting from -1 proves that a failing call writes 2.0 itself.
        double out = -1;
        EXPECT_EQ(DateParser::fieldsToOleDate(uint16_t(c.y), uint16_t(c.mo), uint16_t(c.d), uint16_t(c.h),
                                              uint16_t(c.mi), uint16_t(c.s), out),
                  c.ok)
            << c.y << "-" << c.mo << "-" << c.d;
        EXPECT_DOUBLE_EQ(out, c.ole);
    }
}

TEST(OleDate, DateToFieldsLandsOnTheNearestSecond)
{
    struct Case { double ole; int y, mo, d, h, mi, s, wday; };
    // The value 42977.999999 lies about 0.09 s before midnight, so it rounds into 31 August and
    // the weekday has to move along with the date.
    const Case cases[] = {
        {42977.5, 2017, 8, 30, 12, 0, 0, 3},     {36585.0, 2000, 2, 29, 0, 0, 0, 2},
        {42977.999999, 2017, 8, 31, 0, 0, 0, 4}, {-1.25, 1899, 12, 29, 6, 0, 0, 5},
        {0.0, 1899, 12, 30, 0, 0, 0, 6},
    };
    for (const Case &c : cases) {
        struct tm t;
        ASSERT_TRUE(DateParser::oleDateToTm(c.ole, t)) << c.ole;
        EXPECT_EQ(t.tm_year + 1900, c.y);
        EXPECT_EQ(t.tm_mon + 1, c.mo);
        EXPECT_EQ(t.tm_mday, c.d);
        EXPECT_EQ(t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec, c.h * 3600 + c.mi * 60 + c.s) << c.ole;
        EXPECT_EQ(t.tm_wday, c.wday) << c.ole;
    }
    struct tm t;
    // Both values lie one day outside the range of the table above, 1 January 100 to 31 December
    // 9999. The struct is uninitialised here, so the zero check below relies on the failing call
    // clearing it.
    EXPECT_FALSE(DateParser::oleDateToTm(2958466.0, t));
    EXPECT_FALSE(DateParser::oleDateToTm(-657435.0, t));
    EXPECT_EQ(t.tm_year + t.tm_mday, 0);
    EXPECT_EQ(oleDayNumber(2958466.0), -1);

    ZandrelSysTime v = utc(2017, 8, 30);
    // Unlike oleDateToTm(), this call leaves its target as it was on failure.
    EXPECT_FALSE(v.setFromOleDate(false, 1e9));
    EXPECT_EQ(v.year, 2017);
}

TEST(OleDate, DayArithmeticAndComparison)
{
    ZandrelSysTime a = utc(2016, 2, 28, 10, 0, 0, true);
    // Day steps keep the clock time and the local flag, and pass through 29 February in a leap
    // year.
    a.addDays(1);
    expectFields(a, 2016, 2, 29, 10, 0, 0);
    EXPECT_TRUE(a.isLocal);
    ZandrelSysTime b = utc(2017, 3, 1, 0, 0, 0, true);
    b.addDays(-1);
    expectFields(b, 2017, 2, 28, 0, 0, 0);

    ZandrelSysTime early = utc(2017, 1, 1), late = utc(2017, 1, 2);
    EXPECT_TRUE(late.isLaterThan(early));
    EXPECT_FALSE(early.isLaterThan(late));

    // Taken again when the local date changed while the values were made.
    auto localDay = [] {
        const time_t now = time_t(zdtest::realtimeSeconds());
        struct tm t;
        localtime_r(&now, &t);
        return t.tm_yday;
    };
    int32_t forToday = -1, forYesterday = -1;
    for (int day = localDay(), again = 0; again < 3; ++again, day = localDay()) {
        ZandrelSysTime today;
        today.setCurrentGmt();
        forToday = today.daysBeforeToday();
        ZandrelSysTime yesterday;
        yesterday.setCurrentLocal();
        yesterday.addDays(-1);
        forYesterday = yesterday.daysBeforeToday();
        if (localDay() == day)
            break;
    }
    EXPECT_EQ(forToday, 0);
    EXPECT_EQ(forYesterday, 1);
    // Year 50 lies before the first year an OLE date covers, so -9999 comes back instead of a
    // count.
    ZandrelSysTime ancient = utc(50, 1, 1, 0, 0, 0, true);
    EXPECT_EQ(ancient.daysBeforeToday(), -9999);
}

} // namespace

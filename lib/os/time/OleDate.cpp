/*
 * Converts calendar fields to and from OLE dates and rests the day arithmetic of ZandrelSysTime on
 * that. fieldsToOleDate and oleDateToTm do the number work; the other functions choose local or
 * UTC fields first and pass them through. Several of them convert the caller's value in place, so
 * a comparison or a day count can leave its argument in another zone form.
 */
#include "os/time/CalendarMath.h"
#include "os/time/DateParser.h"
#include "os/time/ZandrelSysTime.h"

#include <cmath>

namespace {
constexpr double kMinOle = -657434.0;   // 0100-01-01
constexpr double kMaxOle = 2958465.0;   // 9999-12-31
constexpr double kHalfSecond = 1.0 / 172800.0;
constexpr double kFailedOle = 2.0;      // 1900-01-01 00:00:00
constexpr int64_t kOleEpochDays = -25569;  // 1899-12-30 counted from 1970-01-01
constexpr int32_t kDaysTo18991230 = 693959;

double nearestSecond(double x) { return x > 0 ? x + kHalfSecond : x - kHalfSecond; }
} // namespace

bool DateParser::fieldsToOleDate(uint16_t y, uint16_t mo, uint16_t d, uint16_t h, uint16_t mi, uint16_t s,
                                 double &out)
{
    // Set before any check, because sysTimeToOleDate and toOleDate ignore the result and return
    // this value for an invalid date.
    out = kFailedOle;
    if (y > 9999 || mo < 1 || mo > 12)
        return false;
    // A time part out of range becomes 0 instead of failing the call, so 12:30:60 is taken as
    // 12:30:00.
    if (s > 59)
        s = 0;
    if (mi > 59)
        mi = 0;
    if (h > 23)
        h = 0;
    if (d == 0 || d > calendar::daysInMonth(y, mo))
        return false;
    const double n = double(calendar::daysFromCivil(y, mo, d) - kOleEpochDays);
    const double f = double(h * 3600 + mi * 60 + s) / 86400.0;
    // Before the epoch the fraction still counts forward from midnight: 1899-12-29 06:00 has n =
    // -1 and f = 0.25 and gives -1.25, not -0.75.
    out = n >= 0 ? n + f : n - f;
    return true;
}

bool DateParser::oleDateToTm(double x, struct tm &out)
{
    out = tm{};
    // Written as a negated range test so that NaN is refused too.
    if (!(x <= kMaxOle && x >= kMinOle))
        return false;
    // A fraction stored a hair too small would otherwise lose a whole second when cut below. The
    // half second goes away from zero because the time is read from the magnitude: -1.25 gives day
    // -1 and 21600 seconds, 06:00.
    const double xr = nearestSecond(x);
    const int64_t days = int64_t(std::trunc(xr));
    const double mag = std::fabs(xr);
    const int64_t secs = int64_t((mag - std::floor(mag)) * 86400.0);
    const int64_t since1970 = days + kOleEpochDays;
    const calendar::CivilDate date = calendar::civilFromDays(since1970);
    out.tm_year = int(date.year - 1900);
    out.tm_mon = date.month - 1;
    out.tm_mday = date.day;
    out.tm_wday = calendar::weekdayFromDays(since1970);
    out.tm_hour = int(secs / 3600);
    out.tm_min = int(secs / 60 % 60);
    out.tm_sec = int(secs % 60);
    return true;
}

double DateParser::sysTimeToOleDate(ZandrelSysTime &value)
{
    value.toLocalTime();
    double out;
    fieldsToOleDate(value.year, value.month, value.day, value.hour, value.minute, value.second, out);
    return out;
}

void DateParser::oleDateToSysTime(double oleDate, ZandrelSysTime &out)
{
    struct tm t;
    if (!oleDateToTm(oleDate, t)) {
        // The fallback is in UTC, while a converted date is marked local.
        out.setCurrentGmt();
        return;
    }
    out.clear();
    out.setFromTm(true, t);
}

void DateParser::oleDateToDosDateTime(double oleDate, uint16_t &dosDate, uint16_t &dosTime)
{
    ZandrelSysTime t;
    oleDateToSysTime(oleDate, t);
    t.toDosDateTime(true, dosDate, dosTime);
}

int32_t DateParser::daysBeforeToday(ZandrelSysTime &value) { return value.daysBeforeToday(); }

int32_t oleDayNumber(double x)
{
    if (!(x <= kMaxOle && x >= kMinOle))
        return -1;
    return int32_t(std::trunc(nearestSecond(x))) + kDaysTo18991230;
}

double ZandrelSysTime::toOleDate(bool local)
{
    if (local)
        toLocalTime();
    else
        toGmtTime();
    double out;
    DateParser::fieldsToOleDate(year, month, day, hour, minute, second, out);
    return out;
}

bool ZandrelSysTime::setFromOleDate(bool local, double oleDate)
{
    // The local argument only labels the fields; nothing is shifted. A date out of range leaves
    // the object unchanged.
    struct tm t;
    if (!DateParser::oleDateToTm(oleDate, t))
        return false;
    setFromTm(local, t);
    return true;
}

bool ZandrelSysTime::addDays(int32_t n)
{
    // The days are added to the local clock reading, not to the instant, so a day of 23 or 25
    // hours does not move the hour. The result carries no milliseconds.
    const double x = DateParser::sysTimeToOleDate(*this) + n;
    DateParser::oleDateToSysTime(x, *this);
    dstCache = -1;
    return true;
}

bool ZandrelSysTime::isLaterThan(ZandrelSysTime &other)
{
    // Both operands end up in UTC, and times that differ only in milliseconds count as equal.
    const double mine = toOleDate(false);
    return other.toOleDate(false) < mine;
}

int32_t ZandrelSysTime::daysBeforeToday()
{
    ZandrelSysTime now;
    now.setCurrentGmt();
    // Counts local calendar days, not spans of 24 hours: 23:59 yesterday is 1 even at 00:01 today,
    // and a future date gives a negative number.
    const int32_t today = oleDayNumber(DateParser::sysTimeToOleDate(now));
    const int32_t then = oleDayNumber(DateParser::sysTimeToOleDate(*this));
    if (today < 0 || then < 0)
        return -9999;
    return today - then;
}

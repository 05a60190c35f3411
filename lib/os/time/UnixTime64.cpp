/*
 * Carries an instant as signed seconds and converts it to FILETIME halves, SYSTEMTIME and
 * ZandrelSysTime. toSysTime is the bridge to the calendar side: it fills the fields through
 * toSystemTime and hands the flags along, and the logging and daylight-saving methods build on it.
 */
#include "os/time/UnixTime64.h"

#include "os/time/CalendarMath.h"
#include "os/time/LocalTime.h"
#include "os/time/ZandrelSysTime.h"

#include <ctime>

namespace {
// FILETIME counts from 1601; SYSTEMTIME ends with the year 30827.
constexpr int64_t kFirstSecond = -11644473600LL;
// The largest int64 count of 100 ns steps is 922337203685 whole seconds; less the 11644473600 from
// 1601 to 1970 this leaves the bound.
constexpr int64_t kLastSecond = 910692730085LL;
}

void UnixTime64::setFromFileTime(const FILETIME &ft) { setFromFileTime(ft.dwHighDateTime, ft.dwLowDateTime); }

void UnixTime64::setFromFileTime(uint32_t high, uint32_t low)
{
    const int64_t ft = int64_t((uint64_t(high) << 32) | low);
    // The division cuts toward zero, so half a second before 1970 gives 0, not -1.
    seconds = (ft - kFileTimeEpochOffset) / 10000000;
}

void UnixTime64::toFileTime(FILETIME &ft) const
{
    const uint64_t v = uint64_t(fileTime());
    ft.dwLowDateTime = uint32_t(v);
    ft.dwHighDateTime = uint32_t(v >> 32);
}

uint32_t UnixTime64::getFileTimeLow() const { return uint32_t(uint64_t(fileTime())); }

uint32_t UnixTime64::getFileTimeHigh() const { return uint32_t(uint64_t(fileTime()) >> 32); }

void UnixTime64::setFromUnix32(uint32_t secs, uint32_t) { seconds = int64_t(secs); }

bool UnixTime64::toSystemTime(SYSTEMTIME &st) const
{
    if (seconds < kFirstSecond || seconds > kLastSecond)
        return false;
    // The day has to be rounded down, not toward zero: -1 second is day -1 with a rest of 86399,
    // which is 23:59:59 on 1969-12-31.
    const int64_t days = calendar::floorDiv(seconds, 86400);
    const int64_t rest = seconds - days * 86400;
    const calendar::CivilDate d = calendar::civilFromDays(days);
    st.wYear = uint16_t(d.year);
    st.wMonth = uint16_t(d.month);
    st.wDay = uint16_t(d.day);
    st.wDayOfWeek = uint16_t(calendar::weekdayFromDays(days));
    st.wHour = uint16_t(rest / 3600);
    st.wMinute = uint16_t(rest / 60 % 60);
    st.wSecond = uint16_t(rest % 60);
    st.wMilliseconds = 0;
    return true;
}

void UnixTime64::toSysTime(ZandrelSysTime &out) const
{
    // Cleared first so that seconds out of range leave all-zero fields instead of stale ones.
    out.clear();
    SYSTEMTIME st;
    if (toSystemTime(st))
        out.setFromSystemTime(st, false);
    out.isLocal = false;
    out.flag1 = flag1;
    out.flag2 = flag2;
    out.noZoneInfo = noZoneInfo;
}

void UnixTime64::toSysTimeAsLocal(ZandrelSysTime &out) const
{
    toSysTime(out);
    // Only the mark changes; the fields still read as the seconds do, which suits seconds already
    // shifted by toLocal.
    out.isLocal = true;
}

// Afterwards the seconds no longer name the UTC instant, and a second call would shift them again.
void UnixTime64::toLocal() { seconds = utcToLocalSeconds(seconds); }

int UnixTime64::compare(const UnixTime64 &other) const
{
    return seconds < other.seconds ? -1 : (seconds > other.seconds ? 1 : 0);
}

int UnixTime64::compareLow32(const UnixTime64 &other) const
{
    // Only the low 32 bits count, as unsigned: -1 compares as 4294967295 and so sorts after 0.
    const uint32_t a = getLow32(), b = other.getLow32();
    return a < b ? -1 : (a > b ? 1 : 0);
}

void UnixTime64::setCurrentTime()
{
    // Going through a fresh ZandrelSysTime also puts the three flags back to their defaults.
    ZandrelSysTime now;
    now.setCurrentGmt();
    now.toUnixTime64(*this);
}

void UnixTime64::setCurrentLocalSeconds()
{
    setCurrentTime();
    toLocal();
}

void UnixTime64::removeDstShift()
{
    ZandrelSysTime t;
    toSysTime(t);
    // The shift is the offset now less the offset at this instant: with +7200 now and +3600 then,
    // 3600 seconds come off.
    seconds -= t.getDstShiftFromNow();
}

void UnixTime64::addDstShift()
{
    ZandrelSysTime t;
    toSysTime(t);
    seconds += t.getDstShiftFromNow();
}

void UnixTime64::logTo(const char *contextName, LogBase &log) const
{
    ZandrelSysTime t;
    toSysTime(t);
    t.logTo(contextName, log);
}
